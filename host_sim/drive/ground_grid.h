// The ground of a scenario sampled on a grid, for pictures of the world: the
// heights of the hills and ramps at grid nodes, over the part of the plan
// the drive goes through.
#pragma once

#include <vector>

#include "host_sim/drive/scenario.h"

namespace hostsim::drive {

// A rectangle of the ground plan.
struct PlanRect {
  float minX, minY, maxX, maxY;
};

// Node columns `xs` and rows `ys` (ascending), the ground height at every
// node (row by row: heights[row * xs.size() + column]), and the nodes on
// which the picture draws its grid lines, a few units apart.
struct GroundGrid {
  std::vector<float> xs, ys;
  std::vector<float> heights;
  std::vector<int> xLines, yLines;
};

// Samples the ground over `area`, with nodes on every water edge inside it
// so that the water's outline follows cell borders. The spacing grows with
// the area so that the grid keeps to a bounded number of nodes.
GroundGrid SampleGround(const World& world, const PlanRect& area);

}  // namespace hostsim::drive
