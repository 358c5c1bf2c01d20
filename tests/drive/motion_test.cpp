// How the simulated host moves the vehicle: the ground's height and slope,
// throttle and steering, paths, and the measures of the world the trace uses.
#include <gtest/gtest.h>

#include <cmath>

#include "host_sim/drive/geometry.h"
#include "host_sim/drive/motion.h"

namespace {

using namespace hostsim::drive;

constexpr float kPi = 3.14159265f;

float Dot(const Vec3& a, const Vec3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Runs `frames` frames of `dt` and returns the pose after them.
VehiclePose After(VehicleMotion& motion, int frames, float dt = 1.0f) {
  // The motion object keeps its state between calls, so a second call goes on from where the first
  // one stopped. With the default dt of 1, the frame count is also the elapsed time in units.
  for (int i = 0; i < frames; ++i) motion.Advance(dt);
  return motion.Pose();
}

TEST(Ground, HillRisesSmoothlyToItsHeightAtTheCentre) {
  World world;
  // Centre, radius, height. Halfway out (x = 20) the ground stands at half height, 3, and at the
  // radius (x = 30) it is exactly 0.
  world.hills.push_back({{10, 0}, 20, 6});
  EXPECT_FLOAT_EQ(GroundHeight(world, 10, 0), 6);
  EXPECT_NEAR(GroundHeight(world, 20, 0), 3, 1e-5);
  EXPECT_EQ(GroundHeight(world, 30, 0), 0);
  // Uphill towards the centre: the normal leans away from it.
  EXPECT_LT(GroundNormal(world, 5, 0)[0], 0);
}

TEST(Ground, RampRisesBetweenItsEndsAndIsFlatBeyond) {
  World world;
  // The ramp climbs 4 over 20 units of y, a slope of 0.2, so y = 20 gives 2. Sampling at x = 7
  // shows that it also reaches sideways from the line between its ends. The normal is (0, -0.2, 1)
  // divided by its length, sqrt(1.04).
  world.ramps.push_back({{0, 10}, {0, 30}, 4});
  const float heights[][2] = {{0, 0}, {10, 0}, {20, 2}, {30, 4}, {50, 4}};
  for (const auto& [y, height] : heights) EXPECT_FLOAT_EQ(GroundHeight(world, 7, y), height) << y;
  const Vec3 normal = GroundNormal(world, 0, 20);
  EXPECT_NEAR(normal[1], -0.2f / std::sqrt(1.04f), 1e-4);
}

TEST(Motion, ThrottleSetsTheSpeedTheVehicleApproaches) {
  Motion setup;
  setup.startHeading = 90;
  World flat;
  VehicleMotion motion(setup, flat);
  motion.Control({0.5f, std::nullopt, std::nullopt});
  // max-speed 1.0, accel 0.02: 0.5 is reached after 25 units and kept.
  EXPECT_NEAR(After(motion, 10).speed, 0.2f, 1e-6);
  // These 40 units add to the 10 already run. The limit was reached at 25, so the speed must sit
  // on 0.5 without overshooting.
  const VehiclePose pose = After(motion, 40);
  EXPECT_FLOAT_EQ(pose.speed, 0.5f);
  EXPECT_NEAR(pose.velocity[1], 0.5f, 1e-6);
  EXPECT_NEAR(pose.forward[1], 1.0f, 1e-6);
  EXPECT_FLOAT_EQ(pose.position[2], kCentreHeight);
}

TEST(Motion, SteeringTurnsAtTheTurnRateWhileMoving) {
  Motion setup;
  setup.startHeading = 0;
  World flat;
  VehicleMotion motion(setup, flat);
  motion.Control({std::nullopt, 1.0f, std::nullopt});
  EXPECT_EQ(After(motion, 10).heading, 0) << "a standing car does not turn";
  // An empty field leaves the earlier control as it was: the steering of 1 set above still applies
  // once the throttle gets the car moving.
  motion.Control({1.0f, std::nullopt, std::nullopt});
  After(motion, 60);
  const float before = motion.Pose().heading;
  // One frame of two units tells a rate per unit from a rate per frame: the heading changes by 3
  // degrees, while turnVelocity stays at 1.5 degrees per unit, in radians.
  const VehiclePose pose = After(motion, 1, 2.0f);
  const float expected = 1.5f * kPi / 180 * 2;  // turn-rate degrees per unit, two units
  EXPECT_NEAR(pose.heading - before, expected, 1e-5);
  EXPECT_NEAR(pose.turnVelocity[2], expected / 2, 1e-5);
}

TEST(Motion, PathIsFollowedAtItsSpeedAndEndsStanding) {
  Motion setup;
  setup.path = {{0, 0}, {10, 0}, {10, 10}};
  setup.pathSpeed = 2;
  World flat;
  VehicleMotion motion(setup, flat);
  const struct {
    int frames;
    Vec2 at;
    float heading;
  } steps[] = {{3, {6, 0}, 0}, {3, {10, 2}, kPi / 2}, {20, {10, 10}, kPi / 2}};
  // The steps add up. At speed 2, three frames cover 6 units of the first leg, and six cover 12,
  // which is 2 units past the corner. The last 20 frames overrun the path's 20 units, so the car
  // stays at its end with the last leg's heading.
  for (const auto& step : steps) {
    const VehiclePose pose = After(motion, step.frames);
    EXPECT_NEAR(pose.position[0], step.at[0], 1e-5);
    EXPECT_NEAR(pose.position[1], step.at[1], 1e-5);
    EXPECT_NEAR(pose.heading, step.heading, 1e-6);
  }
  EXPECT_EQ(motion.Pose().speed, 0);
}

TEST(Motion, OnASlopeTheVehicleTiltsWithTheGround) {
  Motion setup;
  setup.path = {{0, 0}, {0, 100}};
  World world;
  world.ramps.push_back({{0, 10}, {0, 30}, 4});
  VehicleMotion motion(setup, world);
  const VehiclePose pose = After(motion, 40);  // y = 20, halfway up
  EXPECT_NEAR(pose.position[2], 2 + kCentreHeight, 1e-5);
  EXPECT_NEAR(pose.forward[2] / pose.forward[1], 0.2f, 1e-4) << "forward climbs with the ramp";
  EXPECT_NEAR(Dot(pose.forward, pose.up), 0, 1e-6);
  EXPECT_NEAR(Dot(pose.right, pose.up), 0, 1e-6);
  // Both are unit vectors, so a dot product of 1 means that they point the same way.
  EXPECT_NEAR(Dot(pose.up, GroundNormal(world, 0, 20)), 1, 1e-6);
  EXPECT_NEAR(pose.velocity[2], pose.speed * pose.forward[2], 1e-7);
}

TEST(WorldMeasures, BoxDistanceIsNegativeInside) {
  const Box box{{0, 0, 0}, {4, 2, 10}};
  const struct {
    Vec3 point;
    float distance;
  } cases[] = {
      {{6, 1, 5}, 2}, {{7, 6, 5}, 5}, {{4, 1, 5}, 0}, {{3.5f, 1, 5}, -0.5f}, {{2, 1, 5}, -1}};
  // Outside, the distance runs to the nearest point: (7, 6, 5) is 3 and 4 past two faces, giving
  // 5. Inside, it is minus the distance to the nearest face: (2, 1, 5) is 2 from the x faces but 1
  // from the y faces, giving -1.
  for (const auto& c : cases) EXPECT_FLOAT_EQ(BoxDistance(box, c.point), c.distance);
}

TEST(WorldMeasures, WallClearanceAndWaterLevel) {
  World world;
  // Without boxes the result is empty rather than some large number. With several, the nearest
  // counts: x = 4 is 3 from the first box and 1 from the second.
  EXPECT_FALSE(WallClearance(world, {0, 0, 0}));
  world.boxes.push_back({{0, 0, 0}, {1, 1, 1}});
  world.boxes.push_back({{5, 0, 0}, {6, 1, 1}});
  EXPECT_FLOAT_EQ(*WallClearance(world, {4, 0.5f, 0.5f}), 1);
  world.water.push_back({-10, -10, 10, 10, 1.0f});
  world.water.push_back({0, 0, 20, 20, 2.0f});
  EXPECT_EQ(WaterLevelUnder(world, -5, -5), 1.0f);
  EXPECT_EQ(WaterLevelUnder(world, 5, 5), 2.0f) << "the higher of two overlapping waters";
  EXPECT_FALSE(WaterLevelUnder(world, 30, 0));
}

}  // namespace
