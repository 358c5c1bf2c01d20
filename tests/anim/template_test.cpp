// The template writer: the exact bytes of its lines, its column rules, the
// lines the file format could not read back, and when it writes at all.
#include "anim_plugin/template_writer.h"

#include "tests/anim/anim_test_support.h"

namespace anim_test {
namespace {

using brenmoth::AnimDescriptor;
using brenmoth::HostAnimGroupEntry;

// Spelling the padding as a number keeps the column sums checkable in the expected lines: a
// 9-character name, 33 blanks and a 3-digit id end in column 45.
std::string Blanks(std::size_t count) {
  return std::string(count, ' ');
}

// ---- Lines ----------------------------------------------------------------

struct HeaderLineCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores and must
  // be unique within its instantiation.
  const char* caseName;
  std::string groupName;
  std::string blockName;
  int32_t init;
  int32_t count;
  std::string expected;
};

class HeaderLineCases : public ::testing::TestWithParam<HeaderLineCase> {};

// The five columns include the gap before the number: after "ped", 1 takes four blanks and 173
// takes two. No separate blank is written between the fields.
TEST_P(HeaderLineCases, RightAlignsBothNumbersInFiveColumns) {
  const HeaderLineCase& c = GetParam();
  EXPECT_EQ(brenmoth::FormatHeaderLine(c.groupName.c_str(), c.blockName.c_str(), c.init, c.count),
            c.expected);
}

// Four characters, the sign included, are the most that still leave a blank inside the field: 9999
// and -999 each get exactly one.
INSTANTIATE_TEST_SUITE_P(
    Layout, HeaderLineCases,
    ::testing::Values(HeaderLineCase{"plain", "man", "ped", 1, 173, "%man ped    1  173"},
                      HeaderLineCase{"negative_init", "a", "b", -1, 0, "%a b   -1    0"},
                      HeaderLineCase{"four_digit_numbers", "a", "b", 9999, 1234, "%a b 9999 1234"},
                      HeaderLineCase{"negative_three_digits", "a", "b", -999, 500,
                                     "%a b -999  500"}),
    [](const auto& info) { return std::string(info.param.caseName); });

// Numbers of five characters and more would run into the text before them
// and read back as part of it; they keep one blank.
INSTANTIATE_TEST_SUITE_P(
    NumbersWiderThanTheirField, HeaderLineCases,
    ::testing::Values(HeaderLineCase{"five_digit_init", "a", "b", 12345, 7, "%a b 12345    7"},
                      HeaderLineCase{"negative_four_digits", "a", "b", -1234, 1, "%a b -1234    1"},
                      HeaderLineCase{"five_digit_count", "a", "b", 1, 99999, "%a b    1 99999"}),
    [](const auto& info) { return std::string(info.param.caseName); });

struct AnimLineCase {
  const char* caseName;
  std::string name;
  int32_t id;
  // Sixteen unsigned bits limit the flags to 65535, five digits, so they always fit their column.
  uint16_t flags;
  std::string expected;
};

class AnimLineCases : public ::testing::TestWithParam<AnimLineCase> {};

TEST_P(AnimLineCases, PutsTheIdAndFlagsInTheirColumns) {
  const AnimLineCase& c = GetParam();
  EXPECT_EQ(brenmoth::FormatAnimLine(c.name.c_str(), c.id, c.flags), c.expected);
}

// These lengths straddle the point where the id no longer fits: a 43-character name, one blank and
// a one-digit id fill exactly 45 columns, and one more character pushes the id out.
const std::string k43(43, 'n');
const std::string k44(44, 'n');
const std::string k45(45, 'n');
const std::string k60(60, 'n');

// Each line adds up to 90 characters. For the name "a": 1 + 42 + 2 puts the end of -1 in column
// 45, then 44 + 1 puts the end of the flags in column 90.
INSTANTIATE_TEST_SUITE_P(Layout, AnimLineCases,
                         ::testing::Values(AnimLineCase{"plain", "walk_civi", 173, 354,
                                                        "walk_civi" + Blanks(33) + "173" +
                                                            Blanks(42) + "354"},
                                           AnimLineCase{"negative_id_zero_flags", "a", -1, 0,
                                                        "a" + Blanks(42) + "-1" + Blanks(44) + "0"},
                                           AnimLineCase{"name_of_43_largest_flags", k43, 5, 65535,
                                                        k43 + " 5" + Blanks(40) + "65535"}),
                         [](const auto& info) { return std::string(info.param.caseName); });

// A long name shifts the rest of the line instead of being cut. One blank is kept before the id,
// and the flags still take 45 columns counted from the end of the id: 44 + 2 + 45 gives 91
// characters, and the 60-character name gives 107.
INSTANTIATE_TEST_SUITE_P(
    IdWiderThanItsField, AnimLineCases,
    ::testing::Values(AnimLineCase{"name_of_44", k44, 5, 1, k44 + " 5" + Blanks(44) + "1"},
                      AnimLineCase{"name_of_45", k45, 12, 1, k45 + " 12" + Blanks(44) + "1"},
                      AnimLineCase{"name_of_60", k60, 7, 1, k60 + " 7" + Blanks(44) + "1"}),
    [](const auto& info) { return std::string(info.param.caseName); });

TEST(AnimLine, EndsTheIdInColumn45AndTheFlagsInColumn90) {
  const std::string line = brenmoth::FormatAnimLine("walk_civi", 173, 354);
  // Stops the test on a wrong length, since substr throws when its start lies past the end of the
  // string. The offsets below count from 0, so 42 is column 43.
  ASSERT_EQ(line.size(), 90u);
  EXPECT_EQ(line.substr(9, 33), Blanks(33));
  EXPECT_EQ(line.substr(42, 3), "173");
  EXPECT_EQ(line.substr(87, 3), "354");
}

// ---- The whole template ----------------------------------------------------

// A small host table: "man" with two animations and a group with none.
struct SmallTable {
  const char* names[2] = {"stand", "walk_civi"};
  // The third value is filled with a recognisable pattern that appears nowhere in the expected
  // text: only the first two values, id and flags, are written.
  AnimDescriptor descriptors[2] = {{0, 354, 0xA5A5}, {1, 65535, 0xA5A5}};
  // The first entry points at the sibling arrays, which must be declared above it because members
  // are initialised in declaration order. A copy of this struct would still point into the
  // original.
  HostAnimGroupEntry entries[2] = {{"man", "ped", 1, 2, names, descriptors},
                                   {"z", "blk", -1, 0, nullptr, nullptr}};
};

// The numbers here are fixed text: they stay 173 and 174 even though the small table's group has
// two animations. The blank after "For example:" is part of the expected bytes.
const char* const kCommentLines =
    "# Usage: %man ped    1  173\n"
    "# man - GroupName, ped - BlockName, 1 - InitModelIndex, 173 - GroupAnimCount\n"
    "# then there's a list of animations with id and flags(173 lines, ids from 0 to 172).\n"
    "# To add another animation, increase GroupAnimCount and add animation name at the end of "
    "the list.\n"
    "# For example: \n"
    "# %man ped    1  174\n"
    "# ..................\n"
    "# walk_civi 173 354\n"
    "# now you can use id 173 in game.\n"
    "# DON'T FORGET TO INCREASE GroupAnimCount!\n";

// An empty line follows the comments and each group, including the one without animations. The
// padding follows the column rule: 5 + 39 + 1 and 9 + 35 + 1 both end the id in column 45, and 40
// blanks with 65535 fill the next 45.
std::string SmallTemplate() {
  return std::string(kCommentLines) + "\n" + "%man ped    1    2\n" + "stand" + Blanks(39) + "0" +
         Blanks(42) + "354\n" + "walk_civi" + Blanks(35) + "1" + Blanks(40) + "65535\n" + "\n" +
         "%z blk   -1    0\n" + "\n";
}

TEST(TemplateText, IsTheCommentsThenEachGroupAndAnEmptyLine) {
  SmallTable table;
  EXPECT_EQ(brenmoth::TemplateText(table.entries, 2), SmallTemplate());
}

// Writes a table, parses the text and compares the description, so the writer and the reader must
// agree on where a name ends and a number begins.
TEST(TemplateText, ReadsBackAsTheTableItWasWrittenFrom) {
  // Names and numbers at the edges of the column rules.
  const std::string n44(44, 'p'), n45(45, 'q'), n49(49, 'r');
  const char* names[4] = {n44.c_str(), n45.c_str(), n49.c_str(), "z"};
  // All three ids of the first group overflow their column: 44 + 1 + 2 is already 47. Only the
  // single blank kept before the id separates it from the name.
  AnimDescriptor descriptors[4] = {{10, 0, 0}, {-5, 65535, 0}, {123456, 1, 0}, {0, 9, 0}};
  // The groups share the two arrays: the first uses elements 0 to 2, and the second starts at
  // element 3. Both numbers 12345 and -1234 fill five characters and need the extra blank.
  const HostAnimGroupEntry entries[3] = {{n49.c_str(), n49.c_str(), 12345, 3, names, descriptors},
                                         {"g", "b", -1234, 1, names + 3, descriptors + 3},
                                         {"e", "b", 0, 0, nullptr, nullptr}};
  const brenmoth::GroupList groups = ReadText(brenmoth::TemplateText(entries, 3));
  EXPECT_EQ(Describe(groups), n49 + "/" + n49 + "/12345/3[" + n44 + ":10:0," + n45 + ":-5:65535," +
                                  n49 + ":123456:1] | g/b/-1234/1[z:0:9] | e/b/0/0[]");
}

// ---- When it writes ----------------------------------------------------------

struct ExistingFileCase {
  const char* what;
  bool exists;
  // Used only when exists is true; a missing file carries an empty string so that the test expects
  // a fresh template for it.
  std::string content;
};

class WriteTemplateCases : public ::testing::TestWithParam<ExistingFileCase> {};

// The file is created beforehand only where the case says so, so "missing" and "empty" reach the
// writer as different states but must end with the same bytes. In the other cases the old content
// has to survive unchanged.
TEST_P(WriteTemplateCases, WritesOnlyIntoAMissingOrEmptyFile) {
  const ExistingFileCase& c = GetParam();
  ScratchFolder folder;
  const std::string path = folder.File("Brenmoth.dat");
  if (c.exists) WriteBytes(path, c.content);
  SmallTable table;
  brenmoth::WriteTemplate(path.c_str(), table.entries, 2);
  const bool fresh = c.content.empty();
  EXPECT_EQ(ReadBytes(path), fresh ? SmallTemplate() : c.content);
}

// A single newline or blank already counts as content: the decision depends on the file holding
// any byte at all, not on it holding a group.
INSTANTIATE_TEST_SUITE_P(Files, WriteTemplateCases,
                         ::testing::Values(ExistingFileCase{"missing", false, ""},
                                           ExistingFileCase{"empty", true, ""},
                                           ExistingFileCase{"one_empty_line", true, "\n"},
                                           ExistingFileCase{"one_blank", true, " "},
                                           ExistingFileCase{"a_group", true, "%g b 0 0\n"}),
                         [](const auto& info) { return std::string(info.param.what); });

// The parent folder does not exist, so the file cannot be opened for writing. The call must return
// normally, since an escaping exception would fail the test, and must leave no file behind.
TEST(WriteTemplate, GivesUpQuietlyWhenTheFileCannotBeCreated) {
  ScratchFolder folder;
  const std::string path = folder.File("missing-folder/Brenmoth.dat");
  SmallTable table;
  brenmoth::WriteTemplate(path.c_str(), table.entries, 2);
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace anim_test
