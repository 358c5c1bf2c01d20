// brenmoth-check: every problem a file can have, found on its line, with the
// right severity and exit status; and the program itself on good and bad files.
#include "tools/brenmoth-check/check.h"

#include "tests/anim/anim_test_support.h"

namespace anim_test {
namespace {

using brenmoth::check::CheckDataFile;
using brenmoth::check::CheckReport;
using brenmoth::check::ExitCodeOf;
using brenmoth::check::Finding;
using brenmoth::check::Severity;

// One finding the checker must report: its line, severity and a part of its text.
struct Expected {
  uint32_t line;
  Severity severity;
  std::string text;
};

struct CheckCase {
  const char* what;
  std::string content;
  int exitCode;
  std::vector<Expected> findings;  // all of them, in order
};

class CheckCases : public ::testing::TestWithParam<CheckCase> {};

std::string Show(const std::vector<Finding>& findings) {
  std::string text;
  for (const Finding& finding : findings) {
    text += brenmoth::check::FormatFinding("file", finding) + "\n";
  }
  return text;
}

TEST_P(CheckCases, ReportsEachProblemOnItsLine) {
  const CheckCase& c = GetParam();
  ScratchFolder folder;
  const std::string path = folder.File("Brenmoth.dat");
  WriteBytes(path, c.content);
  const CheckReport report = CheckDataFile(path);
  EXPECT_EQ(ExitCodeOf(report), c.exitCode);
  ASSERT_EQ(report.findings.size(), c.findings.size()) << Show(report.findings);
  for (std::size_t index = 0; index < c.findings.size(); ++index) {
    const Finding& found = report.findings[index];
    const Expected& expected = c.findings[index];
    EXPECT_EQ(found.line, expected.line) << found.message;
    EXPECT_EQ(found.severity, expected.severity) << found.message;
    EXPECT_NE(found.message.find(expected.text), std::string::npos)
        << "\"" << found.message << "\" lacks \"" << expected.text << "\"";
  }
}

std::string Anims(int count) {
  std::string text;
  for (int index = 0; index < count; ++index) {
    text += "a" + std::to_string(index) + " " + std::to_string(index) + " 1\n";
  }
  return text;
}

std::string Groups(int count) {
  std::string text;
  for (int index = 0; index < count; ++index) text += "%g" + std::to_string(index) + " b 0 0\n";
  return text;
}

const Expected kOneGroup{0, Severity::Note, "the file has 1 group, the game has 61"};
const std::string k60(60, 'n');

INSTANTIATE_TEST_SUITE_P(
    SoundFiles, CheckCases,
    ::testing::Values(CheckCase{"sixty_one_groups", Groups(61), 0, {}},
                      CheckCase{"comments_and_blank_lines",
                                "# a comment\n\n%man ped 1 2\nwalk 0 1\nrun 1 2\n\n",
                                0,
                                {kOneGroup}},
                      CheckCase{"empty", "", 0, {{0, Severity::Note, "the file is empty"}}}),
    [](const auto& info) { return std::string(info.param.what); });

INSTANTIATE_TEST_SUITE_P(
    MendedFaults, CheckCases,
    ::testing::Values(
        CheckCase{"long_group_name",
                  "%" + k60 + " ped 1 1\na 0 1\n",
                  1,
                  {{1, Severity::Error, "GroupName is longer than 49 characters"}, kOneGroup}},
        CheckCase{"long_block_name",
                  "%g " + k60 + " 1 0\n",
                  1,
                  {{1, Severity::Error, "BlockName is longer than 49 characters"}, kOneGroup}},
        CheckCase{"long_anim_name",
                  "%g b 1 1\n" + k60 + " 0 1\n",
                  1,
                  {{2, Severity::Error, "the animation name is longer than 49"}, kOneGroup}},
        CheckCase{"more_than_500",
                  "%g b 0 501\n" + Anims(501),
                  0,
                  {{1, Severity::Warning, "GroupAnimCount 501 is above 500"}, kOneGroup}},
        CheckCase{"negative_count",
                  "%g b 0 -2\n",
                  1,
                  {{1, Severity::Error, "GroupAnimCount -2 is negative"}, kOneGroup}},
        CheckCase{"ends_inside_a_list",
                  "%g b 0 3\na 0 1\n",
                  1,
                  {{1, Severity::Error, "the file ends after 1 animation line; the game gets 1"},
                   kOneGroup}},
        CheckCase{"header_field_not_a_number",
                  "%g b x 1\na 0 1\n",
                  1,
                  {{1, Severity::Error, "has 2 of its 4 fields: InitModelIndex is missing"},
                   {1, Severity::Error, "leaves out 1 animation line after its list (line 2)"},
                   kOneGroup}},
        CheckCase{"header_number_too_wide",
                  "%g b 1 99999999999\n",
                  1,
                  {{1, Severity::Error, "GroupAnimCount does not fit in 32 bits"}, kOneGroup}},
        CheckCase{"anim_field_missing",
                  "%g b 0 2\na 0\nb x 1\n",
                  1,
                  {{2, Severity::Error, "has 2 of its 3 fields: Flags is missing or not a number"},
                   {3, Severity::Error, "has 1 of its 3 fields: AnimId is missing"},
                   kOneGroup}}),
    [](const auto& info) { return std::string(info.param.what); });

INSTANTIATE_TEST_SUITE_P(
    CountsAndLists, CheckCases,
    ::testing::Values(
        CheckCase{"list_runs_into_a_header",
                  "%g b 0 2\na 0 1\n%h b 0 1\nx 0 1\n",
                  1,
                  {{1, Severity::Error,
                    "GroupAnimCount 2 of group \"g\" is too high: after 1 animation line the list "
                    "runs on, and line 3 is read as an animation too"},
                   {3, Severity::Error, "runs into this header"},
                   {4, Severity::Warning, "belongs to no group"},
                   kOneGroup}},
        CheckCase{"list_runs_into_an_empty_line",
                  "%g b 0 3\na 0 1\nb 1 1\n\n",
                  1,
                  {{1, Severity::Error, "the list runs on, and line 4 is read as an animation too"},
                   kOneGroup}},
        CheckCase{
            "count_too_low",
            "%g b 0 1\na 0 1\nb 1 1\n\n",
            1,
            {{1, Severity::Error, "did you forget to raise GroupAnimCount to 2?"}, kOneGroup}},
        CheckCase{"comment_inside_a_list",
                  "%g b 0 2\na 0 1\n# note\nb 1 1\n",
                  1,
                  {{1, Severity::Error, "leaves out 1 animation line"},
                   {3, Severity::Error, "comment line is read as animation 2"},
                   kOneGroup}},
        CheckCase{"duplicate_group_names",
                  "%g b 0 0\n%g b 0 0\n",
                  0,
                  {{2, Severity::Warning, "group name \"g\" is used already on line 1"},
                   {0, Severity::Note, "the file has 2 groups"}}},
        CheckCase{"ids_out_of_range_and_twice",
                  "%g b 0 2\na 5 1\nb 5 1\n",
                  0,
                  {{2, Severity::Warning, "AnimId 5 is outside the usual range 0 to 1"},
                   {3, Severity::Warning, "outside the usual range"},
                   {3, Severity::Warning, "AnimId 5 is used already on line 2"},
                   kOneGroup}},
        CheckCase{"flags_beyond_16_bits",
                  "%g b 0 1\na 0 70000\n",
                  0,
                  {{2, Severity::Warning, "Flags 70000 do not fit in 16 bits; the game sees 4464"},
                   kOneGroup}},
        CheckCase{"sixty_two_groups",
                  Groups(62),
                  0,
                  {{0, Severity::Note, "does not use the groups after group 61"}}}),
    [](const auto& info) { return std::string(info.param.what); });

INSTANTIATE_TEST_SUITE_P(
    Bytes, CheckCases,
    ::testing::Values(CheckCase{"long_line",
                                "# " + std::string(600, 'x') + "\n%g b 0 0\n",
                                0,
                                {{1, Severity::Warning, "line is 602 characters long"},
                                 {1, Severity::Warning, "belongs to no group"},
                                 kOneGroup}},
                      CheckCase{"byte_from_0x80",
                                "%g b 0 1\nwa\xe9lk 0 1\n",
                                1,
                                {{2, Severity::Error, "AnimId is missing or not a number"},
                                 {2, Severity::Warning, "byte 0xE9 in column 3 is read as a blank"},
                                 kOneGroup}},
                      CheckCase{"stray_line",
                                "hello\n%g b 0 0\n",
                                0,
                                {{1, Severity::Warning, "belongs to no group"}, kOneGroup}},
                      CheckCase{"line_numbers_after_a_long_line",
                                std::string(700, '#') + "\n%g b 0 2\na 0 1\n",
                                1,
                                {{1, Severity::Warning, "line is 700 characters long"},
                                 {2, Severity::Error, "the file ends after 1 animation line;"},
                                 kOneGroup}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(Check, AMissingFileCannotBeRead) {
  ScratchFolder folder;
  const CheckReport report = CheckDataFile(folder.File("none.dat"));
  EXPECT_FALSE(report.readable);
  EXPECT_EQ(ExitCodeOf(report), 2);
}

TEST(Check, AFolderCannotBeRead) {
  ScratchFolder folder;
  EXPECT_EQ(ExitCodeOf(CheckDataFile(folder.path().string())), 2);
}

// ---- The program ------------------------------------------------------------

struct ProgramCase {
  const char* what;
  std::string content;  // none: the file is missing
  int exitCode;
  std::string printed;
};

class CheckProgram : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(CheckProgram, PrintsTheFindingsAndExitsWithTheirStatus) {
  const ProgramCase& c = GetParam();
  ScratchFolder folder;
  const std::string path = folder.File("Brenmoth.dat");
  if (!c.content.empty()) WriteBytes(path, c.content);
  std::string output;
  EXPECT_EQ(RunBuiltProgram(BuiltFile("brenmoth-check") + " " + path, output), c.exitCode);
  EXPECT_NE(output.find(path + c.printed), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(
    Files, CheckProgram,
    ::testing::Values(ProgramCase{"sound", Groups(61), 0,
                                  ": 0 errors, 0 warnings, 0 notes (61 groups)"},
                      ProgramCase{"faulty", "%g b 0 1\na 0 1\nb 1 1\n", 1,
                                  ":1: error: GroupAnimCount 1 of group \"g\" leaves out"},
                      ProgramCase{"missing", "", 2, ": cannot be read"}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace anim_test
