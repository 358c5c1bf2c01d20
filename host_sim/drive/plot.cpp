/*
 * Builds one SVG document as a string and writes it to the stream in a single step at the end. The
 * finite positions of the boxes, objects and trace rows give a plan range, which fixes the scale
 * of a PlanView. The world and then the drive are drawn through that view, so both share one
 * mapping. SVG paints in document order, so whatever is appended later covers what came before.
 * The charts read the same rows, one value function per chart, and do not use the view.
 */
#include "host_sim/drive/plot.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <limits>

namespace hostsim::drive {

namespace {

// The plan and the charts sit at fixed coordinates in WritePlotSvg that fit this size; only the
// background and the bottom legend follow a change here.
constexpr double kWidth = 1280;
constexpr double kHeight = 720;

// printf into a std::string.
std::string Format(const char* format, ...) {
  // One call yields at most 511 characters, and vsnprintf cuts off the rest. Long point lists are
  // therefore appended to the string one point per call.
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// Text with the characters SVG reserves escaped.
std::string Escaped(const std::string& text) {
  // Quotes pass through unchanged, so the result suits element content but not a quoted attribute
  // value.
  std::string out;
  for (char c : text) {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '&')
      out += "&amp;";
    else
      out += c;
  }
  return out;
}

// A rectangle of the picture.
struct Area {
  double left, top, width, height;
};

// The ground-plan range a top view shows.
struct PlanRange {
  // The range starts inside out, with its minimum above its maximum, so the first finite point
  // sets both ends.
  double minX = std::numeric_limits<double>::max(), minY = minX;
  double maxX = std::numeric_limits<double>::lowest(), maxY = maxX;

  void Add(double x, double y) {
    // One NaN or infinite coordinate would spoil the scale of the whole view, so such a point is
    // left out entirely.
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
};

// Maps ground-plan points into an area, same scale on both axes, +y up.
class PlanView {
 public:
  // The smaller of the two scales makes both spans fit, and the range is centred along the axis
  // with room to spare. A range of 0..100 by 0..50 in the 640 by 640 area at (20, 45) gets scale
  // 6.4, minX_ 0 and minY_ -25. An inside-out range counts as a span of 1 around the origin.
  PlanView(const PlanRange& range, const Area& area) : area_(area) {
    const double spanX = std::max(range.maxX - range.minX, 1.0);
    const double spanY = std::max(range.maxY - range.minY, 1.0);
    scale_ = std::min(area.width / spanX, area.height / spanY);
    minX_ = (range.minX + range.maxX) / 2 - area.width / scale_ / 2;
    minY_ = (range.minY + range.maxY) / 2 - area.height / scale_ / 2;
  }
  double X(double x) const { return area_.left + (x - minX_) * scale_; }
  // SVG's y grows downwards, hence the subtraction from the area's bottom edge. In the example
  // above, plan y 0 lands at 525 and plan y 50 at 205.
  double Y(double y) const { return area_.top + area_.height - (y - minY_) * scale_; }
  double Length(double length) const { return length * scale_; }

 private:
  Area area_;
  double scale_ = 1, minX_ = 0, minY_ = 0;
};

// Everything the top view must show.
PlanRange RangeOf(const World& world, const std::vector<TraceRow>& rows) {
  // Water, hills and ramps do not count here, so a large lake cannot shrink the drive to a speck.
  PlanRange range;
  for (const Box& box : world.boxes)
    range.Add(box.min[0], box.min[1]), range.Add(box.max[0], box.max[1]);
  for (const Box& object : world.objects) {
    range.Add(object.min[0], object.min[1]), range.Add(object.max[0], object.max[1]);
  }
  for (const TraceRow& row : rows) {
    range.Add(row.vehiclePosition[0], row.vehiclePosition[1]);
    range.Add(row.source[0], row.source[1]);
  }
  // Each side gains 5% of the span but at least 2 units: a span of 100 gains 5 per side, a span of
  // 10 gains 2.
  const double marginX = std::max((range.maxX - range.minX) * 0.05, 2.0);
  const double marginY = std::max((range.maxY - range.minY) * 0.05, 2.0);
  range.minX -= marginX, range.maxX += marginX;
  range.minY -= marginY, range.maxY += marginY;
  return range;
}

// The world under the drive; the view clips water and hills that reach beyond it.
void DrawWorld(std::string& svg, const PlanView& view, const World& world) {
  // A rect is placed by its top left corner, which after the flip in Y is the smallest x with the
  // largest y.
  for (const WaterRegion& water : world.water) {
    svg += Format(
        "<rect x='%.1f' y='%.1f' width='%.1f' height='%.1f' fill='#a9d3ef' stroke='#6aa9d6'/>\n",
        view.X(water.minX), view.Y(water.maxY), view.Length(water.maxX - water.minX),
        view.Length(water.maxY - water.minY));
  }
  for (const Hill& hill : world.hills) {
    svg += Format(
        "<circle cx='%.1f' cy='%.1f' r='%.1f' fill='#e3d9bf' stroke='#b8a77a' "
        "stroke-dasharray='4 3'/>\n",
        view.X(hill.centre[0]), view.Y(hill.centre[1]), view.Length(hill.radius));
  }
  for (const Ramp& ramp : world.ramps) {
    svg += Format(
        "<line x1='%.1f' y1='%.1f' x2='%.1f' y2='%.1f' stroke='#b8a77a' stroke-width='6' "
        "stroke-opacity='0.6'/>\n",
        view.X(ramp.from[0]), view.Y(ramp.from[1]), view.X(ramp.to[0]), view.Y(ramp.to[1]));
  }
  for (const Box& box : world.boxes) {
    svg += Format(
        "<rect x='%.1f' y='%.1f' width='%.1f' height='%.1f' fill='#9a9a9a' stroke='#555'/>\n",
        view.X(box.min[0]), view.Y(box.max[1]), view.Length(box.max[0] - box.min[0]),
        view.Length(box.max[1] - box.min[1]));
  }
  // Objects are at least 2 pixels wide and high, so thin ones such as poles stay visible at small
  // scales.
  for (const Box& object : world.objects) {
    svg += Format(
        "<rect x='%.1f' y='%.1f' width='%.1f' height='%.1f' fill='#f0a04b' stroke='#a05a10'/>\n",
        view.X(object.min[0]), view.Y(object.max[1]),
        std::max(view.Length(object.max[0] - object.min[0]), 2.0),
        std::max(view.Length(object.max[1] - object.min[1]), 2.0));
  }
}

// The vehicle's path, and the camera's place and view line every few frames.
void DrawDrive(std::string& svg, const PlanView& view, const std::vector<TraceRow>& rows) {
  if (rows.empty()) return;
  svg += "<polyline fill='none' stroke='#1f4e99' stroke-width='2' points='";
  for (const TraceRow& row : rows) {
    svg += Format("%.1f,%.1f ", view.X(row.vehiclePosition[0]), view.Y(row.vehiclePosition[1]));
  }
  svg += "'/>\n";
  // Thins out the camera marks: 1000 rows give a step of 16 and 63 marks. Below 60 rows the
  // division gives 0, and without the minimum of 1 the loop would never advance.
  const std::size_t every = std::max<std::size_t>(1, rows.size() / 60);
  for (std::size_t i = 0; i < rows.size(); i += every) {
    const TraceRow& row = rows[i];
    svg += Format(
        "<line x1='%.1f' y1='%.1f' x2='%.1f' y2='%.1f' stroke='#d23c3c' stroke-opacity='0.45'/>\n"
        "<circle cx='%.1f' cy='%.1f' r='2.5' fill='#d23c3c'/>\n",
        view.X(row.source[0]), view.Y(row.source[1]), view.X(row.targetPosition[0]),
        view.Y(row.targetPosition[1]), view.X(row.source[0]), view.Y(row.source[1]));
  }
  const TraceRow& first = rows.front();
  const TraceRow& last = rows.back();
  svg += Format("<circle cx='%.1f' cy='%.1f' r='5' fill='#1f4e99'/>\n",
                view.X(first.vehiclePosition[0]), view.Y(first.vehiclePosition[1]));
  // Half the side of 9 is taken off so that the square is centred on the last position.
  svg += Format("<rect x='%.1f' y='%.1f' width='9' height='9' fill='#1f4e99'/>\n",
                view.X(last.vehiclePosition[0]) - 4.5, view.Y(last.vehiclePosition[1]) - 4.5);
}

// One time series: a framed chart with its name and its lowest and highest value.
void DrawSeries(std::string& svg, const Area& area, const std::string& name, const char* colour,
                const std::vector<TraceRow>& rows,
                const std::function<double(const TraceRow&)>& value) {
  double low = std::numeric_limits<double>::max(), high = std::numeric_limits<double>::lowest();
  for (const TraceRow& row : rows) {
    const double v = value(row);
    if (std::isfinite(v)) low = std::min(low, v), high = std::max(high, v);
  }
  svg += Format("<rect x='%.1f' y='%.1f' width='%.1f' height='%.1f' fill='white' stroke='#999'/>\n",
                area.left, area.top, area.width, area.height);
  svg += Format("<text x='%.1f' y='%.1f' font-size='13'>%s</text>\n", area.left, area.top - 5,
                Escaped(name).c_str());
  // With no finite value, low and high keep their starting values, and the chart stays an empty
  // named frame.
  if (low > high) return;
  svg +=
      Format("<text x='%.1f' y='%.1f' font-size='11' text-anchor='end' fill='#555'>%.4g</text>\n",
             area.left + area.width, area.top - 5, high);
  svg +=
      Format("<text x='%.1f' y='%.1f' font-size='11' text-anchor='end' fill='#555'>%.4g</text>\n",
             area.left + area.width, area.top + area.height + 12, low);
  // A series that varies only by rounding is drawn flat, mid-height.
  const bool flat = high - low <= 1e-5 * std::max({1.0, std::fabs(low), std::fabs(high)});
  // For a flat series the base lies 0.5 below the value and the span is 1, which puts the line at
  // half height and avoids dividing by a zero span.
  const double span = flat ? 1.0 : high - low;
  const double base = flat ? low - 0.5 : low;
  // A single row would give 0 here and a division by zero below.
  const double frames = std::max<double>(1.0, static_cast<double>(rows.size() - 1));
  svg += Format("<polyline fill='none' stroke='%s' stroke-width='1.5' points='", colour);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const double v = value(rows[i]);
    // The x position comes from the row index, so skipping a value does not shift later ones; the
    // line runs straight across the hole.
    if (!std::isfinite(v)) continue;
    svg += Format("%.1f,%.1f ", area.left + area.width * static_cast<double>(i) / frames,
                  area.top + area.height - area.height * (v - base) / span);
  }
  svg += "'/>\n";
}

}  // namespace

void WritePlotSvg(std::ostream& out, const std::string& title, const World& world,
                  const std::vector<TraceRow>& rows) {
  std::string svg = Format(
      "<svg xmlns='http://www.w3.org/2000/svg' width='%.0f' height='%.0f' "
      "font-family='sans-serif'>\n<rect width='100%%' height='100%%' fill='#f7f5ef'/>\n",
      kWidth, kHeight);
  svg += Format("<text x='20' y='28' font-size='18'>%s</text>\n", Escaped(title).c_str());
  svg += Format(
      "<text x='20' y='%.0f' font-size='12' fill='#444'>top view: vehicle path (blue, dot = "
      "start), camera (red dots, lines to the point it follows), walls grey, objects the "
      "camera looks past orange, water blue, hills dashed</text>\n",
      kHeight - 10);

  const Area plan{20, 45, 640, 640};
  svg +=
      Format("<rect x='%.0f' y='%.0f' width='%.0f' height='%.0f' fill='#eeeadf' stroke='#999'/>\n",
             plan.left, plan.top, plan.width, plan.height);
  // The inner svg's viewBox repeats its own position and size, so PlanView's picture coordinates
  // hold inside it unchanged while its edges clip the drawing.
  svg += Format(
      "<svg x='%.0f' y='%.0f' width='%.0f' height='%.0f' viewBox='%.0f %.0f %.0f %.0f'>\n",
      plan.left, plan.top, plan.width, plan.height, plan.left, plan.top, plan.width, plan.height);
  const PlanView view(RangeOf(world, rows), plan);
  DrawWorld(svg, view, world);
  DrawDrive(svg, view, rows);
  svg += "</svg>\n";

  struct Series {
    const char* name;
    const char* colour;
    std::function<double(const TraceRow&)> value;
  };
  const Series series[] = {
      {"field of view (degrees)", "#7b3fa0", [](const TraceRow& r) { return r.fieldOfView; }},
      {"alpha (elevation, radians)", "#2a7f62", [](const TraceRow& r) { return r.alpha; }},
      {"beta (azimuth, radians)", "#c06014", [](const TraceRow& r) { return r.beta; }},
      {"camera distance", "#1f4e99", [](const TraceRow& r) { return CameraDistance(r); }},
  };
  // Chart tops fall every 162 pixels: 70, 232, 394 and 556. The gap holds the lowest value of one
  // chart and the name of the next.
  const double chartHeight = 120, gap = 42;
  for (std::size_t i = 0; i < std::size(series); ++i) {
    const Area area{700, 70 + static_cast<double>(i) * (chartHeight + gap), 560, chartHeight};
    DrawSeries(svg, area, series[i].name, series[i].colour, rows, series[i].value);
  }
  // The 4 is the number of charts and must match the series table. The empty case is handled apart
  // because size() - 1 would wrap around to a huge number.
  svg += Format("<text x='700' y='%.0f' font-size='12' fill='#444'>frames 0 .. %zu</text>\n",
                70 + 4 * (chartHeight + gap) - 20, rows.empty() ? std::size_t{0} : rows.size() - 1);
  svg += "</svg>\n";
  out << svg;
}

}  // namespace hostsim::drive
