// Third phase of the follow update: the player's orbit input from the pad,
// the outside pad and the mouse; the automatic levelling; the two orbit
// angles moved by their speeds, clamped and snapped; the view turned by them;
// and the camera placed behind the followed point with next frame's lag points.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "camera_plugin/follow/camera_math.h"
#include "camera_plugin/follow/follow_state.h"
#include "camera_plugin/follow/title_binding.h"
#include "camera_plugin/follow/vehicle_class.h"
#include "camera_plugin/gamepad.h"

namespace orvane {

constexpr int32_t kFollowCarModeId = 18;
constexpr float kInputFieldOfViewScale = 0.0125f;  // 70° of view gives 0.875
constexpr double kYawStickScale = 0.071428575;
constexpr double kPitchStickScale = 0.042857144;
constexpr float kStickUnit = 0.007f;  // per stick count, squared by the quadratic response
constexpr int kSteerDeadZone = 120;
constexpr double kSteerShare = 0.5;
constexpr float kMouseScale = 2.0f;
constexpr float kMouseHoldTime = 50.0f;
constexpr float kLevelTolerance = 0.05f;
constexpr float kLevelGain = 0.05f;
constexpr float kPitchPullGain = 0.075f;
constexpr uint8_t kPullContacts = 1;  // the pull needs more ground contacts than this

static_assert(std::bit_cast<uint32_t>(kStickUnit) == 0x3BE56042);

// The orbit input of one frame, as it goes through the steps of this phase.
struct OrbitInput {
  float yaw = 0.0f;
  float pitch = 0.0f;
  bool mouseOrbit = false;  // the mouse moved or still holds the orbit
  bool autoLevel = false;   // the level-hold vehicle levels itself instead
};

// The quadratic stick response: keeps the sign, grows with the square of the
// deflection, and turns faster with a wider view. Formed in double, as the
// response must not depend on the order float rounding would impose.
inline float StickResponse(float value, float fieldOfViewScale, double axisScale) {
  const double unit = static_cast<double>(kStickUnit);
  return static_cast<float>(std::fabs(static_cast<double>(value)) *
                            (static_cast<double>(fieldOfViewScale) * axisScale) *
                            static_cast<double>(value) * unit * unit);
}

// Whether this frame's vertical stick input is dropped: an outside pad in
// charge drops it while the player is not on the pad; otherwise the host's
// mouse-camera flag decides.
template <class Host>
inline bool IgnoreVerticalStick(bool padActive) {
  if (Host::GInputSetupState() == kGInputSetupConfigured) return !padActive;
  return Host::MouseCameraFlag() != 0;
}

// The vertical stick value with the outside pad's and the title's inversion.
template <class Layout, class Host>
inline float VerticalStickValue(int16_t axis, bool padActive) {
  if (IgnoreVerticalStick<Host>(padActive)) return 0.0f;
  float value = static_cast<float>(axis);
  if (padActive && Host::PadInvertsVertical()) value = -value;
  if constexpr (Layout::kHostInvertLook) {
    if (ReadGlobal(Layout::invertLook) != 0) value = -value;
  }
  return value;
}

// Step 1: both sticks of the host's pad, scaled by the quadratic response.
template <class Layout, class Host>
inline OrbitInput ReadPadInput(float fieldOfView) {
  const int16_t x = Host::PadOrbitAxisX();
  const int16_t y = Host::PadOrbitAxisY();
  const bool padActive = Host::IsPadActiveInput();
  const float yawValue = -static_cast<float>(x);
  const float pitchValue = VerticalStickValue<Layout, Host>(y, padActive);
  const float s = fieldOfView * kInputFieldOfViewScale;
  OrbitInput input;
  input.yaw = StickResponse(yawValue, s, kYawStickScale);
  input.pitch = StickResponse(pitchValue, s, kPitchStickScale);
  return input;
}

// Whether the steering stick may tilt the view: pushed past the dead zone,
// with a linked entity that is not in the title's blocking state.
template <class Layout>
inline bool SteeringShareApplies(const FollowFrame& frame, int16_t steer) {
  if (std::abs(static_cast<int>(steer)) <= kSteerDeadZone) return false;
  const uint8_t* linked = ReadRecord(frame.vehicle, Layout::Vehicle::linkedEntity);
  if (linked == nullptr) return false;
  return ReadField(linked, Layout::LinkedEntity::entityState) != Layout::kSteerBlockingEntityState;
}

// The steering stick's share of the pitch input, as the pitch response at half strength.
inline float AddSteeringShare(float pitch, float fieldOfView, int16_t steer) {
  const float s = fieldOfView * kInputFieldOfViewScale;
  const double q = static_cast<double>(steer);
  const double unit = static_cast<double>(kStickUnit);
  const double share =
      static_cast<double>(s) * kPitchStickScale * std::fabs(q) * q * unit * unit * kSteerShare;
  return static_cast<float>(static_cast<double>(pitch) + share);
}

// Step 2: the level-hold vehicle and the look controls silence the sticks;
// cars and the class-7 vehicle add their steering share; upward input halves.
template <class Layout, class Host>
inline void GateAndShareInput(const FollowFrame& frame, const FollowOptions& options,
                              float fieldOfView, OrbitInput& input) {
  const int32_t model = ReadField(frame.vehicle, Layout::Vehicle::modelIndex);
  if (frame.classInfo.plainCar && model == Layout::kLevelHoldModel.Pick(options.lcsVariant)) {
    input.yaw = input.pitch = 0.0f;
    input.autoLevel = true;
  }
  if (!frame.freeOrbitAllowed) input.yaw = input.pitch = 0.0f;
  const int vehicleClass = frame.classInfo.vehicleClass;
  if (vehicleClass == 0 || vehicleClass == 7) {
    const int16_t steer = Host::PadSteerAxis();
    if (SteeringShareApplies<Layout>(frame, steer)) {
      input.pitch = AddSteeringShare(input.pitch, fieldOfView, steer);
    }
  }
  if (input.pitch > 0.0f) input.pitch *= 0.5f;
}

// Freezes both angle speeds and makes the pitch goal the current pitch, so the
// automatic motion does not fight the mouse.
template <class Layout>
inline void FreezeOrbitSpeeds(FollowFrame& frame) {
  using M = typename Layout::Mode;
  WriteField(frame.mode, M::alphaSpeed, 0.0f);
  WriteField(frame.mode, M::betaSpeed, 0.0f);
  frame.pitchGoal = ReadField(frame.mode, M::alpha);
}

// Step 3: mouse movement orbits directly and holds the orbit for a while after.
template <class Layout, class Host>
inline void ApplyMouseInput(FollowFrame& frame, FollowState& state, float fieldOfView,
                            OrbitInput& input) {
  if (Host::MouseCameraFlag() == 0) return;
  if (ReadField(Host::PadRecord(), Layout::Pad::mouseOrbitBlock) != 0) return;
  if (!frame.freeOrbitAllowed) return;
  const uint8_t* mouse = Host::MouseStateRecord();
  const float mx = ReadField(mouse, Layout::MouseState::horizontal) * -kMouseScale;
  const float my = ReadField(mouse, Layout::MouseState::vertical) * kMouseScale;
  if ((mx != 0.0f || my != 0.0f) && Host::MouseActiveFlag() != 0) {
    state.mouseHoldTimer = kMouseHoldTime;
    input.mouseOrbit = true;
    const float m = fieldOfView * kInputFieldOfViewScale;
    const float sensitivity = ReadGlobal(Layout::mouseSensitivity);
    input.yaw = m * mx * sensitivity;
    input.pitch = m * my * sensitivity;
    FreezeOrbitSpeeds<Layout>(frame);
  } else if (state.mouseHoldTimer > 0.0f) {
    input.yaw = input.pitch = 0.0f;
    FreezeOrbitSpeeds<Layout>(frame);
    state.mouseHoldTimer = std::max(state.mouseHoldTimer - frame.dt, 0.0f);
    input.mouseOrbit = true;
  }
}

// Step 4: each time the camera comes into the follow-car mode, the level-hold
// vehicle's camera feeds a share of its pitch error in as input until level.
template <class Layout, class Host>
inline void ApplyAutoLevel(const FollowFrame& frame, FollowState& state, OrbitInput& input) {
  if (!input.autoLevel) return;
  const bool inFollowMode = Host::LastCameraModeId() == kFollowCarModeId;
  if (inFollowMode && state.autoLevelLatch != 0) return;
  if (!inFollowMode) state.autoLevelLatch = 0;
  const float alpha = ReadField(frame.mode, Layout::Mode::alpha);
  if (std::fabs(alpha + frame.alphaOffset) > kLevelTolerance) {
    input.pitch = (-frame.alphaOffset - alpha) * kLevelGain;
  } else {
    state.autoLevelLatch = 1;
  }
}

// One minus the smoothing factor, formed in double and narrowed.
inline float OneMinus(float k) {
  return static_cast<float>(1.0 - static_cast<double>(k));
}

// Step 5: moves beta towards the heading goal plus the yaw input.
template <class Layout>
inline void IntegrateAzimuth(const FollowFrame& frame, const OrbitInput& input, float k) {
  using M = typename Layout::Mode;
  const float maxSpeed = frame.params->maxOrbitSpeed;
  float beta = ReadField(frame.mode, M::beta);
  const float wanted = (frame.headingGoal - beta) / std::max(frame.dt, 1.0f) + input.yaw;
  const float a = std::clamp(wanted, -maxSpeed, maxSpeed);
  float betaSpeed = k * ReadField(frame.mode, M::betaSpeed) + OneMinus(k) * a;
  betaSpeed = SnapSmall(betaSpeed);
  WriteField(frame.mode, M::betaSpeed, betaSpeed);
  beta += input.mouseOrbit ? input.yaw : frame.dt * betaSpeed;
  if (ReadField(frame.camera, Layout::Camera::keepOrientation) != 0) {
    const Vec3 front = ReadField(frame.mode, M::front);
    beta = HeadingFromComponents(front.x, front.y) + kPi;
  }
  WriteField(frame.mode, M::beta, WrapAngle(beta));
}

// Whether the pitch pull may draw alpha down to its goal: a grounded car or
// bike of classes 0, 1 or 7 above its goal, no closer than the anchor allows.
template <class Layout>
inline bool PitchPullApplies(const FollowFrame& frame, float alpha) {
  using V = typename Layout::Vehicle;
  const int vehicleClass = frame.classInfo.vehicleClass;
  if (vehicleClass != 0 && vehicleClass != 1 && vehicleClass != 7) return false;
  if (!(alpha > frame.pitchGoal) || !(frame.anchorDistance >= frame.distance)) return false;
  const bool groundedCar =
      frame.classInfo.plainCar && ReadField(frame.vehicle, V::wheelContactCount) > kPullContacts;
  const bool groundedBike = frame.classInfo.bikeCondition &&
                            ReadField(frame.vehicle, V::bikeContactCount) > kPullContacts;
  return groundedCar || groundedBike;
}

// Step 6: moves alpha by the automatic pitch step (or the mouse), lets the
// player's input move the pitch goal, and keeps alpha within its limits.
template <class Layout>
inline void IntegrateElevation(FollowFrame& frame, OrbitInput& input, float k) {
  using M = typename Layout::Mode;
  float alpha = ReadField(frame.mode, M::alpha);
  if (PitchPullApplies<Layout>(frame, alpha)) {
    input.pitch += (frame.pitchGoal - alpha) * kPitchPullGain;
  }
  float alphaSpeed = k * ReadField(frame.mode, M::alphaSpeed) + OneMinus(k) * input.pitch;
  float limit = frame.params->maxOrbitSpeed;
  if (input.pitch > 0.0f) limit *= 0.5f;
  alphaSpeed = SnapSmall(std::clamp(alphaSpeed, -limit, limit));
  if (input.mouseOrbit) {
    alpha += input.pitch;
    frame.pitchGoal += input.pitch;
  } else {
    alpha += frame.pitchStep;
    frame.pitchGoal += frame.dt * alphaSpeed;
  }
  const float lowest = -frame.params->pitchDownLimit;
  if (alpha > frame.pitchUpperLimit) {
    alpha = frame.pitchUpperLimit;
    alphaSpeed = 0.0f;
  } else if (alpha < lowest) {
    alpha = lowest;
    alphaSpeed = 0.0f;
  }
  WriteField(frame.mode, M::alphaSpeed, alphaSpeed);
  WriteField(frame.mode, M::alpha, alpha);
}

// Holds both angles still when they barely moved, so the view does not shimmer.
template <class Layout>
inline void SnapAnglesToLastFrame(const FollowFrame& frame, FollowState& state) {
  using M = typename Layout::Mode;
  float alpha = ReadField(frame.mode, M::alpha);
  float beta = ReadField(frame.mode, M::beta);
  SnapToPrevious(alpha, state.previousAlpha);
  SnapToPrevious(beta, state.previousBeta);
  WriteField(frame.mode, M::alpha, alpha);
  WriteField(frame.mode, M::beta, beta);
}

// Clears the director's two look flags with one 16-bit store, as the host
// clears them: a look that started or ended has been acted on by now.
template <class Layout>
inline void ClearLookFlags(const FollowFrame& frame) {
  WriteField(frame.camera, Layout::Camera::lookFlagsPair, 0);
}

// Step 7: the view direction from the two angles, with its frame rebuilt.
template <class Layout>
inline void TurnViewByAngles(const FollowFrame& frame) {
  using M = typename Layout::Mode;
  WriteField(frame.mode, M::front,
             DirectionFromAngles(ReadField(frame.mode, M::beta), ReadField(frame.mode, M::alpha)));
  RebuildCameraBasis<Layout>(frame.mode);
  ClearLookFlags<Layout>(frame);
}

// Step 8: the camera behind the followed point, and the lag points on the
// line of the pitch goal, which closes the loop of the player's pitch input.
template <class Layout>
inline void PlaceCameraAndLagPoints(const FollowFrame& frame, FollowState& state) {
  using M = typename Layout::Mode;
  WriteField(frame.mode, M::targetPosition, frame.targetPoint);
  const Vec3 front = ReadField(frame.mode, M::front);
  WriteField(frame.mode, M::source, frame.targetPoint - front * frame.distance);
  const Vec3 d =
      DirectionFromAngles(ReadField(frame.mode, M::beta), frame.pitchGoal + frame.alphaOffset);
  state.laggedSource = frame.targetPoint - d * frame.lagDistance;
  state.distanceAnchor = frame.targetPoint - d * frame.distance;
}

// Runs the third phase: input, levelling, both angles, view and placement.
template <class Layout, class Host>
inline void OrbitAndPlace(FollowFrame& frame, FollowState& state, const FollowOptions& options) {
  const float fieldOfView = ReadField(frame.mode, Layout::Mode::fieldOfView);
  OrbitInput input = ReadPadInput<Layout, Host>(fieldOfView);
  GateAndShareInput<Layout, Host>(frame, options, fieldOfView, input);
  ApplyMouseInput<Layout, Host>(frame, state, fieldOfView, input);
  ApplyAutoLevel<Layout, Host>(frame, state, input);
  input.yaw *= frame.params->orbitInputGain;
  input.pitch *= frame.params->orbitInputGain;
  const float k = NarrowPow(frame.params->orbitSmoothing, frame.dt);
  IntegrateAzimuth<Layout>(frame, input, k);
  IntegrateElevation<Layout>(frame, input, k);
  SnapAnglesToLastFrame<Layout>(frame, state);
  TurnViewByAngles<Layout>(frame);
  PlaceCameraAndLagPoints<Layout>(frame, state);
}

}  // namespace orvane
