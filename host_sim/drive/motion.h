// How the simulated host moves the followed vehicle: over the ground of the
// scenario (hills and ramps), by throttle and steering or along a path.
#pragma once

#include "host_sim/drive/geometry.h"
#include "host_sim/drive/scenario.h"

namespace hostsim::drive {

// The vehicle's centre stands this far above the ground.
constexpr float kCentreHeight = 1.0f;

// Where the vehicle is this frame and how it moves, as the host records it.
struct VehiclePose {
  Vec3 position;
  float heading;  // radians, counter-clockwise from +x
  float speed;    // along `forward`, units per time-step unit
  Vec3 right, forward, up;
  Vec3 velocity;      // speed along forward
  Vec3 turnVelocity;  // (0, 0, heading change per time-step unit)
};

// The vehicle's axes standing on the ground at a point of the plan, facing
// `heading` (radians, counter-clockwise from +x): it pitches and rolls with
// the ground's slope.
struct VehicleAxes {
  Vec3 right, forward, up;
};
VehicleAxes AxesOnGround(const World& world, float x, float y, float heading);

class VehicleMotion {
 public:
  VehicleMotion(const Motion& motion, const World& world);

  // Throttle and steering (free driving) or the speed along the path.
  void Control(const DriveEvent& event);
  // Moves on by one frame of `dt` time-step units.
  void Advance(float dt);
  VehiclePose Pose() const;

 private:
  // The point and heading at a distance along the path.
  void PlaceOnPath();

  const Motion& motion_;
  const World& world_;
  Vec2 plan_;
  float heading_;
  float speed_ = 0;
  float turnRate_ = 0;  // radians per time-step unit, last frame
  float throttle_ = 0;
  float steer_ = 0;
  float pathSpeed_;
  float travelled_ = 0;
};

}  // namespace hostsim::drive
