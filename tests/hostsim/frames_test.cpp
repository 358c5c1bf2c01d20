// The frames harness on the camera plug-in: the worked values of the follow
// camera's description, pinned through the frame files in tests/frames on
// both titles; the output is the same from run to run; bad input names its
// line and key and runs nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "host_sim/frames/frames.h"

namespace hostsim_test {
namespace {

using hostsim::HostKind;
using Json = nlohmann::json;

// tests/frames, found from this file's own path.
std::filesystem::path FramesFolder() {
  // Goes up from tests/hostsim to tests and then down into frames. If the compiler was given a
  // relative path, the result is relative too and depends on the working directory.
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "frames";
}

// Both plug-ins are looked for in one folder. With a host given, a frame file can be run on either
// title; without one, the file's own set-up line has to name it, which the bad-input cases rely
// on.
hostsim::FramesOptions Options(std::optional<HostKind> host) {
  const std::filesystem::path bin = std::filesystem::path(ORVANE_PATH).parent_path();
  return {ORVANE_PATH, (bin / "GInputByName.asi").string(), host};
}

// Runs a frame file on a host and returns what it wrote; fails the test on an error.
std::string RunFile(const std::string& name, HostKind host) {
  // The checks are EXPECT, not ASSERT, because ASSERT can only be used in a function that returns
  // void. After a failure the caller still gets whatever was written, possibly nothing, and must
  // check the length before indexing.
  std::ifstream in(FramesFolder() / name);
  EXPECT_TRUE(in) << name;
  std::ostringstream out, errors;
  EXPECT_EQ(hostsim::RunFramesFile(in, Options(host), out, errors), 0) << errors.str();
  return out.str();
}

// Turns the output into one JSON value per line, so frame n is at index n - 1. A line that is not
// JSON, a blank one included, throws and fails the test.
std::vector<Json> Lines(const std::string& text) {
  std::vector<Json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
  return lines;
}

// ---- Worked values -----------------------------------------------------------

enum class Compare { Equal, Above, Below, Near };

// One expected value in one frame's output. Booleans are compared as 0 or 1, so a flag can be
// pinned like a number. A Near pin that leaves the tolerance at 0 asks for exact equality.
struct Pin {
  const char* file;
  int frame;            // 1-based
  const char* pointer;  // into the frame's output line
  Compare compare;
  float expected;
  const char* statement;  // the described behaviour the value shows
  float tolerance = 0;    // Compare::Near
};

// The float arithmetic of the smoothing example: wrap on, target 3, angle -3.
float WrappedSmoothingAngle() {
  // Kept in float and in this order because the pin compares exactly, and another grouping could
  // round differently. The difference is 6 - 6.28318548 = -0.28318548, so the angle moves from -3
  // to about -3.28318548 instead of up to 3.
  const float d = (3.0f - -3.0f) - 6.28318548f;
  return -3.0f + d;
}

// alphaSpeed after one frame from rest with the stick at `y` (field of view
// 70, class 0): the pitch input |y| (s 0.042857144) y 0.007 0.007 with
// s = 70 x 0.0125, halved when positive, times the class's input gain 0.8,
// blended in by 1 - 0.85 (the class's orbit smoothing at dt 1).
float StickAlphaSpeed(int y) {
  // The absolute value times y squares the deflection but keeps its sign. For 127, s is 0.875 and
  // the product 16129 x 0.0375 x 0.000049 = 0.029637. Halving, the gain 0.8 and the blend 0.15
  // leave about 0.00177822. For -128 the input is -0.0301056, is not halved, and ends at about
  // -0.00361267.
  const double s = 70.0f * 0.0125f;
  const double step = 0.007f;
  float input = static_cast<float>(std::abs(y) * (s * 0.042857144) * y * step * step);
  if (input > 0) input *= 0.5f;
  return static_cast<float>(1.0 - static_cast<double>(0.85f)) * (input * 0.8f);
}

// The near clip when looking past a kind-3 entity 4.85 from the target with
// the camera 6.0 away: the 1.15 left, less 0.35, at most 0.9.
float LookPastNearClip() {
  // 6.0 - 4.85 - 0.35 = 0.8, so the cap of 0.9 does not take effect for these numbers.
  return std::min((6.0f - 4.85f) - 0.35f, 0.9f);
}

// Rows for the same file are best kept together, since the test runs a file again whenever the
// name changes from one row to the next. The order has no effect on the results. An Equal row must
// give the exact float, so where rounding matters the expected value is computed in the same
// precision, as in 70 + 10 x 0.98 for frame 3 of field_of_view.jsonl. Every row has to hold on
// both titles, as the table has no column for the host.
const Pin kPins[] = {
    {"field_of_view.jsonl", 1, "/mode/fieldOfView", Compare::Equal, 84.7f,
     "85 decays to 70 + 15 x 0.98 = 84.7 at dt 1"},
    {"field_of_view.jsonl", 1, "/mode/followDistance", Compare::Equal, 7.0f,
     "class 0: (1.0 + 2.0) + 4.0 = 7.0 without zoom on widescreen"},
    {"field_of_view.jsonl", 1, "/plugin/gInputSetupState", Compare::Equal, 1,
     "without the outside pad the set-up records 'not in use'"},
    {"field_of_view.jsonl", 2, "/mode/fieldOfView", Compare::Equal, 70.0f,
     "a reset-request frame sets exactly 70 whatever the speed"},
    {"field_of_view.jsonl", 2, "/mode/beta", Compare::Equal, -1.57079637f,
     "a reset faces along the vehicle's heading: atan2(-0, 1) - pi/2"},
    {"field_of_view.jsonl", 2, "/mode/front/1", Compare::Above, 0.9f,
     "after the reset the camera looks along +y, from behind the car"},
    {"field_of_view.jsonl", 2, "/mode/resetRequest", Compare::Equal, 0,
     "the reset clears the request"},
    {"field_of_view.jsonl", 2, "/mode/resetApplied", Compare::Equal, 1, "and marks itself applied"},
    {"field_of_view.jsonl", 2, "/mode/resetSentinel", Compare::Equal, 1000.0f,
     "a reset sets the sentinel to 1000"},
    {"field_of_view.jsonl", 3, "/mode/fieldOfView", Compare::Equal,
     static_cast<float>(70.0 + 10.0 * static_cast<double>(0.98f)),
     "a forward speed of exactly 0.4 adds nothing; 80 only decays"},
    {"look_behind.jsonl", 1, "/mode/beta", Compare::Equal, 1.57079637f,
     "pressing look-behind while looking forward resets to heading - pi/2 + pi"},
    {"look_behind.jsonl", 1, "/mode/front/1", Compare::Below, -0.9f,
     "the camera then looks back along -y"},
    {"look_behind.jsonl", 1, "/mode/followDistance", Compare::Equal, 6.0f,
     "zoom on widescreen (on by default) takes 1.0 off at an aspect above 0.4"},
    {"smoothing.jsonl", 1, "/smoothAngle/0/angle", Compare::Equal, WrappedSmoothingAngle(),
     "wrap on, target 3, angle -3: the difference wraps to 6 - 2 pi, the short way"},
    {"smoothing.jsonl", 1, "/smoothAngle/1/speed", Compare::Equal, 5.0f,
     "speed 0, desired 5, response x step 3: 15 is clamped to 5"},
    {"smoothing.jsonl", 1, "/smoothAngle/1/angle", Compare::Equal, 5.0f,
     "and the angle moves by the clamped speed"},
    {"smoothing.jsonl", 1, "/plugin/lastCameraModeId", Compare::Equal, 7,
     "the smoothing records the active mode; a frame for a non-vehicle keeps it"},
    {"smoothing.jsonl", 1, "/mode/fieldOfView", Compare::Equal, 85.0f,
     "a followed entity that is not a vehicle changes nothing"},
    {"smoothing.jsonl", 1, "/plugin/gInputSetupState", Compare::Equal, 0,
     "not even the outside pad's set-up"},
    {"gamepad.jsonl", 1, "/plugin/gInputSetupState", Compare::Equal, 2,
     "with the outside pad loaded the set-up configures it"},
    {"field_of_view.jsonl", 2, "/mode/source/1", Compare::Below, 0,
     "after a reset the camera stands behind the car"},
    {"look_behind.jsonl", 1, "/mode/source/1", Compare::Above, 0,
     "looking behind, the camera stands in front of the car"},
    {"look_behind.jsonl", 2, "/mode/beta", Compare::Equal, -1.57079637f,
     "releasing look-behind while a look is still reported resets behind the car"},
    {"look_behind.jsonl", 2, "/mode/source/1", Compare::Below, 0,
     "the camera is behind the car again"},
    {"obstruction.jsonl", 1, "/nearClip", Compare::Equal, 0.7f,
     "an obstruction 1.0 from the target sets the near clip to 0.7"},
    {"obstruction.jsonl", 1, "/mode/source/1", Compare::Equal, -1.0f,
     "and the camera moves onto the hit point"},
    {"obstruction.jsonl", 2, "/nearClip", Compare::Equal, 0.7f,
     "an obstruction 1.25 away leaves the near clip alone"},
    {"obstruction.jsonl", 2, "/mode/source/1", Compare::Equal, -1.25f, "but moves the camera"},
    {"obstruction.jsonl", 3, "/nearClip", Compare::Equal, 0.05f,
     "an obstruction 0.3 or nearer sets the near clip to 0.05"},
    {"look_past.jsonl", 1, "/nearClip", Compare::Near, LookPastNearClip(),
     "past a kind-3 entity the near clip stays 0.35 short of it, at most 0.9", 1e-6f},
    {"stick.jsonl", 1, "/mode/alphaSpeed", Compare::Near, StickAlphaSpeed(127),
     "a full positive pitch deflection: 0.029637, halved to 0.0148185, before the gain", 1e-9f},
    {"stick.jsonl", 1, "/plugin/lastCameraModeId", Compare::Equal, 18,
     "every update records the mode it ran for"},
    {"stick.jsonl", 2, "/mode/alphaSpeed", Compare::Near, StickAlphaSpeed(-128),
     "a full negative deflection is not halved", 1e-9f},
    {"water.jsonl", 1, "/mode/source/2", Compare::Equal, 3.5f,
     "with the water level at 3.0 the camera is kept at 3.5"},
    {"water.jsonl", 2, "/mode/source/2", Compare::Below, 1.0f,
     "water not found leaves the camera, whatever level was written"},
    {"water_off.jsonl", 1, "/mode/source/2", Compare::Below, 1.0f,
     "with 'Don't keep camera over water' on, water is not considered"},
};

class FramePins : public ::testing::TestWithParam<HostKind> {};

TEST_P(FramePins, ShowTheDescribedValues) {
  // Holds the name of the file whose output is in lines, so consecutive rows for one file share a
  // run. It is a std::string so that the comparison below is by text and not by pointer.
  std::string lastFile;
  std::vector<Json> lines;
  for (const Pin& pin : kPins) {
    SCOPED_TRACE(std::string(pin.file) + " frame " + std::to_string(pin.frame) + " " + pin.pointer +
                 ": " + pin.statement);
    if (pin.file != lastFile) {
      lines = Lines(RunFile(pin.file, GetParam()));
      lastFile = pin.file;
    }
    // Must stop the test, because the next line indexes the vector without a check. It also
    // catches a run that failed and wrote nothing.
    ASSERT_GE(lines.size(), static_cast<std::size_t>(pin.frame));
    // The pointer walks the frame's JSON, with numbers as array indexes: /mode/front/1 is the
    // second component, y. A path that does not exist throws, so a renamed output key fails the
    // test instead of being skipped.
    const Json& value = lines[pin.frame - 1].at(Json::json_pointer(pin.pointer));
    ASSERT_TRUE(value.is_number() || value.is_boolean()) << value;
    // Narrowing back to float is what makes exact comparison possible: 84.6999969 in the output
    // becomes the same float as the literal 84.7f, though the two differ as doubles.
    const float actual =
        static_cast<float>(value.is_boolean() ? value.get<bool>() : value.get<double>());
    switch (pin.compare) {
      case Compare::Equal:
        EXPECT_EQ(actual, pin.expected);
        break;
      case Compare::Above:
        EXPECT_GT(actual, pin.expected);
        break;
      case Compare::Below:
        EXPECT_LT(actual, pin.expected);
        break;
      case Compare::Near:
        EXPECT_NEAR(actual, pin.expected, pin.tolerance);
        break;
    }
  }
}

// With no look control held, the update asks Q1-Q4 to decide the free orbit,
// Q1 again for look-behind, and Q1-Q4 again for a released look.
TEST_P(FramePins, AskTheLookControlsInTheDescribedOrder) {
  const std::vector<Json> lines = Lines(RunFile("field_of_view.jsonl", GetParam()));
  const std::vector<std::string> expected = {
      "HostPadButtonQuery1", "HostPadButtonQuery2", "HostPadButtonQuery3",
      "HostPadButtonQuery4", "HostPadButtonQuery1", "HostPadButtonQuery1",
      "HostPadButtonQuery2", "HostPadButtonQuery3", "HostPadButtonQuery4"};
  const Json& calls = lines.at(0).at("calls");
  // Only the start of the call list is pinned. The update goes on to call other host functions,
  // and their number is left open here.
  ASSERT_GE(calls.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(calls[i].at("name"), expected[i]) << "call " << i;
    // The answers confirm the premise that no look control is held; with one held, this order
    // would not be the one described.
    EXPECT_EQ(calls[i].at("result"), false);
  }
}

// The host functions a frame called, by name.
std::vector<std::string> CallNames(const Json& frame) {
  // Keeps the order of the calls and any repeats, so a caller can count how often a function was
  // asked.
  std::vector<std::string> names;
  for (const Json& call : frame.at("calls")) names.push_back(call.at("name"));
  return names;
}

// On title V a line test passes 12 words and on title 3 11, with the same
// first eleven: four pointers, then 1, slow, 0, 1, 0, 1, 0 (and 1).
TEST_P(FramePins, PassTheTitlesLineTestWords) {
  const bool title3 = GetParam() == HostKind::Title3;
  // The words after the four pointers, as the hexadecimal text the output uses. The second one is
  // the slow flag.
  std::vector<std::string> flags = {"0x00000001", "0x00000001", "0x00000000", "0x00000001",
                                    "0x00000000", "0x00000001", "0x00000000"};
  if (!title3) flags.push_back("0x00000001");
  // Counts the line tests seen, because the checks inside the loop would pass without running if
  // no frame made one.
  int lineTests = 0;
  for (const Json& frame : Lines(RunFile("obstruction.jsonl", GetParam()))) {
    for (const Json& call : frame.at("calls")) {
      if (call.at("name") != "HostLineOfSight") continue;
      ++lineTests;
      EXPECT_EQ(call.at("argWords"), title3 ? 11 : 12);
      const std::vector<std::string> args = call.at("args");
      // The four pointers are left out, since their values are not what this test pins. Comparing
      // the whole remainder also checks its length: 7 words on title 3 and 8 on title V.
      EXPECT_EQ(std::vector<std::string>(args.begin() + 4, args.end()), flags)
          << "the vehicle stands still, so the slow flag is 1";
    }
  }
  EXPECT_EQ(lineTests, 3);
}

// Looking past a kind-3 entity: a second line test from the hit record itself
// into the same record, and the camera keeps its distance.
TEST_P(FramePins, LookPastAKindThreeEntityFromTheHitRecord) {
  // Copied by value, because the vector that Lines returns is gone at the end of this statement.
  const Json frame = Lines(RunFile("look_past.jsonl", GetParam())).at(0);
  std::vector<Json> lineTests;
  for (const Json& call : frame.at("calls")) {
    if (call.at("name") == "HostLineOfSight") lineTests.push_back(call);
  }
  ASSERT_EQ(lineTests.size(), 2u);
  // Word 0 is the start point and word 2 the hit record. The second test starting from the first
  // one's record address means that it continues from the hit without a copy, and the next check
  // shows that it overwrites that same record.
  EXPECT_EQ(lineTests[1].at("args")[0], lineTests[0].at("args")[2]);
  EXPECT_EQ(lineTests[1].at("args")[2], lineTests[0].at("args")[2]);
  // The length of the source vector is the camera's distance only because this file puts the
  // target at the origin. Moving the target there would break the check.
  const std::vector<float> source = frame.at("/mode/source"_json_pointer);
  const float distance =
      std::sqrt(source[0] * source[0] + source[1] * source[1] + source[2] * source[2]);
  EXPECT_NEAR(distance, 6.0f, 1e-5f) << "the target is at the origin; the camera stays at 6.0";
}

// Water is asked about only while the host's target is at z -2 or above, and
// not at all with the setting on.
TEST_P(FramePins, AskForWaterOnlyWhenItCounts) {
  // Returns a count and not a yes or no, so asking twice in one frame fails as well.
  const auto asked = [](const Json& frame) {
    const std::vector<std::string> names = CallNames(frame);
    return std::count(names.begin(), names.end(), "HostWaterLevelAt");
  };
  // One run serves both checks: index 0 is frame 1, where water counts, and index 2 is frame 3,
  // where the target is too low. Frame 2, where no water is found, is covered by the pins.
  const std::vector<Json> water = Lines(RunFile("water.jsonl", GetParam()));
  EXPECT_EQ(asked(water.at(0)), 1);
  EXPECT_EQ(asked(water.at(2)), 0) << "the host's target is below z -2";
  EXPECT_EQ(asked(Lines(RunFile("water_off.jsonl", GetParam())).at(0)), 0);
}

// Floats are written with nine significant digits, which read back to the same bits.
TEST_P(FramePins, WriteFloatsThatReadBackExactly) {
  // Works on the raw text, because parsing the JSON would lose the digits as they were written.
  const std::string text = RunFile("field_of_view.jsonl", GetParam());
  const std::string key = "\"fieldOfView\":";
  std::vector<std::string> written;
  // Collects the text between each key and the next comma or closing brace, so
  // "fieldOfView":84.6999969, gives 84.6999969. The search resumes one character after the last
  // match and finds every occurrence in all frames.
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    const std::size_t start = at + key.size();
    written.push_back(text.substr(start, text.find_first_of(",}", start) - start));
  }
  ASSERT_FALSE(written.empty());
  // Each number is its float's nine-digit form (give or take a trailing ".0").
  for (const std::string& number : written) {
    char nineDigits[32];
    // Compares as doubles, so 70.0 and 70 agree while surplus digits do not: 84.69999694824219 is
    // the same float as 84.6999969 but a different double, and would fail. The buffer has room to
    // spare, since this format needs at most 15 characters and the terminator.
    std::snprintf(nineDigits, sizeof nineDigits, "%.9g", static_cast<float>(std::stod(number)));
    EXPECT_EQ(std::stod(number), std::stod(nineDigits)) << number << " against " << nineDigits;
  }
  // Compares the text itself, so a number written with fewer digits, such as 84.7, does not pass.
  EXPECT_NE(std::find(written.begin(), written.end(), "84.6999969"), written.end())
      << "the decayed view of 84.7";
}

INSTANTIATE_TEST_SUITE_P(Titles, FramePins, ::testing::Values(HostKind::Title3, HostKind::TitleV),
                         [](const auto& info) {
                           return info.param == HostKind::Title3 ? "Title3" : "TitleV";
                         });

// ---- Same input, same output ----------------------------------------------------

class FrameFiles : public ::testing::TestWithParam<std::string> {};

// Both runs share one process, so state left behind by the first shows up as a difference in the
// second. The output includes the argument words of host calls, pointers among them, so those
// addresses have to repeat too.
TEST_P(FrameFiles, GiveByteIdenticalOutputTwice) {
  for (HostKind host : {HostKind::Title3, HostKind::TitleV}) {
    const std::string first = RunFile(GetParam(), host);
    const std::string second = RunFile(GetParam(), host);
    // Two failed runs would both be empty and therefore equal.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, second);
  }
}

// Lists the files used by the pins; a new frame file has to be added here by hand to be covered.
// The stem is used because a test name may not contain the dot of the extension.
INSTANTIATE_TEST_SUITE_P(Files, FrameFiles,
                         ::testing::Values("field_of_view.jsonl", "look_behind.jsonl",
                                           "smoothing.jsonl", "gamepad.jsonl", "obstruction.jsonl",
                                           "look_past.jsonl", "stick.jsonl", "water.jsonl",
                                           "water_off.jsonl"),
                         [](const auto& info) {
                           return std::filesystem::path(info.param).stem().string();
                         });

// ---- Bad input ---------------------------------------------------------------

struct BadInput {
  // Also becomes the test's name once everything but letters and digits is dropped, so two rows
  // must still differ after that.
  const char* name;
  std::string text;
  // Only the start is compared, which lets a row stop at "not valid JSON" and leave open whatever
  // detail follows it.
  std::string message;  // the start of the error
};

const std::string kSetup = "{\"host\": \"title3\"}\n";
// A valid frame, put before the bad line in some rows. Those rows show that the whole file is
// checked before anything runs: if frames ran as they were read, this one would already have
// produced output.
const std::string kFrame = "{\"mode\": {\"fieldOfView\": 80}}\n";

const BadInput kBadInputs[] = {
    {"unknown host", "{\"host\": \"title4\"}\n",
     "line 1: key \"host\": expected \"title3\", \"titleV\" or \"titleV-lcs\""},
    {"no host", "{\"settings\": {}}\n", "line 1: key \"host\": missing"},
    {"unknown setting", "{\"host\": \"titleV\", \"settings\": {\"zoom\": 1}}\n",
     "line 1: key \"settings.zoom\": unknown setting"},
    {"bad gInput", "{\"host\": \"titleV\", \"gInput\": {\"active\": 2}}\n",
     "line 1: key \"gInput.active\": expected true or false"},
    {"empty file", "", "line 1: key \"host\": the file has no set-up line"},
    {"not JSON", kSetup + kFrame + "{\"mode\": \n", "line 3: not valid JSON"},
    {"not an object", kSetup + "[1, 2]\n", "line 2: expected a JSON object"},
    {"misspelt field", kSetup + kFrame + kFrame + "{\"mode\": {\"alhpa\": 1}}\n",
     "line 4: key \"mode.alhpa\": unknown key"},
    {"text for a float", kSetup + "{\"mode\": {\"alpha\": \"x\"}}\n",
     "line 2: key \"mode.alpha\": expected a number"},
    {"short vector", kSetup + "{\"vehicle\": {\"velocity\": [1, 2]}}\n",
     "line 2: key \"vehicle.velocity\": expected [x, y, z]"},
    {"axis out of range", kSetup + "{\"pad\": {\"orbitX\": 40000}}\n",
     "line 2: key \"pad.orbitX\": expected an integer from -32768 to 32767"},
    {"title V key on title 3", kSetup + "{\"aspect\": 1.5}\n",
     "line 2: key \"aspect\": not on title 3"},
    {"title 3 key on title V", "{\"host\": \"titleV\"}\n{\"screen\": [640, 480]}\n",
     "line 2: key \"screen\": not on title V"},
    {"group not an object", kSetup + "{\"camera\": 3}\n",
     "line 2: key \"camera\": expected an object"},
    {"hit without a point",
     kSetup + "{\"answers\": {\"lineOfSight\": [{\"hit\": false}, {\"hit\": true}]}}\n",
     "line 2: key \"answers.lineOfSight[1].point\": missing for a hit"},
    {"kind out of range",
     kSetup +
         "{\"answers\": {\"lineOfSight\": [{\"hit\": true, \"point\": [0, 0, 0], \"kind\": 9}]}}\n",
     "line 2: key \"answers.lineOfSight[0].kind\": expected an integer from 0 to 7"},
    {"water found without a level", kSetup + "{\"answers\": {\"water\": {\"found\": true}}}\n",
     "line 2: key \"answers.water.level\": missing for water found"},
    {"unknown answer", kSetup + "{\"answers\": {\"ray\": []}}\n",
     "line 2: key \"answers.ray\": unknown key (lineOfSight, sphere, water)"},
    {"smoothing call short of an argument", kSetup + "{\"smoothAngle\": [{\"target\": 1}]}\n",
     "line 2: key \"smoothAngle[0].angle\": missing"},
    {"linked entity state not a number", kSetup + "{\"vehicle\": {\"linkedEntityState\": true}}\n",
     "line 2: key \"vehicle.linkedEntityState\": expected an integer from -2147483648 to "
     "4294967295"},
};

class FramesInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(FramesInput, NamesTheLineAndKeyAndRunsNothing) {
  std::istringstream in(GetParam().text);
  std::ostringstream out, errors;
  // No host is passed, so the one in the text decides. Otherwise the rows with a missing or
  // unknown host, and those with a key of the other title, would not test what they name.
  EXPECT_EQ(hostsim::RunFramesFile(in, Options(std::nullopt), out, errors), 1);
  EXPECT_EQ(out.str(), "") << "a frame ran";
  // Searching backwards from position 0 can only match at the very start, so this means "begins
  // with". A message that merely contains the text fails.
  EXPECT_EQ(errors.str().rfind(GetParam().message, 0), 0u) << errors.str();
}

INSTANTIATE_TEST_SUITE_P(Cases, FramesInput, ::testing::ValuesIn(kBadInputs), [](const auto& info) {
  std::string name;
  for (char c : std::string(info.param.name)) {
    // Test names may not contain spaces, so "short vector" becomes shortvector. The cast is needed
    // because std::isalnum is undefined for a negative char.
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  return name;
});

}  // namespace
}  // namespace hostsim_test
