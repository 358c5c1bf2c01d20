/*
 * Moves the vehicle over the plan in one of two ways: with an empty path it integrates throttle
 * and steering, otherwise it walks a distance along the path. Control stores the inputs, Advance
 * turns them into a new place, heading, speed and turn rate, and Pose adds what depends on the
 * ground. The Motion and World are held by reference, so they must outlive the object.
 */
#include "host_sim/drive/motion.h"

#include <algorithm>
#include <cmath>

namespace hostsim::drive {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegrees = kPi / 180.0f;

// a × b.
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// v scaled to unit length.
Vec3 Normalised(const Vec3& v) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return {v[0] / length, v[1] / length, v[2] / length};
}

// Heading of the way from a to b.
float HeadingBetween(const Vec2& a, const Vec2& b) {
  return std::atan2(b[1] - a[1], b[0] - a[0]);
}

}  // namespace

VehicleMotion::VehicleMotion(const Motion& motion, const World& world)
    : motion_(motion),
      world_(world),
      plan_(motion.start),
      heading_(motion.startHeading * kDegrees),
      pathSpeed_(motion.pathSpeed) {
  if (!motion_.path.empty()) PlaceOnPath();
}

void VehicleMotion::Control(const DriveEvent& event) {
  // A value the event leaves out keeps its last setting, so an input holds until another event
  // changes it.
  throttle_ = event.throttle.value_or(throttle_);
  steer_ = event.steer.value_or(steer_);
  pathSpeed_ = event.speed.value_or(pathSpeed_);
}

void VehicleMotion::Advance(float dt) {
  const float before = heading_;
  if (motion_.path.empty()) {
    const float wanted = throttle_ * motion_.maxSpeed;
    // Speed moves towards the wanted value by at most accel * dt. With accel 0.05 and dt 1, going
    // from 0 to 1 takes about 20 frames.
    const float change = std::clamp(wanted - speed_, -motion_.accel * dt, motion_.accel * dt);
    speed_ += change;
    // A standing vehicle does not turn, and in reverse the same steering turns the heading the
    // other way.
    if (std::fabs(speed_) > 0.01f) {
      heading_ += steer_ * motion_.turnRate * kDegrees * dt * (speed_ > 0 ? 1.0f : -1.0f);
    }
    plan_[0] += std::cos(heading_) * speed_ * dt;
    plan_[1] += std::sin(heading_) * speed_ * dt;
  } else {
    travelled_ += pathSpeed_ * dt;
    PlaceOnPath();
  }
  // Takes the short way round, because headings on a path jump at ±pi: from 170 to -170 degrees
  // the difference is -340, which becomes a turn of 20. The rate divides by dt, so dt must not be
  // zero.
  float turn = heading_ - before;
  if (turn > kPi) turn -= 2 * kPi;
  if (turn < -kPi) turn += 2 * kPi;
  turnRate_ = turn / dt;
}

void VehicleMotion::PlaceOnPath() {
  const std::vector<Vec2>& path = motion_.path;
  speed_ = path.size() > 1 ? pathSpeed_ : 0;
  // Walks from the start of the path on every call. With segments of 10 and 5 and 12 travelled,
  // the first leaves 2, so the vehicle stands at t = 0.4 of the second.
  float left = travelled_;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    const float length = std::hypot(path[i + 1][0] - path[i][0], path[i + 1][1] - path[i][1]);
    // A repeated point has no direction and would divide by zero; skipping it keeps the previous
    // heading.
    if (length <= 0) continue;
    heading_ = HeadingBetween(path[i], path[i + 1]);
    if (left <= length) {
      const float t = left / length;
      plan_ = {path[i][0] + (path[i + 1][0] - path[i][0]) * t,
               path[i][1] + (path[i + 1][1] - path[i][1]) * t};
      return;
    }
    left -= length;
  }
  // At the end of the path the vehicle stands.
  plan_ = path.back();
  speed_ = 0;
}

VehicleAxes AxesOnGround(const World& world, float x, float y, float heading) {
  const Vec3 normal = GroundNormal(world, x, y);
  const Vec3 level = {std::cos(heading), std::sin(heading), 0};
  // Removing the part of the level heading that lies along the normal leaves a direction in the
  // ground's plane. It cannot be zero, since the ground's normal has an upward part and the
  // heading has none.
  const float along = level[0] * normal[0] + level[1] * normal[1];
  VehicleAxes axes;
  axes.forward =
      Normalised({level[0] - normal[0] * along, level[1] - normal[1] * along, -normal[2] * along});
  axes.right = Normalised(Cross(axes.forward, normal));
  // Already unit length, as both factors are unit vectors at right angles.
  axes.up = Cross(axes.right, axes.forward);
  return axes;
}

VehiclePose VehicleMotion::Pose() const {
  VehiclePose pose{};
  pose.position = {plan_[0], plan_[1], GroundHeight(world_, plan_[0], plan_[1]) + kCentreHeight};
  pose.heading = heading_;
  pose.speed = speed_;
  const VehicleAxes axes = AxesOnGround(world_, plan_[0], plan_[1], heading_);
  pose.right = axes.right;
  pose.forward = axes.forward;
  pose.up = axes.up;
  pose.velocity = {pose.forward[0] * speed_, pose.forward[1] * speed_, pose.forward[2] * speed_};
  pose.turnVelocity = {0, 0, turnRate_};
  return pose;
}

}  // namespace hostsim::drive
