// brenmoth-check --diff: what a file changes against a base, group by group,
// each line naming both files' lines; "no changes" for tables the same to the
// game whatever their comments and spacing; the same as JSON.
#include <nlohmann/json.hpp>

#include "tests/run_program.h"
#include "tests/table/table_test_support.h"
#include "tests/test_case_name.h"
#include "tools/brenmoth-table/diff_report.h"

namespace table_test {
namespace {

using test_support::PrintTo;

using brenmoth::table::ReportDiff;

struct DiffCase {
  const char* name;
  std::string file;  // none: the file is missing
  // 0 when both files give the game the same table, 1 when there are changes, 2 when a file cannot
  // be read.
  int status;
  std::string printed;  // "B" stands for the base's path, "F" for the file's
};

// Holds no state: each case makes a folder of its own, so the cases may run in any order.
class DiffCases : public ::testing::TestWithParam<DiffCase> {};

TEST_P(DiffCases, ListsEachChangeWithBothFilesLines) {
  const DiffCase& c = GetParam();
  ScratchFolder folder("diff");
  const std::string base = folder.File("base.dat");
  const std::string file = folder.File("file.dat");
  WriteBytes(base, TextOf(BaseLines()));
  // Without text the path is handed over with no file behind it; the folder is new, so nothing
  // from an earlier case can stand there.
  if (!c.file.empty()) WriteBytes(file, c.file);
  // The last argument chooses the form of the report: false for lines of text, true for JSON.
  const brenmoth::table::DiffReport report = ReportDiff(base, file, false);
  // mkdtemp picks the folder's name, so the paths change from run to run and are cut down to a
  // letter before the comparison.
  EXPECT_EQ(Replaced(Replaced(report.text, base, "B"), file, "F"), c.printed);
  EXPECT_EQ(report.status, c.status);
}

// Line numbers here are the base's, so the edits that keep the number of lines come first and the
// insertions, which move later lines down, come last.
Lines CommentsAndSpacingChanged() {
  Lines lines = BaseLines();
  Set(lines, 2, "# another comment");
  Set(lines, 4, "  %man   ped  1  3");
  // Commas part the fields as spaces do, so this is still "stride" with AnimId 0 and Flags 1499.
  Set(lines, 5, "stride,0,1499   # trailing words are ignored");
  InsertAfter(lines, 8, "");
  InsertAfter(lines, 8, "# a comment between groups");
  return lines;
}

// Each case's name becomes part of a test's name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, DiffCases,
    ::testing::Values(
        DiffCase{"the_same_table_however_written", TextOf(CommentsAndSpacingChanged(), "\r\n"), 0,
                 "no changes\n"},
        DiffCase{"an_animation_added", Edited([](Lines& l) {
                   // The count has to rise with the new line, or "walk" would stand outside the
                   // list. Each of the two is a change, hence "2 changes in 1 group".
                   Set(l, 4, "%man ped 1 4");
                   InsertAfter(l, 7, "walk 3 354");
                 }),
                 1,
                 "B:4 F:4: group 1 \"man\": GroupAnimCount 3 -> 4\n"
                 "B:4 F:8: group 1 \"man\": animation \"walk\" added (AnimId 3, Flags 354)\n"
                 "2 changes in 1 group\n"},
        DiffCase{"an_animation_removed", Edited([](Lines& l) {
                   // With the count left at 3, the empty line after "amble" would be read as the
                   // third animation.
                   Set(l, 4, "%man ped 1 2");
                   // Both ends are included, so 7, 7 takes out one line. Now the file has no line
                   // for "jog", and F:4 is its header.
                   Erase(l, 7, 7);
                 }),
                 1,
                 "B:4 F:4: group 1 \"man\": GroupAnimCount 3 -> 2\n"
                 "B:7 F:4: group 1 \"man\": animation \"jog\" removed (AnimId 2, Flags 468)\n"
                 "2 changes in 1 group\n"},
        // "run" keeps its name under another id: the same animation, given another id.
        DiffCase{"an_animation_renamed_given_another_id_and_other_flags", Edited([](Lines& l) {
                   Set(l, 5, "stride 0 1");
                   // The id stays 0 while the name changes, so the report has one renaming instead
                   // of a removal and an addition.
                   Set(l, 10, "amble2 0 15123");
                   Set(l, 11, "run 5 100");
                 }),
                 1,
                 "B:5 F:5: group 1 \"man\": animation \"stride\" (AnimId 0): Flags 1499 -> 1\n"
                 "B:10 F:10: group 2 \"courier\": animation \"amble\" (AnimId 0) renamed to "
                 "\"amble2\"\n"
                 "B:11 F:11: group 2 \"courier\": animation \"run\": AnimId 1 -> 5\n"
                 "3 changes in 2 groups\n"},
        DiffCase{"header_fields", Edited([](Lines& l) {
                   // Two fields change on one header line, and each is a change of its own with
                   // the same pair of line numbers.
                   Set(l, 9, "%courier dock 4 2");
                   // Groups are matched by place: the third header is still group 3, so this is a
                   // new GroupName and not one group lost and another gained.
                   Set(l, 13, "%bicycle ped 3 1");
                 }),
                 1,
                 "B:9 F:9: group 2 \"courier\": BlockName \"harbour\" -> \"dock\"\n"
                 "B:9 F:9: group 2 \"courier\": InitModelIndex -1 -> 4\n"
                 "B:13 F:13: group 3 \"bicycle\": GroupName \"bike\" -> \"bicycle\"\n"
                 "3 changes in 2 groups\n"},
        // The file's last line is 12: the nearest line of the file to the group it lacks.
        DiffCase{"a_group_removed_at_the_end", Edited([](Lines& l) { Erase(l, 13, 15); }), 1,
                 "B:13 F:12: group 3 \"bike\": group removed (it had block \"ped\", "
                 "InitModelIndex 3, 1 animation); the game keeps its own group 3\n"
                 "1 change in 1 group\n"},
        DiffCase{"a_group_added_at_the_end", Edited([](Lines& l) {
                   l.push_back("%car veh 5 1");
                   l.push_back("drive 0 2");
                 }),
                 1,
                 "B:15 F:16: group 4 \"car\": group added (block \"veh\", InitModelIndex 5, 1 "
                 "animation)\n"
                 "1 change in 1 group\n"},
        // The empty line is read as an animation, and "jog" falls out of the list.
        DiffCase{"a_file_that_reads_otherwise_than_it_looks",
                 Edited([](Lines& l) { InsertAfter(l, 5, ""); }), 1,
                 "F:6: warning: empty line stands inside the animation list of group \"man\" "
                 "(line 4), so the game reads it as animation 2 (delete the line, or check "
                 "GroupAnimCount on line 4)\n"
                 "F: warning: the game reads this file otherwise than it looks; the changes "
                 "below are what the game reads (brenmoth-check F shows how to fix each line)\n"
                 "B:7 F:4: group 1 \"man\": animation \"jog\" removed (AnimId 2, Flags 468)\n"
                 "B:4 F:6: group 1 \"man\": animation \"\" added (AnimId 0, Flags 0)\n"
                 "2 changes in 1 group\n"},
        DiffCase{"a_missing_file", "", 2,
                 "F: error: cannot be read: there is no such file (check the name)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DiffJson, GivesEveryChangeWithItsKindGroupLinesAndValues) {
  ScratchFolder folder("diff");
  const std::string base = folder.File("base.dat");
  const std::string file = folder.File("file.dat");
  WriteBytes(base, TextOf(BaseLines()));
  WriteBytes(file, Edited([](Lines& l) {
               Set(l, 10, "amble 0 1");
               Set(l, 4, "%man ped 1 4");
               InsertAfter(l, 7, "walk 3 354");
             }));
  const brenmoth::table::DiffReport report = ReportDiff(base, file, true);
  EXPECT_EQ(report.status, 1);
  // Text that is not valid JSON makes this throw, which fails the test.
  const nlohmann::json json = nlohmann::json::parse(report.text);
  EXPECT_EQ(json["base"], base);
  EXPECT_EQ(json["file"], file);
  EXPECT_TRUE(json["warnings"].empty());
  const nlohmann::json expected = nlohmann::json::parse(R"([
    {"kind": "count", "group": 1, "groupName": "man", "baseLine": 4, "fileLine": 4,
     "from": 3, "to": 4},
    {"kind": "animation-added", "group": 1, "groupName": "man", "baseLine": 4, "fileLine": 8,
     "animation": {"name": "walk", "id": 3, "flags": 354}},
    {"kind": "animation-flags", "group": 2, "groupName": "courier", "baseLine": 10,
     "fileLine": 11, "from": {"name": "amble", "id": 0, "flags": 15123},
     "to": {"name": "amble", "id": 0, "flags": 1}}
  ])");
  // Parsed values are compared, so the order of keys and the spacing are free, but the order of
  // the changes is not.
  EXPECT_EQ(json["changes"], expected);
}

TEST(DiffJson, SaysNoChangesWithAnEmptyListAndAMissingFileWithItsReason) {
  ScratchFolder folder("diff");
  const std::string base = folder.File("base.dat");
  WriteBytes(base, TextOf(BaseLines()));
  const brenmoth::table::DiffReport same = ReportDiff(base, base, true);
  EXPECT_EQ(same.status, 0);
  EXPECT_TRUE(nlohmann::json::parse(same.text)["changes"].empty());
  // Nothing has written none.dat. The report must still parse as JSON and give the reason in the
  // words of the text form, path included.
  const brenmoth::table::DiffReport missing = ReportDiff(base, folder.File("none.dat"), true);
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(nlohmann::json::parse(missing.text)["error"],
            folder.File("none.dat") +
                ": error: cannot be read: there is no such file (check "
                "the name)");
}

// The command line: --diff BASE FILE and --json, through the built program.
TEST(DiffProgram, ComparesTwoFilesAndExitsWithItsStatus) {
  ScratchFolder folder("diff");
  const std::string base = folder.File("base.dat");
  const std::string file = folder.File("file.dat");
  WriteBytes(base, TextOf(BaseLines()));
  WriteBytes(file, Edited([](Lines& l) { Set(l, 14, "ride 0 8"); }));
  const std::string program = std::string(TOOLS_DIR) + "/brenmoth-check";
  // Standard error is dropped, so the text compared below is what the program prints on standard
  // output.
  const test_support::ProgramRun changed =
      test_support::RunI386Program(program + " --diff " + base + " " + file);
  EXPECT_EQ(changed.status, 1);
  EXPECT_EQ(changed.output, base + ":14 " + file +
                                ":14: group 3 \"bike\": animation \"ride\" (AnimId 0): Flags 7 "
                                "-> 8\n1 change in 1 group\n");
  const test_support::ProgramRun json =
      test_support::RunI386Program(program + " --diff " + base + " " + base + " --json");
  EXPECT_EQ(json.status, 0);
  EXPECT_TRUE(nlohmann::json::parse(json.output)["changes"].empty());
  // Status 2 stands for a wrong command line too, even when the file named is a good one.
  EXPECT_EQ(test_support::RunI386Program(program + " " + base + " --json").status, 2)
      << "--json belongs to --diff";
}

}  // namespace
}  // namespace table_test
