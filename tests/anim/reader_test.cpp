// The data-file reader: line normalising, field scanning and group reading,
// on the edge cases of the file format and the faults it must not have.
#include <cstring>

#include "tests/anim/anim_test_support.h"
#include "tests/test_case_name.h"

namespace anim_test {
namespace {

using test_support::PrintTo;

using brenmoth::AnimFields;
using brenmoth::DataLineReader;
using brenmoth::HeaderFields;
using brenmoth::ReadDataLine;
using brenmoth::ScanAnimLine;
using brenmoth::ScanHeaderLine;

// Every piece ReadDataLine yields for `bytes`, each with its line number.
std::vector<std::pair<uint32_t, std::string>> Pieces(const std::string& bytes) {
  // A line too long for one piece gives several entries with the same line number, which is how
  // the cases tell a split line from separate lines.
  std::vector<std::pair<uint32_t, std::string>> pieces;
  DataLineReader reader;
  // Only the stream is set, and the reader's other fields keep their defaults. The text is copied
  // into a string before the next call, so no entry depends on the reader's buffer, and a null
  // pointer ends the loop.
  reader.file = StreamOf(bytes);
  while (const char* text = ReadDataLine(reader)) pieces.emplace_back(reader.lineNumber, text);
  std::fclose(reader.file);
  return pieces;
}

struct LineCase {
  // Free text with blanks and punctuation. The name generator at the end of the suite turns it
  // into a legal test name.
  const char* name;
  std::string bytes;
  // Line number and text of each expected piece, in order, without the newline.
  std::vector<std::pair<uint32_t, std::string>> pieces;
};

class ReadDataLineCases : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReadDataLineCases, YieldsTheNormalisedPieces) {
  EXPECT_EQ(Pieces(GetParam().bytes), GetParam().pieces);
}

// A piece holds at most 511 characters. 600 of them split into 511 and 89, while exactly 511 fill
// a piece and leave the newline to come as an empty piece of its own.
const std::string k600(600, 'a');
const std::string k511(511, 'b');

// Literals such as "a\x01" "b" are split because a hex escape would swallow a following b as
// another digit. The NUL cases give a length or join strings, as a plain literal would end at the
// NUL. A NUL still counts towards the 511: "a", the NUL and 509 letters fill the first piece,
// which leaves 91 of the 600 for the second.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReadDataLineCases,
    ::testing::Values(
        LineCase{"leading blanks and tabs", " \t \t%man ped 1 173\n", {{1, "%man ped 1 173"}}},
        LineCase{"commas are blanks", "%man,ped,,1,173\n", {{1, "%man ped  1 173"}}},
        LineCase{"only blanks tabs commas", " ,\t, \n", {{1, ""}}},
        LineCase{"control bytes",
                 "a\x01"
                 "b\x1f"
                 "c\n",
                 {{1, "a b c"}}},
        LineCase{"bytes from 0x80",
                 "wa\x80lk\xff"
                 "x\n",
                 {{1, "wa lk x"}}},
        LineCase{"leading byte 0xE9 dropped", "\xe9%g\n", {{1, "%g"}}},
        LineCase{"DEL is kept",
                 "\x7f"
                 "a\n",
                 {{1,
                   "\x7f"
                   "a"}}},
        LineCase{"CR before LF is a blank", "%a b 1 2\r\n", {{1, "%a b 1 2 "}}},
        LineCase{"last line without newline", "x\ny", {{1, "x"}, {2, "y"}}},
        LineCase{"empty file", "", {}},
        LineCase{"600 characters: 511 then 89",
                 k600 + "\nz\n",
                 {{1, k600.substr(0, 511)}, {1, k600.substr(511)}, {2, "z"}}},
        LineCase{"511 characters: the newline comes alone",
                 k511 + "\nz\n",
                 {{1, k511}, {1, ""}, {2, "z"}}},
        LineCase{"NUL ends the text, not the line",
                 std::string("ab\0cd\nnext\n", 11),
                 {{1, "ab"}, {2, "next"}}},
        LineCase{"NUL inside a full piece: the rest is still the same line",
                 std::string("a\0", 2) + k600 + "\nz\n",
                 {{1, "a"}, {1, k600.substr(0, 91)}, {2, "z"}}},
        LineCase{"NUL as the last byte of a full piece",
                 k600.substr(0, 510) + std::string(1, '\0') + "tail\nz\n",
                 {{1, k600.substr(0, 510)}, {1, "tail"}, {2, "z"}}}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores. The cast is needed because
      // isalnum is undefined for negative char values.
      std::string name = info.param.name;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// ---- Field scanning -------------------------------------------------------

// Field masks: bit i stands for field i.
struct HeaderCase {
  // A legal test name already, used without conversion.
  const char* name;
  std::string text;
  std::string groupName;
  std::string blockName;
  // A number that doesn't convert is expected as 0, so converted is what tells a real 0 from a
  // missing one.
  int32_t init;
  int32_t count;
  // Fields that received a value. When only the count is missing this is 0b0111.
  unsigned converted;
  // Fields that held a number outside the 32-bit range. Their bit is clear in converted, but the
  // scan goes on behind them.
  unsigned tooWide;
  // Names shortened to 49 characters. A cut name still counts as converted.
  unsigned cut;
  // Index of the first field that is missing or isn't a number, 4 when there is none. A number
  // that is merely too wide doesn't stop the scan: "a b -2147483649 0" loses field 2 and still
  // ends at 4.
  int stoppedAt;
};

class ScanHeaderCases : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ScanHeaderCases, ConvertsLikeTheCScannerWithoutSpilling) {
  const HeaderCase& c = GetParam();
  // The scan result is checked along with the values, since several cases give the same zeros for
  // different reasons.
  const HeaderFields header = ScanHeaderLine(c.text.c_str());
  EXPECT_EQ(header.groupName, c.groupName);
  EXPECT_EQ(header.blockName, c.blockName);
  EXPECT_EQ(header.initModelIndex, c.init);
  EXPECT_EQ(header.groupAnimCount, c.count);
  EXPECT_EQ(header.scan.converted, c.converted);
  EXPECT_EQ(header.scan.tooWide, c.tooWide);
  EXPECT_EQ(header.scan.cut, c.cut);
  EXPECT_EQ(header.scan.stoppedAt, c.stoppedAt);
}

// Both exceed the 49 characters kept, and their different lengths and letters keep a group name
// from passing as a block name.
const std::string k60(60, 'g');
const std::string k55(55, 'k');

// The scan ends at the first field it can't convert. In "man ped x 173" the x stops it at field 2,
// so the count stays 0 although 173 would convert. A number ends at its first non-digit, so
// "12abc" gives 12, and a sign without digits is no number. The int32_limits case holds the
// smallest and largest values that still convert.
INSTANTIATE_TEST_SUITE_P(
    Headers, ScanHeaderCases,
    ::testing::Values(
        HeaderCase{"all_four_fields", "man ped    1  173", "man", "ped", 1, 173, 0b1111, 0, 0, 4},
        HeaderCase{"leading_blanks_and_trailing_text", "   man ped 1 173 and more", "man", "ped", 1,
                   173, 0b1111, 0, 0, 4},
        HeaderCase{"count_missing", "man ped 1", "man", "ped", 1, 0, 0b0111, 0, 0, 3},
        HeaderCase{"init_not_a_number", "man ped x 173", "man", "ped", 0, 0, 0b0011, 0, 0, 2},
        HeaderCase{"count_ends_at_letters", "man ped 1 12abc", "man", "ped", 1, 12, 0b1111, 0, 0,
                   4},
        HeaderCase{"signed_numbers", "man ped +7 -5", "man", "ped", 7, -5, 0b1111, 0, 0, 4},
        HeaderCase{"lone_minus_sign", "man ped - 5", "man", "ped", 0, 0, 0b0011, 0, 0, 2},
        HeaderCase{"int32_limits", "a b -2147483648 2147483647", "a", "b", INT32_MIN, INT32_MAX,
                   0b1111, 0, 0, 4},
        HeaderCase{"group_name_cut_at_49", k60 + " ped 1 173", k60.substr(0, 49), "ped", 1, 173,
                   0b1111, 0, 0b0001, 4},
        HeaderCase{"block_name_cut_at_49", "man " + k55 + " 1 173", "man", k55.substr(0, 49), 1,
                   173, 0b1111, 0, 0b0010, 4},
        HeaderCase{"empty_line", "", "", "", 0, 0, 0, 0, 0, 0},
        HeaderCase{"group_name_only", "man", "man", "", 0, 0, 0b0001, 0, 0, 1},
        // A colon follows the digits in the character set, but is no digit.
        HeaderCase{"init_is_a_colon", "man ped : 5", "man", "ped", 0, 0, 0b0011, 0, 0, 2},
        HeaderCase{"count_ends_at_a_colon", "man ped 1 17:3", "man", "ped", 1, 17, 0b1111, 0, 0,
                   4}),
    test_support::CaseName{});

// A number outside the 32-bit range loses only its own field.
INSTANTIATE_TEST_SUITE_P(
    NumbersOutOfRange, ScanHeaderCases,
    ::testing::Values(
        HeaderCase{"count_above_int32", "a b 1 2147483648", "a", "b", 1, 0, 0b0111, 0b1000, 0, 4},
        HeaderCase{"init_below_int32", "a b -2147483649 0", "a", "b", 0, 0, 0b1011, 0b0100, 0, 4},
        HeaderCase{"init_of_eleven_digits", "man ped 99999999999 2", "man", "ped", 0, 2, 0b1011,
                   0b0100, 0, 4},
        HeaderCase{"init_of_twenty_digits", "a b 99999999999999999999 3", "a", "b", 0, 3, 0b1011,
                   0b0100, 0, 4},
        HeaderCase{"too_wide_number_followed_by_letter", "a b 99999999999x 3", "a", "b", 0, 0,
                   0b0011, 0b0100, 0, 3}),
    test_support::CaseName{});

// Like HeaderCase, but with three fields: bit 0 is the name, bit 1 the id and bit 2 the flags.
struct AnimCase {
  const char* name;
  std::string text;
  std::string animName;
  int32_t id;
  // The full 32-bit number as scanned. The split into two 16-bit halves is only seen in the stored
  // descriptors.
  int32_t flags;
  unsigned converted;
  unsigned tooWide;
  unsigned cut;
  int stoppedAt;  // the first field missing or not a number; 3 when none is
};

class ScanAnimCases : public ::testing::TestWithParam<AnimCase> {};

TEST_P(ScanAnimCases, ConvertsLikeTheCScannerWithoutSpilling) {
  const AnimCase& c = GetParam();
  // Scans the line alone, without a group around it, so a failure here points at field scanning
  // and not at group reading.
  const AnimFields anim = ScanAnimLine(c.text.c_str());
  EXPECT_EQ(anim.name, c.animName);
  EXPECT_EQ(anim.animId, c.id);
  EXPECT_EQ(anim.flags, c.flags);
  EXPECT_EQ(anim.scan.converted, c.converted);
  EXPECT_EQ(anim.scan.tooWide, c.tooWide);
  EXPECT_EQ(anim.scan.cut, c.cut);
  EXPECT_EQ(anim.scan.stoppedAt, c.stoppedAt);
}

// Long enough to be cut at 49 with 21 characters left over, which the scan must skip before it
// looks for the id.
const std::string k70(70, 'w');

// No blank is needed between two numbers: in "walk 12-3" the id ends at the minus sign, which then
// starts the flags, -3. In "walk 12:5 3" the colon ends the id as well but can't start a number,
// so the flags stay 0 and the scan stops at field 2.
INSTANTIATE_TEST_SUITE_P(
    Anims, ScanAnimCases,
    ::testing::Values(
        AnimCase{"name_id_and_flags", "walk_civi 173 354", "walk_civi", 173, 354, 0b111, 0, 0, 3},
        AnimCase{"flags_right_after_id", "walk 12-3", "walk", 12, -3, 0b111, 0, 0, 3},
        AnimCase{"name_only", "walk", "walk", 0, 0, 0b001, 0, 0, 1},
        AnimCase{"one_character_name", "w 5 6", "w", 5, 6, 0b111, 0, 0, 3},
        AnimCase{"id_not_a_number", "walk abc 5", "walk", 0, 0, 0b001, 0, 0, 1},
        AnimCase{"flags_not_a_number", "walk 5 x", "walk", 5, 0, 0b011, 0, 0, 2},
        AnimCase{"name_cut_at_49", k70 + " 5 6", k70.substr(0, 49), 5, 6, 0b111, 0, 0b001, 3},
        AnimCase{"empty_line", "", "", 0, 0, 0, 0, 0, 0},
        AnimCase{"id_ends_at_a_colon", "walk 12:5 3", "walk", 12, 0, 0b011, 0, 0, 2},
        AnimCase{"id_is_a_colon", "walk : 3", "walk", 0, 0, 0b001, 0, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// 4294967296 would wrap to 0 in 32 bits, and the expected id is 0 too. The bit in tooWide is what
// shows that the number was refused. The flags behind it still convert, giving 0b101.
INSTANTIATE_TEST_SUITE_P(NumbersOutOfRange, ScanAnimCases,
                         ::testing::Values(AnimCase{"id_of_two_to_the_32", "walk 4294967296 7",
                                                    "walk", 0, 7, 0b101, 0b010, 0, 3},
                                           AnimCase{"flags_above_int32", "walk 3 4294967295",
                                                    "walk", 3, 0, 0b011, 0b100, 0, 3},
                                           AnimCase{"negative_flags", "walk 3 -1", "walk", 3, -1,
                                                    0b111, 0, 0, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Whole files ----------------------------------------------------------

struct FileCase {
  const char* name;
  // The whole content of a data file, line ends included.
  std::string bytes;
  std::string groups;  // as Describe writes them
};

// Shared by two sets of cases below, one for the format's rules and one for mended faults.
class ReadGroupsCases : public ::testing::TestWithParam<FileCase> {};

TEST_P(ReadGroupsCases, ReadsTheGroupsAsTheFormatSays) {
  // The groups are compared as one text, with " | " between them, so a missing or extra group
  // fails as clearly as a wrong field.
  EXPECT_EQ(Describe(ReadText(GetParam().bytes)), GetParam().groups);
}

// The longest name that is kept whole.
const std::string k49(49, 'n');

// 31 lines of 512 bytes and an empty line: the next piece starts 511 bytes before the end of
// the reader's first block of 16384, so it ends there, its text running up to the terminator.
const std::string kUpTo511BeforeTheBlockEnd = [] {
  // Each line is 1 + 510 characters and a newline, 512 bytes. 31 of them and the single newline
  // make 15,873, which leaves 511 bytes up to 16,384. All of these lines are ignored when groups
  // are read.
  std::string lines;
  for (int line = 0; line < 31; ++line) lines += "#" + std::string(510, 'c') + "\n";
  return lines + "\n";
}();

// A header's count is a number of pieces, whatever they hold: comments, empty lines and even
// headers inside the list use it up. The 600-character line therefore fills a list of two, its
// second piece supplies the numbers 1 and 2, and the line after it belongs to no group. In the
// block-end case 2 + 460 + 49 characters make exactly 511. For the host, 65537 keeps its low half,
// 1, and -1 becomes 65535.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadGroupsCases,
    ::testing::Values(
        FileCase{"header with leading blanks and tabs", " \t %man ped 1 1\nwalk 0 7\n",
                 "man/ped/1/1[walk:0:7]"},
        FileCase{"blanks after the percent sign", "%   man ped 1 1\nwalk 0 7\n",
                 "man/ped/1/1[walk:0:7]"},
        FileCase{"commas between fields", "%man,ped,1,1\nwalk,0,7\n", "man/ped/1/1[walk:0:7]"},
        FileCase{"comment inside a list counts, the next line is top level again",
                 "%g b 0 2\na 0 1\n#c 1 2\n#after 3 3\n", "g/b/0/2[a:0:1,#c:1:2]"},
        FileCase{"header inside a list counts as an anim line",
                 "%g b 0 2\na 0 1\n%h b 0 0\n%k b 0 0\n", "g/b/0/2[a:0:1,%h:0:0] | k/b/0/0[]"},
        FileCase{"empty line inside a list counts", "%g b 0 2\na 0 1\n\nz 1 1\n",
                 "g/b/0/2[a:0:1,:0:0]"},
        FileCase{"count 0, the next line is classified", "%g b 0 0\n%h b 0 1\nx 3 4\n",
                 "g/b/0/0[] | h/b/0/1[x:3:4]"},
        FileCase{"lines outside groups are ignored",
                 "junk 1 2\n%g b 0 1\na 0 1\nstray 5 5\n# note\n\n%h b 0 0\n",
                 "g/b/0/1[a:0:1] | h/b/0/0[]"},
        FileCase{"a byte from 0x80 splits a name", "%g b 0 1\nwa\xe9lk 5 6\n", "g/b/0/1[wa:0:0]"},
        FileCase{"a 600-character anim line is two anim lines",
                 "%g b 0 2\n" + k600 + " 1 2\nlast 3 4\n",
                 "g/b/0/2[" + k600.substr(0, 49) + ":0:0," + k600.substr(0, 49) + ":1:2]"},
        // 503 text bytes and 8 blanks fill the first piece; the second starts with 4 more
        // (a closing comment line of 600 bytes keeps the file longer than two pieces).
        FileCase{
            "a header in a piece that starts inside a run of blanks is a header",
            "#" + std::string(502, 'c') + std::string(12, ' ') + "%g b 0 1\na 0 1\n#" + k600 + "\n",
            "g/b/0/1[a:0:1]"},
        FileCase{"a header piece that ends exactly at the end of the first block",
                 kUpTo511BeforeTheBlockEnd + "%g" + std::string(460, ' ') + k49 + "\n%h b 0 0\n",
                 "g/" + k49 + "/0/0[] | h/b/0/0[]"},
        FileCase{"flags keep their low 16 bits for the host", "%g b 0 2\na 1 65537\nb 2 -1\n",
                 "g/b/0/2[a:1:1,b:2:65535]"},
        FileCase{"a 49-character name is kept whole",
                 "%" + k49 + " " + k49 + " 1 1\n" + k49 + " 2 3\n",
                 k49 + "/" + k49 + "/1/1[" + k49 + ":2:3]"}),
    [](const auto& info) {
      // Names that differ only in punctuation would become the same test name, and names within
      // one suite must be unique.
      std::string name = info.param.name;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// ---- Mended faults ----------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    MendedFaults, ReadGroupsCases,
    ::testing::Values(
        FileCase{"long header names are cut without moving the fields after them",
                 "%" + k60 + " " + k55 + " 3 1\na 0 1\n",
                 k60.substr(0, 49) + "/" + k55.substr(0, 49) + "/3/1[a:0:1]"},
        FileCase{"a long anim name is cut without moving id and flags",
                 "%g b 0 1\n" + k70 + " 17 18\n", "g/b/0/1[" + k70.substr(0, 49) + ":17:18]"},
        FileCase{"a negative count reads no lines, the next header still starts a group",
                 "%g b 0 -1\na 0 1\n%h b 0 1\nb 1 1\n", "g/b/0/0[] | h/b/0/1[b:1:1]"},
        FileCase{"the file ends inside a list: the count is what was read",
                 "%g b 0 5\na 0 1\nb 1 2\n", "g/b/0/2[a:0:1,b:1:2]"},
        FileCase{"fields that do not convert are 0, not the previous line's",
                 "%g b 0 3\na 7 9\nb\nc 4\n", "g/b/0/3[a:7:9,b:0:0,c:4:0]"},
        FileCase{"a header without fields keeps its place", "%g1 b 0 1\na 0 1\n%\n%g3 b 0 0\n",
                 "g1/b/0/1[a:0:1] | //0/0[] | g3/b/0/0[]"},
        FileCase{"a number out of range loses only its own field",
                 "%man ped 99999999999 2\na 0 1\nb 1 4294967295\n", "man/ped/0/2[a:0:1,b:1:0]"},
        FileCase{"a header whose count does not convert reads no lines",
                 "%g b 1 many\na 0 1\n%h b 0 0\n", "g/b/1/0[] | h/b/0/0[]"}),
    [](const auto& info) {
      // These cases run under their own prefix, so their names only have to differ from each
      // other, not from those in Files.
      std::string name = info.param.name;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(ReadGroups, HoldsAsManyAnimationsAsTheCountSaysBeyond500) {
  // Every name and id carries its index, so the last entry shows that nothing before it was lost
  // or doubled.
  std::string bytes = "%big blk 0 600\n";
  for (int index = 0; index < 600; ++index) {
    bytes += "anim" + std::to_string(index) + " " + std::to_string(index) + " 1\n";
  }
  const brenmoth::GroupList groups = ReadText(bytes);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].groupAnimCount, 600u);
  // The views don't own their characters, so groups has to outlive them.
  const std::vector<std::string_view> names = brenmoth::AnimNamesOf(groups[0]);
  ASSERT_EQ(names.size(), 600u);
  // Names and descriptors are separate lists that belong together by index, so both must have the
  // full length.
  ASSERT_EQ(groups[0].animDescriptors.size(), 600u);
  EXPECT_EQ(names[599], "anim599");
  EXPECT_EQ(groups[0].animDescriptors[599].animId, 599);
}

// Reads one group of names with these lengths and expects them back whole.
void ExpectNamesOfLengthsReadBack(const std::vector<int>& lengths) {
  // The count in the header is the number of lengths, so each name becomes one animation line of a
  // single group.
  std::string bytes = "%g b 0 " + std::to_string(lengths.size()) + "\n";
  std::vector<std::string> expected;
  for (const int length : lengths) {
    // Each name is filled with its own letter: three names of length 2 are aa, bb and cc. Names of
    // equal length would otherwise look the same even if one had overwritten another.
    expected.emplace_back(static_cast<std::size_t>(length), 'a' + expected.size() % 26);
    bytes += expected.back() + " 1 2\n";
  }
  const brenmoth::GroupList groups = ReadText(bytes);
  ASSERT_EQ(groups.size(), 1u);
  const std::vector<std::string_view> names = brenmoth::AnimNamesOf(groups[0]);
  // Fatal, because the loop uses the same index into both lists.
  ASSERT_EQ(names.size(), expected.size());
  for (std::size_t index = 0; index < names.size(); ++index) {
    ASSERT_EQ(names[index], expected[index]) << "name " << index;
  }
}

// Names of every length a name can have, alone, three alike, and every pair
// (which leaves every possible room after the first): each reads back whole,
// and the test heap stops the program if keeping one wrote past the block
// that holds it.
TEST(ReadGroups, KeepsNamesOfEveryLengthWithinTheirStorage) {
  // Signed, to match the loop counters and the lengths passed on.
  const int longest = static_cast<int>(brenmoth::kMaxNameLength);
  for (int first = 1; first <= longest; ++first) {
    // The comparisons fail inside the helper, where only the index of a name is known, so the
    // trace adds which first length was being tried.
    SCOPED_TRACE("first name's length " + std::to_string(first));
    // The group is destroyed when each call returns, and that is when the test heap checks the
    // bytes behind its blocks. An overrun is thus caught in the call that caused it.
    ExpectNamesOfLengthsReadBack({first});
    ExpectNamesOfLengthsReadBack({first, first, first});
    // For a longest length of 49 this gives 2,401 pairs, which stays quick because each file has
    // only three lines.
    for (int second = 1; second <= longest; ++second) ExpectNamesOfLengthsReadBack({first, second});
  }
}

TEST(ReadGroups, StoresTheFlagsNumberAs32Bits) {
  const brenmoth::GroupList groups = ReadText("%g b 0 3\na 1 354\nb 2 65537\nc 3 -1\n");
  ASSERT_EQ(groups.size(), 1u);
  // Low half first, then the upper half. 65537 is 1 * 65536 + 1, so both halves are 1, and -1 sets
  // every bit of both.
  const uint16_t expected[][2] = {{354, 0}, {1, 1}, {0xFFFF, 0xFFFF}};
  for (std::size_t index = 0; index < 3; ++index) {
    EXPECT_EQ(groups[0].animDescriptors[index].flags, expected[index][0]) << index;
    EXPECT_EQ(groups[0].animDescriptors[index].flagsUpperHalf, expected[index][1]) << index;
  }
}

TEST(ReadGroups, AHugeCountCostsOnlyTheLinesThatExist) {
  // The largest count that converts. Reserving room for it up front would ask for billions of
  // entries.
  const brenmoth::GroupList groups = ReadText("%g b 0 2147483647\na 0 1\n");
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].groupAnimCount, 1u);
  // The bound leaves room for a modest first reservation, but not for one taken from the count.
  EXPECT_LE(groups[0].animDescriptors.capacity(), 512u);
  EXPECT_LE(groups[0].animNamePointers.capacity(), 512u);
}

// Keeps the notes the reader gives, their text copied.
class NoteCollector : public brenmoth::ReadObserver {
 public:
  // Owns its text as a string, so the notes can be examined after reading has ended.
  struct Kept {
    uint32_t lineNumber;
    brenmoth::LineRole role;
    bool endsLine;
    uint32_t group;
    std::string text;
  };
  void OnLine(const brenmoth::LineNote& note) override {
    notes.push_back({note.lineNumber, note.role, note.endsLine, note.group, note.text});
  }
  // Limits go into a list of their own, so a test can check that reading stopped once and at which
  // line.
  void OnLimit(brenmoth::ReadStop stop, uint32_t lineNumber) override {
    stops.emplace_back(stop, lineNumber);
  }
  std::vector<Kept> notes;
  std::vector<std::pair<brenmoth::ReadStop, uint32_t>> stops;
};

// Reads `bytes` with an observer, keeping the groups in `groups`.
brenmoth::ReadResult ReadObserved(const std::string& bytes, NoteCollector& collector,
                                  brenmoth::GroupList& groups,
                                  brenmoth::ReadLimits limits = brenmoth::kReadLimits) {
  // The stream is opened and closed here. The caller supplies the group list and the collector, so
  // both can still be examined after the read.
  brenmoth::DataLineReader reader;
  reader.file = StreamOf(bytes);
  const brenmoth::ReadResult result = brenmoth::ReadGroups(reader, &groups, &collector, limits);
  std::fclose(reader.file);
  return result;
}

TEST(ReadGroups, NotesEachLineWithItsRoleAndLineNumber) {
  NoteCollector collector;
  brenmoth::GroupList groups;
  ReadObserved("# c\n%g b 0 1\n" + k600 + "\nafter\n", collector, groups);
  const std::vector<NoteCollector::Kept>& notes = collector.notes;
  // Fatal, as the loop uses the same index into the five expected entries.
  ASSERT_EQ(notes.size(), 5u);
  const std::pair<uint32_t, brenmoth::LineRole> expected[] = {{1, brenmoth::LineRole::Ignored},
                                                              {2, brenmoth::LineRole::Header},
                                                              {3, brenmoth::LineRole::Anim},
                                                              {3, brenmoth::LineRole::Ignored},
                                                              {4, brenmoth::LineRole::Ignored}};
  for (std::size_t index = 0; index < notes.size(); ++index) {
    EXPECT_EQ(notes[index].lineNumber, expected[index].first) << index;
    EXPECT_EQ(notes[index].role, expected[index].second) << index;
  }
}

TEST(ReadGroups, NotesWhichPieceEndsItsLineAndTheWholePiece) {
  NoteCollector collector;
  brenmoth::GroupList groups;
  // The first piece takes 511 of the 600 characters and so holds no newline. The second takes the
  // remaining 89 together with it.
  ReadObserved(k600 + "\n  x\n", collector, groups);
  ASSERT_EQ(collector.notes.size(), 3u);
  EXPECT_FALSE(collector.notes[0].endsLine);
  EXPECT_TRUE(collector.notes[1].endsLine);
  EXPECT_TRUE(collector.notes[2].endsLine);
  // A note's text keeps the newline, unlike the text ReadDataLine returns.
  EXPECT_EQ(collector.notes[2].text, "x\n") << "the text runs from the first non-blank";
}

// ---- Limits -----------------------------------------------------------------

TEST(ReadGroups, StopsBeforeTheGroupPastTheLimit) {
  NoteCollector collector;
  brenmoth::GroupList groups;
  const brenmoth::ReadResult result = ReadObserved(
      "%a b 0 1\nx 0 0\n%b b 0 0\n# c\n%c b 0 1\ny 0 0\n", collector, groups, {2, 100});
  EXPECT_EQ(Describe(groups), "a/b/0/1[x:0:0] | b/b/0/0[]");
  EXPECT_EQ(result.stop, brenmoth::ReadStop::GroupLimit);
  ASSERT_EQ(collector.stops.size(), 1u);
  EXPECT_EQ(collector.stops[0].first, brenmoth::ReadStop::GroupLimit);
  EXPECT_EQ(collector.stops[0].second, 5u);
  EXPECT_EQ(collector.notes.back().lineNumber, 4u) << "nothing from the stop on is read";
}

TEST(ReadGroups, StopsAtTheAnimationLinePastTheLimitKeepingWhatWasRead) {
  NoteCollector collector;
  brenmoth::GroupList groups;
  const brenmoth::ReadResult result = ReadObserved(
      "%a b 0 2\nx 0 0\ny 1 0\n%b b 0 2\nz 0 0\nw 1 0\n%c b 0 0\n", collector, groups, {10, 3});
  // The second group stays with the one line it has, its count lowered from 2 to 1.
  EXPECT_EQ(Describe(groups), "a/b/0/2[x:0:0,y:1:0] | b/b/0/1[z:0:0]");
  EXPECT_EQ(result.stop, brenmoth::ReadStop::AnimLineLimit);
  ASSERT_EQ(collector.stops.size(), 1u);
  EXPECT_EQ(collector.stops[0].second, 6u);
}

// The limits the player documentation gives: 1,000 groups, 500,000 animation
// lines in all.
TEST(ReadDataFile, KeepsAThousandGroupsAtMost) {
  std::string bytes;
  // Numbered from 1, so the last group kept carries the limit in its name.
  for (int group = 1; group <= 1001; ++group) bytes += "%g" + std::to_string(group) + " b 0 0\n";
  const brenmoth::GroupList groups = ReadText(bytes);
  ASSERT_EQ(groups.size(), 1000u);
  EXPECT_STREQ(groups.back().groupName, "g1000");
}

TEST(ReadDataFile, KeepsHalfAMillionAnimationLinesAtMost) {
  // The first group uses two of the 500,000 lines, so the big one can keep 499,998 although
  // 500,000 follow it. Its header asks for more than the file holds, so the limit ends the list
  // and not the count.
  std::string bytes = "%first b 0 2\na 0 0\nb 1 0\n%big b 0 600000\n";
  for (int line = 0; line < 500000; ++line) bytes += "c 2 0\n";
  bytes += "%after b 0 0\n";
  const brenmoth::GroupList groups = ReadText(bytes);
  // The header behind the big group must not appear, since reaching the limit ends the whole file
  // and not just the group.
  ASSERT_EQ(groups.size(), 2u) << "reading stops inside the big group";
  EXPECT_EQ(groups[0].groupAnimCount, 2u);
  EXPECT_EQ(groups[1].groupAnimCount, 499998u);
}

TEST(ReadDataFile, AMissingFileLeavesTheListEmpty) {
  ScratchFolder folder;
  // Empty from the start, so the check below shows that a failed open adds nothing.
  brenmoth::GroupList groups;
  EXPECT_EQ(brenmoth::ReadDataFile(folder.File("none.dat").c_str(), groups),
            brenmoth::ReadOutcome::CannotOpen);
  EXPECT_TRUE(groups.empty());
}

TEST(ReadDataFile, AFolderInPlaceOfTheFileReadsNothing) {
  ScratchFolder folder;
  brenmoth::GroupList groups;
  // On Linux a folder can be opened for reading, and only the read itself fails. That is why the
  // outcome differs from that of a missing file.
  EXPECT_EQ(brenmoth::ReadDataFile(folder.path().c_str(), groups),
            brenmoth::ReadOutcome::ReadFailed);
  EXPECT_TRUE(groups.empty());
}

}  // namespace
}  // namespace anim_test
