// First phase of the follow update: whether a vehicle is followed, its class,
// the followed point and distance, field of view, look controls and resets.
//
// `Host` gives the host functions and address-table data this phase uses
// (see follow_update.h); `Layout` is the title's record layout.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "camera_plugin/follow/camera_math.h"
#include "camera_plugin/follow/follow_state.h"
#include "camera_plugin/follow/title_binding.h"
#include "camera_plugin/follow/vehicle_class.h"

namespace orvane {

constexpr int32_t kLookingForward = 3;  // lookDirection with no look in progress

constexpr float kPassengerRaiseRate = 0.02f;  // full raise after 50 time-step units
constexpr float kPassengerRaiseHeight = 0.4f;
constexpr float kWidescreenAspect = 0.4f;  // compared as a float, strictly
constexpr float kClass2UpAxisRaise = 0.6f;
constexpr float kClass6ModelBAlphaLift = 0.178997f;
constexpr float kShortLagScale = 0.65f;  // zoom step 1, classes 0, 1 and 7
constexpr float kFixedDistance = 3.5f;
constexpr float kNarrowFieldOfView = 70.0f;
constexpr float kWideFieldOfView = 100.0f;
constexpr float kFieldOfViewSpeedStart = 0.4f;
constexpr float kFieldOfViewDecayBase = 0.98f;
constexpr float kResetSentinel = 1000.0f;

static_assert(std::bit_cast<uint32_t>(kClass6ModelBAlphaLift) == 0x3E374AFD);

// The followed entity when it is a vehicle, else null.
template <class Layout>
inline uint8_t* FollowedVehicle(const uint8_t* mode) {
  uint8_t* entity = ReadRecord(mode, Layout::Mode::targetEntity);
  const uint8_t type = ReadField(entity, Layout::Entity::typeAndStatus) & kEntityTypeMask;
  return type == kEntityTypeVehicle ? entity : nullptr;
}

// Whether none of the four look controls is held; stops at the first held one,
// since the host's queries are read in this order.
template <class Host>
inline bool NoLookControlHeld() {
  return !Host::PadButtonQuery1() && !Host::PadButtonQuery2() && !Host::PadButtonQuery3() &&
         !Host::PadButtonQuery4();
}

// The bounds record of a vehicle's model, through the host's model-info table.
template <class Layout, class Host>
inline const uint8_t* ModelBoundsOf(const uint8_t* vehicle) {
  const int32_t model = ReadField(vehicle, Layout::Vehicle::modelIndex);
  const HostRecordPointer* table = HostPointer<const HostRecordPointer>(Host::ModelInfoTable());
  const uint8_t* modelInfo = HostPointer<const uint8_t>(table[model]);
  return ReadRecord(modelInfo, Layout::ModelInfo::bounds);
}

// Class, look state and alpha offset of this frame.
template <class Layout, class Host>
inline void ClassifyAndReadLookState(FollowFrame& frame, const FollowOptions& options) {
  using C = typename Layout::Camera;
  frame.classInfo = ClassifyVehicle<Layout>(frame.vehicle, options.lcsVariant);
  frame.params = &kFollowClassParams[frame.classInfo.vehicleClass];
  frame.freeOrbitAllowed = NoLookControlHeld<Host>() &&
                           ReadField(frame.mode, Layout::Mode::lookDirection) == kLookingForward;
  frame.alphaOffset = AlphaOffsetFor<Layout>(
      frame.vehicle, frame.classInfo.zoomClass, frame.classInfo.class2Condition,
      ReadField(frame.camera, C::zoomLevel), options.useLcsAlphaAngles);
}

// Moves the passenger raise towards 1 while a passenger rides and back to 0
// when the seat is empty.
template <class Layout>
inline void StepPassengerRaise(const FollowFrame& frame, FollowState& state) {
  const bool hasPassenger = ReadField(frame.vehicle, Layout::Vehicle::passenger) != 0;
  if (hasPassenger && state.passengerRaise < 1.0f) {
    state.passengerRaise += frame.dt * kPassengerRaiseRate;
    if (state.passengerRaise > 1.0f) state.passengerRaise = 1.0f;
  } else if (!hasPassenger && state.passengerRaise > 0.0f) {
    state.passengerRaise -= frame.dt * kPassengerRaiseRate;
    if (state.passengerRaise < 0.0f) state.passengerRaise = 0.0f;
  }
}

// The model's size and raise height, with the bike passenger raise when enabled.
template <class Layout, class Host>
inline void MeasureVehicle(FollowFrame& frame, FollowState& state, const FollowOptions& options) {
  using B = typename Layout::ModelBounds;
  frame.bounds = ModelBoundsOf<Layout, Host>(frame.vehicle);
  const float sizeExtent = std::fabs(ReadField(frame.bounds, B::sizeExtent));
  frame.sizeTerm = sizeExtent + sizeExtent;
  frame.raiseHeight = ReadField(frame.bounds, B::raiseExtent);
  if (!options.bikeRaiseWithPassenger) return;
  if (!frame.classInfo.bikeCondition) {
    state.passengerRaise = 0.0f;
    return;
  }
  StepPassengerRaise<Layout>(frame, state);
  frame.raiseHeight += state.passengerRaise * kPassengerRaiseHeight;
}

// Title V's special models stand further back.
template <class Layout>
inline void AddModelDistance(FollowFrame& frame, bool lcsVariant) {
  if constexpr (Layout::kExtraModelRules) {
    const int32_t model = ReadField(frame.vehicle, Layout::Vehicle::modelIndex);
    if (model == Layout::kClass6ModelA.Pick(lcsVariant) ||
        model == Layout::kClass6ModelB.Pick(lcsVariant)) {
      frame.distance += 6.0f;
    } else if (model == Layout::kFarDistanceModel.Pick(lcsVariant)) {
      frame.distance += 9.5f;
    }
  }
}

// The camera distance from class, zoom and size, and the least distance the
// anchor cap keeps.
template <class Layout>
inline void ComputeDistance(FollowFrame& frame, const FollowOptions& options) {
  using C = typename Layout::Camera;
  const float zoomTerm =
      ZoomDistanceTerm<Layout>(frame.classInfo.zoomClass, ReadField(frame.camera, C::zoomLevel),
                               ReadField(frame.camera, C::zoomValue));
  frame.distance = (frame.params->baseDistance + zoomTerm) + frame.sizeTerm;
  if (options.zoomOnWidescreen && ScreenAspect<Layout>() > kWidescreenAspect) {
    frame.distance -= 1.0f;
  }
  AddModelDistance<Layout>(frame, options.lcsVariant);
  frame.minDistance = frame.params->minDistanceFactor * frame.sizeTerm;
}

// Raises the followed point: class-2 vehicles along their own up axis (unless
// in status 0x50), the others straight up, which also lengthens the distance
// and lifts the pitch offset.
template <class Layout>
inline void RaiseFollowedPoint(FollowFrame& frame, const FollowOptions& options) {
  using V = typename Layout::Vehicle;
  if (frame.classInfo.class2Condition &&
      StatusBits<Layout>(frame.vehicle) != kStatusTestedByClass2) {
    const Vec3 up = ReadField(frame.vehicle, V::upAxis);
    frame.targetPoint.x += (up.x * kClass2UpAxisRaise) * frame.raiseHeight;
    frame.targetPoint.y += (up.y * kClass2UpAxisRaise) * frame.raiseHeight;
    frame.targetPoint.z += (up.z * kClass2UpAxisRaise) * frame.raiseHeight;
  } else {
    const float extra = frame.params->raiseFactor * frame.raiseHeight - frame.params->raiseOffset;
    if (extra > 0.0f) {
      frame.targetPoint.z += extra;
      frame.distance += extra;
      frame.alphaOffset += (0.3f / frame.distance) * extra;
    }
  }
  if constexpr (Layout::kExtraModelRules) {
    const int32_t model = ReadField(frame.vehicle, V::modelIndex);
    if (model == Layout::kClass6ModelB.Pick(options.lcsVariant)) {
      frame.alphaOffset += kClass6ModelBAlphaLift;
    }
  }
}

// The lag point's distance, and the two distance fields the host keeps.
template <class Layout>
inline void SetLagDistance(FollowFrame& frame) {
  const int vehicleClass = frame.classInfo.vehicleClass;
  float lagMin = frame.params->minLagDistance;
  if (ZoomStep(ReadField(frame.camera, Layout::Camera::zoomLevel)) == 1 &&
      (vehicleClass == 0 || vehicleClass == 1 || vehicleClass == 7)) {
    lagMin = lagMin * kShortLagScale;
  }
  frame.lagDistance = frame.distance > lagMin ? frame.distance : lagMin;
  WriteField(frame.mode, Layout::Mode::followDistance, frame.distance);
  WriteField(frame.mode, Layout::Mode::fixedDistance, kFixedDistance);
}

// Excess over the narrow view decays by 0.98 per time-step unit.
inline float DecayFieldOfView(float fieldOfView, float dt) {
  const double decay =
      std::pow(static_cast<double>(kFieldOfViewDecayBase), static_cast<double>(dt));
  return static_cast<float>(static_cast<double>(kNarrowFieldOfView) +
                            (static_cast<double>(fieldOfView) - kNarrowFieldOfView) * decay);
}

// Widens the view of cars and bikes with forward speed, decays it towards 70
// and keeps it within 70-100; a reset request snaps it to 70.
template <class Layout, class Host>
inline void UpdateFieldOfView(const FollowFrame& frame) {
  using M = typename Layout::Mode;
  using V = typename Layout::Vehicle;
  if (ReadField(frame.mode, M::resetRequest) != 0) {
    WriteField(frame.mode, M::fieldOfView, kNarrowFieldOfView);
    if constexpr (Layout::kStampOnReset) {
      if (ReadField(frame.camera, Layout::Camera::stampOnResetFlag) != 0) {
        WriteField(frame.camera, Layout::Camera::resetStamp, Host::StampSource());
      }
    }
    return;
  }
  float fieldOfView = ReadField(frame.mode, M::fieldOfView);
  if (frame.classInfo.plainCar || frame.classInfo.bikeCondition) {
    const float forwardSpeed =
        Dot(ReadField(frame.vehicle, V::forward), ReadField(frame.vehicle, V::velocity));
    if (forwardSpeed > kFieldOfViewSpeedStart) {
      fieldOfView += (forwardSpeed - kFieldOfViewSpeedStart) * frame.dt;
    }
  }
  if (fieldOfView > kNarrowFieldOfView) fieldOfView = DecayFieldOfView(fieldOfView, frame.dt);
  if (fieldOfView > kWideFieldOfView) {
    fieldOfView = kWideFieldOfView;
  } else if (fieldOfView < kNarrowFieldOfView) {
    fieldOfView = kNarrowFieldOfView;
  }
  WriteField(frame.mode, M::fieldOfView, fieldOfView);
}

// Raises the director's look flags: look-behind pressed, or every look
// control released while a look is still in progress.
template <class Layout, class Host>
inline void ReadLookControls(const FollowFrame& frame) {
  using M = typename Layout::Mode;
  using C = typename Layout::Camera;
  const int32_t lookDirection = ReadField(frame.mode, M::lookDirection);
  if (Host::PadButtonQuery1() &&
      (lookDirection == kLookingForward || ReadField(frame.mode, M::lookBehindGate) == 0)) {
    WriteField(frame.camera, C::lookBehindStarted, 1);
  }
  if (NoLookControlHeld<Host>() && lookDirection != kLookingForward) {
    WriteField(frame.camera, C::lookReleased, 1);
  }
}

// The azimuth that puts the camera behind the vehicle (in front of it when
// looking behind).
template <class Layout>
inline float AzimuthBehindVehicle(const FollowFrame& frame, bool lookingBehind) {
  const Vec3 forward = ReadField(frame.vehicle, Layout::Vehicle::forward);
  float beta = NarrowAtan2(-forward.x, forward.y) - kHalfPi;
  if (lookingBehind) beta += kPi;
  return beta;
}

// Resets the camera when the host asks or a look flag is up: behind the
// vehicle, angle speeds zero, both lag points on the new view line.
template <class Layout>
inline void ResetIfRequested(const FollowFrame& frame, FollowState& state) {
  using M = typename Layout::Mode;
  using C = typename Layout::Camera;
  const bool lookBehindStarted = ReadField(frame.camera, C::lookBehindStarted) != 0;
  if (ReadField(frame.mode, M::resetRequest) == 0 &&
      ReadField(frame.camera, C::lookReleased) == 0 && !lookBehindStarted) {
    return;
  }
  WriteField(frame.mode, M::resetRequestPair, 0);
  WriteField(frame.mode, M::resetApplied, 1);
  const bool keepOrientation = ReadField(frame.camera, C::keepOrientation) != 0;
  if (!(Layout::kKeepOrientationKeepsAngles && keepOrientation)) {
    WriteField(frame.mode, M::alpha, 0.0f);
    WriteField(frame.mode, M::beta, AzimuthBehindVehicle<Layout>(frame, lookBehindStarted));
  }
  WriteField(frame.mode, M::betaSpeed, 0.0f);
  WriteField(frame.mode, M::alphaSpeed, 0.0f);
  WriteField(frame.mode, M::resetSentinel, kResetSentinel);
  const Vec3 d =
      DirectionFromAngles(ReadField(frame.mode, M::beta), ReadField(frame.mode, M::alpha));
  WriteField(frame.mode, M::front, d);
  state.laggedSource = frame.targetPoint - d * frame.lagDistance;
  state.distanceAnchor = frame.targetPoint - d * frame.distance;
  if (!keepOrientation) WriteField(frame.mode, M::alpha, -frame.alphaOffset);
}

// Runs the first phase on a frame whose followed entity is a vehicle.
template <class Layout, class Host>
inline void SelectClassAndDistance(FollowFrame& frame, FollowState& state,
                                   const FollowOptions& options) {
  ClassifyAndReadLookState<Layout, Host>(frame, options);
  MeasureVehicle<Layout, Host>(frame, state, options);
  ComputeDistance<Layout>(frame, options);
  RaiseFollowedPoint<Layout>(frame, options);
  SetLagDistance<Layout>(frame);
  UpdateFieldOfView<Layout, Host>(frame);
  ReadLookControls<Layout, Host>(frame);
  ResetIfRequested<Layout>(frame, state);
}

}  // namespace orvane
