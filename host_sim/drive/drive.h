// The drive: the simulated host runs a scenario frame by frame with the camera
// plug-in loaded, and records what the follow camera did.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host_sim/core/host_image.h"
#include "host_sim/core/host_scene.h"
#include "host_sim/drive/motion.h"
#include "host_sim/drive/scenario.h"
#include "host_sim/drive/trace.h"
#include "host_sim/session/host_session.h"
#include "outside_libs/debugmenu/debugmenu_standin.h"
#include "outside_libs/ginput/ginput_standin.h"

namespace hostsim::drive {

// Where the drive finds the libraries it loads: Orvane.asi, debugmenu.dll and
// the stand-in gamepad library. Defaults to the host-sim program's folder.
struct DriveFiles {
  std::string plugin;
  std::string gamepad;
};
DriveFiles FilesBesideProgram();

// A problem the host meets while driving (a library that does not load, an
// unbalanced stack after a call), naming the frame when there is one.
class DriveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One run of a scenario in a freshly built host. One per process at a time
// (the host image lies at fixed addresses).
class DriveSession {
 public:
  DriveSession(const Scenario& scenario, const DriveFiles& files);
  ~DriveSession();
  DriveSession(const DriveSession&) = delete;
  DriveSession& operator=(const DriveSession&) = delete;

  // Host code sites the plug-in rewrote when it loaded.
  int hooksInstalled() const { return hooksInstalled_; }
  int framesRun() const { return frame_; }
  bool finished() const { return frame_ >= scenario_.frames; }

  // Runs the next frame and returns its trace row.
  TraceRow RunFrame();
  // Runs every remaining frame; `progress` is called after each one.
  std::vector<TraceRow> RunAll(const std::function<void(int frame)>& progress = {});

  // The screen's width over its height as the host gives it to the camera:
  // title V's aspect value, title 3's screen size.
  float screenAspect() const;

  // The followed vehicle's model size (`sizeExtent`) as the host now holds it.
  float vehicleSize() const;

  const HostScene& scene() const { return *scene_; }
  void* plugin() const { return plugin_; }

 private:
  // Loads the outside gamepad library (if the scenario has one) and the plug-in.
  void LoadLibraries(const DriveFiles& files);
  // The host's state before the first frame: defaults, world, vehicle, reset.
  void SetUpHost();
  // One timeline event, at the start of its frame.
  void Apply(const TimedEvent& timed);
  void ApplyVehicle(const VehicleSetting& setting);
  void ApplySetting(const SettingEvent& event, int line);
  void ApplyGamepad(const GamepadEvent& event);
  void ApplyMouse(const MouseEvent& event);
  // Writes the vehicle's place and motion into its host record.
  void PlaceVehicle(const VehiclePose& pose);
  // The host's own cameras smooth an angle through the host routine.
  void RunHostCameras();
  // The frame's trace row, read from the host after the follow call.
  TraceRow Record(const VehiclePose& pose);
  // The host's look state, the mouse's remaining movement, the vehicle moves on.
  void EndFrame();

  const Scenario& scenario_;
  HostSession host_;
  HostScene* scene_;  // the session's
  VehicleMotion motion_;
  void* plugin_ = nullptr;
  int32_t* lastCameraModeId_ = nullptr;
  void* gamepadModule_ = nullptr;
  GInputStandinApi gamepad_;
  bool gamepadActive_ = false;
  bool gamepadInvert_ = false;
  int hooksInstalled_ = 0;
  int frame_ = 0;
  std::size_t nextEvent_ = 0;
  float step_ = 1.0f;
  // The host's look state: automatic unless the scenario sets the direction.
  bool lookDirectionAuto_ = true;
  // Frames the current mouse movement still lasts.
  int mouseFramesLeft_ = 0;
  // An angle one of the host's own cameras smooths every frame.
  float hostCameraAngle_ = 0, hostCameraSpeed_ = 0;
};

// The drive's summary for the command's report.
struct DriveSummary {
  int frames = 0;
  int hooksInstalled = 0;
  std::optional<float> closestWall;  // smallest camera-to-wall distance
  int closestWallFrame = 0;
  float fieldOfViewLow = 0, fieldOfViewHigh = 0;
};
DriveSummary Summarise(const std::vector<TraceRow>& rows, int hooksInstalled);

}  // namespace hostsim::drive
