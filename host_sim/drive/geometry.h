// Measures of a scenario's world: the ground's height and slope, how far a
// point is from the nearest wall, and the water level under a point.
#pragma once

#include <optional>

#include "host_sim/drive/scenario.h"

namespace hostsim::drive {

// Height of the ground at a point of the plan.
float GroundHeight(const World& world, float x, float y);

// The unit normal of the ground at a point of the plan.
Vec3 GroundNormal(const World& world, float x, float y);

// Distance from a point to a box: 0 on its surface, negative inside (the
// depth to the nearest face).
float BoxDistance(const Box& box, const Vec3& point);

// The smallest BoxDistance over all boxes; empty when there are none.
std::optional<float> WallClearance(const World& world, const Vec3& point);

// The highest water level over the point's spot of the plan; empty when dry.
std::optional<float> WaterLevelUnder(const World& world, float x, float y);

}  // namespace hostsim::drive
