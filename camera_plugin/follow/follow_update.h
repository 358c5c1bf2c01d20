// The follow update as a sequence of phases over one frame's values.
//
// `Layout` is a title's record layout (title_binding.h). `Host` gives the
// host functions and address-table data the phases reach, as static
// functions, so the plug-in binds them to its thunks and a test to its own:
//
//   float TimeStep();                   the host's frame time step
//   uint8_t PadButtonQuery1() ... 4();  the four look controls of the player's pad
//   int16_t PadOrbitAxisX(), PadOrbitAxisY(), PadSteerAxis();
//                                       the pad's orbit and steering sticks
//   const uint8_t* PadRecord();         the pad object, for its mouse-orbit block
//   const uint8_t* MouseStateRecord();  this frame's mouse movement
//   uint8_t MouseActiveFlag(), MouseCameraFlag();
//   HostAddress ModelInfoTable();       the model-info pointer array
//   int32_t StampSource();              the value a title-3 reset stamps
//   void SetUpGInputPadOnce();          binds and configures the outside pad, once
//                                       per process (later calls return at once)
//   int32_t GInputSetupState();         kGInputSetup* of the outside pad
//   bool IsPadActiveInput();            asks the outside (or do-nothing) pad
//   bool PadInvertsVertical();          the outside pad's vertical-invert setting
//   int32_t LastCameraModeId();         the camera mode last seen or updated
//   void SetLastCameraModeId(int32_t);
//   uint8_t LineOfSight(const Vec3* from, const Vec3* to, void* hitRecord,
//                       void** hitEntity, uint32_t... flags);
//                                       the line test, with the title's flag words
//   void SetLineOfSightIgnore(HostAddress entity);
//   HostAddress SphereTest(float x, float y, float z, float radius, uint32_t f1 ... f7);
//   Vec3 SphereHitPoint();              the contact point of the last sphere hit
//   uint8_t* RenderCamera();            the render-camera object
//   void SetCameraNearClip(uint8_t* renderCamera, float distance);
//   uint8_t WaterLevelAt(float x, float y, float z, float* level);
//   void NotifyTurretTurn(uint32_t key, uint32_t code, float amount);
//   void MatrixAttach(void* wrapper, HostAddress matrix, uint32_t flag);
//   void MatrixUpdate(void* wrapper);
#pragma once

#include <cstdint>

#include "camera_plugin/follow/follow_obstruction.h"
#include "camera_plugin/follow/follow_orbit.h"
#include "camera_plugin/follow/follow_selection.h"
#include "camera_plugin/follow/follow_state.h"
#include "camera_plugin/follow/follow_tracking.h"
#include "camera_plugin/follow/follow_turret.h"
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
  OrbitAndPlace<Layout, Host>(frame, state, options);
  KeepCameraClear<Layout, Host>(frame, state, options);
  TrackTurretAndFinish<Layout, Host>(frame, options);
}

}  // namespace orvane
