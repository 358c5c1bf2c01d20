// check-game --write-template on program files the tests make: title V's built-in anim-group
// table read through the section table and its pointers, the template as the file format lays
// it down, and nothing written, with the reason, for every other build and every broken table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/rules/brenmoth_template.h"
#include "tests/scratch_folder.h"
#include "tests/test_case_name.h"
#include "tests/tools/made_program.h"
#include "tools/check-game/builtin_template.h"
#include "tools/check-game/write_template.h"

namespace {

using test_support::PrintTo;

namespace fs = std::filesystem;

using hostsim::BuiltInAnim;
using hostsim::BuiltInGroup;
using tool_test::kImageBase;
using tool_test::MadeProgram;
using tool_test::MadeSection;

// Where the game keeps its table, and how many groups its code reads.
constexpr uint32_t kTable = 0x6857B0;
// Each entry is 24 bytes, so the whole table takes 61 * 24 = 1464 (0x5B8) bytes and runs from
// 0x6857B0 up to 0x685D68, well inside the section's file data.
constexpr uint32_t kGroups = 61;

// A read-only data section holding the table and everything it points to: its file data ends
// at 0x687000, its memory (zeros from there on) at 0x688000.
constexpr uint32_t kDataStart = 0x680000;
// Equals kDataStart plus the section's 0x7000 bytes of file data. It must move with kTableSection,
// since PutTextAtEnd counts back from it.
constexpr uint32_t kRawEnd = 0x687000;
// The 0x1000 bytes of memory beyond the file data are what lets a text end at the file data's last
// byte and still have a terminator once the section is in memory.
constexpr MadeSection kTableSection = {".rdata", kDataStart - kImageBase, 0x8000, 0x7000};
// Another section ends with bytes that are not zero, right up to the end of its memory.
constexpr uint32_t kUnendedText = 0x667FF8;

// The table's section must stay last, after the three that GameSections gives: FileOffset and the
// cut-short case find it by its index, 3.
std::vector<MadeSection> SectionsWithTable() {
  std::vector<MadeSection> sections = tool_test::GameSections();
  sections.push_back(kTableSection);
  return sections;
}

// 61 small groups: some without animations, names of several lengths, ids below zero, flags
// with the top bit set.
std::vector<BuiltInGroup> SmallGroups() {
  // This group covers the top of the flags range, 65535, and is the one whose name does not follow
  // the "group" plus index pattern.
  std::vector<BuiltInGroup> groups{{"man", "ped", 1, {{"walk_civi", 0, 354}, {"run", 1, 65535}}}};
  // The index sets every field, so a mixed-up entry shows in the text. Initial models run from -29
  // to 30, and the animation count repeats 1, 2, 3, 0: group 59 has three, group 60 none.
  for (uint32_t i = 1; i < kGroups; ++i) {
    BuiltInGroup group{"group" + std::to_string(i),
                       i % 2 ? "street" : "harbour_quay",
                       static_cast<int32_t>(i) - 30,
                       {}};
    for (uint32_t anim = 0; anim < i % 4; ++anim) {
      // The animation names are 6, 15 and 24 characters long, so rounding to four bytes leaves
      // different gaps after them. Ids run from -1 to 1. The largest flags value, for i = 59 and
      // anim = 2, is 32768 + 5959 + 2 = 38729, which still fits 16 bits with the top bit set.
      group.anims.push_back({"anim_" + std::string(anim * 9 + 1, 'x'),
                             static_cast<int32_t>(anim) - 1,
                             static_cast<uint16_t>(0x8000u + i * 101 + anim)});
    }
    groups.push_back(group);
  }
  return groups;
}

// Lays the groups out as the game's table: entries at the table's address, names, pointer
// arrays and descriptors (whose two bytes after the flags the game never reads) from the start
// of the section. The last group's block name ends where the file data ends: its terminator is
// one of the zeros the section's memory holds beyond.
class TableProgram {
 public:
  // Builds the sections first, then marks the program as the supported build, then writes the
  // entries. Only the last group gets its block name at the end of the file data. The groups'
  // texts and arrays must fit in the 0x57B0 bytes between the start of the section and the table,
  // as nothing here checks for an overlap.
  explicit TableProgram(const std::vector<BuiltInGroup>& groups) : program_(SectionsWithTable()) {
    // These bytes at this address are what makes check-game take the program for title V's
    // supported build; the tests for other builds overwrite them with zeros.
    program_.Put(0x667BF5, tool_test::kProbe);
    for (uint32_t group = 0; group < groups.size(); ++group) {
      WriteEntry(group, groups[group], group + 1 == groups.size());
    }
  }

  // Handed out for changes as well as for writing, so a test can overwrite bytes or cut the file
  // after the table has been laid out.
  MadeProgram& program() { return program_; }

  // Changes one 32-bit field of an entry.
  void SetEntryWord(uint32_t group, uint32_t fieldOffset, uint32_t value) {
    // For example, the block name of entry 4 is at 0x6857B0 + 96 + 4 = 0x685814.
    program_.PutBytes(kTable + 24 * group + fieldOffset, &value, sizeof value);
  }
  // Reads the field back from the program's bytes, so a test can quote an address that was chosen
  // during the layout, or one that SetEntryWord has since put there.
  uint32_t EntryWord(uint32_t group, uint32_t fieldOffset) const {
    uint32_t value = 0;
    const std::size_t at = FileOffset(kTable + 24 * group + fieldOffset);
    std::memcpy(&value, program_.bytes().data() + at, sizeof value);
    return value;
  }

 private:
  std::size_t FileOffset(uint32_t address) const {
    // Holds only for addresses in the section's file data, from 0x680000 up to 0x687000. Entry 0's
    // descriptor pointer, at 0x6857C4, is found 0x57C4 bytes into the section's data.
    return program_.RawOffsetOf(3) + (address - kDataStart);  // the table's section is the fourth
  }

  // Appends the bytes at the next free address and returns where they went, which is what the
  // entries store as pointers.
  uint32_t Put(const void* bytes, uint32_t size) {
    const uint32_t address = next_;
    program_.PutBytes(address, bytes, size);
    // Rounds up to a multiple of four so that the pointer arrays and descriptors stay aligned:
    // "group1" with its terminator takes 7 bytes and moves the address on by 8.
    next_ += (size + 3) & ~3u;
    return address;
  }
  uint32_t PutText(const std::string& text) {
    // The extra byte is the terminator that c_str() guarantees after the text.
    return Put(text.c_str(), static_cast<uint32_t>(text.size() + 1));
  }
  // The text without its terminator, its last byte the file data's last.
  uint32_t PutTextAtEnd(const std::string& text) {
    // For the last of the small groups, "harbour_quay" has 12 characters and so starts at
    // 0x686FF4. A reader that looks for the terminator in the file data alone would not find it.
    const auto address = static_cast<uint32_t>(kRawEnd - text.size());
    program_.PutBytes(address, text.data(), text.size());
    return address;
  }

  // Writes what the entry points to before the entry itself, since the addresses are known only
  // once the texts and arrays are placed. Names and descriptors are gathered in step, so that the
  // same index in both arrays means the same animation.
  void WriteEntry(uint32_t group, const BuiltInGroup& copy, bool last) {
    std::vector<uint32_t> names;
    std::vector<uint8_t> descriptors;
    for (const BuiltInAnim& anim : copy.anims) {
      names.push_back(PutText(anim.name));
      const uint16_t padding = 0xA5A5;
      // The descriptor is put together field by field as 4 bytes of id, 2 of flags and 2 of
      // filler. The filler is not zero, so a reader that took the flags as 32 bits would give a
      // wrong number. Id -1 with flags 0x8065 becomes FF FF FF FF 65 80 A5 A5.
      descriptors.insert(descriptors.end(), reinterpret_cast<const uint8_t*>(&anim.id),
                         reinterpret_cast<const uint8_t*>(&anim.id) + 4);
      descriptors.insert(descriptors.end(), reinterpret_cast<const uint8_t*>(&anim.flags),
                         reinterpret_cast<const uint8_t*>(&anim.flags) + 2);
      descriptors.insert(descriptors.end(), reinterpret_cast<const uint8_t*>(&padding),
                         reinterpret_cast<const uint8_t*>(&padding) + 2);
    }
    const auto count = static_cast<uint32_t>(copy.anims.size());
    // The six words are the entry's fields in order, at offsets 0, 4, 8, 12, 16 and 20. A braced
    // list is evaluated from left to right, so the layout is the same on each run. A group without
    // animations gets two null pointers, which the reader has to accept when the count is 0.
    const uint32_t words[6] = {PutText(copy.name),
                               last ? PutTextAtEnd(copy.block) : PutText(copy.block),
                               static_cast<uint32_t>(copy.initModelIndex),
                               count,
                               count == 0 ? 0 : Put(names.data(), 4 * count),
                               count == 0 ? 0 : Put(descriptors.data(), 8 * count)};
    program_.PutBytes(kTable + 24 * group, words, sizeof words);
  }

  MadeProgram program_;
  // The next free address for texts and arrays. It only grows, and the entries and the text at the
  // end of the file data are placed without it.
  uint32_t next_ = kDataStart;
};

// Binary mode keeps line ends as they are in the file, so a comparison covers them too. A file
// that cannot be opened reads as an empty string.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The folder's entries by name.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator gives its entries in no particular order, so they are sorted before being
  // compared with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// Gives each test its own scratch folder as the game folder. The output goes into the same folder
// as game.exe, so one listing of it shows both whether a template was written and whether a
// partial file was left behind.
class TemplateFromGame : public testing::Test {
 protected:
  // The command's options for the game folder.
  checkgame::CheckOptions Options() const {
    checkgame::CheckOptions options;
    options.folder = game();
    return options;
  }
  // Runs the command on the game folder holding `program` as game.exe.
  int Run(const MadeProgram& program, const fs::path& output) {
    program.Write(game() / "game.exe");
    // A test may run the command twice; clearing here makes the text compared afterwards that of
    // the last run alone.
    out_.clear();
    return checkgame::WriteTemplateOfGame(Options(), output, out_);
  }
  const fs::path& game() const { return scratch_.path(); }
  fs::path Output() const { return game() / "base.dat"; }
  std::string Program() const { return (game() / "game.exe").string(); }

  test_support::ScratchFolder scratch_{"write-template"};
  std::string out_;
};

TEST_F(TemplateFromGame, WritesTheTableThePointersLeadToAsTheTemplateLaysItOut) {
  const std::vector<BuiltInGroup> groups = SmallGroups();
  TableProgram table(groups);

  EXPECT_EQ(Run(table.program(), Output()), checkgame::kReady) << out_;

  // The expected text is worked out from the groups themselves, not from the program, so a pointer
  // followed wrongly shows up as a difference.
  EXPECT_EQ(ReadBytes(Output()), rules::ExpectedTemplateOf(groups));
  EXPECT_EQ(out_, "template: wrote " + Output().string() +
                      ", the template Brenmoth writes on its first start, from the built-in anim "
                      "groups of " +
                      Program() + "\n");
  // The exact list also shows that base.dat.part, through which the file is written, is gone after
  // a success.
  EXPECT_EQ(Entries(game()), (std::vector<std::string>{"base.dat", "game.exe"}));
}

TEST_F(TemplateFromGame, GivesTheSameTextToTheLibrarysCallers) {
  const std::vector<BuiltInGroup> groups = SmallGroups();
  TableProgram table(groups);
  table.program().Write(game() / "game.exe");

  std::string reason;
  const std::optional<std::string> text =
      checkgame::BuiltInTemplateOfProgram(game() / "game.exe", reason);

  // An assertion that ends the test, because the next line dereferences the optional.
  ASSERT_TRUE(text) << reason;
  EXPECT_EQ(*text, rules::ExpectedTemplateOf(groups));
  // On failure the library call returns no text and puts the bare reason in the string; the ending
  // "; no template written" belongs to the command's own message.
  EXPECT_FALSE(checkgame::BuiltInTemplateOfProgram(game() / "missing.exe", reason));
  EXPECT_EQ(reason, "cannot read the program " + (game() / "missing.exe").string() +
                        ": cannot open the file");
}

TEST_F(TemplateFromGame, SaysWhichProgramItCannotReadAndWritesNothing) {
  checkgame::CheckOptions options = Options();
  // A program named in the options is the one reported, even though the folder is given as well.
  options.executable = game() / "missing.exe";

  EXPECT_EQ(checkgame::WriteTemplateOfGame(options, Output(), out_), checkgame::kNoGame);

  EXPECT_EQ(out_, "cannot read the program " + (game() / "missing.exe").string() +
                      ": cannot open the file; no template written\n");
  EXPECT_FALSE(fs::exists(Output()));
}

TEST_F(TemplateFromGame, FillsAnEmptyFileAndLeavesOneWithContentAsItIs) {
  TableProgram table(SmallGroups());
  // Creates the file with no content, which counts the same as a missing file.
  std::ofstream(Output()).close();
  EXPECT_EQ(Run(table.program(), Output()), checkgame::kReady) << out_;
  EXPECT_EQ(ReadBytes(Output()), rules::ExpectedTemplateOf(SmallGroups()));

  // The content is a valid group line, yet the command still refuses and must leave the bytes
  // untouched.
  std::ofstream(Output(), std::ios::binary) << "%man ped 1 0\n";
  EXPECT_EQ(Run(table.program(), Output()), checkgame::kProblem);
  EXPECT_EQ(ReadBytes(Output()), "%man ped 1 0\n");
  EXPECT_EQ(out_, Output().string() +
                      " already holds something, and Brenmoth's template is only ever written "
                      "into a missing or empty file: give another file name, or remove that file "
                      "first; no template written\n");
}

TEST_F(TemplateFromGame, SaysSoWhenTheFileNamedIsAFolder) {
  TableProgram table(SmallGroups());
  fs::create_directory(Output());

  EXPECT_EQ(Run(table.program(), Output()), checkgame::kProblem);

  EXPECT_EQ(out_, Output().string() +
                      " is a folder: give the name of the file to write; no template written\n");
  // Here base.dat is the folder made above, not a written file; the next check shows that nothing
  // was put inside it.
  EXPECT_EQ(Entries(game()), (std::vector<std::string>{"base.dat", "game.exe"}));
  EXPECT_TRUE(fs::is_empty(Output()));
}

TEST_F(TemplateFromGame, SaysWhereItCannotWriteAndLeavesNoFileBehind) {
  TableProgram table(SmallGroups());
  // The parent folder does not exist, so already the partial file beside the output cannot be
  // opened.
  const fs::path output = game() / "missing" / "base.dat";

  EXPECT_EQ(Run(table.program(), output), checkgame::kProblem);

  EXPECT_EQ(out_, "cannot write " + output.string() +
                      " (through base.dat.part beside it): No such file or directory; no "
                      "template written\n");
  // Neither the partial file nor the missing folder may have been created.
  EXPECT_EQ(Entries(game()), (std::vector<std::string>{"game.exe"}));
}

TEST_F(TemplateFromGame, SaysSoWhenTheFolderHoldsNoProgram) {
  out_.clear();
  // Called directly, since Run would first put a game.exe into the folder.
  EXPECT_EQ(checkgame::WriteTemplateOfGame(Options(), Output(), out_), checkgame::kNoGame);
  EXPECT_EQ(out_, "no game program: " + game().string() +
                      " holds no .exe file (besides check-game's own tools); no template "
                      "written\n");
  EXPECT_EQ(Entries(game()), std::vector<std::string>{});
}

// ---- Other builds: nothing written, and why ------------------------------------

struct OtherBuildCase {
  const char* name;
  // Bytes put in after the supported build's own have been cleared. An empty list leaves a program
  // that matches no build.
  std::vector<tool_test::Placed> placed;
  const char* build;  // as check-game names it
};

class TemplateFromGameOnOtherBuilds : public TemplateFromGame,
                                      public testing::WithParamInterface<OtherBuildCase> {};

TEST_P(TemplateFromGameOnOtherBuilds, WriteNothingAndSayWhy) {
  const OtherBuildCase& c = GetParam();
  // The table itself is there: the build alone decides.
  TableProgram table(SmallGroups());
  // Clears the mark that TableProgram's constructor set. This has to come before the case's own
  // bytes, so that they are not wiped in turn.
  table.program().Put(0x667BF5, {0, 0, 0, 0});
  for (const tool_test::Placed& p : c.placed) table.program().Put(p.address, p.bytes);

  EXPECT_EQ(Run(table.program(), Output()), checkgame::kProblem);

  EXPECT_EQ(out_, Program() + ": the program is " + c.build +
                      "; Brenmoth writes its template only on title V's supported build, whose "
                      "built-in table it copies; no template written\n");
  EXPECT_EQ(Entries(game()), std::vector<std::string>{"game.exe"});
}

INSTANTIATE_TEST_SUITE_P(
    Builds, TemplateFromGameOnOtherBuilds,
    testing::Values(OtherBuildCase{"Title3", tool_test::kTitle3, "title 3, the supported build"},
                    OtherBuildCase{"TitleVRelease5",
                                   {{0x667C45, tool_test::kProbe}},
                                   "title V, release 5 (recognised, not supported)"},
                    OtherBuildCase{"Unknown", {}, "unknown build (not supported)"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Broken tables: nothing written, and where ------------------------------------

struct BrokenTableCase {
  const char* name;
  // Changes the finished layout, before the program is written to disk. The reason is a function
  // of the same table because some messages quote addresses known only after the layout.
  std::function<void(TableProgram&)> breakIt;
  // After "PROGRAM: cannot read title V's built-in anim-group table: ".
  std::function<std::string(const TableProgram&)> reason;
};

class TemplateFromGameOfBrokenTables : public TemplateFromGame,
                                       public testing::WithParamInterface<BrokenTableCase> {};

TEST_P(TemplateFromGameOfBrokenTables, WriteNothingAndSayWhereTheTableBreaks) {
  const BrokenTableCase& c = GetParam();
  TableProgram table(SmallGroups());
  c.breakIt(table);

  EXPECT_EQ(Run(table.program(), Output()), checkgame::kProblem);

  // The reason is asked for after the table was broken, so any field it reads back is the one the
  // command saw.
  EXPECT_EQ(out_, Program() + ": cannot read title V's built-in anim-group table: " +
                      c.reason(table) + "; no template written\n");
  EXPECT_EQ(Entries(game()), std::vector<std::string>{"game.exe"});
}

// Entry fields by their offsets.
constexpr uint32_t kGroupName = 0, kBlockName = 4, kCount = 12, kNames = 16, kDescriptors = 20;

std::string Hex(uint32_t value) {
  // Sixteen characters are enough: "0x", eight digits and the terminator take 11. The digits are
  // padded with zeros, as in the messages, so 0x6857B0 becomes 0x006857B0.
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// What a reason says when it needs nothing from the program.
std::function<std::string(const TableProgram&)> Says(const std::string& reason) {
  // Captures the text by value, as the function outlives the argument it was made from.
  return [reason](const TableProgram&) { return reason; };
}

// Entries are set by index from 0, while the messages count groups from 1, so index 4 is "group 5
// (group4)". A message leaves out the group's name when the name itself cannot be read. The
// cut-short case ends the file at address 0x685800, only 80 bytes into the table: three whole
// entries and a third of the fourth.
INSTANTIATE_TEST_SUITE_P(
    Tables, TemplateFromGameOfBrokenTables,
    testing::Values(
        BrokenTableCase{
            "GroupNameOutsideEverySection",
            [](TableProgram& t) { t.SetEntryWord(2, kGroupName, 0x00300000); },
            Says("group 3: its name at 0x00300000 does not lie whole in the file's sections")},
        BrokenTableCase{"BlockNameRunningToTheEndOfItsSection",
                        [](TableProgram& t) {
                          // The eight characters fill 0x667FF8 up to 0x668000, the end of that
                          // section's memory, so no terminator follows, neither in the file nor as
                          // a zero beyond it.
                          t.program().PutBytes(kUnendedText, "unending", 8);
                          t.SetEntryWord(4, kBlockName, kUnendedText);
                        },
                        Says("group 5 (group4): its block name at 0x00667FF8 does not lie whole "
                             "in the file's sections")},
        BrokenTableCase{"AnimationNamesOutsideEverySection",
                        [](TableProgram& t) { t.SetEntryWord(0, kNames, 0x00A00000); },
                        [](const TableProgram& t) {
                          // The first animation's name pointer and descriptor lie at the very
                          // start of their arrays, so the addresses in the message are the entry's
                          // own words with nothing added.
                          return "group 1 (man): animation 1 of 2 does not lie whole in the "
                                 "file's sections (its name pointer at 0x00A00000, its "
                                 "descriptor at " +
                                 Hex(t.EntryWord(0, kDescriptors)) + ")";
                        }},
        BrokenTableCase{"DescriptorsRunningPastTheirSection",
                        [](TableProgram& t) { t.SetEntryWord(3, kDescriptors, 0x00687FFC); },
                        [](const TableProgram& t) {
                          // A descriptor at 0x687FFC needs 8 bytes, but the section's memory ends
                          // at 0x688000, after 4 of them. The start alone lies inside, so the
                          // reader must check the whole length.
                          return "group 4 (group3): animation 1 of 3 does not lie whole in "
                                 "the file's sections (its name pointer at " +
                                 Hex(t.EntryWord(3, kNames)) + ", its descriptor at 0x00687FFC)";
                        }},
        BrokenTableCase{"CountBeyondAnyTable",
                        [](TableProgram& t) { t.SetEntryWord(1, kCount, 0xFFFFFFFF); },
                        Says("group 2 (group1): its count of 4294967295 animations is no "
                             "built-in table's")},
        BrokenTableCase{
            "FileCutShortInsideTheTable",
            [](TableProgram& t) { t.program().CutTo(t.program().RawOffsetOf(3) + 0x5800); },
            Says("the file does not hold title V's anim-group table at 0x006857B0 "
                 "(61 entries)")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
