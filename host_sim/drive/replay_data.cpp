#include "host_sim/drive/replay_data.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "host_sim/drive/ground_grid.h"
#include "host_sim/drive/motion.h"
#include "host_sim/drive/packed_floats.h"

namespace hostsim::drive {

namespace {

using Json = nlohmann::ordered_json;

// The ground is drawn this far beyond the drive and the world's boxes.
constexpr float kGroundMargin = 60.0f;

// The double that prints as the float's shortest decimal, so that 0.1f is
// written 0.1 and not 0.10000000149011612.
double Decimal(float value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text - 1, value).ptr;
  *end = '\0';
  return std::strtod(text, nullptr);
}

Json Numbers(std::initializer_list<float> values) {
  Json list = Json::array();
  for (float value : values) list.push_back(Decimal(value));
  return list;
}

Json BoxList(const std::vector<Box>& boxes) {
  Json list = Json::array();
  for (const Box& box : boxes) {
    list.push_back(
        Numbers({box.min[0], box.min[1], box.min[2], box.max[0], box.max[1], box.max[2]}));
  }
  return list;
}

Json WorldJson(const World& world) {
  Json water = Json::array(), hills = Json::array(), ramps = Json::array();
  for (const WaterRegion& w : world.water) {
    water.push_back(Numbers({w.minX, w.minY, w.maxX, w.maxY, w.level}));
  }
  for (const Hill& hill : world.hills) {
    hills.push_back(Numbers({hill.centre[0], hill.centre[1], hill.radius, hill.height}));
  }
  for (const Ramp& ramp : world.ramps) {
    ramps.push_back(Numbers({ramp.from[0], ramp.from[1], ramp.to[0], ramp.to[1], ramp.rise}));
  }
  return {{"boxes", BoxList(world.boxes)},
          {"objects", BoxList(world.objects)},
          {"water", water},
          {"hills", hills},
          {"ramps", ramps}};
}

// The plan area the ground covers: the vehicle's and the camera's ways and
// the boxes, with a margin.
PlanRect GroundArea(const World& world, const std::vector<TraceRow>& rows) {
  PlanRect area{INFINITY, INFINITY, -INFINITY, -INFINITY};
  auto add = [&area](float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    area = {std::min(area.minX, x), std::min(area.minY, y), std::max(area.maxX, x),
            std::max(area.maxY, y)};
  };
  for (const TraceRow& row : rows) {
    add(row.vehiclePosition[0], row.vehiclePosition[1]);
    add(row.source[0], row.source[1]);
  }
  for (const std::vector<Box>* boxes : {&world.boxes, &world.objects}) {
    for (const Box& box : *boxes) add(box.min[0], box.min[1]), add(box.max[0], box.max[1]);
  }
  if (area.minX > area.maxX) area = {0, 0, 0, 0};
  return {area.minX - kGroundMargin, area.minY - kGroundMargin, area.maxX + kGroundMargin,
          area.maxY + kGroundMargin};
}

Json GroundJson(const World& world, const std::vector<TraceRow>& rows) {
  const GroundGrid grid = SampleGround(world, GroundArea(world, rows));
  Json xs = Json::array(), ys = Json::array();
  for (float x : grid.xs) xs.push_back(Decimal(x));
  for (float y : grid.ys) ys.push_back(Decimal(y));
  return {{"xs", xs},
          {"ys", ys},
          {"heights", PackFloats(grid.heights)},
          {"xLines", grid.xLines},
          {"yLines", grid.yLines}};
}

// Every column of every row, one column after the other: the trace's cells
// as its CSV gives them, then the vehicle's axes on the ground.
std::vector<float> FrameColumns(const World& world, const std::vector<TraceRow>& rows) {
  std::stringstream csv;
  WriteTraceCsv(csv, rows);
  const TraceTable table = ReadTraceCsv(csv);
  const std::size_t traceColumns = table.columns.size();
  const std::size_t count = rows.size();
  std::vector<float> values((traceColumns + 6) * count);
  for (std::size_t row = 0; row < count; ++row) {
    for (std::size_t column = 0; column < traceColumns; ++column) {
      values[column * count + row] = static_cast<float>(table.rows[row][column]);
    }
    const TraceRow& r = rows[row];
    const VehicleAxes axes =
        AxesOnGround(world, r.vehiclePosition[0], r.vehiclePosition[1], r.vehicleHeading);
    for (int axis = 0; axis < 3; ++axis) {
      values[(traceColumns + axis) * count + row] = axes.forward[axis];
      values[(traceColumns + 3 + axis) * count + row] = axes.up[axis];
    }
  }
  return values;
}

}  // namespace

VehicleShape VehicleShapeFor(float sizeExtent) {
  const float size = std::fabs(sizeExtent);
  // A car's proportions: as long as the model's size term, a little over a
  // quarter of that wide and high, its floor a little above the ground.
  return {size, 0.3f * size, kCentreHeight - 0.3f, 0.3f * size};
}

std::vector<std::string> ReplayColumns() {
  std::vector<std::string> columns = TraceColumns();
  for (const char* axis : {"vehicleForward", "vehicleUp"}) {
    for (const char* component : {"X", "Y", "Z"}) columns.push_back(std::string(axis) + component);
  }
  return columns;
}

Json ReplayData(const DriveFacts& facts, const Scenario& scenario,
                const std::vector<TraceRow>& rows) {
  const VehicleShape shape = VehicleShapeFor(facts.vehicleSize);
  return {{"title", facts.title},
          {"host", HostKindName(scenario.host)},
          {"aspect", Decimal(facts.screenAspect)},
          {"frames", rows.size()},
          {"columns", ReplayColumns()},
          {"traceColumns", TraceColumns().size()},
          {"values", PackFloats(FrameColumns(scenario.world, rows))},
          {"vehicle",
           {{"halfLength", Decimal(shape.halfLength)},
            {"halfWidth", Decimal(shape.halfWidth)},
            {"below", Decimal(shape.below)},
            {"above", Decimal(shape.above)}}},
          {"world", WorldJson(scenario.world)},
          {"ground", GroundJson(scenario.world, rows)}};
}

}  // namespace hostsim::drive
