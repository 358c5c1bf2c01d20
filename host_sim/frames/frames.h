// The frame-exact harness behind `host-sim frames`: a JSON Lines file sets up
// a host and the camera plug-in, then gives the host state before each
// follow-camera frame; the harness runs each frame through the host's real
// call site and writes what the frame left behind, one JSON line per frame.
// docs/frames.md describes the format.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host_sim/core/host_image.h"
#include "host_sim/core/world.h"

namespace hostsim {

// A frame file that cannot run, naming the line (1-based) and the key.
class FramesInputError : public std::runtime_error {
 public:
  FramesInputError(int line, const std::string& key, const std::string& problem);
  int line() const { return line_; }
  const std::string& key() const { return key_; }

 private:
  int line_;
  std::string key_;
};

// The outside pad library a run loads, and what its pad answers.
struct GInputSetup {
  bool active = false;  // the pad is the player's active input
  bool invert = false;  // its settings ask for the vertical axis inverted
};

// Line 1 of a frame file.
struct FramesSetup {
  HostKind host = HostKind::Title3;
  std::vector<std::pair<std::string, uint8_t>> settings;  // plug-in setting, value
  std::optional<GInputSetup> gInput;
};

// A value given for a frame key (which members count depends on the key).
struct FrameValue {
  double number = 0;  // numbers, flags (0 or 1)
  std::array<float, 3> vector{};
  std::array<int32_t, 2> size{};  // a screen's width and height
  bool null = false;              // the key was given null
};

// One override of the host state: the key (an index into the harness's key
// table for the run's title) and its value.
struct FrameAssignment {
  int key;
  FrameValue value;
};

// One call through the host's angle-smoothing routine before a frame.
struct SmoothingCall {
  float target, angle, speed, gain, response;
  uint32_t wrap;
  std::optional<int16_t> modeId;  // the active mode's identifier during the call
};

// One frame line.
struct FrameInput {
  int line = 0;
  std::vector<FrameAssignment> assignments;  // in the order written
  std::optional<std::deque<LineAnswer>> lineOfSight;
  std::optional<std::deque<SphereAnswer>> sphere;
  std::optional<std::deque<WaterAnswer>> water;
  std::vector<SmoothingCall> smoothing;
};

struct FrameScript {
  FramesSetup setup;
  std::vector<FrameInput> frames;
};

// What a run loads.
struct FramesOptions {
  std::string plugin;            // the camera plug-in
  std::string gInputLibrary;     // the outside pad library, loaded when line 1 asks for it
  std::optional<HostKind> host;  // runs on this host whatever line 1 says
};

// Reads a whole frame file; throws FramesInputError at the first bad line.
// `host`, when given, replaces the host line 1 names.
FrameScript ParseFrames(std::istream& in, std::optional<HostKind> host = std::nullopt);

// Runs a parsed file in a fresh host with the plug-in freshly loaded, and
// writes one JSON line per frame. Throws std::runtime_error when the run
// cannot go on (the plug-in refuses to load, a frame unbalances the stack).
void RunFrames(const FrameScript& script, const FramesOptions& options, std::ostream& out);

// Reads the whole file, then runs it: bad input runs nothing. Writes the frame
// lines to `out` and any error to `errors`; returns 0, or 1 after an error.
int RunFramesFile(std::istream& in, const FramesOptions& options, std::ostream& out,
                  std::ostream& errors);

}  // namespace hostsim
