/*
 * Measures the world by formula and keeps no state: each result comes from the World and the point
 * passed in. GroundNormal takes its slope from GroundHeight, so a shape added to the height also
 * changes the slope. Walls and water play no part in the ground's height; they have their own
 * searches, which return an empty value when nothing matches.
 */
#include "host_sim/drive/geometry.h"

#include <algorithm>
#include <cmath>

namespace hostsim::drive {

namespace {

constexpr float kPi = 3.14159265f;

// The hill's share of the ground height at a point: a cosine bump.
float HillHeight(const Hill& hill, float x, float y) {
  const float d = std::hypot(x - hill.centre[0], y - hill.centre[1]);
  // Past the radius the cosine would rise again, and a zero radius must not reach the division.
  if (d >= hill.radius) return 0;
  return hill.height * 0.5f * (1.0f + std::cos(kPi * d / hill.radius));
}

// The ramp's share: a linear rise between its two ends, flat beyond them.
float RampHeight(const Ramp& ramp, float x, float y) {
  const float dx = ramp.to[0] - ramp.from[0];
  const float dy = ramp.to[1] - ramp.from[1];
  // The point's projection on the ramp's line, as a fraction of its length. Distance to the side
  // does not count: from (0, 0) to (10, 0) with rise 2, the point (5, 30) gives t = 0.5 and height
  // 1.
  const float t = ((x - ramp.from[0]) * dx + (y - ramp.from[1]) * dy) / (dx * dx + dy * dy);
  return ramp.rise * std::clamp(t, 0.0f, 1.0f);
}

}  // namespace

float GroundHeight(const World& world, float x, float y) {
  float height = 0;
  for (const Hill& hill : world.hills) height += HillHeight(hill, x, y);
  for (const Ramp& ramp : world.ramps) height += RampHeight(ramp, x, y);
  return height;
}

Vec3 GroundNormal(const World& world, float x, float y) {
  constexpr float h = 0.05f;
  const float dzdx = (GroundHeight(world, x + h, y) - GroundHeight(world, x - h, y)) / (2 * h);
  const float dzdy = (GroundHeight(world, x, y + h) - GroundHeight(world, x, y - h)) / (2 * h);
  const float length = std::sqrt(dzdx * dzdx + dzdy * dzdy + 1.0f);
  return {-dzdx / length, -dzdy / length, 1.0f / length};
}

float BoxDistance(const Box& box, const Vec3& point) {
  float outside = 0;
  float depth = INFINITY;
  for (int i = 0; i < 3; ++i) {
    const float below = box.min[i] - point[i];
    const float above = point[i] - box.max[i];
    const float gap = std::max({below, above, 0.0f});
    // Only axes on which the point lies beyond a face add to the sum. For a box from 0 to 10 on
    // each axis, the point (13, 14, 5) has gaps 3, 4 and 0, so its distance is 5.
    outside += gap * gap;
    depth = std::min(depth, std::min(-below, -above));
  }
  return outside > 0 ? std::sqrt(outside) : -depth;
}

std::optional<float> WallClearance(const World& world, const Vec3& point) {
  std::optional<float> nearest;
  for (const Box& box : world.boxes) {
    const float distance = BoxDistance(box, point);
    if (!nearest || distance < *nearest) nearest = distance;
  }
  return nearest;
}

std::optional<float> WaterLevelUnder(const World& world, float x, float y) {
  std::optional<float> level;
  for (const WaterRegion& water : world.water) {
    const bool over = x >= water.minX && x <= water.maxX && y >= water.minY && y <= water.maxY;
    if (over && (!level || water.level > *level)) level = water.level;
  }
  return level;
}

}  // namespace hostsim::drive
