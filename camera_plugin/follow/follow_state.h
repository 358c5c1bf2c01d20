// What the follow update keeps between frames, what it reads from the
// plug-in's settings, and the values one frame's phases hand each other.
#pragma once

#include <cstddef>
#include <cstdint>

#include "camera_plugin/follow/camera_tables.h"
#include "camera_plugin/follow/vec3.h"
#include "camera_plugin/follow/vehicle_class.h"
#include "camera_plugin/settings.h"

namespace orvane {

// The update's own memory. One exists per title binding; a process runs one.
struct FollowState {
  float passengerRaise = 0.0f;  // 0..1: progress of the passenger raise
  Vec3 laggedSource{};          // trails the target; next frame's view comes from it
  Vec3 distanceAnchor{};        // where the camera stood at full distance last frame
  float mouseHoldTimer = 0.0f;  // time the orbit stays frozen after mouse movement
  uint8_t autoLevelLatch = 0;   // the level-hold vehicle's camera has reached level
  float smoothedTargetSpeed = 0.0f;
  float previousAlpha = -9999.0f;  // far from any angle, so the first frame never snaps
  float previousBeta = -9999.0f;
};

// Tools that watch the camera read this record by its symbol, field by field,
// so its layout is part of the plug-in's outside face.
static_assert(offsetof(FollowState, laggedSource) == 4);
static_assert(offsetof(FollowState, distanceAnchor) == 16);
static_assert(offsetof(FollowState, mouseHoldTimer) == 28);
static_assert(offsetof(FollowState, autoLevelLatch) == 32);
static_assert(offsetof(FollowState, smoothedTargetSpeed) == 36);
static_assert(offsetof(FollowState, previousAlpha) == 40);
static_assert(offsetof(FollowState, previousBeta) == 44);
static_assert(sizeof(FollowState) == 48);

// The settings and start-up flags as one frame sees them. Taken afresh every
// frame, so a menu change takes effect on the next one; a default-made one is
// what a frame sees while the settings keep their defaults.
struct FollowOptions {
  bool zoomOnWidescreen = kDefaultZoomOnWidescreen;
  bool bikeRaiseWithPassenger = kDefaultBikeRaiseWithPassenger;
  bool useLcsAlphaAngles = kDefaultUseLcsAlphaAngles;
  bool fixClippingThroughModel = kDefaultFixClippingThroughModel;
  bool dontKeepOverWater = kDefaultDontKeepOverWater;
  bool lcsVariant = false;  // title V's "lcs." variant; always false on title 3
};

// The values of one frame, filled phase by phase and handed on; nothing here
// outlives the call.
struct FollowFrame {
  // The host's records of this call.
  uint8_t* mode = nullptr;
  uint8_t* camera = nullptr;
  uint8_t* vehicle = nullptr;       // the followed entity, known to be a vehicle
  const uint8_t* bounds = nullptr;  // the vehicle model's bounds record
  Vec3 hostTarget{};                // the target point as the host passed it
  float dt = 0.0f;                  // the host's frame time step

  // Class selection, distance and look state.
  VehicleClassInfo classInfo{};
  const FollowClassParams* params = nullptr;  // the class's row
  bool freeOrbitAllowed = false;              // no look control held, looking forward
  Vec3 targetPoint{};                         // the followed point, raised by class
  float alphaOffset = 0.0f;
  float sizeTerm = 0.0f;
  float raiseHeight = 0.0f;
  float distance = 0.0f;
  float minDistance = 0.0f;
  float lagDistance = 0.0f;

  // View direction, heading and pitch tracking.
  float anchorDistance = 0.0f;
  float headingGoal = 0.0f;
  float pitchUpperLimit = 0.0f;
  float pitchGoal = 0.0f;
  float pitchStep = 0.0f;
};

}  // namespace orvane
