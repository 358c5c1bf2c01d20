#include "host_sim/drive/ground_grid.h"

#include <algorithm>
#include <cmath>

#include "host_sim/drive/geometry.h"

namespace hostsim::drive {

namespace {

// The finest node spacing, and the most nodes a grid may have.
constexpr float kFinestSpacing = 2.5f;
constexpr double kMostNodes = 16000;
// Grid lines are drawn about this far apart.
constexpr float kLineSpacing = 5.0f;

// Node spacing for an area: the finest that keeps to kMostNodes, in half units.
float SpacingFor(const PlanRect& area) {
  const double size = double(area.maxX - area.minX) * double(area.maxY - area.minY);
  const double spacing = std::max<double>(kFinestSpacing, std::sqrt(size / kMostNodes));
  return static_cast<float>(std::ceil(spacing * 2) / 2);
}

// Nodes from `low` to `high` every `spacing` (on multiples of it), plus the
// extra coordinates inside; `lines` receives the nodes on multiples of
// `lineSpacing`.
std::vector<float> Nodes(float low, float high, float spacing, float lineSpacing,
                         std::vector<float> extra, std::vector<int>& lines) {
  std::vector<float> nodes;
  const float first = std::floor(low / spacing) * spacing;
  const int steps = static_cast<int>(std::ceil((high - first) / spacing));
  for (int step = 0; step <= steps; ++step) nodes.push_back(first + spacing * float(step));
  for (float at : extra) {
    if (at > nodes.front() && at < nodes.back()) nodes.push_back(at);
  }
  std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const float lineIndex = nodes[i] / lineSpacing;
    if (std::fabs(lineIndex - std::round(lineIndex)) < 1e-4f) lines.push_back(static_cast<int>(i));
  }
  return nodes;
}

}  // namespace

GroundGrid SampleGround(const World& world, const PlanRect& area) {
  const float spacing = SpacingFor(area);
  const float lineSpacing = std::max(spacing, std::round(kLineSpacing / spacing) * spacing);
  std::vector<float> waterXs, waterYs;
  for (const WaterRegion& water : world.water) {
    waterXs.insert(waterXs.end(), {water.minX, water.maxX});
    waterYs.insert(waterYs.end(), {water.minY, water.maxY});
  }
  GroundGrid grid;
  grid.xs = Nodes(area.minX, area.maxX, spacing, lineSpacing, waterXs, grid.xLines);
  grid.ys = Nodes(area.minY, area.maxY, spacing, lineSpacing, waterYs, grid.yLines);
  grid.heights.reserve(grid.xs.size() * grid.ys.size());
  for (float y : grid.ys) {
    for (float x : grid.xs) grid.heights.push_back(GroundHeight(world, x, y));
  }
  return grid;
}

}  // namespace hostsim::drive
