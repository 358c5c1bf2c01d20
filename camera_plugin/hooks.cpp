/*
 * Smooths camera angles, answers the orbit-stick reads and enters the follow update on the host's
 * behalf. Smoothing and both stick guards look up the active mode afresh on each call; smoothing
 * also stores it in lastCameraModeId. The two follow entries differ only in the layout and
 * director they hand to FollowCameraUpdate.
 */
#include "camera_plugin/hooks.h"

#include <algorithm>

#include "camera_plugin/angle_wrap.h"
#include "camera_plugin/follow/follow_camera.h"
#include "camera_plugin/host_address_table.h"
#include "camera_plugin/host_sites.h"
#include "camera_plugin/last_camera_mode.h"

namespace orvane {

namespace {

constexpr float kPositionStepCap = 10.0f;

// Keeps the speed from overshooting the desired speed.
float ClampOvershoot(float speed, float desired) {
  // A zero desired speed passes through unclamped, so the speed then decays by the response alone.
  if (desired < 0.0f && speed < desired) return desired;
  if (desired > 0.0f && speed > desired) return desired;
  return speed;
}

}  // namespace

int16_t ActiveCameraModeId() {
  const CameraDirectorSite& director =
      IsTitle3Family(HostTitleRelease) ? kTitle3Director : kTitleVDirector;
  const uint8_t index = *HostPointer<uint8_t>(director.camera + kActiveModeIndexOffset);
  // The mode records sit inside the director itself, so the index byte scales by a per-title
  // record size.
  const HostAddress mode =
      director.camera + director.modeArrayOffset + director.modeRecordSize * index;
  return *HostPointer<int16_t>(mode + kModeIdOffset);
}

void CC_CDECL SmoothAngle(float target, float* angle, float* speed, float gain, float response,
                          uint8_t wrap) {
  float d = target - *angle;
  if (wrap != 0) d = WrapAngleDifference(d);
  const float desired = d * gain;
  // With desired 0.1, speed 0, response 0.5 and step 4, the speed reaches 0.2, is clamped to 0.1,
  // and the angle moves 0.4. The cap limits only the angle's step.
  const float step = *HostPointer<float>(hostAddressTable.timeStep);
  *speed = ClampOvershoot(((desired - *speed) * response) * step + *speed, desired);
  *angle = std::min(step, kPositionStepCap) * *speed + *angle;
  lastCameraModeId = ActiveCameraModeId();
}

int16_t CC_THISCALL GuardOrbitAxisX(void*) {
  if (ActiveCameraModeId() == kFollowModeId) return 0;
  // The pad comes from the address table; the caller's argument is ignored.
  return HostPadOrbitAxisX(HostPointer<void>(hostAddressTable.pad));
}

int16_t CC_THISCALL GuardOrbitAxisY(void*) {
  if (ActiveCameraModeId() == kFollowModeId) return 0;
  return HostPadOrbitAxisY(HostPointer<void>(hostAddressTable.pad));
}

void CC_THISCALL EnterFollowTitle3(uint8_t* mode, const float* targetPoint, uint32_t, uint32_t,
                                   uint32_t) {
  FollowCameraUpdate<Title3Layout>(mode, targetPoint, HostPointer<uint8_t>(kTitle3Director.camera));
}

void CC_THISCALL EnterFollowTitleV(uint8_t* mode, const float* targetPoint, uint32_t, uint32_t,
                                   uint32_t) {
  FollowCameraUpdate<TitleVLayout>(mode, targetPoint, HostPointer<uint8_t>(kTitleVDirector.camera));
}

}  // namespace orvane
