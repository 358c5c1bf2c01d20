// The trace's CSV and the plot's SVG, from rows made here.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "host_sim/drive/plot.h"
#include "host_sim/drive/trace.h"

namespace {

using namespace hostsim::drive;

// A row whose every value differs from the others, so a column mix-up shows.
TraceRow DistinctRow(int frame) {
  TraceRow row;
  // Steps of a third have no exact binary form, so a CSV written with too few digits would not
  // give the same floats back. For frame 0 the first value taken is 0.125 + 1/3, about 0.458.
  float next = 0.125f + static_cast<float>(frame);
  auto take = [&next] { return next += 1.0f / 3.0f; };
  row.frame = frame;
  row.step = take();
  // The list holds pointers so that the loop fills the row itself; a list of the vectors would
  // hold copies.
  for (Vec3* v : {&row.vehiclePosition, &row.source, &row.front, &row.up, &row.targetPosition}) {
    for (float& c : *v) c = take();
  }
  for (float* f : {&row.vehicleHeading, &row.vehicleSpeed, &row.fieldOfView, &row.alpha, &row.beta,
                   &row.alphaSpeed, &row.betaSpeed, &row.followDistance, &row.nearClip,
                   &row.turretYaw, &row.turretPitch}) {
    *f = take();
  }
  row.lastCameraModeId = -18 + frame;
  row.lineTests = 2 + frame;
  row.sphereTests = 6;
  // Only even frames get a clearance; odd rows leave it empty, which gives the CSV test one row of
  // each kind.
  if (frame % 2 == 0) row.wallClearance = -take();
  return row;
}

TEST(Trace, CsvReadsBackEveryValueExactly) {
  const std::vector<TraceRow> rows = {DistinctRow(0), DistinctRow(1)};
  std::stringstream csv;
  WriteTraceCsv(csv, rows);
  const TraceTable table = ReadTraceCsv(csv);
  EXPECT_EQ(table.columns, TraceColumns());
  ASSERT_EQ(table.rows.size(), 2u);
  // Pairs a column name with the field it should come from, so a value written under a neighbour's
  // heading fails.
  const struct {
    const char* column;
    double (*value)(const TraceRow&);
  } checks[] = {
      {"frame", [](const TraceRow& r) { return double(r.frame); }},
      {"step", [](const TraceRow& r) { return double(r.step); }},
      {"vehicleZ", [](const TraceRow& r) { return double(r.vehiclePosition[2]); }},
      {"sourceX", [](const TraceRow& r) { return double(r.source[0]); }},
      {"frontY", [](const TraceRow& r) { return double(r.front[1]); }},
      {"upZ", [](const TraceRow& r) { return double(r.up[2]); }},
      {"fieldOfView", [](const TraceRow& r) { return double(r.fieldOfView); }},
      {"betaSpeed", [](const TraceRow& r) { return double(r.betaSpeed); }},
      {"targetPositionY", [](const TraceRow& r) { return double(r.targetPosition[1]); }},
      {"nearClip", [](const TraceRow& r) { return double(r.nearClip); }},
      {"lastCameraModeId", [](const TraceRow& r) { return double(r.lastCameraModeId); }},
      {"lineTests", [](const TraceRow& r) { return double(r.lineTests); }},
      {"turretPitch", [](const TraceRow& r) { return double(r.turretPitch); }},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (const auto& check : checks) {
      // Both sides are narrowed to float, so the text only has to carry enough digits to lead back
      // to the same float, not the same double.
      EXPECT_EQ(static_cast<float>(table.At(i, check.column)),
                static_cast<float>(check.value(rows[i])))
          << check.column << " row " << i;
    }
  }
  EXPECT_EQ(static_cast<float>(table.At(0, "wallClearance")), *rows[0].wallClearance);
  // NaN never equals itself, so the empty cell needs isnan and not a comparison.
  EXPECT_TRUE(std::isnan(table.At(1, "wallClearance"))) << "no walls: an empty cell";
}

// The header sets two columns; '1,2' fits but '3' has one cell, and the reader must throw rather
// than fill the gap.
TEST(Trace, AShortLineIsAnError) {
  std::stringstream csv("frame,step\n1,2\n3\n");
  EXPECT_THROW(ReadTraceCsv(csv), std::runtime_error);
}

// Number of times `text` occurs in `svg`.
std::size_t Count(const std::string& svg, const std::string& text) {
  std::size_t count = 0;
  for (std::size_t at = svg.find(text); at != std::string::npos; at = svg.find(text, at + 1))
    ++count;
  return count;
}

// Shapes are counted by their fill colour or an attribute, so changing a colour in the plot code
// breaks this test just as a missing shape does.
TEST(Plot, DrawsTheWorldThePathAndACameraMarkEveryFewFrames) {
  World world;
  world.boxes = {{{0, 0, 0}, {1, 1, 1}}, {{3, 0, 0}, {4, 1, 1}}};
  world.objects = {{{2, 2, 0}, {2.2f, 2.2f, 1}}};
  world.water = {{-5, -5, 5, -1, 0.5f}};
  world.hills = {{{0, 10}, 5, 2}};
  std::vector<TraceRow> rows;
  for (int i = 0; i < 120; ++i) rows.push_back(DistinctRow(i));
  std::stringstream svg;
  WritePlotSvg(svg, "a <drive> & more", world, rows);
  const std::string text = svg.str();
  EXPECT_EQ(text.rfind("<svg", 0), 0u);
  EXPECT_EQ(Count(text, "fill='#9a9a9a'"), 2u) << "walls";
  EXPECT_EQ(Count(text, "fill='#f0a04b'"), 1u) << "kind-3 objects";
  EXPECT_EQ(Count(text, "fill='#a9d3ef'"), 1u) << "water";
  EXPECT_EQ(Count(text, "stroke-dasharray"), 1u) << "hills";
  // 120 rows: a camera mark every second frame, 60 in all.
  EXPECT_EQ(Count(text, "r='2.5' fill='#d23c3c'"), 60u);
  // The path and four time series.
  EXPECT_EQ(Count(text, "<polyline"), 5u);
  // The title holds <, > and &, which would break the SVG's XML if written as they are.
  EXPECT_NE(text.find("a &lt;drive&gt; &amp; more"), std::string::npos);
  // '</svg>' doesn't contain '<svg', so the counts are independent and agree only when there are
  // as many closing tags as opening ones.
  EXPECT_EQ(Count(text, "<svg"), Count(text, "</svg>"));
}

}  // namespace
