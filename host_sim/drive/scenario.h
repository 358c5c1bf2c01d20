// A drive scenario: the host, the vehicle and how it moves, the world around
// it, and a timeline of what the player and the host do at given frames.
// docs/scenarios.md describes the text format.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "host_sim/core/host_image.h"
#include "host_sim/core/world.h"
#include "host_sim/drive/scenario_error.h"

namespace hostsim::drive {

using hostsim::Box;
using hostsim::WaterRegion;

// ---- The world ----------------------------------------------------------

// Walls are boxes (hostsim::Box), kind-3 objects are host entities filling a
// box, and water covers rectangles (hostsim::WaterRegion): the host world's
// own shapes (world.h).

// A round hill: the ground rises by `height` at the centre, smoothly to 0 at `radius`.
struct Hill {
  Vec2 centre;
  float radius;
  float height;
};

// A ramp: the ground rises by `rise` from the line through `from` to the
// line through `to` (both across the direction from -> to), flat beyond.
struct Ramp {
  Vec2 from;
  Vec2 to;
  float rise;
};

struct World {
  std::vector<Box> boxes;
  std::vector<Box> objects;  // host entities of kind 3 (a lamp post, a bin)
  std::vector<WaterRegion> water;
  std::vector<Hill> hills;
  std::vector<Ramp> ramps;
};

// ---- The vehicle and its motion ------------------------------------------

// A vehicle property the scenario can set, at the start or at a frame.
enum class VehicleField {
  Model,
  Type,
  Handling,
  Status,
  Size,
  Raise,
  SlopeBase,
  SlopeReach,
  SlopeHeight,
  Passenger,
  Wheels,
  BikeWheels,
  Linked,  // the linked entity's state; kNoLinkedEntity for none
  TurretYaw,
  TurretPitch,
  TurretFrame,
  NotifyKey,
};
constexpr double kNoLinkedEntity = 1e12;

struct VehicleSetting {
  VehicleField field;
  double value;  // integers, flags (0/1) and floats alike
};

// How the vehicle moves: by throttle and steering, or along a path.
struct Motion {
  Vec2 start{0, 0};
  float startHeading = 90;  // degrees, counter-clockwise from +x
  float maxSpeed = 1.0f;    // units per time-step unit, at full throttle
  float accel = 0.02f;      // speed change per time-step unit
  float turnRate = 1.5f;    // degrees per time-step unit at full steering
  std::vector<Vec2> path;   // empty: throttle and steering
  float pathSpeed = 0.5f;   // speed along the path
};

// ---- The timeline --------------------------------------------------------

// The player's pad: orbit stick, steering stick, title V's invert setting.
struct PadEvent {
  std::optional<int16_t> orbitX, orbitY, steer;
  std::optional<bool> invert;
};

// The four look controls: 0 look behind, 1 left, 2 right, 3 the fourth.
struct LookEvent {
  std::array<std::optional<bool>, 4> pressed;
};

// The camera mode's look direction; empty: the host keeps it in step with
// the look controls again.
struct LookDirectionEvent {
  std::optional<int32_t> direction;
};

struct ResetEvent {};

// Mouse movement (for `frames` frames) and the mouse flags.
struct MouseEvent {
  std::optional<float> dx, dy;
  int frames = 1;
  std::optional<bool> active, camera, block;
  std::optional<float> sensitivity;
};

struct ZoomEvent {
  std::optional<float> level, value;
};

// What the outside gamepad library answers.
struct GamepadEvent {
  std::optional<bool> active, invert;
};

// The five settings of the camera plug-in's menu.
enum class Setting {
  ZoomOnWidescreen,
  BikeRaiseWithPassenger,
  LcsAlphaAngles,
  FixClipping,
  DontKeepOverWater
};
struct SettingEvent {
  Setting setting;
  bool on;
};

struct StepEvent {
  float step;
};

struct VehicleEvent {
  std::vector<VehicleSetting> settings;
};

// Throttle and steering, or the speed along the path.
struct DriveEvent {
  std::optional<float> throttle, steer, speed;
};

using Event =
    std::variant<PadEvent, LookEvent, LookDirectionEvent, ResetEvent, MouseEvent, ZoomEvent,
                 GamepadEvent, SettingEvent, StepEvent, VehicleEvent, DriveEvent>;

struct TimedEvent {
  int frame;
  int line;
  Event event;
};

// ---- The scenario ---------------------------------------------------------

struct Scenario {
  HostKind host = HostKind::Title3;
  int frames = 0;
  std::optional<std::array<int32_t, 2>> screen;  // width, height
  bool gamepad = false;                          // the outside gamepad library is loaded
  Motion motion;
  World world;
  std::vector<TimedEvent> events;  // by frame, in file order within a frame
};

// Reads a scenario; throws ScenarioError naming the line of the first problem.
Scenario ParseScenario(std::istream& text);

// Reads a scenario file; the error's message starts with "FILE:LINE: ".
Scenario LoadScenario(const std::string& path);

// The menu label of a setting, as the camera plug-in registers it.
const char* SettingLabel(Setting setting);

}  // namespace hostsim::drive
