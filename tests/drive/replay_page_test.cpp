// The replay page's file: one self-contained HTML page whose data carries
// the world, the frames' numbers exactly and the host's screen aspect.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "host_sim/drive/ground_grid.h"
#include "host_sim/drive/packed_floats.h"
#include "host_sim/drive/replay_page.h"
#include "tests/drive/drive_test_support.h"
#include "tests/test_case_name.h"

namespace {

using test_support::PrintTo;

using namespace hostsim::drive;
using drive_test::ScenarioFromText;

// Floats from base64 of their little-endian bytes, decoded here afresh.
std::vector<float> Unpacked(const std::string& text) {
  // A character's position in this string is its 6-bit value, so the order of the letters is the
  // decoding table.
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<uint8_t> bytes;
  uint32_t bits = 0;
  int count = 0;
  // Each character adds 6 bits, and a byte is taken from the top as soon as 8 are waiting. For
  // AACAPw== the values 0, 0, 2, 0, 15 and 48 yield the bytes 00 00 80 3F; the 4 bits left over
  // are padding and are dropped. Stale high bits in the accumulator do no harm, because the cast
  // to uint8_t keeps only the wanted eight.
  for (char c : text) {
    if (c == '=') break;
    bits = bits << 6 | static_cast<uint32_t>(alphabet.find(c));
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<uint8_t>(bits >> count));
    }
  }
  std::vector<float> values;
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    // The first byte is the lowest, so 00 00 80 3F becomes 0x3F800000, which is 1.0f. The top byte
    // is widened to unsigned before its shift because it may have its high bit set, as in 0xC0 for
    // -2.0f.
    values.push_back(std::bit_cast<float>(static_cast<uint32_t>(
        bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | uint32_t{bytes[i + 3]} << 24)));
  }
  return values;
}

TEST(PackedFloats, AreTheirLittleEndianBytesInBase64) {
  EXPECT_EQ(PackFloats({}), "");
  // 1.0f is 3F800000; -2.0f is C0000000; 0.1f is 3DCCCCCD.
  EXPECT_EQ(PackFloats({1.0f}), "AACAPw==");
  // The three lengths cover each padding case: 4 bytes end in two equals signs, 8 bytes in one and
  // 12 bytes in none.
  EXPECT_EQ(PackFloats({1.0f, -2.0f}), "AACAPwAAAMA=");
  EXPECT_EQ(PackFloats({1.0f, -2.0f, 0.1f}), "AACAPwAAAMDNzMw9");
}

TEST(GroundGrid, FollowsTheHillPutsNodesOnTheWaterAndLinesEveryFiveUnits) {
  World world;
  world.hills = {{{0, 0}, 10, 4}};
  // The west edge at 3.3 falls on no regular spacing, so it appears among the nodes only if the
  // sampler adds the water's edges itself.
  world.water = {{3.3f, -40, 12, -31, 0}};
  const GroundGrid grid = SampleGround(world, {-20, -40, 20, 20});
  // Looks a node up by exact coordinates and gives nullopt where there is none, so a missing node
  // fails the comparison instead of passing as height 0.
  const auto at = [&grid](float x, float y) -> std::optional<float> {
    for (std::size_t j = 0; j < grid.ys.size(); ++j) {
      for (std::size_t i = 0; i < grid.xs.size(); ++i) {
        // Heights are stored row by row along x: with 9 columns, the node at i = 2, j = 1 would be
        // entry 11.
        if (grid.xs[i] == x && grid.ys[j] == y) return grid.heights[j * grid.xs.size() + i];
      }
    }
    return std::nullopt;
  };
  EXPECT_EQ(at(0, 0), 4.0f) << "the hill's top";
  EXPECT_EQ(at(10, 0), 0.0f) << "the hill's foot";
  EXPECT_EQ(at(-15, 15), 0.0f) << "beyond the hill";
  EXPECT_NE(std::find(grid.xs.begin(), grid.xs.end(), 3.3f), grid.xs.end())
      << "the water's west edge";
  EXPECT_NE(std::find(grid.ys.begin(), grid.ys.end(), -31.0f), grid.ys.end()) << "its north edge";
  // The grid may reach past the requested area but must not stop short of it.
  EXPECT_LE(grid.xs.front(), -20.0f);
  EXPECT_GE(grid.ys.back(), 20.0f);
  ASSERT_FALSE(grid.xLines.empty());
  // xLines and yLines hold indices into xs and ys, not coordinates. The check above that xLines is
  // not empty keeps this loop from passing without testing anything.
  for (int i : grid.xLines) EXPECT_EQ(std::fmod(grid.xs[i], 5.0f), 0.0f) << grid.xs[i];
  for (int j : grid.yLines) EXPECT_EQ(std::fmod(grid.ys[j], 5.0f), 0.0f) << grid.ys[j];
  // From -20 to 20 in steps of 5 gives 40 / 5 + 1 = 9 lines.
  EXPECT_EQ(grid.xLines.size(), 9u) << "-20, -15, ... 20";
}

TEST(GroundGrid, KeepsAVastAreaToABoundedNumberOfNodes) {
  const GroundGrid grid = SampleGround(World{}, {-5000, -5000, 5000, 5000});
  // At one node per unit this area would need about 100 million nodes. The upper bound limits the
  // size of the page, and the lower one below stops the sampler from meeting it with a uselessly
  // coarse grid.
  EXPECT_LE(grid.xs.size() * grid.ys.size(), 17000u);
  EXPECT_GE(grid.xs.size() * grid.ys.size(), 10000u);
}

// A row whose every value differs, the vehicle facing `heading` on flat ground.
TraceRow Row(int frame, float heading) {
  TraceRow row;
  // Each take adds a third before returning, so frame 0 starts near 0.58. The 26 values of a row
  // span less than 9, and frames start 100 apart, so no value repeats between rows. A swapped
  // column or row therefore shows, and so does rounding, since thirds have no exact binary form.
  float next = 0.25f + static_cast<float>(frame) * 100;
  auto take = [&next] { return next += 1.0f / 3.0f; };
  row.frame = frame;
  row.step = take();
  for (Vec3* v : {&row.vehiclePosition, &row.source, &row.front, &row.up, &row.targetPosition}) {
    for (float& c : *v) c = take();
  }
  for (float* f :
       {&row.vehicleSpeed, &row.fieldOfView, &row.alpha, &row.beta, &row.alphaSpeed, &row.betaSpeed,
        &row.followDistance, &row.nearClip, &row.turretYaw, &row.turretPitch}) {
    *f = take();
  }
  row.vehicleHeading = heading;
  row.lastCameraModeId = 18;
  row.lineTests = frame;
  row.sphereTests = 6;
  // Only the first row has a clearance; the second leaves it unset to exercise the empty cell,
  // which the page carries as NaN.
  if (frame == 0) row.wallClearance = 0.75f;
  return row;
}

// The page for two rows of a small world, and its data element's JSON.
struct WrittenPage {
  std::string html;
  nlohmann::json data;
};
WrittenPage Write(const std::string& title) {
  const Scenario scenario = ScenarioFromText(
      "host titleV\nframes 2\nbox min=-4,2,0 max=-1,30,14\nobject min=0,5,0 max=0.5,5.5,1\n"
      "water min=-50,-60 max=50,-40 level=-0.5\nhill at=0,80 radius=45 height=8\n");
  const std::vector<TraceRow> rows = {Row(0, 0), Row(1, std::numbers::pi_v<float> / 2)};
  std::stringstream out;
  // The vehicle size is passed as a negative extent, -2.2, while the page is expected to carry a
  // positive half length of 2.2.
  WriteReplayPage(out, {title, 1.7777778f, -2.2f}, scenario, rows);
  WrittenPage page{out.str(), {}};
  // Has to match the page's opening tag character for character, including the order of its
  // attributes.
  const std::string open = "<script id=\"drive-data\" type=\"application/json\">";
  const std::size_t from = page.html.find(open);
  EXPECT_NE(from, std::string::npos);
  // Takes the first closing tag after the data begins, so the JSON is cut short and fails to parse
  // if a title manages to put a literal closing tag inside it.
  const std::size_t to = page.html.find("</script>", from);
  page.data = nlohmann::json::parse(page.html.substr(from + open.size(), to - from - open.size()));
  return page;
}

TEST(ReplayPage, NeedsNoOtherFileAndNoNetwork) {
  const std::string html = Write("a drive").html;
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test.
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  // The search covers the whole page, scripts and comments included, so even an address mentioned
  // in a comment fails the test.
  for (const char* outside : {"src=", "href=", "http:", "https:", "url(", "@import", "{{"}) {
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
  }
}

TEST(ReplayPage, ATitleCannotEndItsScriptsOrMarkup) {
  const std::string title = "</script><script>alert(1)</script> & <b>";
  const WrittenPage page = Write(title);
  std::size_t ends = 0;
  for (std::size_t at = page.html.find("</script>"); at != std::string::npos;
       at = page.html.find("</script>", at + 1))
    ++ends;
  EXPECT_EQ(ends, 2u) << "the data's and the program's script elements only";
  // In the markup the title must be escaped as HTML, while in the JSON it must parse back to the
  // original text, as checked below. The two places need different escaping.
  EXPECT_NE(page.html.find("<title>&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt; &amp; "
                           "&lt;b&gt;</title>"),
            std::string::npos);
  EXPECT_EQ(page.data["title"], title);
}

TEST(ReplayPage, CarriesEveryTraceValueExactlyAndTheVehicleAxes) {
  const nlohmann::json data = Write("a drive").data;
  ASSERT_EQ(data["frames"], 2);
  const std::vector<std::string> columns = data["columns"];
  const std::vector<float> values = Unpacked(data["values"]);
  ASSERT_EQ(values.size(), columns.size() * 2);
  // Values are stored column by column, two frames to a column: the column at index 3 has its
  // frames at entries 6 and 7.
  const auto cell = [&](const std::string& name, int frame) {
    const auto at = std::find(columns.begin(), columns.end(), name);
    EXPECT_NE(at, columns.end()) << name;
    return values[static_cast<std::size_t>(at - columns.begin()) * 2 + frame];
  };
  for (int frame : {0, 1}) {
    const TraceRow row = Row(frame, frame == 0 ? 0 : std::numbers::pi_v<float> / 2);
    EXPECT_EQ(cell("frame", frame), static_cast<float>(frame));
    // Exact equality holds because the values travel as raw float bytes and not as decimal text.
    EXPECT_EQ(cell("sourceX", frame), row.source[0]);
    EXPECT_EQ(cell("frontZ", frame), row.front[2]);
    EXPECT_EQ(cell("upY", frame), row.up[1]);
    EXPECT_EQ(cell("fieldOfView", frame), row.fieldOfView);
    EXPECT_EQ(cell("nearClip", frame), row.nearClip);
    EXPECT_EQ(cell("targetPositionZ", frame), row.targetPosition[2]);
    EXPECT_EQ(cell("lineTests", frame), static_cast<float>(frame));
  }
  EXPECT_EQ(cell("wallClearance", 0), 0.75f);
  EXPECT_TRUE(std::isnan(cell("wallClearance", 1))) << "an empty trace cell";
  // Flat ground: facing +x, then +y, upright.
  EXPECT_EQ(cell("vehicleForwardX", 0), 1.0f);
  // Half of pi is rounded as a float, so its cosine comes out as a tiny non-zero number; the
  // turned heading needs a tolerance, while heading 0 is exact.
  EXPECT_NEAR(cell("vehicleForwardY", 1), 1.0f, 1e-6);
  EXPECT_NEAR(cell("vehicleForwardX", 1), 0.0f, 1e-6);
  EXPECT_EQ(cell("vehicleUpZ", 0), 1.0f);
  EXPECT_EQ(cell("vehicleUpZ", 1), 1.0f);
}

TEST(ReplayPage, CarriesTheWorldTheAspectAndTheVehicleSize) {
  const nlohmann::json data = Write("a drive").data;
  EXPECT_EQ(data["host"], "titleV");
  EXPECT_FLOAT_EQ(data["aspect"].get<float>(), 1.7777778f);
  EXPECT_EQ(data["world"]["boxes"], nlohmann::json::parse("[[-4,2,0,-1,30,14]]"));
  EXPECT_EQ(data["world"]["objects"], nlohmann::json::parse("[[0,5,0,0.5,5.5,1]]"));
  EXPECT_EQ(data["world"]["water"], nlohmann::json::parse("[[-50,-60,50,-40,-0.5]]"));
  EXPECT_EQ(data["world"]["hills"], nlohmann::json::parse("[[0,80,45,8]]"));
  // A model of size 2.2 is drawn 4.4 long.
  EXPECT_FLOAT_EQ(data["vehicle"]["halfLength"].get<float>(), 2.2f);
  const std::vector<float> xs = data["ground"]["xs"];
  const std::vector<float> heights = Unpacked(data["ground"]["heights"]);
  // One height for each node: the xs and ys are plain JSON arrays, while the heights are packed
  // and have to be decoded before they can be counted.
  EXPECT_EQ(heights.size(), xs.size() * data["ground"]["ys"].size());
}

// The aspect the host gives the camera, read back from the host after a drive.
struct AspectCase {
  const char* name;
  // Scenario text; the cases without a screen line check the default of 4:3, and 1280 by 720
  // reduces to 16:9.
  const char* setUp;
  float aspect;
};
class ScreenAspect : public ::testing::TestWithParam<AspectCase> {};

TEST_P(ScreenAspect, IsWhatTheHostGivesTheCamera) {
  drive_test::Drive drive(ScenarioFromText(GetParam().setUp));
  drive.RunAll();
  // Read only after the drive has run its frame, so that the host has had the chance to set the
  // aspect.
  EXPECT_EQ(drive.session->screenAspect(), GetParam().aspect);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenAspect,
    ::testing::Values(
        AspectCase{"TitleVWide", "host titleV\nframes 1\nscreen 1280 720\n", 16.0f / 9.0f},
        AspectCase{"Title3Wide", "host title3\nframes 1\nscreen 1280 720\n", 16.0f / 9.0f},
        AspectCase{"TitleVUnset", "host titleV\nframes 1\n", 4.0f / 3.0f},
        AspectCase{"Title3Unset", "host title3\nframes 1\n", 4.0f / 3.0f}),
    [](const ::testing::TestParamInfo<AspectCase>& info) { return std::string(info.param.name); });

}  // namespace
