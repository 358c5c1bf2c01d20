// The follow update as a sequence of phases over one frame's values.
//
// `Layout` is a title's record layout (title_binding.h). `Host` gives the
// host functions and address-table data the phases reach, as static
// functions, so the plug-in binds them to its thunks and a test to its own:
//
//   float TimeStep();                   the host's frame time step
//   uint8_t PadButtonQuery1() ... 4();  the four look controls of the player's pad
//   HostAddress ModelInfoTable();       the model-info pointer array
//   int32_t StampSource();              the value a title-3 reset stamps
//   void SetUpGInputPadOnce();          binds and configures the outside pad, once
//                                       per process (later calls return at once)
#pragma once

#include <cstdint>

#include "camera_plugin/follow/follow_selection.h"
#include "camera_plugin/follow/follow_state.h"
#include "camera_plugin/follow/follow_tracking.h"
#include "camera_plugin/follow/title_binding.h"

namespace orvane {

// A frame's starting values: the host's records, its target point (not yet
// raised) and its time step.
template <class Host>
inline FollowFrame BeginFrame(uint8_t* mode, const float* hostTarget, uint8_t* camera,
                              uint8_t* vehicle) {
  FollowFrame frame;
  frame.mode = mode;
  frame.camera = camera;
  frame.vehicle = vehicle;
  frame.hostTarget = {hostTarget[0], hostTarget[1], hostTarget[2]};
  frame.targetPoint = frame.hostTarget;
  frame.dt = Host::TimeStep();
  return frame;
}

// One frame of the follow camera for one camera-mode record. A followed
// entity that is not a vehicle leaves everything as it was.
template <class Layout, class Host>
inline void RunFollowUpdate(uint8_t* mode, const float* hostTarget, uint8_t* camera,
                            FollowState& state, const FollowOptions& options) {
  uint8_t* vehicle = FollowedVehicle<Layout>(mode);
  if (vehicle == nullptr) return;
  Host::SetUpGInputPadOnce();

  FollowFrame frame = BeginFrame<Host>(mode, hostTarget, camera, vehicle);
  SelectClassAndDistance<Layout, Host>(frame, state, options);
  TrackHeadingAndPitch<Layout>(frame, state, options);

  // NEXT PHASE (orbit input, angles and placement): pad, outside-pad and mouse
  // input, levelling, beta and alpha integration, view rebuild, placement and
  // the lag points for the next frame. Reads frame.headingGoal, pitchGoal,
  // pitchStep, pitchUpperLimit, anchorDistance, distance, lagDistance.

  // NEXT PHASE (obstruction, height floors, final orientation): line and
  // sphere tests, near clip, floors and water, final RebuildCameraBasis.
  // Reads frame.targetPoint, distance, freeOrbitAllowed, hostTarget.z.

  // NEXT PHASE (turrets and end of update): turret tracking, then
  // lastCameraModeId := modeId on every call that got past the entry test.
}

}  // namespace orvane
