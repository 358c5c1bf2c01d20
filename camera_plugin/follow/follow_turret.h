// Last phase of the follow update: the two turret vehicles turn their turret
// towards where the camera looks, at a limited rate, and the update records
// the camera mode it ran for.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "camera_plugin/follow/camera_math.h"
#include "camera_plugin/follow/follow_state.h"
#include "camera_plugin/follow/title_binding.h"

namespace orvane {

constexpr float kTurretAYawRate = 0.015f;
constexpr float kTurretBYawRate = 0.05f;
constexpr float kTurretBPitchRate = 0.02f;
constexpr float kTurretBPitchAboveView = 0.2617994f;  // 15°
constexpr float kTurretBPitchLimit = 0.34906587f;     // 20°

enum class TurretModel { None, A, B };

// Which turret the followed vehicle carries, if any.
template <class Layout>
inline TurretModel TurretOf(const FollowFrame& frame, const FollowOptions& options) {
  const int32_t model = ReadField(frame.vehicle, Layout::Vehicle::modelIndex);
  if (model == Layout::kTurretModelA.Pick(options.lcsVariant)) return TurretModel::A;
  if (model == Layout::kClass7Model.Pick(options.lcsVariant)) return TurretModel::B;
  return TurretModel::None;
}

// The final view direction in the vehicle's own axes.
struct ViewInVehicle {
  float across;  // along the vehicle's right
  float ahead;   // along its forward
  float up;      // along its up axis
};

// The camera's final front seen from the vehicle.
template <class Layout>
inline ViewInVehicle ViewSeenFromVehicle(const FollowFrame& frame) {
  using V = typename Layout::Vehicle;
  const Vec3 f = ReadField(frame.mode, Layout::Mode::front);
  return {Dot(ReadField(frame.vehicle, V::right), f), Dot(ReadField(frame.vehicle, V::forward), f),
          Dot(ReadField(frame.vehicle, V::upAxis), f)};
}

// Turns the turret's yaw towards the view the shorter way, at most one step;
// model A tells the host how far it turned.
template <class Layout, class Host>
inline void TurnTurretYaw(const FollowFrame& frame, TurretModel turret, ViewInVehicle view) {
  using V = typename Layout::Vehicle;
  float yawGoal = NarrowAtan2(-view.across, view.ahead);
  if (turret == TurretModel::B) yawGoal = -yawGoal;
  const float yaw = ReadField(frame.vehicle, V::turretYaw);
  yawGoal = UnwrapNear(yawGoal, yaw);
  const float rate = turret == TurretModel::B ? kTurretBYawRate : kTurretAYawRate;
  const float newYaw = StepToward(yaw, yawGoal, frame.dt * rate);
  if (turret == TurretModel::A && newYaw != yaw) {
    Host::NotifyTurretTurn(ReadField(frame.vehicle, V::turnNotifyKey), Layout::kTurretTurnCode,
                           std::fabs(newYaw - yaw));
  }
  WriteField(frame.vehicle, V::turretYaw, WrapAngle(newYaw));
}

// Tilts model B's turret towards 15° above the view, within ±20°.
template <class Layout>
inline void TiltTurretB(const FollowFrame& frame, ViewInVehicle view) {
  using V = typename Layout::Vehicle;
  const float level = NarrowSqrt(view.across * view.across + view.ahead * view.ahead);
  const float pitchGoal = NarrowAtan2(view.up, level) + kTurretBPitchAboveView;
  float pitch =
      StepToward(ReadField(frame.vehicle, V::turretPitch), pitchGoal, frame.dt * kTurretBPitchRate);
  if (pitch < -kTurretBPitchLimit) {
    pitch = -kTurretBPitchLimit;
  } else if (pitch > kTurretBPitchLimit) {
    pitch = kTurretBPitchLimit;
  }
  WriteField(frame.vehicle, V::turretPitch, pitch);
}

// Sets model B's turret part to a pure rotation by minus its yaw about the
// vertical, keeping the part's position, through the host's matrix wrapper.
template <class Layout, class Host>
inline void RotateTurretPart(const FollowFrame& frame) {
  using V = typename Layout::Vehicle;
  using T = typename Layout::Turret;
  const HostAddress part = ReadField(frame.vehicle, V::turretFrame);
  if (part == 0) return;
  alignas(16) uint8_t wrapper[T::wrapperSize];
  std::memset(wrapper, 0, sizeof wrapper);
  Host::MatrixAttach(wrapper, part + T::matrixOffset, 0u);
  const float theta = -ReadField(frame.vehicle, V::turretYaw);
  const float c = NarrowCos(theta);
  const float s = NarrowSin(theta);
  WriteField(wrapper, T::rotationRow0, Vec3{c, s, 0.0f});
  WriteField(wrapper, T::rotationRow1, Vec3{-s, c, 0.0f});
  WriteField(wrapper, T::rotationRow2, Vec3{0.0f, 0.0f, 1.0f});
  Host::MatrixUpdate(wrapper);
}

// Runs the last phase: the turret, then the record of the mode updated.
template <class Layout, class Host>
inline void TrackTurretAndFinish(const FollowFrame& frame, const FollowOptions& options) {
  const TurretModel turret = TurretOf<Layout>(frame, options);
  if (turret != TurretModel::None) {
    const ViewInVehicle view = ViewSeenFromVehicle<Layout>(frame);
    TurnTurretYaw<Layout, Host>(frame, turret, view);
    if (turret == TurretModel::B) {
      TiltTurretB<Layout>(frame, view);
      if (options.lcsVariant) RotateTurretPart<Layout, Host>(frame);
    }
  }
  Host::SetLastCameraModeId(ReadField(frame.mode, Layout::Mode::modeId));
}

}  // namespace orvane
