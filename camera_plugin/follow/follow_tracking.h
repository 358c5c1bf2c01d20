// Second phase of the follow update: the view direction from the lag point,
// the heading the camera turns towards, the distance cap, and the pitch the
// camera tends to with its upper limit from the slope rule. No angle moves
// here; the orbit phase moves them with the goals handed on.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "camera_plugin/follow/camera_math.h"
#include "camera_plugin/follow/follow_state.h"
#include "camera_plugin/follow/title_binding.h"
#include "camera_plugin/follow/vehicle_class.h"

namespace orvane {

constexpr float kTravelHeadingMinSpeed = 0.02f;
constexpr float kStillSpeedSquared = 0.04f;
constexpr float kSlopeSizeBase = 1.5f;
constexpr float kSlopeReachScale = 1.2f;
constexpr float kRollTurnLimit = 0.05f;
constexpr uint8_t kBikeSlopeContacts = 3;  // a bike needs more contacts than this

static_assert(std::bit_cast<uint32_t>(kStillSpeedSquared) == 0x3D23D70A);
static_assert(std::bit_cast<uint32_t>(kSlopeReachScale) == 0x3F99999A);
static_assert(std::bit_cast<uint32_t>(kRollTurnLimit) == 0x3D4CCCCD);

// The azimuth of a horizontal direction in the camera's convention: the
// azimuth at which a camera looking along it stands.
inline float AzimuthOf(float x, float y) {
  return NarrowAtan2(-x, y) - kHalfPi;
}

// Points the camera from the lag point at the followed point and answers the
// azimuth of that view.
template <class Layout>
inline float ViewFromLagPoint(const FollowFrame& frame, const FollowState& state) {
  const Vec3 front = NormaliseOrUnitX(frame.targetPoint - state.laggedSource);
  WriteField(frame.mode, Layout::Mode::front, front);
  float frontHeading = AzimuthOf(front.x, front.y);
  if (frontHeading < kMinusPi) frontHeading += kTwoPi;
  return frontHeading;
}

// Brings a heading goal into the window around beta. The window is lopsided
// on purpose, π/2 below and π above: a goal just past a quarter turn below
// beta is taken a full turn up.
inline float BringGoalNearBeta(float goal, float beta) {
  if (goal < beta - kHalfPi) return goal + kTwoPi;
  if (goal > beta + kPi) return goal - kTwoPi;
  return goal;
}

// The azimuth the camera turns towards: towards the direction of travel, in
// proportion to how fast the vehicle slides across the view, rate-limited.
template <class Layout>
inline float HeadingGoal(const FollowFrame& frame, Vec3 front, float frontHeading) {
  const Vec3 v = ReadField(frame.vehicle, Layout::Vehicle::velocity);
  const float horizontalSpeed = NarrowSqrt(v.x * v.x + v.y * v.y);
  float travelHeading =
      horizontalSpeed > kTravelHeadingMinSpeed ? AzimuthOf(v.x, v.y) : frontHeading;
  travelHeading = UnwrapNear(travelHeading, frontHeading);
  const float maxTurn = frame.params->maxHeadingStep * frame.dt;
  const float along = Dot(v, front);
  const float lateral = Length(v - front * along);
  const float gain = std::min(lateral * (frame.params->headingGain * frame.dt), 1.0f);
  float delta = (travelHeading - frontHeading) * gain;
  delta = delta > maxTurn ? maxTurn : std::max(-maxTurn, delta);
  return BringGoalNearBeta(frontHeading + delta, ReadField(frame.mode, Layout::Mode::beta));
}

// Lets the distance grow only as far as the target moved from last frame's
// anchor, never pulling it below the class's least distance.
inline void CapDistance(FollowFrame& frame, const FollowState& state) {
  frame.anchorDistance = Distance(frame.targetPoint, state.distanceAnchor);
  if (frame.distance > frame.anchorDistance && frame.distance > frame.minDistance) {
    frame.distance = std::max(frame.minDistance, frame.anchorDistance);
  }
}

// Whether the slope rule may replace the class's upper pitch limit this frame.
template <class Layout>
inline bool SlopeRuleApplies(const FollowFrame& frame, const FollowOptions& options) {
  using V = typename Layout::Vehicle;
  const VehicleClassInfo& info = frame.classInfo;
  const Vec3 v = ReadField(frame.vehicle, V::velocity);
  const bool nearlyStill = v.z * v.z + (v.x * v.x + v.y * v.y) < kStillSpeedSquared;
  if (!options.fixClippingThroughModel && !nearlyStill) return false;
  const int32_t model = ReadField(frame.vehicle, V::modelIndex);
  if (model == Layout::kClass7Model.Pick(options.lcsVariant)) return false;
  if (info.bikeCondition && ReadField(frame.vehicle, V::bikeContactCount) <= kBikeSlopeContacts) {
    return false;
  }
  if (info.class2Condition) return false;
  return !(info.class3Condition && ReadField(frame.vehicle, V::wheelContactCount) == 0);
}

// The vehicle's up direction as seen from its forward axis alone.
inline Vec3 UpAcrossForward(Vec3 forward) {
  const Vec3 right = NormaliseOrUnitX(Cross(forward, Vec3{0.0f, 0.0f, 1.0f}));
  return NormaliseOrUnitX(Cross(right, forward));
}

// The horizontal leg of the slope angle, from the model's bounds and the
// camera's angle off the vehicle's axis.
template <class Layout>
inline float SlopeReach(const FollowFrame& frame, float sideAngle) {
  using B = typename Layout::ModelBounds;
  const float sizeExtent = ReadField(frame.bounds, B::sizeExtent);
  const float slopeReach = ReadField(frame.bounds, B::slopeReach);
  const float cornerAngle = NarrowAtan2(slopeReach, -sizeExtent);
  if (cornerAngle >= sideAngle) return (kSlopeSizeBase - sizeExtent) / NarrowCos(sideAngle);
  const float t = std::max(kHalfPi - sideAngle, 0.0f);
  return static_cast<float>(static_cast<double>(slopeReach + kSlopeReachScale) /
                            std::cos(static_cast<double>(t)));
}

// The elevation at which the camera clears the vehicle on sloping ground:
// the vehicle's pitch seen from the camera's side, plus the angle over the
// model's outline, plus its roll when a car sits still on its wheels.
template <class Layout>
inline float SlopePitch(const FollowFrame& frame, Vec3 forward) {
  using V = typename Layout::Vehicle;
  using B = typename Layout::ModelBounds;
  const float rel = ReadField(frame.mode, Layout::Mode::beta) - AzimuthOf(forward.x, forward.y);
  const float sideAngle = NarrowAsin(std::fabs(NarrowSin(rel)));
  const float reach = SlopeReach<Layout>(frame, sideAngle);
  const float h = ReadField(frame.vehicle, V::vehicleType) == kVehicleTypePlain
                      ? ReadField(frame.vehicle, V::slopeHeight)
                      : -ReadField(frame.bounds, B::slopeHeightBase);
  const float vehiclePitch =
      NarrowAtan2(forward.z, NarrowSqrt(forward.x * forward.x + forward.y * forward.y));
  const float rise = (frame.targetPoint.z - ReadField(frame.vehicle, V::positionZ)) + h;
  // Only the product with cos(rel) stays in double; the arc tangent is narrowed like every other.
  float slopePitch =
      static_cast<float>(static_cast<double>(vehiclePitch) * std::cos(static_cast<double>(rel)) +
                         static_cast<double>(NarrowAtan2(rise, reach * kSlopeReachScale)));
  const Vec3 turnVelocity = ReadField(frame.vehicle, V::turnVelocity);
  if (frame.classInfo.plainCar && ReadField(frame.vehicle, V::wheelContactCount) > 1 &&
      std::fabs(Dot(forward, turnVelocity)) < kRollTurnLimit) {
    const Vec3 right = ReadField(frame.vehicle, V::right);
    const float roll = NarrowAtan2(right.z, NarrowSqrt(right.x * right.x + right.y * right.y));
    slopePitch += roll * NarrowCos(rel + kHalfPi);
  }
  return slopePitch;
}

// The highest alpha of this frame: the class's limit, or the slope rule's
// when it applies and the view points upwards relative to the vehicle.
template <class Layout>
inline float PitchUpperLimit(const FollowFrame& frame, Vec3 front, const FollowOptions& options) {
  if (!SlopeRuleApplies<Layout>(frame, options)) return frame.params->pitchUpLimit;
  const Vec3 forward = ReadField(frame.vehicle, Layout::Vehicle::forward);
  if (!(Dot(front, UpAcrossForward(forward)) > 0.0f)) return frame.params->pitchUpLimit;
  return SlopePitch<Layout>(frame, forward);
}

// The elevation of the lagged view relative to the class offset, held within
// the pitch limits, and this frame's rate-limited step of alpha towards it.
template <class Layout>
inline void PitchGoalAndStep(FollowFrame& frame, Vec3 front) {
  const FollowClassParams& params = *frame.params;
  const float current = NarrowAsin(std::clamp(front.z, -1.0f, 1.0f));
  const float x = current - frame.alphaOffset;
  frame.pitchGoal =
      x > frame.pitchUpperLimit ? frame.pitchUpperLimit : std::max(-params.pitchDownLimit, x);
  const float maxStep = params.maxPitchStep * frame.dt;
  const double approach =
      1.0 - std::pow(static_cast<double>(params.pitchSmoothing), static_cast<double>(frame.dt));
  const float gap = frame.pitchGoal - ReadField(frame.mode, Layout::Mode::alpha);
  const float step = static_cast<float>(approach * static_cast<double>(gap));
  frame.pitchStep = step > maxStep ? maxStep : std::max(-maxStep, step);
}

// Runs the second phase: view, heading goal, distance cap, pitch goal and step.
template <class Layout>
inline void TrackHeadingAndPitch(FollowFrame& frame, const FollowState& state,
                                 const FollowOptions& options) {
  const float frontHeading = ViewFromLagPoint<Layout>(frame, state);
  const Vec3 front = ReadField(frame.mode, Layout::Mode::front);
  frame.headingGoal = HeadingGoal<Layout>(frame, front, frontHeading);
  CapDistance(frame, state);
  frame.pitchUpperLimit = PitchUpperLimit<Layout>(frame, front, options);
  PitchGoalAndStep<Layout>(frame, front);
}

}  // namespace orvane
