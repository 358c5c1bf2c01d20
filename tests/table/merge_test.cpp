// brenmoth-merge: two mods' changes to one base in one file. A worked example,
// the conflicts and how --prefer settles them, bad input named by file and
// line with nothing written, and the merge's properties over a set of edits.
#include <filesystem>

#include "tests/run_program.h"
#include "tests/table/table_test_support.h"
#include "tests/test_case_name.h"
#include "tools/brenmoth-check/check.h"
#include "tools/brenmoth-table/merge_report.h"
#include "tools/brenmoth-table/table_diff.h"

namespace table_test {
namespace {

using test_support::PrintTo;

namespace fs = std::filesystem;
using brenmoth::table::MergeReport;
using brenmoth::table::MergeRequest;
using brenmoth::table::Prefer;
using brenmoth::table::ReportMerge;

// Three files and the merge's output in a folder of their own.
class Merge : public ::testing::Test {
 protected:
  // Writes all three inputs anew and merges them into out_. It leaves out_ as it finds it, so a
  // test can put something there first and see whether the merge touched it, or call this again
  // with another preference.
  MergeReport Run(const std::string& ours, const std::string& theirs,
                  Prefer prefer = Prefer::Neither, const std::string& base = "") {
    // An empty string stands for the usual base, so a test passes a base only when it needs
    // another one.
    WriteBytes(base_, base.empty() ? TextOf(BaseLines()) : base);
    WriteBytes(ours_, ours);
    WriteBytes(theirs_, theirs);
    // The fields go by order: base, ours, theirs, output, preference. The first four are all
    // paths, so swapping two of them would still compile.
    return ReportMerge({base_, ours_, theirs_, out_, prefer});
  }
  // The report with the files' paths as B, O, T and OUT.
  std::string Shown(const MergeReport& report) const {
    // None of the four paths contains another, so the order of the replacements does not change
    // the result.
    return Replaced(Replaced(Replaced(Replaced(report.text, out_, "OUT"), base_, "B"), ours_, "O"),
                    theirs_, "T");
  }

  // Must stay ahead of the paths, which are built from it, as members are set up in the order they
  // are declared. It is also destroyed after them, taking the folder and its files with it.
  ScratchFolder folder_{"merge"};
  const std::string base_ = folder_.File("base.dat");
  const std::string ours_ = folder_.File("ours.dat");
  const std::string theirs_ = folder_.File("theirs.dat");
  // The fixture names this file but does not create it, so a test can take its absence as the sign
  // that nothing was written.
  const std::string out_ = folder_.File("out.dat");
};

// Ours adds "walk" to "man" and moves "courier" to another block; theirs adds
// "sprint" to "man" and changes the flags of "ride". The base's comments and
// blank lines stay, "man" keeps its order with ours' animation before theirs',
// its count is made right, and every other line is the line its side wrote.
TEST_F(Merge, HoldsBothSidesChangesInTheBasesOrderAndComments) {
  const MergeReport report = Run(Edited([](Lines& l) {
                                   Set(l, 9, "%courier dock -1 2");
                                   Set(l, 4, "%man ped 1 4");
                                   InsertAfter(l, 7, "walk 3 354");
                                 }),
                                 Edited([](Lines& l) {
                                   Set(l, 14, "ride 0 8");
                                   // Both sides write a count of 4, each for one more animation of
                                   // its own. The merge must not take that for the final count:
                                   // three from the base and one from each side make the 5
                                   // expected below.
                                   Set(l, 4, "%man ped 1 4");
                                   // Takes AnimId 4 and leaves 3 to ours' "walk"; two different
                                   // new animations under one id would be a conflict.
                                   InsertAfter(l, 7, "sprint 4 9");
                                 }));
  EXPECT_EQ(report.status, 0) << report.text;
  EXPECT_EQ(Shown(report), "OUT: written: 3 groups, with the changes of O and T\n");
  // The header's count is new: its line is written as the template writes headers.
  EXPECT_EQ(ReadBytes(out_),
            "# Usage: %man ped    1  173\n# a comment the merge keeps\n\n"
            "%man ped    1    5\nstride 0 1499\namble 1 2022\njog 2 468\nwalk 3 354\nsprint 4 9\n"
            "\n%courier dock -1 2\namble 0 15123\nrun 1 100\n"
            "\n%bike ped 3 1\nride 0 8\n\n");
}

// Only the base has CR LF here; both sides come with LF. The different line ends must not count as
// changes, and the "ride" line taken from theirs must get the base's ending in the output.
TEST_F(Merge, KeepsTheBasesLineEnds) {
  Lines theirs = BaseLines();
  Set(theirs, 14, "ride 0 8");
  Lines merged = BaseLines();
  Set(merged, 14, "ride 0 8");
  const std::string crLf = "\r\n";
  EXPECT_EQ(
      Run(TextOf(BaseLines()), TextOf(theirs), Prefer::Neither, TextOf(BaseLines(), crLf)).status,
      0);
  EXPECT_EQ(ReadBytes(out_), TextOf(merged, crLf));
}

TEST_F(Merge, PutsNewGroupsAfterTheBasesLastLinesEachFollowedByAnEmptyLine) {
  const MergeReport report = Run(Edited([](Lines& l) {
                                   l.push_back("%car veh 5 1");
                                   // Ours ends here without an empty line, so the one that closes
                                   // the expected text comes from the merge.
                                   l.push_back("drive 0 2");
                                 }),
                                 TextOf(BaseLines()));
  EXPECT_EQ(report.status, 0) << report.text;
  EXPECT_EQ(ReadBytes(out_), TextOf(BaseLines()) + "%car veh 5 1\ndrive 0 2\n\n");
}

TEST_F(Merge, MayWriteOverOneOfItsInputs) {
  const std::string theirs = Edited([](Lines& l) { Set(l, 14, "ride 0 8"); });
  WriteBytes(base_, TextOf(BaseLines()));
  WriteBytes(ours_, Edited([](Lines& l) { Set(l, 5, "stride 0 1"); }));
  WriteBytes(theirs_, theirs);
  // Called directly because Run always names out_ as the output. Here ours_ is both read and
  // written, so the merge must have all it needs from the file before it replaces it.
  const MergeReport report = ReportMerge({base_, ours_, theirs_, ours_, Prefer::Neither});
  EXPECT_EQ(report.status, 0) << report.text;
  EXPECT_EQ(ReadBytes(ours_), Edited([](Lines& l) {
              Set(l, 5, "stride 0 1");
              Set(l, 14, "ride 0 8");
            }));
  // The merge writes to a file named after the output with ".merging" added, and none may remain
  // after a success.
  EXPECT_FALSE(fs::exists(ours_ + ".merging"));
}

// ---- Conflicts ---------------------------------------------------------------------

struct ConflictCase {
  const char* name;
  // Each side's edits are applied to its own copy of the base's lines, so the numbers in both are
  // the base's and one side's insertions do not shift the other's.
  std::function<void(Lines&)> ours;
  std::function<void(Lines&)> theirs;
  // Begins with ours' line number, as the test puts "O:" in front. It must hold ": conflict:",
  // which the test turns into ": settled for ours:" to get the line printed with a preference.
  std::string conflict;     // the line printed for it, paths as O and T
  // Both expected tables list the untouched groups as well, so a choice that spills over into
  // another group is noticed.
  std::string oursTable;    // the merged table with --prefer ours (Describe)
  std::string theirsTable;  // ... with --prefer theirs
};

// Takes its parameter through the interface because Merge is a Test already; TestWithParam would
// bring in a second Test base.
class Conflicts : public Merge, public ::testing::WithParamInterface<ConflictCase> {};

// The tables of the base with one group changed, for the expected results.
const char* const kMan = "man/ped/1/3[stride:0:1499,amble:1:2022,jog:2:468]";
// Written as name/block/InitModelIndex/GroupAnimCount, then each animation as name:AnimId:Flags.
// Here -1/2 is an InitModelIndex of -1 and a count of 2.
const char* const kCourier = "courier/harbour/-1/2[amble:0:15123,run:1:100]";
const char* const kBike = "bike/ped/3/1[ride:0:7]";
// Joins the groups in the order of their slots; a case with a fourth group adds it at the end
// itself.
std::string Groups(const std::string& man, const std::string& courier, const std::string& bike) {
  return man + " | " + courier + " | " + bike;
}

// Merges each pair three times: without a preference, which must fail and leave the output alone,
// then settled for ours, then for theirs.
TEST_P(Conflicts, ListsEachWithBothLinesWritesNothingAndPreferSettlesIt) {
  const ConflictCase& c = GetParam();
  const std::string ours = Edited(c.ours);
  const std::string theirs = Edited(c.theirs);
  // Something to lose: had the merge emptied or replaced the output before it found the conflict,
  // the comparison after the first run would show it.
  WriteBytes(out_, "left as it was\n");
  const MergeReport report = Run(ours, theirs);
  EXPECT_EQ(report.status, 1);
  // The text is exact and counts one conflict, so a pair of edits that clashed in two places would
  // fail here.
  EXPECT_EQ(Shown(report), "O:" + c.conflict +
                               "\nbrenmoth-merge: 1 conflict, nothing written (choose a side "
                               "with --prefer ours or --prefer theirs, or change one of the "
                               "files so both agree)\n");
  EXPECT_EQ(ReadBytes(out_), "left as it was\n");

  const MergeReport settledOurs = Run(ours, theirs, Prefer::Ours);
  EXPECT_EQ(settledOurs.status, 0) << settledOurs.text;
  // A settled conflict is still reported, in the same words but for the label, although the status
  // is 0.
  EXPECT_NE(
      Shown(settledOurs).find("O:" + Replaced(c.conflict, ": conflict:", ": settled for ours:")),
      std::string::npos)
      << Shown(settledOurs);
  EXPECT_EQ(Describe(TableOf(out_)), c.oursTable);
  // Writes over the table the run before left in out_, so the table read next has to be the new
  // one.
  EXPECT_EQ(Run(ours, theirs, Prefer::Theirs).status, 0);
  EXPECT_EQ(Describe(TableOf(out_)), c.theirsTable);
}

// A conflict names ours' line first, then theirs'. A side that removed an animation has no line
// for it, so the group's header stands in (4 T:7 for "jog"); for a removed last group it is the
// file's last line (12 T:13 for "bike").
INSTANTIATE_TEST_SUITE_P(
    Cases, Conflicts,
    ::testing::Values(
        ConflictCase{"the_same_flags_changed_differently",
                     [](Lines& l) { Set(l, 5, "stride 0 1"); },
                     [](Lines& l) { Set(l, 5, "stride 0 2"); },
                     "5 T:5: conflict: group 1 \"man\": animation \"stride\" (AnimId 0, Flags "
                     "1499): ours sets Flags 1, theirs 2",
                     Groups("man/ped/1/3[stride:0:1,amble:1:2022,jog:2:468]", kCourier, kBike),
                     Groups("man/ped/1/3[stride:0:2,amble:1:2022,jog:2:468]", kCourier, kBike)},
        ConflictCase{"the_same_id_changed_differently", [](Lines& l) { Set(l, 11, "run 5 100"); },
                     [](Lines& l) { Set(l, 11, "run 6 100"); },
                     "11 T:11: conflict: group 2 \"courier\": animation \"run\" (AnimId 1, Flags "
                     "100): ours gives it AnimId 5, theirs 6",
                     Groups(kMan, "courier/harbour/-1/2[amble:0:15123,run:5:100]", kBike),
                     Groups(kMan, "courier/harbour/-1/2[amble:0:15123,run:6:100]", kBike)},
        ConflictCase{"one_block_name_changed_differently",
                     [](Lines& l) { Set(l, 9, "%courier dock -1 2"); },
                     [](Lines& l) { Set(l, 9, "%courier pier -1 2"); },
                     "9 T:9: conflict: group 2 \"courier\": BlockName: ours makes it \"dock\", "
                     "theirs \"pier\"",
                     Groups(kMan, "courier/dock/-1/2[amble:0:15123,run:1:100]", kBike),
                     Groups(kMan, "courier/pier/-1/2[amble:0:15123,run:1:100]", kBike)},
        ConflictCase{"the_same_new_id_with_other_content",
                     [](Lines& l) {
                       Set(l, 13, "%bike ped 3 2");
                       InsertAfter(l, 14, "wheelie 1 5");
                     },
                     [](Lines& l) {
                       Set(l, 13, "%bike ped 3 2");
                       InsertAfter(l, 14, "hop 1 6");
                     },
                     "15 T:15: conflict: group 3 \"bike\": AnimId 1: theirs adds \"hop\" (AnimId "
                     "1, Flags 6), but the merged group gives it to \"wheelie\" (AnimId 1, Flags "
                     "5) already",
                     Groups(kMan, kCourier, "bike/ped/3/2[ride:0:7,wheelie:1:5]"),
                     Groups(kMan, kCourier, "bike/ped/3/2[ride:0:7,hop:1:6]")},
        ConflictCase{"an_animation_removed_and_changed",
                     [](Lines& l) {
                       // Ours lowers the count for the line it takes out. When theirs is
                       // preferred, "jog" comes back and the merged count must be 3, although ours
                       // wrote 2.
                       Set(l, 4, "%man ped 1 2");
                       Erase(l, 7, 7);
                     },
                     [](Lines& l) { Set(l, 7, "jog 2 1"); },
                     "4 T:7: conflict: group 1 \"man\": animation \"jog\" (AnimId 2, Flags 468): "
                     "ours removes it, theirs makes it \"jog\" (AnimId 2, Flags 1)",
                     Groups("man/ped/1/2[stride:0:1499,amble:1:2022]", kCourier, kBike),
                     Groups("man/ped/1/3[stride:0:1499,amble:1:2022,jog:2:1]", kCourier, kBike)},
        ConflictCase{"a_group_removed_and_changed", [](Lines& l) { Erase(l, 13, 15); },
                     [](Lines& l) { Set(l, 14, "ride 0 1"); },
                     "12 T:13: conflict: group 3 \"bike\": ours removes the group, theirs "
                     "changes it",
                     kMan + std::string(" | ") + kCourier,
                     Groups(kMan, kCourier, "bike/ped/3/1[ride:0:1]")},
        ConflictCase{"two_new_groups_in_one_slot",
                     [](Lines& l) {
                       l.push_back("%car veh 5 1");
                       l.push_back("drive 0 2");
                     },
                     [](Lines& l) {
                       l.push_back("%boat veh 6 1");
                       l.push_back("sail 0 3");
                     },
                     "16 T:16: conflict: group 4 \"car\": both add a group in this slot, ours "
                     "\"car\" and theirs \"boat\", not the same",
                     Groups(kMan, kCourier, kBike) + " | car/veh/5/1[drive:0:2]",
                     Groups(kMan, kCourier, kBike) + " | boat/veh/6/1[sail:0:3]"},
        // Once the added groups part, the settled side's list follows whole: taking theirs'
        // "boat" and then ours' would name "boat" twice.
        ConflictCase{
            "new_groups_that_part",
            [](Lines& l) {
              // Ours fills slots 4 and 5, theirs only slot 4. They differ from slot 4 on, and one
              // conflict covers the rest: preferring ours gives five groups, preferring theirs
              // four.
              l.insert(l.end(), {"%car veh 5 1", "drive 0 2", "%boat veh 6 1", "sail 0 3"});
            },
            [](Lines& l) {
              l.insert(l.end(), {"%boat veh 6 1", "sail 0 3"});
            },
            "16 T:16: conflict: group 4 \"car\": both add a group in this slot, ours "
            "\"car\" and theirs \"boat\", not the same",
            Groups(kMan, kCourier, kBike) + " | car/veh/5/1[drive:0:2] | boat/veh/6/1[sail:0:3]",
            Groups(kMan, kCourier, kBike) + " | boat/veh/6/1[sail:0:3]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Merge, TheSameChangeOnBothSidesIsNoConflict) {
  const std::string both = Edited([](Lines& l) {
    // Both sides add the same animation, which must go in once: the count is 2 and not 3, while
    // two different additions are added up.
    Set(l, 13, "%bike ped 3 2");
    InsertAfter(l, 14, "wheelie 1 5");
    Set(l, 5, "stride 0 1");
  });
  EXPECT_EQ(Run(both, both).status, 0);
  // Byte for byte, so the changed header stays as both sides wrote it. Its count is right for the
  // merged list, and the line need not be written anew in the template's columns.
  EXPECT_EQ(ReadBytes(out_), both);
}

// ---- Input the merge cannot take ---------------------------------------------------

struct BadInputCase {
  const char* name;
  std::string ours;  // none: the file is missing
  // All that is printed before the closing "nothing written" line; each message ends with its own
  // line feed.
  std::string printed;
};

// In these cases ours alone is bad. Base and theirs both hold the plain base, so each message must
// name O.
class BadInput : public Merge, public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(BadInput, IsNamedByFileAndLineAndNothingIsWritten) {
  const BadInputCase& c = GetParam();
  WriteBytes(base_, TextOf(BaseLines()));
  WriteBytes(theirs_, TextOf(BaseLines()));
  if (!c.ours.empty()) WriteBytes(ours_, c.ours);
  // A preference settles conflicts between files that can be read. It is given here to show that
  // it does not carry a file with errors through.
  const MergeReport report = ReportMerge({base_, ours_, theirs_, out_, Prefer::Ours});
  EXPECT_EQ(report.status, 2);
  EXPECT_EQ(Shown(report), c.printed + "brenmoth-merge: nothing written\n");
  EXPECT_FALSE(fs::exists(out_));
}

// Closes the list of errors for a file whose text can be read but means something else to the
// game. The UTF-16 file and the missing one do not get it.
const std::string kReadsOtherwise =
    "O: error: the game reads this file otherwise than it looks, so its changes cannot be told "
    "(fix it first; brenmoth-check O shows how)\n";

INSTANTIATE_TEST_SUITE_P(
    Files, BadInput,
    ::testing::Values(
        BadInputCase{"an_empty_line_inside_a_list", Edited([](Lines& l) { InsertAfter(l, 5, ""); }),
                     "O:6: error: empty line stands inside the animation list of group \"man\" "
                     "(line 4), so the game reads it as animation 2 (delete the line, or check "
                     "GroupAnimCount on line 4)\n" +
                         kReadsOtherwise},
        BadInputCase{"a_count_that_leaves_out_a_line",
                     Edited([](Lines& l) { InsertAfter(l, 7, "walk 3 354"); }),
                     "O:8: error: line looks like one more animation of group \"man\", but its "
                     "list ends before it (raise GroupAnimCount on line 4, or put an empty line "
                     "before it)\n" +
                         kReadsOtherwise},
        BadInputCase{"a_word_right_after_a_list", Edited([](Lines& l) { InsertAfter(l, 14, "-"); }),
                     "O:15: error: line looks like one more animation of group \"bike\", but its "
                     "list ends before it (raise GroupAnimCount on line 13, or put an empty line "
                     "before it)\n" +
                         kReadsOtherwise},
        BadInputCase{"a_header_without_its_percent_sign",
                     Edited([](Lines& l) { Set(l, 9, "courier harbour -1 2"); }),
                     "O:9: error: line reads like a group header without its \"%\", so the game "
                     "ignores it and every later group moves up one slot (write \"%\" in front "
                     "of it)\n"
                     "O:10: error: line looks like an animation line but belongs to no group, so "
                     "the game ignores it (move it into a group's list and raise its "
                     "GroupAnimCount)\n"
                     "O:11: error: line looks like an animation line but belongs to no group, so "
                     "the game ignores it (move it into a group's list and raise its "
                     "GroupAnimCount)\n"
                     "O:13: error: group 2 is \"bike\" here but \"courier\" in B, and the game "
                     "knows each group by its place in the file (write \"courier\", or check for "
                     "a group lost or added before it)\n" +
                         kReadsOtherwise},
        BadInputCase{"a_field_that_is_not_a_number",
                     Edited([](Lines& l) { Set(l, 10, "amble x 15123"); }),
                     "O:10: error: animation line: AnimId is missing or not a number (fix the "
                     "field)\n" +
                         kReadsOtherwise},
        BadInputCase{"a_list_cut_short", Edited([](Lines& l) { Erase(l, 14, 15); }),
                     "O:13: error: GroupAnimCount 1 of group \"bike\", but the file ends after 0 "
                     "of its animation lines (add the missing lines or lower the count)\n" +
                         kReadsOtherwise},
        BadInputCase{"a_fifth_field_on_a_header",
                     Edited([](Lines& l) { Set(l, 13, "%bike ped 3 1 2"); }),
                     "O:13: error: group header has more than its four fields (\"2\" after "
                     "GroupAnimCount), which the game ignores (delete it, or make it a comment "
                     "line of its own)\n" +
                         kReadsOtherwise},
        BadInputCase{"a_fourth_field_on_an_animation_line",
                     Edited([](Lines& l) { Set(l, 14, "ride 0 7 1"); }),
                     "O:14: error: animation line has more than its three fields (\"1\" after "
                     "Flags), which the game ignores (delete it)\n" +
                         kReadsOtherwise},
        BadInputCase{"flags_run_into_a_word", Edited([](Lines& l) { Set(l, 14, "ride 0 7x"); }),
                     "O:14: error: animation line has more than its three fields (\"x\" after "
                     "Flags), which the game ignores (delete it)\n" +
                         kReadsOtherwise},
        BadInputCase{"a_group_named_twice", Edited([](Lines& l) { l.push_back("%man ped 1 0"); }),
                     "O:16: error: group name \"man\" is used already on line 4, and the game "
                     "knows each group by its place, so one of the two stands in another group's "
                     "place (give each group its own place)\n" +
                         kReadsOtherwise},
        BadInputCase{"a_misspelled_group_name", Edited([](Lines& l) { Set(l, 4, "%mna ped 1 3"); }),
                     "O:4: error: group 1 is \"mna\" here but \"man\" in B, and the game knows "
                     "each group by its place in the file (write \"man\", or check for a group "
                     "lost or added before it)\n" +
                         kReadsOtherwise},
        BadInputCase{"a_utf16_file", std::string("\xFF\xFE%\0m\0", 6),
                     "O: error: the file is UTF-16, which the game does not read as written "
                     "(save it as plain text, ANSI or UTF-8)\n"},
        BadInputCase{"a_missing_file", "",
                     "O: error: cannot be read: there is no such file (check the name)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Merge, AnOutputThatCannotBeWrittenIsNamedAndNothingIsLeftBehind) {
  WriteBytes(base_, TextOf(BaseLines()));
  // The folder does not exist, so the write fails, and the message names the ".merging" file,
  // which is the one the merge tried to open.
  const std::string out = folder_.File("missing-folder/out.dat");
  // One good file in all three input places leaves the output as the only thing that can go wrong.
  const MergeReport report = ReportMerge({base_, base_, base_, out, Prefer::Neither});
  EXPECT_EQ(report.status, 2);
  EXPECT_EQ(report.text, out +
                             ".merging: error: cannot be written (is the folder there, and may "
                             "you write in it?)\nbrenmoth-merge: nothing written\n");
  // The merge must not create the folder on the caller's behalf either.
  EXPECT_FALSE(fs::exists(folder_.File("missing-folder")));
}

// ---- Properties ----------------------------------------------------------------------
//
// Over a set of edits a mod may make, alone and two at a time: a side that
// changes nothing gives the other side's table; a file merged with itself
// comes back byte for byte; without conflicts the merged file holds every
// change of both sides; and the checker finds no error in any merged file.

const std::vector<std::function<void(Lines&)>> kEdits = {
    [](Lines& l) {
      // Paired with the removal of "jog" below, the two sides write counts of 4 and 2, and the
      // merged list has 3 + 1 - 1 = 3 animations.
      Set(l, 4, "%man ped 1 4");
      InsertAfter(l, 7, "walk 3 354");
    },
    [](Lines& l) { Set(l, 5, "stride 0 1"); },
    [](Lines& l) { Set(l, 10, "amble2 0 15123"); },
    [](Lines& l) { Set(l, 11, "run 5 100"); },
    [](Lines& l) { Set(l, 9, "%courier dock -1 2"); },
    [](Lines& l) { Set(l, 13, "%bike ped 9 1"); },
    [](Lines& l) {
      Set(l, 4, "%man ped 1 2");
      Erase(l, 7, 7);
    },
    [](Lines& l) { Erase(l, 13, 15); },
    [](Lines& l) {
      l.push_back("%car veh 5 1");
      l.push_back("drive 0 2");
    },
    [](Lines& l) {
      Set(l, 13, "%bike ped 3 3");
      InsertAfter(l, 14, "hop 1 6");
      InsertAfter(l, 15, "   wheelie   2   5");
    },
};

// A change as the diff gives it, without its line numbers.
std::string KeyOf(const brenmoth::table::Change& change) {
  // Name, AnimId and Flags together, so "run:1:100" and "run:5:100" are different values.
  const auto anim = [](const brenmoth::table::AnimValue& value) {
    return std::string(value.name) + ":" + std::to_string(value.id) + ":" +
           std::to_string(value.flags);
  };
  return std::to_string(static_cast<int>(change.kind)) + "/" + std::to_string(change.slot) + "/" +
         change.beforeText + ">" + change.afterText + "/" + std::to_string(change.beforeNumber) +
         ">" + std::to_string(change.afterNumber) + "/" + anim(change.beforeAnim) + ">" +
         anim(change.afterAnim);
}

// The helper reads base_ and out_ as the last Run left them, so it has to be called after a merge
// that wrote its output and before the next one.
class MergeProperties : public Merge {
 protected:
  // With the base as the game's table, so every group's name is compared with the base's too.
  void ExpectTheCheckerFindsNoError() {
    brenmoth::check::CheckOptions options;
    options.base = brenmoth::check::BaseTable{ReadBytes(base_), base_};
    const brenmoth::check::CheckReport check = brenmoth::check::CheckDataFile(out_, options);
    // If the checker could not use the base, it would not have compared the group names, and
    // finding no errors would prove less.
    EXPECT_TRUE(check.namesCompared) << check.baseUnusable;
    // Counts errors alone; a merged file may still bring warnings.
    EXPECT_EQ(check.counts[static_cast<int>(brenmoth::check::Severity::Error)], 0u)
        << (check.findings.empty() ? "" : check.findings[0].message) << "\n"
        << ReadBytes(out_);
  }
};

TEST_F(MergeProperties, ASideThatChangesNothingGivesTheOtherSidesTable) {
  for (const auto& edit : kEdits) {
    const std::string changed = Edited(edit);
    // TableOf reads from a path, so the edited text needs a file of its own, apart from the three
    // that Run writes over.
    WriteBytes(folder_.File("changed.dat"), changed);
    // Tables are compared and not bytes, since the merge may lay the file out differently: the
    // "car" edit ends without an empty line, and the merged file gets one.
    const std::string expected = Describe(TableOf(folder_.File("changed.dat")));
    EXPECT_EQ(Run(changed, TextOf(BaseLines())).status, 0);
    EXPECT_EQ(Describe(TableOf(out_)), expected) << changed;
    ExpectTheCheckerFindsNoError();
    // The same again with the sides exchanged, as the unchanged file may be either of them.
    EXPECT_EQ(Run(TextOf(BaseLines()), changed).status, 0);
    EXPECT_EQ(Describe(TableOf(out_)), expected) << changed;
  }
}

TEST_F(MergeProperties, AFileMergedWithItselfComesBackByteForByte) {
  for (const auto& edit : kEdits) {
    const std::string file = Edited(edit);
    // The file is base, ours and theirs at once, so there is no change to bring in and nothing may
    // be tidied: odd spacing stays, and a group at the end gets no empty line.
    EXPECT_EQ(Run(file, file, Prefer::Neither, file).status, 0);
    EXPECT_EQ(ReadBytes(out_), file);
  }
}

TEST_F(MergeProperties, WithoutConflictsTheMergedFileHoldsEveryChangeOfBoth) {
  // Counts the pairs that merged, so that passing over conflicts cannot hide a merge that refuses
  // too much: ten edits make 90 ordered pairs, six of them conflict, and 84 must get through.
  std::size_t merged = 0;
  for (std::size_t first = 0; first < kEdits.size(); ++first) {
    for (std::size_t second = 0; second < kEdits.size(); ++second) {
      if (first == second) continue;
      const MergeReport report = Run(Edited(kEdits[first]), Edited(kEdits[second]));
      // Only a conflict is passed over; any other failure ends the test at the next line.
      if (report.status == 1) continue;
      ASSERT_EQ(report.status, 0) << report.text;
      ++merged;
      ExpectTheCheckerFindsNoError();
      const brenmoth::table::Table base = TableOf(base_);
      const brenmoth::table::Table out = TableOf(out_);
      std::vector<std::string> found;
      // Gathers what the merged file changes against the base, for each side's changes to be
      // looked up in.
      for (const auto& change : brenmoth::table::DiffTables(base, out)) {
        found.push_back(KeyOf(change));
      }
      // Run has left both sides' files in place, so their tables can be read back from there.
      for (const std::string& side : {ours_, theirs_}) {
        const brenmoth::table::Table sideTable = TableOf(side);
        for (const auto& change : brenmoth::table::DiffTables(base, sideTable)) {
          // Counts are made right: two sides that each add one add two.
          if (change.kind == brenmoth::table::ChangeKind::Count) continue;
          EXPECT_NE(std::find(found.begin(), found.end(), KeyOf(change)), found.end())
              << "edits " << first << " and " << second << ": " << KeyOf(change)
              << " is missing from\n"
              << ReadBytes(out_);
        }
      }
    }
  }
  // All pairs but the six of removing "bike" with changing it (two edits) or adding a
  // group after it, each in both orders.
  EXPECT_EQ(merged, kEdits.size() * (kEdits.size() - 1) - 6);
}

// ---- The command line ----------------------------------------------------------------

TEST_F(Merge, TheProgramWritesTheFileOrListsTheConflictsWithItsStatus) {
  WriteBytes(base_, TextOf(BaseLines()));
  WriteBytes(ours_, Edited([](Lines& l) { Set(l, 5, "stride 0 1"); }));
  WriteBytes(theirs_, Edited([](Lines& l) { Set(l, 5, "stride 0 2"); }));
  // The inputs go by their order, base, ours, theirs, while the output is named by an option.
  const std::string command = std::string(TOOLS_DIR) + "/brenmoth-merge " + base_ + " " + ours_ +
                              " " + theirs_ + " --output " + out_;
  // Standard error is dropped, so the conflict has to be on standard output to be found below.
  const test_support::ProgramRun conflict = test_support::RunI386Program(command);
  EXPECT_EQ(conflict.status, 1);
  EXPECT_NE(conflict.output.find(ours_ + ":5 " + theirs_ + ":5: conflict:"), std::string::npos)
      << conflict.output;
  // Run was not used and nothing else has made out_, so this shows that a conflict creates no
  // file.
  EXPECT_FALSE(fs::exists(out_));
  const test_support::ProgramRun settled =
      test_support::RunI386Program(command + " --prefer theirs");
  EXPECT_EQ(settled.status, 0) << settled.output;
  EXPECT_EQ(ReadBytes(out_), Edited([](Lines& l) { Set(l, 5, "stride 0 2"); }));
  // Leaving --prefer out is the way to ask for no preference. The word itself is refused, although
  // Prefer has a value of that name, and the status is that of bad input, not of a conflict.
  EXPECT_EQ(test_support::RunI386Program(command + " --prefer neither").status, 2);
}

}  // namespace
}  // namespace table_test
