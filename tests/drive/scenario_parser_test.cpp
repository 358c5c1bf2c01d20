// The scenario format: what each statement reads into, and errors that name
// the line of anything the parser cannot take.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <variant>

#include "host_sim/drive/scenario.h"

#include "tests/test_case_name.h"

namespace {

using test_support::PrintTo;

using namespace hostsim::drive;

// A ScenarioError from ParseScenario passes straight through to the caller, which the error cases
// below depend on. The text comes from a stream with no path, so the file name at the start of a
// message is checked separately, through LoadScenario.
Scenario Parse(const std::string& text) {
  std::istringstream stream(text);
  return ParseScenario(stream);
}

// ---- Errors ----------------------------------------------------------------

struct ErrorCase {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores
  // and must be unique in the list.
  const char* name;
  std::string text;
  // Counted from 1. It is 0 when the error belongs to the scenario as a whole, as with a missing
  // 'host' or 'frames' statement, where no single line is at fault.
  int line;
  // Searched for anywhere in what(), so the rest of the wording can change without breaking the
  // case.
  const char* message;  // a part of the message
};

class ScenarioErrors : public ::testing::TestWithParam<ErrorCase> {};

// FAIL() returns from the test when nothing is thrown, so a statement that is wrongly accepted
// cannot pass. An exception of another type is not caught here, and GoogleTest reports it as a
// failure.
TEST_P(ScenarioErrors, NameTheLine) {
  const ErrorCase& c = GetParam();
  try {
    Parse(c.text);
    FAIL() << "parsed without an error";
  } catch (const ScenarioError& error) {
    EXPECT_EQ(error.line(), c.line) << error.what();
    EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
  }
}

// Two good lines first, so the faulty line is line 3 unless the case says otherwise.
const std::string kHead = "host titleV\nframes 100\n";

INSTANTIATE_TEST_SUITE_P(
    Lines, ScenarioErrors,
    ::testing::Values(
        ErrorCase{"unknown_statement", kHead + "fly high\n", 3, "unknown statement 'fly'"},
        ErrorCase{"unknown_host", "host titleX\n", 1, "'titleX' is not a host the camera runs on"},
        ErrorCase{"unsupported_release", "host release5\n", 1, "is not a host the camera runs on"},
        ErrorCase{"event_after_the_last_frame", kHead + "# a comment\nat 100 reset\n", 4,
                  "frame 100 is after the last frame (99)"},
        ErrorCase{"unknown_key", kHead + "drive thrott=0.5\n", 3,
                  "'drive' has no key 'thrott' (it takes throttle, steer, speed)"},
        ErrorCase{"axis_out_of_range", kHead + "at 5 pad orbit-x=40000\n", 3,
                  "orbit-x: 40000 is outside -32768 .. 32767"},
        ErrorCase{"point_with_two_coordinates", kHead + "box min=0,0,0 max=1,1\n", 3,
                  "max: '1,1' is not a point x,y,z"},
        ErrorCase{"empty_box", kHead + "\nbox min=0,0,5 max=1,1,1\n", 4,
                  "box: each coordinate of min must be below max's"},
        ErrorCase{"unknown_setting", kHead + "at 2 setting fast-mode on\n", 3,
                  "unknown setting 'fast-mode'"},
        ErrorCase{"frame_not_a_number", kHead + "at ten reset\n", 3,
                  "frame: 'ten' is not a whole number"},
        ErrorCase{"invert_on_title3", "host title3\nframes 10\npad invert=on\n", 3,
                  "title 3 has no invert-look setting"},
        ErrorCase{"throttle_on_a_path", kHead + "path 0,0 10,0\nat 4 drive throttle=1\n", 4,
                  "throttle and steer are for a vehicle without a path"},
        ErrorCase{"speed_without_a_path", kHead + "drive speed=1\n", 3,
                  "speed is for a vehicle on a path"},
        ErrorCase{"twice", kHead + "frames 20\n", 3, "'frames' is given twice"},
        ErrorCase{"status_with_kind_bits", kHead + "vehicle status=0x51\n", 3,
                  "status: the low three bits hold the entity kind"},
        ErrorCase{"no_host", "frames 10\n", 0, "no 'host' statement"},
        ErrorCase{"no_frames", "host title3\n", 0, "no 'frames' statement"},
        ErrorCase{"event_without_values", kHead + "mouse\n", 3, "'mouse' needs at least one of"},
        ErrorCase{"setup_after_at", kHead + "at 5 box min=0,0,0 max=1,1,1\n", 3,
                  "'at' is followed by an event, not by 'box'"},
        ErrorCase{"zero_step", kHead + "step 0\n", 3, "the time step must be above 0"},
        ErrorCase{"throttle_beyond_full", kHead + "drive throttle=1.5\n", 3,
                  "throttle and steer lie in -1 .. 1"},
        ErrorCase{"not_a_switch", kHead + "vehicle passenger=maybe\n", 3,
                  "passenger: 'maybe' is not on/off"},
        ErrorCase{"key_given_twice", kHead + "zoom level=1 level=2\n", 3, "'level' is given twice"},
        ErrorCase{"missing_plain_value", kHead + "look-direction\n", 3,
                  "'look-direction' takes 1 plain value, found 0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScenarioFile, ErrorsStartWithTheFileAndLine) {
  const std::string path = ::testing::TempDir() + "bad.scn";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before LoadScenario opens it.
  std::ofstream(path) << "host title3\nframes 5\nat 2 look sideways=on\n";
  try {
    LoadScenario(path);
    FAIL() << "loaded without an error";
  } catch (const ScenarioError& error) {
    // With a start position of 0, rfind can match only at the very beginning, so a result of 0
    // means the message starts with this text.
    EXPECT_EQ(std::string(error.what()).rfind(path + ":3: 'look' has no key 'sideways'", 0), 0u)
        << error.what();
  }
}

// ---- What the statements read into ------------------------------------------------

TEST(ScenarioParse, ReadsTheSetUp) {
  const Scenario s = Parse(
      "host titleV-lcs   # with the marker\n"
      "frames 250\n"
      "screen 1920 1080\n"
      "start at=3,-4 heading=45\n"
      "motion max-speed=1.5 accel=0.1 turn-rate=2\n"
      "box min=0,0,0 max=2,3,4\n"
      "object min=5,5,0 max=5.5,5.5,2\n"
      "water min=-10,-20 max=10,20 level=1.5\n"
      "hill at=7,8 radius=30 height=6\n"
      "ramp from=0,0 to=0,50 rise=5\n");
  EXPECT_EQ(s.host, hostsim::HostKind::TitleVLcs);
  EXPECT_EQ(s.frames, 250);
  // The fatal check comes first because the next line dereferences screen, which is empty unless a
  // 'screen' statement was read. The size checks below guard their [0] in the same way.
  ASSERT_TRUE(s.screen);
  EXPECT_EQ((*s.screen)[0], 1920);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(s.motion.start, (Vec2{3, -4}));
  // The heading is stored as the number written, 45, with no conversion to radians.
  EXPECT_EQ(s.motion.startHeading, 45.0f);
  EXPECT_EQ(s.motion.maxSpeed, 1.5f);
  EXPECT_EQ(s.motion.turnRate, 2.0f);
  ASSERT_EQ(s.world.boxes.size(), 1u);
  EXPECT_EQ(s.world.boxes[0].max, (Vec3{2, 3, 4}));
  // 'object' fills a list of its own, which is why boxes still holds one entry above.
  ASSERT_EQ(s.world.objects.size(), 1u);
  ASSERT_EQ(s.world.water.size(), 1u);
  EXPECT_EQ(s.world.water[0].maxY, 20.0f);
  EXPECT_EQ(s.world.water[0].level, 1.5f);
  ASSERT_EQ(s.world.hills.size(), 1u);
  EXPECT_EQ(s.world.hills[0].radius, 30.0f);
  ASSERT_EQ(s.world.ramps.size(), 1u);
  EXPECT_EQ(s.world.ramps[0].to, (Vec2{0, 50}));
  // None of these statements is a gamepad event, so the flag keeps its default. ReadsEveryEvent
  // checks the opposite case.
  EXPECT_FALSE(s.gamepad);
}

TEST(ScenarioParse, PathPointsAddUpOverLines) {
  const Scenario s = Parse("host title3\nframes 9\npath 0,0 1,2\npath 3,4 speed=0.8\n");
  // The second 'path' line appends its point to the first line's two, and a speed given on either
  // line applies to the whole path.
  EXPECT_EQ(s.motion.path, (std::vector<Vec2>{{0, 0}, {1, 2}, {3, 4}}));
  EXPECT_EQ(s.motion.pathSpeed, 0.8f);
}

TEST(ScenarioParse, EventsRunByFrameThenInFileOrder) {
  const Scenario s = Parse(
      "host title3\nframes 50\n"
      "at 20 reset\n"
      "zoom level=3\n"  // no 'at': frame 0
      "at 20 look behind=on\n"
      "at 5 step 2\n");
  ASSERT_EQ(s.events.size(), 4u);
  const int frames[] = {0, 5, 20, 20};
  const int lines[] = {4, 6, 3, 5};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(s.events[i].frame, frames[i]) << i;
    EXPECT_EQ(s.events[i].line, lines[i]) << i;
  }
  EXPECT_TRUE(std::holds_alternative<ResetEvent>(s.events[2].event));
}

TEST(ScenarioParse, ReadsEveryEvent) {
  // Every event is at frame 1, so the list keeps the order of the text and each index below is the
  // statement's place in it.
  const Scenario s = Parse(
      "host titleV\nframes 10\n"
      "at 1 pad orbit-x=-128 orbit-y=127 steer=0x40 invert=on\n"
      "at 1 look behind=on fourth=off\n"
      "at 1 look-direction 0\n"
      "at 1 look-direction auto\n"
      "at 1 mouse dx=2.5 dy=-1 for=4 active=yes camera=on block=off sensitivity=0.004\n"
      "at 1 zoom level=2 value=1.9\n"
      "at 1 gamepad active=on\n"
      "at 1 setting dont-keep-over-water on\n"
      "at 1 step 0.5\n"
      "at 1 vehicle model=138 handling=0x20000 status=0x50 linked=none turret-frame=on size=-2.5\n"
      "at 1 drive throttle=-0.5 steer=1\n");
  ASSERT_EQ(s.events.size(), 11u);
  // std::get throws if the variant holds another type, so each of these lines also checks which
  // kind of event was read.
  const auto& pad = std::get<PadEvent>(s.events[0].event);
  EXPECT_EQ(pad.orbitX, -128);
  EXPECT_EQ(pad.steer, 0x40);
  EXPECT_EQ(pad.invert, true);
  const auto& look = std::get<LookEvent>(s.events[1].event);
  EXPECT_EQ(look.pressed[0], true);
  // A button the line doesn't mention stays without a value, which differs from "off": fourth=off
  // reads as false at index 3.
  EXPECT_FALSE(look.pressed[1].has_value());
  EXPECT_EQ(look.pressed[3], false);
  EXPECT_EQ(std::get<LookDirectionEvent>(s.events[2].event).direction, 0);
  // "auto" reads as no direction at all, so it can't be confused with direction 0 on the line
  // before.
  EXPECT_FALSE(std::get<LookDirectionEvent>(s.events[3].event).direction.has_value());
  const auto& mouse = std::get<MouseEvent>(s.events[4].event);
  EXPECT_EQ(mouse.dx, 2.5f);
  EXPECT_EQ(mouse.frames, 4);
  EXPECT_EQ(mouse.active, true);
  EXPECT_EQ(mouse.block, false);
  EXPECT_EQ(std::get<ZoomEvent>(s.events[5].event).value, 1.9f);
  EXPECT_TRUE(s.gamepad) << "a gamepad event loads the outside gamepad library";
  const auto& setting = std::get<SettingEvent>(s.events[7].event);
  EXPECT_EQ(setting.setting, Setting::DontKeepOverWater);
  EXPECT_STREQ(SettingLabel(setting.setting), "Don't keep camera over water");
  EXPECT_EQ(std::get<StepEvent>(s.events[8].event).step, 0.5f);
  const auto& vehicle = std::get<VehicleEvent>(s.events[9].event);
  // The fields are expected in this fixed order, not in the order written: size comes last in the
  // text but fourth here. Every value is held as a double, so "none" becomes kNoLinkedEntity and
  // "on" becomes 1.
  const std::vector<std::pair<VehicleField, double>> expected = {
      {VehicleField::Model, 138},
      {VehicleField::Handling, 0x20000},
      {VehicleField::Status, 0x50},
      {VehicleField::Size, -2.5},
      {VehicleField::Linked, kNoLinkedEntity},
      {VehicleField::TurretFrame, 1}};
  // Fatal, since the loop indexes settings by the length of expected.
  ASSERT_EQ(vehicle.settings.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(vehicle.settings[i].field, expected[i].first) << i;
    EXPECT_EQ(vehicle.settings[i].value, expected[i].second) << i;
  }
  const auto& drive = std::get<DriveEvent>(s.events[10].event);
  EXPECT_EQ(drive.throttle, -0.5f);
  EXPECT_EQ(drive.steer, 1.0f);
}

}  // namespace
