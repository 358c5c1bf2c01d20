// Fourth phase of the follow update: keeps the placed camera clear of the
// world. The line test pulls it in front of the first obstruction between
// target and camera; the sphere tests pull the near plane in (and, once it is
// at its floor, the camera forward) so nothing close cuts through the view;
// three height floors keep it out of the ground and the water. Last, it
// points the camera at the followed point from wherever it ended up.
#pragma once

#include <algorithm>
#include <cstdint>

#include "camera_plugin/follow/camera_math.h"
#include "camera_plugin/follow/follow_orbit.h"
#include "camera_plugin/follow/follow_state.h"
#include "camera_plugin/follow/title_binding.h"
#include "camera_plugin/follow/vehicle_class.h"

namespace orvane {

constexpr float kSpeedSmoothingBase = 0.99f;
constexpr float kSlowSpeed = 0.1f;          // below it the line test is told the target is slow
constexpr uint8_t kEntityKindLookPast = 3;  // an entity the camera may look past
constexpr float kLeftBehindToLookPast = 1.0f;
constexpr float kNearClipReach = 1.2f;  // obstructions nearer than this pull the near plane in
constexpr float kNearClipMargin = 0.3f;
constexpr float kLeastNearClip = 0.05f;
constexpr float kLookPastMargin = 0.35f;
constexpr float kLookPastNearClip = 0.9f;
constexpr int kNearPlaneTests = 6;
constexpr float kNearPlaneFloor = 0.1f;
constexpr double kNearPlaneFloorExact = 0.1;  // the floor test is made in double
constexpr float kMoveTowardTarget = 0.3f;
constexpr float kClass5Floor = 1.0f;
constexpr float kBoxFloorHeight = 24.4f;
constexpr float kWaterClearance = 0.5f;
constexpr float kWaterRuleLowestTarget = -2.0f;
constexpr float kNoWaterLevel = -6000.0f;

// What the host's line test fills on a hit. The host writes a 40-byte record
// (hit point, then surface data and the entity hit); we read only the point,
// but the buffer must hold everything the host writes or it tramples our stack.
struct LineHitRecord {
  Vec3 point;
  uint8_t hostOwned[28];
};
static_assert(sizeof(LineHitRecord) == 40);

// The flag words of every line test: 1, slow, 0, 1, 0, 1, 0, and on title V
// one more word, 1. Calls the host with exactly the title's argument list.
template <class Layout, class Host>
inline bool LineOfSight(const Vec3* from, const Vec3* to, LineHitRecord* hit, void** hitEntity,
                        uint32_t slow) {
  if constexpr (Layout::kLineOfSightFlagWords == 8) {
    return Host::LineOfSight(from, to, hit, hitEntity, 1u, slow, 0u, 1u, 0u, 1u, 0u, 1u) != 0;
  } else {
    static_assert(Layout::kLineOfSightFlagWords == 7);
    return Host::LineOfSight(from, to, hit, hitEntity, 1u, slow, 0u, 1u, 0u, 1u, 0u) != 0;
  }
}

// Whether a hit is an entity the camera may look past. The host may report a
// hit on plain world geometry without an entity; that is never one.
template <class Layout>
inline bool IsLookPastEntity(const void* hitEntity) {
  if (hitEntity == nullptr) return false;
  const uint8_t kind =
      ReadField(static_cast<const uint8_t*>(hitEntity), Layout::Entity::typeAndStatus) &
      kEntityTypeMask;
  return kind == kEntityKindLookPast;
}

// Smooths the followed vehicle's speed over time; a slow vehicle changes how
// the host's line test treats what it passes through.
template <class Layout, class Host>
inline uint32_t SlowFlag(const FollowFrame& frame, FollowState& state) {
  const float k = NarrowPow(kSpeedSmoothingBase, frame.dt);
  const float speed = Length(ReadField(frame.vehicle, Layout::Vehicle::velocity));
  state.smoothedTargetSpeed = speed * (1.0f - k) + k * state.smoothedTargetSpeed;
  return state.smoothedTargetSpeed < kSlowSpeed ? 1u : 0u;
}

// Pulls the near plane in when an obstruction is close to the target.
template <class Host>
inline void NearClipForObstruction(float obstructionDistance) {
  if (obstructionDistance < kNearClipReach) {
    Host::SetCameraNearClip(Host::RenderCamera(),
                            std::max(obstructionDistance - kNearClipMargin, kLeastNearClip));
  }
}

// Past an entity of kind 3 with room behind it: the camera stays unless
// something further along the line stops it.
template <class Layout, class Host>
inline void LookPastEntity(FollowFrame& frame, Vec3& source, LineHitRecord& hit, void** hitEntity,
                           uint32_t slow) {
  // The record's first three floats are the hit point, so it is the new start.
  if (!LineOfSight<Layout, Host>(&hit.point, &source, &hit, hitEntity, slow)) {
    Host::SetCameraNearClip(Host::RenderCamera(),
                            std::min(frame.distance - kLookPastMargin, kLookPastNearClip));
    return;
  }
  source = hit.point;
  NearClipForObstruction<Host>(Distance(frame.targetPoint, hit.point));
}

// Step 1: moves the camera in front of the first obstruction on the line
// from the followed point, ignoring the followed vehicle itself.
template <class Layout, class Host>
inline void KeepLineOfSight(FollowFrame& frame, FollowState& state, Vec3& source) {
  const uint32_t slow = SlowFlag<Layout, Host>(frame, state);
  Host::SetLineOfSightIgnore(ReadField(frame.mode, Layout::Mode::targetEntity));
  LineHitRecord hit{};
  void* hitEntity = nullptr;
  const Vec3 target = frame.targetPoint;
  if (LineOfSight<Layout, Host>(&target, &source, &hit, &hitEntity, slow)) {
    const float d = Distance(frame.targetPoint, hit.point);
    frame.distance = frame.distance - d;
    if (!IsLookPastEntity<Layout>(hitEntity) || frame.distance <= kLeftBehindToLookPast) {
      source = hit.point;
      NearClipForObstruction<Host>(d);
    } else {
      LookPastEntity<Layout, Host>(frame, source, hit, &hitEntity, slow);
    }
  }
  Host::SetLineOfSightIgnore(0);
}

// The render camera's near-clip distance as the host holds it now.
template <class Layout, class Host>
inline float CurrentNearClip() {
  return ReadField(Host::RenderCamera(), Layout::RenderCamera::nearClip);
}

// Step 2: tests a sphere over the near plane; on contact, pulls the plane in
// until the contact lies on its widened edge, and once the plane is at its
// floor, moves the camera towards the target instead. At most six tests.
template <class Layout, class Host>
inline void ClearNearPlane(const FollowFrame& frame, Vec3& source) {
  const float fieldOfView = ReadField(frame.mode, Layout::Mode::fieldOfView);
  const Vec3 front = ReadField(frame.mode, Layout::Mode::front);
  float nearClip = CurrentNearClip<Layout, Host>();
  float halfWidth = ViewHalfWidth<Layout>(fieldOfView);
  for (int test = 0; test < kNearPlaneTests; ++test) {
    const Vec3 centre = source + front * nearClip;
    const float radius = halfWidth * nearClip;
    if (Host::SphereTest(centre.x, centre.y, centre.z, radius, 0u, 1u, 1u, 0u, 1u, 0u, 0u) == 0) {
      return;
    }
    const float offAxis = DistanceFromAxis(Host::SphereHitPoint(), source, front);
    float n = std::min(nearClip, offAxis / halfWidth);
    if (static_cast<double>(n) < kNearPlaneFloorExact) n = kNearPlaneFloor;
    if (n < nearClip) Host::SetCameraNearClip(Host::RenderCamera(), n);
    if (n == kNearPlaneFloor) source = source + (frame.targetPoint - source) * kMoveTowardTarget;
    nearClip = CurrentNearClip<Layout, Host>();
    halfWidth = ViewHalfWidth<Layout>(fieldOfView);
  }
}

// Whether the camera stands over the fixed box whose ground it must clear.
inline bool InsideFloorBox(Vec3 source) {
  return 11.0f < source.x && source.x < 91.0f && -680.0f < source.y && source.y < -600.0f &&
         source.z < kBoxFloorHeight;
}

// Keeps the camera above water (unless turned off, or the target is deep down).
template <class Host>
inline void KeepAboveWater(const FollowFrame& frame, const FollowOptions& options, Vec3& source) {
  if (options.dontKeepOverWater || !(frame.hostTarget.z >= kWaterRuleLowestTarget)) return;
  float level = kNoWaterLevel;
  if (Host::WaterLevelAt(source.x, source.y, source.z, &level) != 0 &&
      level + kWaterClearance > source.z) {
    source.z = level + kWaterClearance;
  }
}

// Step 3: the class-5 floor, the fixed box floor and the water.
template <class Layout, class Host>
inline void ApplyHeightFloors(const FollowFrame& frame, const FollowOptions& options,
                              Vec3& source) {
  ClearLookFlags<Layout>(frame);
  if (frame.classInfo.vehicleClass == 5 && source.z < kClass5Floor) source.z = kClass5Floor;
  if ((options.lcsVariant || Layout::kBoxFloorAlways) && InsideFloorBox(source)) {
    source.z = kBoxFloorHeight;
  }
  KeepAboveWater<Host>(frame, options, source);
}

// Step 4: looks exactly at the followed point from where the camera ended up.
template <class Layout>
inline void LookAtTarget(const FollowFrame& frame) {
  const Vec3 source = ReadField(frame.mode, Layout::Mode::source);
  WriteField(frame.mode, Layout::Mode::front, frame.targetPoint - source);
  RebuildCameraBasis<Layout>(frame.mode);
}

// Runs the fourth phase. While a look control is held the camera is not kept
// clear of the world, but the floors still hold.
template <class Layout, class Host>
inline void KeepCameraClear(FollowFrame& frame, FollowState& state, const FollowOptions& options) {
  Vec3 source = ReadField(frame.mode, Layout::Mode::source);
  if (frame.freeOrbitAllowed) {
    KeepLineOfSight<Layout, Host>(frame, state, source);
    ClearNearPlane<Layout, Host>(frame, source);
  }
  ApplyHeightFloors<Layout, Host>(frame, options, source);
  WriteField(frame.mode, Layout::Mode::source, source);
  LookAtTarget<Layout>(frame);
}

}  // namespace orvane
