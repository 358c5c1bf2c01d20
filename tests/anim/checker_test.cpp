// brenmoth-check: every problem a file can have, found on its line, with the
// right severity and exit status; and the program itself on good and bad files.
#include "tools/brenmoth-check/check.h"

#include "tests/anim/anim_test_support.h"
#include "tests/anim/heap_budget.h"
#include "tests/rules/brenmoth_template.h"
#include "tests/test_case_name.h"

namespace anim_test {
namespace {

using test_support::PrintTo;

using brenmoth::check::CheckDataFile;
using brenmoth::check::CheckReport;
using brenmoth::check::ExitCodeOf;
using brenmoth::check::Finding;
using brenmoth::check::Severity;

// One finding the checker must report: its line, severity and a part of its text.
struct Expected {
  uint32_t line;
  // Compared exactly, since the exit status follows from it: one finding that slips from Warning
  // to Error turns a status of 0 into 1.
  Severity severity;
  // Searched for inside the message, so a case can quote only the words it is about, and a change
  // elsewhere in the message leaves it passing. An empty text would match every message.
  std::string text;
};

// The cases fill this aggregate by position, so the order of the members is part of every case
// list below. The last two have defaults and are mostly left out; a case that needs a base but no
// absent texts writes {} between, as misspelled_group_name does.
struct CheckCase {
  // Becomes the last part of the test's name, so it must be unique within its list and hold only
  // letters, digits and underscores, as GoogleTest demands.
  const char* name;
  // Written to the file byte for byte. It may hold NUL bytes, but a plain literal ends at its
  // first NUL on the way into a std::string, so such cases build the string with an explicit
  // length.
  std::string content;
  // 0 when the findings are notes and warnings or none at all, 1 as soon as one is an Error. The
  // status 2, for a check that could not be done in full, has tests of its own further down.
  int exitCode;
  std::vector<Expected> findings;        // all of them, in order
  // These guard against advice that contradicts the real cause, for instance "raise" where the
  // count is right and a comment takes a place in the list. A text here proves something only
  // while it is spelled as the checker would spell it.
  std::vector<std::string> absent = {};  // texts no finding may hold
  // Since empty means "no base", a base that is given but holds no group cannot be written as a
  // case; ABaseWithoutGroupsIsNoBase covers it.
  std::string base = {};                 // the game's table, named "base.dat"; none when empty
};

// Holds no state and only carries the case. Each list instantiated below runs through the one test
// body that follows, so a new mistake needs a new CheckCase and no new code.
class CheckCases : public ::testing::TestWithParam<CheckCase> {};

// Joins the findings as the program would print them, with "file" in the place of the path. It
// serves the failure messages, where a wrong number of findings says little unless one sees which
// they are.
std::string Show(const std::vector<Finding>& findings) {
  std::string text;
  for (const Finding& finding : findings) {
    text += brenmoth::check::FormatFinding("file", finding) + "\n";
  }
  return text;
}

// Writes the case's bytes to a scratch file, checks that file through the library call and
// compares the report in three steps: the exit status, the findings one by one, then the texts
// that must not appear anywhere.
TEST_P(CheckCases, ReportsEachProblemOnItsLine) {
  const CheckCase& c = GetParam();
  ScratchFolder folder;
  const std::string path = folder.File("Brenmoth.dat");
  WriteBytes(path, c.content);
  brenmoth::check::CheckOptions options;
  if (!c.base.empty()) options.base = brenmoth::check::BaseTable{c.base, "base.dat"};
  const CheckReport report = CheckDataFile(path, options);
  EXPECT_EQ(ExitCodeOf(report), c.exitCode);
  // Must be an ASSERT: the loop below indexes the report by the expected list, and with fewer
  // findings than expected it would read past the end of the vector.
  ASSERT_EQ(report.findings.size(), c.findings.size()) << Show(report.findings);
  for (std::size_t index = 0; index < c.findings.size(); ++index) {
    const Finding& found = report.findings[index];
    const Expected& expected = c.findings[index];
    EXPECT_EQ(found.line, expected.line) << found.message;
    EXPECT_EQ(found.severity, expected.severity) << found.message;
    EXPECT_NE(found.message.find(expected.text), std::string::npos)
        << "\"" << found.message << "\" lacks \"" << expected.text << "\"";
  }
  // Looks through each finding and not just the one on the suspicious line, because misleading
  // advice may be attached to another line, usually the header's.
  for (const std::string& text : c.absent) {
    for (const Finding& found : report.findings) {
      EXPECT_EQ(found.message.find(text), std::string::npos)
          << "\"" << found.message << "\" holds \"" << text << "\"";
    }
  }
}

// Lines "a0 0 1", "a1 1 1" and so on. The ids run from 0 to count - 1, each used once, so under a
// header with the same count they give no finding about ids, and a case sees only the fault it is
// about.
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

// Many cases hold a single group and so get this note besides their own findings. It is no more
// than a Note because a file with fewer groups than the game still gives exit status 0.
const Expected kOneGroup{0, Severity::Note, "the file has 1 group, the game has 61"};
// Eleven characters over the limit of 49; the same string is tried as group name, block name and
// animation name.
const std::string k60(60, 'n');

// Files that give status 0. With exactly 61 groups there is no finding at all, with fewer there is
// the note on their number, and an empty file gets its own note in place of that one.
INSTANTIATE_TEST_SUITE_P(
    SoundFiles, CheckCases,
    ::testing::Values(CheckCase{"sixty_one_groups", Groups(61), 0, {}},
                      CheckCase{"comments_and_blank_lines",
                                "# a comment\n\n%man ped 1 2\nwalk 0 1\nrun 1 2\n\n",
                                0,
                                {kOneGroup}},
                      CheckCase{"empty", "", 0, {{0, Severity::Note, "the file is empty"}}}),
    [](const auto& info) { return std::string(info.param.name); });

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
                   {1, Severity::Error,
                    "the game does not read GroupAnimCount of group \"g\" (its scan stops at "
                    "InitModelIndex), so the game takes none of the 1 animation line (line 2) "
                    "after it; fix InitModelIndex"},
                   kOneGroup}},
        CheckCase{"header_number_too_wide",
                  "%g b 1 99999999999\n",
                  1,
                  {{1, Severity::Error,
                    "GroupAnimCount 99999999999 does not fit in 32 bits; the game reads 0"},
                   kOneGroup}},
        CheckCase{"anim_field_missing",
                  "%g b 0 2\na 0\nb x 1\n",
                  1,
                  {{2, Severity::Error, "has 2 of its 3 fields: Flags is missing or not a number"},
                   {3, Severity::Error, "has 1 of its 3 fields: AnimId is missing"},
                   kOneGroup}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    CountsAndLists, CheckCases,
    ::testing::Values(
        // Line 4 is the lost group's own animation: the header's finding covers it.
        CheckCase{"list_runs_into_a_header",
                  "%g b 0 2\na 0 1\n%h b 0 1\nx 0 1\n",
                  1,
                  {{1, Severity::Error,
                    "GroupAnimCount 2 of group \"g\" is too high: after 1 animation line the list "
                    "runs on, and line 3 is read as an animation too; if the list ends at line 2, "
                    "set GroupAnimCount to 1"},
                   {3, Severity::Error,
                    "runs into this header: it is read as animation 2 of that group, and group "
                    "\"h\" is lost with 1 animation line"},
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
        // The count is right: the comment pushes the last animation out.
        CheckCase{"comment_inside_a_list",
                  "%g b 0 2\na 0 1\n# note\nb 1 1\n",
                  1,
                  {{3, Severity::Error,
                    "comment line inside the animation list of group \"g\" (line 1): the game "
                    "reads it as animation 2"},
                   kOneGroup},
                  {"raise"}},
        // Slots are the game's groups: two of one name leave one slot wrong.
        CheckCase{"duplicate_group_names",
                  "%g b 0 0\n%g b 0 0\n",
                  1,
                  {{2, Severity::Error, "group name \"g\" is used already on line 1"},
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
        // The game never reads the 62nd: what the file says there is lost.
        CheckCase{"sixty_two_groups",
                  Groups(62),
                  1,
                  {{0, Severity::Error,
                    "the file has 62 groups, the game has 61 and reads no more: group 62 "
                    "(\"g61\", line 62) and every group after it are ignored"}}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Bytes, CheckCases,
    ::testing::Values(CheckCase{"long_line",
                                "# " + std::string(600, 'x') + "\n%g b 0 0\n",
                                0,
                                {{1, Severity::Warning, "belongs to no group"},
                                 {1, Severity::Warning, "line is 602 characters long"},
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
    [](const auto& info) { return std::string(info.param.name); });

// ---- Groups that lose their slot ---------------------------------------------
//
// The position of a group is its slot in the game's table: a header the game
// does not see moves every group after it one slot up.

const Expected kTwoGroups{0, Severity::Note, "the file has 2 groups, the game has 61"};

INSTANTIATE_TEST_SUITE_P(
    ShiftedGroups, CheckCases,
    ::testing::Values(
        CheckCase{"percent_sign_deleted",
                  "%a ped 1 2\nw 0 1\nr 1 1\n\nb ped 1 2\nw 0 1\nr 1 1\n\n%c ped 1 1\nx 0 1\n",
                  1,
                  {{5, Severity::Error,
                    "this line lost its group: \"b ped 1 2\" reads like a group header without "
                    "its \"%\", so the game ignores it and the 2 lines after it, and every later "
                    "group moves up one slot (the next header is read as group 2)"},
                   kTwoGroups}},
        CheckCase{"nul_before_the_percent_sign",
                  "%a ped 1 1\nw 0 1\n" + std::string(1, '\0') + "%b ped 1 1\nw 0 1\n%c ped 1 0\n",
                  1,
                  {{3, Severity::Error,
                    "this line lost its group: a NUL byte in column 1 hides the group header "
                    "\"%b ped 1 1\""},
                   kTwoGroups},
                  {"NUL byte in column 1; the game ignores"}},
        CheckCase{"five_typed_for_the_percent_sign",
                  "%a ped 1 0\n5courier ped 1 1\nw 0 1\n",
                  1,
                  {{2, Severity::Error, "did you mean \"%courier ped 1 1\"?"}, kOneGroup}},
        CheckCase{"animation_lines_before_the_first_header",
                  "w 0 1\nr 1 1\n%a ped 1 0\n",
                  1,
                  {{1, Severity::Error,
                    "lines 1 to 2 look like animation lines but belong to no group; the game "
                    "ignores them"},
                   kOneGroup}},
        CheckCase{"header_turned_into_a_comment",
                  "%a b 0 0\n#%b ped 1 2\nw 0 1\nr 1 1\n",
                  1,
                  {{3, Severity::Error,
                    "the group header on line 2 (\"%b ped 1 2\") is a comment, so that group is "
                    "lost and every later group moves up one slot"},
                   kOneGroup}},
        // Words outside every group that are no animation stay a warning.
        CheckCase{"a_word_outside_every_group",
                  "hello\n%a b 0 0\n",
                  0,
                  {{1, Severity::Warning, "belongs to no group"}, kOneGroup}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The file's own counts --------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    FilesOwnCounts, CheckCases,
    ::testing::Values(
        CheckCase{"negative_count_before_its_lines",
                  "%g b 0 -1\na 0 1\nb 1 1\n",
                  1,
                  {{1, Severity::Error,
                    "GroupAnimCount -1 of group \"g\" is negative, so the game takes none of the 2 "
                    "animation lines (lines 2 to 3) after it; set GroupAnimCount to 2?"},
                   kOneGroup},
                  {"GroupAnimCount 0", "raise"}},
        CheckCase{"count_already_right_but_scan_stops_before_it",
                  "%g b x 2\na 0 1\nb 1 1\n",
                  1,
                  {{1, Severity::Error, "InitModelIndex is missing or not a number (\"x\")"},
                   {1, Severity::Error,
                    "the game does not read GroupAnimCount of group \"g\" (its scan stops at "
                    "InitModelIndex), so the game takes none of the 2 animation lines (lines 2 to "
                    "3) after it; fix InitModelIndex"},
                   kOneGroup},
                  {"raise", "write 2"}},
        CheckCase{"count_out_of_range_before_its_lines",
                  "%g b 0 99999999999\na 0 1\n",
                  1,
                  {{1, Severity::Error, "GroupAnimCount 99999999999 does not fit in 32 bits"},
                   {1, Severity::Error,
                    "the game takes none of the 1 animation line (line 2) after it; write 1 for "
                    "GroupAnimCount?"},
                   kOneGroup}},
        // Ids against the count the file gives (4), not the lines it still holds (2).
        CheckCase{"cut_short_list_with_ids_up_to_its_count",
                  "%g b 0 4\na 3 1\nb 0 1\n",
                  1,
                  {{1, Severity::Error,
                    "GroupAnimCount 4 of group \"g\", but the file ends after 2 animation lines; "
                    "the game gets 2: set GroupAnimCount to 2 or add the missing lines"},
                   kOneGroup},
                  {"outside the usual range"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A modder's mistakes in the template -------------------------------------------
//
// The simulated game's template as the file format lays it down: ten comment lines and an
// empty line, then "%man ped    1  173" on line 12 with its animations on lines 13 to 185,
// an empty line 186, and the second group "courier" from line 187. The plug-in reads every
// one of the count's lines after a header as an animation, and the table is positional: the
// n-th header is the game's group n. The checker must name the line that explains a count
// that disagrees with the lines around it, and never advise a count that drops lines.

const std::string kTemplate = rules::ExpectedTemplate();

// The text's lines, without their ends.
std::vector<std::string> LinesOf(const std::string& text) {
  // Index i holds line i + 1; the cases below turn line numbers into indices by that rule.
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A line counts only once its '\n' is found: "a\n\nb\n" gives "a", "" and "b", while the "b" of
  // "a\nb" would be dropped. The text must therefore end with a line end.
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    // Steps over the '\n' itself; without the + 1 the next search would find the same one again
    // and never end.
    start = end + 1;
  }
  return lines;
}

// The reverse of LinesOf: each line gets its '\n' back, the last one too, so for a text that ends
// in a line end Joined(LinesOf(text)) is the text itself.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The template's lines, without their ends, split once: the cases below are made in every
// process the suite starts.
const std::vector<std::string> kTemplateLines = LinesOf(kTemplate);

// Where line `line` (from 1) of the template starts.
std::size_t TemplateLineStart(uint32_t line) {
  std::size_t start = 0;
  // Passes line - 1 line ends, each time landing on the character after one. The line must exist:
  // past the last '\n' find gives npos, npos + 1 wraps to 0, and the count would quietly start
  // again from the top.
  for (uint32_t n = 1; n < line; ++n) start = kTemplate.find('\n', start) + 1;
  return start;
}

// The template with `line` (from 1) made the given text, or a new line put in its place.
std::string TemplateWithLine(uint32_t line, const std::string& text) {
  const std::size_t start = TemplateLineStart(line);
  // The second part begins at the old line's own '\n', so that line end is kept and `text` comes
  // without one. The number of lines stays the same, and so do the numbers of all the other lines.
  return kTemplate.substr(0, start) + text + kTemplate.substr(kTemplate.find('\n', start));
}
std::string TemplateWithLineInserted(uint32_t line, const std::string& text) {
  const std::size_t start = TemplateLineStart(line);
  // Here `text` needs a '\n' added, because the old line follows whole, with its own.
  return kTemplate.substr(0, start) + text + "\n" + kTemplate.substr(start);
}

// The line of a group's header in the template.
uint32_t TemplateHeaderLine(const std::string& name) {
  // Uses the lines split at start-up, whose definition must stay below that of kTemplate: within
  // one source file such objects are initialised from top to bottom.
  const std::vector<std::string>& lines = kTemplateLines;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    // rfind with position 0 tries the start of the line and nowhere else, so it is a prefix test.
    // The blank after the name keeps a longer name that begins alike from matching.
    if (lines[index].rfind("%" + name + " ", 0) == 0) return static_cast<uint32_t>(index + 1);
  }
  // No line has the number 0, so a name that is not in the template makes the case that asked for
  // it fail instead of pointing at a wrong line.
  return 0;
}

// The cases below have the template's line numbers and counts written into them. Should the
// template change, this test names the broken assumption, where the cases alone would fail in
// large numbers with puzzling messages.
TEST(ModderMistakes, TheTemplateHasTheLayoutTheCasesAssume) {
  const std::vector<std::string>& lines = kTemplateLines;
  EXPECT_EQ(lines[11], "%man ped    1  173");
  EXPECT_NE(lines[184].find("172"), std::string::npos);
  EXPECT_EQ(lines[185], "");
  EXPECT_EQ(TemplateHeaderLine("courier"), 187u);
  EXPECT_GT(TemplateHeaderLine("swimmer"), 187u) << "the game's group 4";
}

// The template's last line that holds anything (it ends with an empty line).
const uint32_t kLastTemplateLine = static_cast<uint32_t>(kTemplateLines.size() - 1);

INSTANTIATE_TEST_SUITE_P(
    ModderMistakes, CheckCases,
    ::testing::Values(
        CheckCase{"template_as_written", kTemplate, 0, {}},
        CheckCase{"template_example_done_right",
                  Joined([] {
                    // A copy, because the other cases share the original.
                    std::vector<std::string> lines = kTemplateLines;
                    // The count goes up together with the line inserted next; either change alone
                    // is one of the faults tested further down.
                    lines[11] = "%man ped    1  174";
                    lines.insert(lines.begin() + 185, "walk_civi 173 354");
                    return lines;
                  }()),
                  0,
                  {}},
        // One empty line at 101: the count is right, the line pushes line 186 out.
        CheckCase{"empty_line_inside_the_first_list",
                  TemplateWithLineInserted(101, ""),
                  1,
                  {{101, Severity::Error,
                    "empty line inside the animation list of group \"man\" (line 12): the game "
                    "reads it as animation 89, with no name and AnimId 0; so the list's last "
                    "animation line, line 186, falls outside it and the game ignores it; delete "
                    "this line"}},
                  {"set GroupAnimCount", "raise", "belongs to no group"}},
        CheckCase{"blank_line_inside_the_first_list",
                  TemplateWithLineInserted(101, " \t , "),
                  1,
                  {{101, Severity::Error, "empty line inside the animation list of group \"man\""}},
                  {"GroupAnimCount"}},
        CheckCase{"comment_inside_the_first_list",
                  TemplateWithLineInserted(101, "# my new walk"),
                  1,
                  {{101, Severity::Error,
                    "comment line inside the animation list of group \"man\" (line 12): the game "
                    "reads it as animation 89 (inside a list every line counts as an animation); "
                    "so the list's last animation line, line 186, falls outside it and the game "
                    "ignores it; move it above line 12 or delete it"}},
                  {"GroupAnimCount"}},
        // Lines 50 and 101 (after the first insertion) push out lines 186 and 187.
        CheckCase{"two_empty_lines_inside_the_first_list",
                  Joined([] {
                    std::vector<std::string> lines = kTemplateLines;
                    // Index 49 makes the new line number 50, which the game reads as animation 50
                    // - 12 = 38.
                    lines.insert(lines.begin() + 49, "");
                    lines.insert(lines.begin() + 100, "");
                    return lines;
                  }()),
                  1,
                  {{50, Severity::Error,
                    "the game reads it as animation 38, with no name and AnimId 0; so the list's "
                    "last 2 animation lines, lines 186 to 187, fall outside it"},
                   {101, Severity::Error, "the game reads it as animation 89, with no name"}},
                  {"GroupAnimCount"}},
        CheckCase{"count_raised_without_a_line",
                  TemplateWithLine(12, "%man ped    1  174"),
                  1,
                  {{12, Severity::Error,
                    "GroupAnimCount 174 of group \"man\" is too high: after 173 animation lines "
                    "the list runs on, and line 186 is read as an animation too; if the list "
                    "ends at line 185, set GroupAnimCount to 173"}}},
        CheckCase{"line_added_without_raising_the_count",
                  TemplateWithLineInserted(186, "walk_civi 173 354"),
                  1,
                  {{12, Severity::Error,
                    "GroupAnimCount 173 of group \"man\" leaves out 1 animation line (line 186) "
                    "after its list, which the game ignores; did you forget to raise "
                    "GroupAnimCount to 174?"}}},
        CheckCase{"header_lost_its_percent_sign",
                  TemplateWithLine(187, kTemplateLines[186].substr(1)),
                  1,
                  {{187, Severity::Error,
                    "this line lost its group: \"courier harbour   -1   49\" reads like a group "
                    "header without its \"%\", so the game ignores it and the 49 lines after "
                    "it, and every later group moves up one slot (the next header is read as "
                    "group 2); write \"%\" in front of it"},
                   {0, Severity::Note, "the file has 60 groups, the game has 61"}}},
        CheckCase{"fifth_field_on_a_header",
                  TemplateWithLine(12, "%man ped    1  173 5"),
                  1,
                  {{12, Severity::Error,
                    "group header has more fields than the game reads: it reads GroupName "
                    "\"man\", BlockName \"ped\", InitModelIndex 1 and GroupAnimCount 173 and "
                    "ignores the rest (\"5\"); delete what is too many"}}},
        // Read as meant; a comment there is only fragile.
        CheckCase{"comment_after_a_header",
                  TemplateWithLine(12, "%man ped    1  173  # the player"),
                  0,
                  {{12, Severity::Warning,
                    "the game ignores the comment after the fields of this group header, which "
                    "is harmless here"}}},
        CheckCase{"fourth_field_on_an_animation_line",
                  TemplateWithLine(13, kTemplateLines[12] + " 7"),
                  1,
                  {{13, Severity::Error,
                    "animation line has more fields than the game reads: it reads \"stride\", "
                    "AnimId 0 and Flags 1499 and ignores the rest (\"7\")"}}},
        CheckCase{"group_listed_twice",
                  TemplateWithLine(187, "%man harbour   -1   49"),
                  1,
                  {{187, Severity::Error, "group name \"man\" is used already on line 12"}}},
        CheckCase{"ctrl_z_on_line_3",
                  TemplateWithLine(3, "\x1A" + kTemplateLines[2]),
                  1,
                  {{3, Severity::Error,
                    "Ctrl-Z (byte 0x1A) in column 1: on Windows the game's C runtime ends the "
                    "file here, so it never reads lines 3 to " +
                        std::to_string(kLastTemplateLine) + " (61 group headers among them)"},
                   {0, Severity::Note, "the file has 0 groups, the game has 61"}}},
        // ---- With the game's table as the base.
        CheckCase{
            "misspelled_group_name",
            TemplateWithLine(12, "%mna ped    1  173"),
            1,
            {{12, Severity::Error,
              "group 1 of the game's table is \"man\" (line 12 of base.dat), not \"mna\"; did "
              "you mean \"man\"?"}},
            {},
            kTemplate},
        CheckCase{"another_game_groups_name_in_a_slot",
                  TemplateWithLine(187, "%swimmer harbour   -1   49"),
                  1,
                  {{187, Severity::Error,
                    "group 2 of the game's table is \"courier\" (line 187 of base.dat), not "
                    "\"swimmer\", which is the game's group 4 (line " +
                        std::to_string(TemplateHeaderLine("swimmer")) +
                        " of base.dat): the game takes the groups by their place, so these "
                        "animations go to "
                        "\"courier\"; put the groups in the game's order"},
                   {TemplateHeaderLine("swimmer"), Severity::Error,
                    "group name \"swimmer\" is used already on line 187"}},
                  {"did you mean"},
                  kTemplate},
        CheckCase{"a_name_the_game_does_not_have",
                  TemplateWithLine(12, "%walker ped    1  173"),
                  1,
                  {{12, Severity::Error,
                    "group 1 of the game's table is \"man\" (line 12 of base.dat), not \"walker\": "
                    "the game takes the groups by their place, so these animations go to "
                    "\"man\"; name it \"man\""}},
                  {"did you mean"},
                  kTemplate},
        CheckCase{"model_index_missing_with_the_base",
                  "%man ped 3\nwalk 0 1\nrun 1 1\njog 2 1\n",
                  1,
                  {{1, Severity::Error,
                    "group header has 3 of its 4 fields, and the one missing is InitModelIndex: "
                    "the game reads 3 as InitModelIndex and finds no GroupAnimCount, so the game "
                    "takes none of the 3 animation lines (lines 2 to 4) after it; write the "
                    "group's InitModelIndex before the 3: \"%man ped 1 3\""},
                   kOneGroup},
                  {"write 3 for GroupAnimCount"},
                  kTemplate}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Small files: each mistake alone --------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    CountsAndTheLinesAroundThem, CheckCases,
    ::testing::Values(
        CheckCase{"model_index_missing",
                  "%man ped 3\nwalk 0 1\nrun 1 1\njog 2 1\n",
                  1,
                  {{1, Severity::Error,
                    "group header has 3 of its 4 fields, and the one missing is InitModelIndex: "
                    "the game reads 3 as InitModelIndex and finds no GroupAnimCount"},
                   kOneGroup},
                  {"write 3 for GroupAnimCount", "GroupAnimCount is missing"}},
        CheckCase{"count_missing",
                  "%man ped 1\nwalk 0 1\nrun 1 1\njog 2 1\n",
                  1,
                  {{1, Severity::Error,
                    "group header has 3 of its 4 fields: GroupAnimCount is missing, so the game "
                    "takes none of the 3 animation lines (lines 2 to 4) after it; write 3 for "
                    "it: \"%man ped 1 3\""},
                   kOneGroup}},
        CheckCase{"count_missing_and_no_lines",
                  "%man ped 1\n",
                  1,
                  {{1, Severity::Error,
                    "group header has 3 of its 4 fields: GroupAnimCount is missing or not a "
                    "number"},
                   kOneGroup}},
        // The count is too low and an empty line takes one of its places.
        CheckCase{"count_too_low_and_an_empty_line",
                  "%g b 0 2\na 0 1\n\nb 1 1\nc 2 1\n",
                  1,
                  {{1, Severity::Error,
                    "GroupAnimCount 2 of group \"g\" is too low: its list has 3 animation lines "
                    "(lines 2 to 5) and 1 line that holds none, and the game leaves out lines 4 "
                    "to 5; delete the lines inside it that hold no animation (named below) and "
                    "set GroupAnimCount to 3"},
                   {3, Severity::Error, "empty line inside the animation list of group \"g\""},
                   kOneGroup},
                  {"falls outside", "belongs to no group"}},
        CheckCase{"count_counts_a_comment",
                  "%g b 0 3\na 0 1\n# c\nb 1 1\n",
                  1,
                  {{1, Severity::Error,
                    "GroupAnimCount 3 of group \"g\" is too high: its list has 2 animation lines "
                    "(lines 2 to 4) and 1 line that holds none; delete the lines inside it that "
                    "hold no animation (named below) and set GroupAnimCount to 2"},
                   {3, Severity::Error, "comment line inside the animation list of group \"g\""},
                   kOneGroup}},
        // Raising the count over a comment would read the comment as an animation.
        CheckCase{"comment_between_a_list_and_a_line_left_out",
                  "%g b 0 1\na 0 1\n# note\nb 1 1\n",
                  1,
                  {{1, Severity::Error,
                    "leaves out 1 animation line (line 4) after its list, which the game "
                    "ignores; did you forget to raise GroupAnimCount to 2 (and move the 1 comment "
                    "line after it, from line 3, above line 1: inside a list every line counts as "
                    "an animation)?"},
                   kOneGroup}},
        // Deleting the empty line alone would make the comment animation 2.
        CheckCase{"empty_line_in_a_list_and_a_comment_after_it",
                  "%g b 0 2\na 0 1\n\n# c\nb 1 1\n",
                  1,
                  {{3, Severity::Error,
                    "so the list's last animation line, line 5, falls outside it and the game "
                    "ignores it; delete this line (and move the 1 comment line after it, from "
                    "line 4, above line 1"},
                   kOneGroup}},
        CheckCase{"header_without_percent_inside_a_list",
                  "%g b 0 3\na 0 1\nh b 0 1\nx 0 1\n",
                  1,
                  {{1, Severity::Error,
                    "GroupAnimCount 3 of group \"g\" is too high: after 1 animation line the "
                    "list runs on, and lines 3 to 4 are read as animations too; if the list ends "
                    "at line 2, set GroupAnimCount to 1"},
                   {3, Severity::Error,
                    "this line lost its group: \"h b 0 1\" reads like a group header without its "
                    "\"%\", so the list of group \"g\" takes it as its animation 2, and group "
                    "\"h\" is lost with 1 animation line; every later group moves up one slot; "
                    "write \"%\" in front of it"},
                   kOneGroup}},
        // A name with a blank in it is no header: "civi" is no block of the file.
        CheckCase{"animation_name_with_a_blank_inside_a_list",
                  "%g b 0 2\nwalk civi 0 1\nrun 1 1\n",
                  1,
                  {{2, Severity::Error, "AnimId is missing or not a number (\"civi\")"}, kOneGroup},
                  {"lost its group"}},
        CheckCase{"five_for_the_percent_sign_inside_a_list",
                  "%a ped 1 3\nw 0 1\n5courier ped 1 1\nx 0 1\n",
                  1,
                  {{1, Severity::Error, "is too high: after 1 animation line the list runs on"},
                   {3, Severity::Error, "did you mean \"%courier ped 1 1\"?"},
                   kOneGroup}},
        CheckCase{"header_made_a_comment_inside_a_list",
                  "%a ped 1 3\nw 0 1\n#%b ped 1 1\nx 0 1\n",
                  1,
                  {{1, Severity::Error, "is too high: after 1 animation line the list runs on"},
                   {3, Severity::Error,
                    "\"#%b ped 1 1\" is a group header made a comment, so the list of group "
                    "\"a\" takes it as its animation 2"},
                   kOneGroup}},
        CheckCase{"ctrl_z_at_the_end_of_a_line",
                  "%g b 0 1\nw 0 1\x1A\n%h b 0 1\nx 0 1\n\n\n",
                  1,
                  {{2, Severity::Error,
                    "Ctrl-Z (byte 0x1A) in column 6: on Windows the game's C runtime ends the "
                    "file here, so it never reads lines 3 to 4 (1 group header among them)"},
                   kOneGroup}},
        CheckCase{"ctrl_z_inside_a_line",
                  "%g b 0 1\nw 0\x1A 1\n",
                  1,
                  {{2, Severity::Error, "Flags is missing"},
                   {2, Severity::Error, "so it never reads the rest of line 2; delete the byte"},
                   kOneGroup},
                  {"among them"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A file without findings reads the same whether or not names were compared, so the summary has to
// tell the two apart. The template is checked twice, first without a base and then against itself.
TEST(ModderMistakes, TheSummarySaysWhetherNamesWereCompared) {
  ScratchFolder folder;
  const std::string path = folder.File("Brenmoth.dat");
  WriteBytes(path, kTemplate);
  // Called without options, so there is no base; the summary must say so although the file is
  // sound.
  const std::string without = brenmoth::check::FormatSummary(path, CheckDataFile(path));
  EXPECT_NE(without.find("(61 groups); group names not compared with the game's table"),
            std::string::npos)
      << without;
  brenmoth::check::CheckOptions options;
  // The file is its own base here, so the names agree in each place and only the summary can
  // differ from the first run.
  options.base = brenmoth::check::BaseTable{kTemplate, "base.dat"};
  const CheckReport compared = CheckDataFile(path, options);
  // The flag is tested as well as the text: the search below proves just that a phrase is missing,
  // and a reworded summary would pass it too.
  EXPECT_TRUE(compared.namesCompared);
  EXPECT_EQ(brenmoth::check::FormatSummary(path, compared).find("not compared"), std::string::npos);
}

// A base that was asked for but holds no header is not treated like no base at all. The sound
// template alone gives status 0; here the comparison the caller wanted could not be made, so the
// status is 2 and the summary gives the reason.
TEST(ModderMistakes, ABaseWithoutGroupsIsNoBase) {
  ScratchFolder folder;
  const std::string path = folder.File("Brenmoth.dat");
  WriteBytes(path, kTemplate);
  brenmoth::check::CheckOptions options;
  // The option is set, and its text is not empty but holds a comment alone, so the checker has to
  // look for headers to find out that it cannot compare.
  options.base = brenmoth::check::BaseTable{"# nothing here\n", "base.dat"};
  const CheckReport report = CheckDataFile(path, options);
  EXPECT_EQ(ExitCodeOf(report), 2);
  EXPECT_NE(brenmoth::check::FormatSummary(path, report)
                .find("; group names not compared with the game's table: base.dat holds no "
                      "group header"),
            std::string::npos);
}

// A base written on Windows (CR LF) is the same base.
TEST(ModderMistakes, ABaseWithWindowsLineEndsGivesTheSameNames) {
  // Needs a file with a wrong name: only then does a message quote the base's name and line, which
  // is what the CR bytes could disturb.
  ScratchFolder folder;
  const std::string path = folder.File("Brenmoth.dat");
  WriteBytes(path, TemplateWithLine(12, "%mna ped    1  173"));
  brenmoth::check::CheckOptions options;
  // Only the base gets CR LF; the checked file keeps plain LF, so a difference in the findings can
  // come from nowhere but the base.
  options.base = brenmoth::check::BaseTable{rules::WithCrLf(kTemplate), "base.dat"};
  const CheckReport report = CheckDataFile(path, options);
  // An ASSERT, because findings[0] is read next. One finding also shows that the other 60 names
  // still match: a CR taken into the names would bring up more of them.
  ASSERT_EQ(report.findings.size(), 1u) << Show(report.findings);
  EXPECT_NE(report.findings[0].message.find("(line 12 of base.dat), not \"mna\""),
            std::string::npos);
}

// ---- Encodings, control bytes and line ends -----------------------------------------

// `text` as UTF-16, little-endian with its byte-order mark or big-endian without.
std::string Utf16(const std::string& text, bool littleEndianWithMark) {
  // The mark FF FE is what the checker can recognise the first form by; the second has none and
  // must be told from its zero bytes.
  std::string bytes = littleEndianWithMark ? "\xFF\xFE" : "";
  for (char c : text) {
    // Right for ASCII text only, where the high byte of each unit is 0: "%" becomes 25 00 in the
    // first form and 00 25 in the second. The NUL is added as a character or with a length, since
    // the literal "\0" would add nothing.
    bytes += littleEndianWithMark ? std::string(1, c) + '\0' : std::string(1, '\0') + c;
  }
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, CheckCases,
    ::testing::Values(
        CheckCase{"utf16_with_its_mark",
                  Utf16("# comment\r\n%g b 0 1\r\na 0 1\r\n", true),
                  1,
                  {{0, Severity::Error,
                    "this file is UTF-16 (it starts with the byte-order mark FF FE)"}},
                  {"fields", "NUL"}},
        CheckCase{"utf16_without_a_mark",
                  Utf16("%g b 0 1\r\na 0 1\r\n", false),
                  1,
                  {{0, Severity::Error,
                    "this file is UTF-16 (every other byte is 0): the game reads it byte by byte "
                    "and sees none of its lines as written (it finds 0 groups in it); save it as "
                    "plain text"}}},
        CheckCase{"utf8_byte_order_mark",
                  "\xEF\xBB\xBF%g b 0 1\na 0 1\n",
                  0,
                  {{1, Severity::Note, "UTF-8 byte-order mark (bytes EF BB BF)"}, kOneGroup},
                  {"splits"}},
        CheckCase{"utf8_character_in_a_name",
                  "%g b 0 1\nwa\xC3\xA9lk 0 1\n",
                  1,
                  {{2, Severity::Error, "AnimId is missing or not a number (\"lk\")"},
                   {2, Severity::Warning,
                    "character \"\xC3\xA9\" (bytes C3 A9) in column 3 is read as 2 blanks, which "
                    "splits the field it stands in"},
                   kOneGroup}},
        CheckCase{"control_byte",
                  "%g b 0 1\na\x07 0 1\n",
                  0,
                  {{2, Severity::Warning, "control byte 0x07 in column 2 is read as a blank"},
                   kOneGroup}},
        CheckCase{"cr_only_line_ends",
                  "%g b 0 2\ra 0 1\rb 1 1\r",
                  1,
                  {{1, Severity::Error,
                    "CR without LF in column 9: many editors start a new line there, but the "
                    "game does not"},
                   {1, Severity::Error,
                    "GroupAnimCount 2 of group \"g\", but the file ends after 0 animation lines"},
                   kOneGroup}},
        CheckCase{
            "cr_between_comments",
            "# a\r# b\n%g b 0 0\n",
            0,
            {{1, Severity::Warning, "CR without LF in column 4 between comments"}, kOneGroup}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- What the C runtime's text mode gives on Windows --------------------------------

// An animation line of exactly `length` characters.
std::string AnimLineOf(std::size_t length) {
  // Three complete fields, so the line is a valid animation and only its length can cause a
  // finding.
  std::string line = "a 0 1";
  // Pads with blanks after the last field, where the scan no longer needs anything. A length below
  // 5 would cut the fields themselves.
  line.resize(length, ' ');
  return line;
}

INSTANTIATE_TEST_SUITE_P(
    WindowsTextMode, CheckCases,
    ::testing::Values(
        CheckCase{"ctrl_z_hides_a_group",
                  "%a b 0 1\nw 0 1\n\x1A\n%b b 0 1\nx 0 1\n",
                  1,
                  {{3, Severity::Error,
                    "Ctrl-Z (byte 0x1A) in column 1: on Windows the game's C runtime ends the "
                    "file here, so it never reads lines 4 to 5 (1 group header among them)"},
                   kOneGroup}},
        CheckCase{"ctrl_z_inside_a_list",
                  "%g b 0 3\na 0 1\n\x1A"
                  "b 1 1\nc 2 1\n",
                  1,
                  {{1, Severity::Error,
                    "but the file ends after 1 animation line (for the game it ends at the "
                    "Ctrl-Z on line 3)"},
                   {3, Severity::Error, "so it never reads lines 3 to 4;"},
                   kOneGroup}},
        CheckCase{
            "ctrl_z_at_the_end",
            "%g b 0 0\n\x1A",
            0,
            {{2, Severity::Note, "nothing but blank and comment lines follow it"}, kOneGroup}},
        // 510 characters and the LF that CR LF becomes fill one piece exactly.
        CheckCase{"510_characters_and_cr_lf",
                  "%g b 0 2\r\n" + AnimLineOf(510) + "\r\nb 1 1\r\n",
                  0,
                  {kOneGroup}},
        // The rest of line 2 is read as animation 2, which pushes line 3 out.
        CheckCase{"511_characters_and_cr_lf",
                  "%g b 0 2\r\n" + AnimLineOf(511) + "\r\nb 1 1\r\n",
                  1,
                  {{2, Severity::Warning, "line is 511 characters long"},
                   {2, Severity::Error,
                    "this line is longer than 510 characters: the game reads at most 511 at a "
                    "time (its line end included), and takes the rest of the line as animation 2 "
                    "of group \"g\"; so the list's last animation line, line 3, falls outside it"},
                   kOneGroup},
                  {"set GroupAnimCount", "belongs to no group"}},
        // The rest of a full piece after its NUL is still line 1.
        CheckCase{"line_numbers_after_a_nul_in_a_full_piece",
                  std::string("# a\0", 4) + std::string(600, 'x') + "\n%g b 0 2\na 0 1\n",
                  1,
                  {{1, Severity::Warning, "belongs to no group"},
                   {1, Severity::Warning, "line is 604 characters long"},
                   {1, Severity::Warning, "NUL byte in column 4"},
                   {2, Severity::Error, "the file ends after 1 animation line"},
                   kOneGroup}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Many findings of one kind, and the plug-in's limits ---------------------------

std::string Lines(int count, const std::string& line) {
  std::string text;
  for (int index = 0; index < count; ++index) text += line + "\n";
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    RepeatedFindings, CheckCases,
    ::testing::Values(
        CheckCase{"twenty_stray_words",
                  Lines(20, "hello") + "%g b 0 0\n",
                  0,
                  {{1, Severity::Warning, "belongs to no group"},
                   {2, Severity::Warning, "belongs to no group"},
                   {3, Severity::Warning, "belongs to no group"},
                   {4, Severity::Warning, "belongs to no group"},
                   {5, Severity::Warning, "belongs to no group"},
                   {6, Severity::Warning,
                    "15 more like this on lines 6 to 20 (lines outside every group)"},
                   kOneGroup}},
        CheckCase{"more_groups_than_the_plugin_keeps",
                  Groups(1001),
                  1,
                  {{1001, Severity::Error,
                    "Brenmoth reads at most 1000 groups: it stops at this header, and the game "
                    "sees nothing of the file from here on"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The list of findings is shortened but the count must not be: 20 warnings are counted although
// only six warning entries are in the report. The one note is that on the number of groups.
TEST(Check, CountsTheFindingsItSummarises) {
  ScratchFolder folder;
  const std::string path = folder.File("Brenmoth.dat");
  WriteBytes(path, Lines(20, "hello") + "%g b 0 0\n");
  const CheckReport report = CheckDataFile(path);
  EXPECT_NE(brenmoth::check::FormatSummary(path, report)
                .find(": 0 errors, 20 warnings, 1 note (1 group)"),
            std::string::npos);
}

// Makes the checker run out of memory in the middle of a file and asks for an orderly end: a
// report marked as incomplete, the findings so far, the reason as the last of them, and the memory
// given back.
TEST(Check, RunningOutOfMemoryEndsTheCheckWithItsReason) {
  ScratchFolder folder;
  const std::string path = folder.File("Brenmoth.dat");
  // Every id of a group is kept until the group ends, to find those used twice.
  WriteBytes(path, "%g b 0 40000\n" + Anims(40000));
  // Taken after the file is written and right before the check, so the comparison at the end
  // measures what the check leaves behind and not the test's own preparation.
  const std::size_t before = LiveHeapBytes();
  // Nothing but the check may run between this line and LiftHeapLimit: another allocation that
  // failed here would end the test for a reason that has nothing to do with the checker.
  FailAllocationBeyond(256 * 1024);
  const CheckReport report = CheckDataFile(path);
  // Lifted before the first assertion, because a failing assertion builds its message on the heap.
  LiftHeapLimit();
  // Proves that the limit really was met. If the checker came to need less memory, the
  // expectations below would fail with no hint that the file has become too small for this test.
  ASSERT_TRUE(HeapLimitReached()) << "the file must need more than the limit";
  EXPECT_FALSE(report.complete);
  // The same status as for a file that cannot be read: "not checked to the end" must not look like
  // "no errors" (0) or like a verdict on the file (1).
  EXPECT_EQ(ExitCodeOf(report), 2);
  // Has to stop the test here, since back() on an empty vector is undefined.
  ASSERT_FALSE(report.findings.empty());
  const Finding& last = report.findings.back();
  EXPECT_EQ(last.severity, Severity::Error);
  EXPECT_GT(last.line, 1u) << "where the check stopped";
  EXPECT_NE(last.message.find("the file is too large to check fully"), std::string::npos);
  EXPECT_NE(brenmoth::check::FormatSummary(path, report).find("; the check stopped early"),
            std::string::npos);
  // Not zero, because the report with its messages is still alive at this point. The 16 KiB leave
  // room for that but not for the ids of the large group, so a list that was kept would show.
  EXPECT_LT(LiveHeapBytes() - before, 16u * 1024u) << "the check gives back what it held";
}

// The name is never written to the new folder. Status 2 keeps "could not be checked" apart from
// "has errors", which a calling script needs to know.
TEST(Check, AMissingFileCannotBeRead) {
  ScratchFolder folder;
  const CheckReport report = CheckDataFile(folder.File("none.dat"));
  EXPECT_FALSE(report.readable);
  EXPECT_EQ(ExitCodeOf(report), 2);
}

// Not the same path as a missing file: on Linux a folder can be opened for reading and only the
// read fails, so a successful open must not be taken for a readable, empty file.
TEST(Check, AFolderCannotBeRead) {
  ScratchFolder folder;
  EXPECT_EQ(ExitCodeOf(CheckDataFile(folder.path().string())), 2);
}

// ---- The program ------------------------------------------------------------

struct ProgramCase {
  // Like CheckCase::name it ends up in the test's name and follows the same rules.
  const char* name;
  std::string content;  // none: the file is missing
  // The status of the real process, which must agree with what ExitCodeOf gives for the same file.
  int exitCode;
  std::string printed;
};

// The cases run under the name Files/CheckProgram. The plain TEST below that also says
// CheckProgram is a separate suite and gets no parameter.
class CheckProgram : public ::testing::TestWithParam<ProgramCase> {};

// Goes through the built executable, so that the command line, the printing and the exit status
// are covered too, which the cases above skip by calling the library.
TEST_P(CheckProgram, PrintsTheFindingsAndExitsWithTheirStatus) {
  const ProgramCase& c = GetParam();
  ScratchFolder folder;
  const std::string path = folder.File("Brenmoth.dat");
  // With empty content no file is made, and the program meets a missing path. An existing file of
  // 0 bytes therefore cannot be a case here; the "empty" CheckCase has it.
  if (!c.content.empty()) WriteBytes(path, c.content);
  // Must start empty: RunBuiltProgram appends to it.
  std::string output;
  EXPECT_EQ(RunBuiltProgram(BuiltFile("brenmoth-check") + " " + path, output), c.exitCode);
  // Looks for the path and the text as one piece, so the program has to repeat the path just as it
  // was given. On failure the whole output is shown.
  EXPECT_NE(output.find(path + c.printed), std::string::npos) << output;
}

// 500,000 lines outside every group: each one a finding, and memory for all
// of them would not fit into 32 MB.
TEST(CheckProgram, StreamsAFileInAnAddressSpaceFarSmallerThanItsFindings) {
  ScratchFolder folder;
  const std::string path = folder.File("Brenmoth.dat");
  // Six bytes a line make about 3 MB, so the file by itself would fit into the limit; holding a
  // finding for each line is what would not.
  WriteBytes(path, Lines(500000, "hello"));
  std::string output;
  // Status 0, since lines outside every group are only warnings, however many there are. A program
  // stopped by the limit would not end with 0.
  EXPECT_EQ(RunBuiltProgram(BuiltFile("brenmoth-check") + " " + path, output,
                            {.addressSpaceMiB = 32, .stackMiB = 1}),
            0);
  // Five findings are printed singly and the sixth line stands for the rest: 500000 - 5 = 499995.
  // That total is known only at the end of the file, so the checker has to keep a count and not
  // the findings.
  EXPECT_NE(output.find(path + ":6: warning: 499995 more like this on lines 6 to 500000"),
            std::string::npos)
      << output;
  // The note is the one on the number of groups, of which this file has none.
  EXPECT_NE(output.find(path + ": 0 errors, 500000 warnings, 1 note (0 groups)"), std::string::npos)
      << output;
}

// One case for each exit status: 0 for a sound file, 1 for a file with an error, 2 for a file that
// is not there. The first and the last look for text on the whole file, the middle one for a
// finding with its line number.
INSTANTIATE_TEST_SUITE_P(
    Files, CheckProgram,
    ::testing::Values(ProgramCase{"sound", Groups(61), 0,
                                  ": 0 errors, 0 warnings, 0 notes (61 groups)"},
                      ProgramCase{"faulty", "%g b 0 1\na 0 1\nb 1 1\n", 1,
                                  ":1: error: GroupAnimCount 1 of group \"g\" leaves out"},
                      ProgramCase{"missing", "", 2,
                                  ": cannot be read: there is no such file; if the game reads it "
                                  "from there, it writes its template there on its next start"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace anim_test
