// msvcrt's string, wide-string, number and character-class functions, and its errno values and
// messages, where they could differ from glibc's.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "tests/platform/services.h"
#include "tests/platform/wine_differences.h"
#include "tests/test_case_name.h"

namespace {

using test_support::PrintTo;

namespace crt = services::msvcrt;

// ---- Comparisons answer -1, 0 or 1 ---------------------------------------------------------

struct CompareCase {
  const char* name;
  // Wrapping each call in a function without arguments lets functions with different parameters,
  // some with a length and some wide, share one table.
  std::function<int()> compare;
  int expected;
};

class MsvcrtCompare : public testing::TestWithParam<CompareCase> {};

TEST_P(MsvcrtCompare, AnswersTheSignAsMinusOneZeroOrOne) {
  SKIP_WHERE_WINE_DIFFERS();
  EXPECT_EQ(GetParam().compare(), GetParam().expected);
}

// The answer is the sign, not the distance: "z" against "a" gives 1, not 25. Bytes count as
// unsigned, so 0xff is above 0x01. Case is folded to lower: '_' (0x5F) is below 'a' (0x61),
// whereas folding to upper case would put it above 'A' (0x41). In "ab" against "ABC" the NUL meets
// 'c', so the shorter text is less. Wide characters compare by unit value, 0xE9 above 0x7A.
INSTANTIATE_TEST_SUITE_P(
    Functions, MsvcrtCompare,
    testing::Values(
        CompareCase{"StrcmpLess", [] { return crt::strcmp("apple", "pear"); }, -1},
        CompareCase{"StrcmpGreaterByFarIsStillOne", [] { return crt::strcmp("z", "a"); }, 1},
        CompareCase{"StrcmpEqual", [] { return crt::strcmp("same", "same"); }, 0},
        CompareCase{"StrncmpEqualPrefix", [] { return crt::strncmp("abcX", "abcY", 3); }, 0},
        CompareCase{"StrncmpDiffers", [] { return crt::strncmp("abcX", "abcY", 4); }, -1},
        CompareCase{"MemcmpHighByteIsGreater", [] { return crt::memcmp("\xff", "\x01", 1); }, 1},
        CompareCase{"StricmpIgnoresCase", [] { return crt::_stricmp("HeLLo", "hello"); }, 0},
        CompareCase{"StricmpFoldsToLowerCase", [] { return crt::_stricmp("_", "A"); }, -1},
        CompareCase{"StrnicmpPrefix", [] { return crt::_strnicmp("ABCx", "abcy", 3); }, 0},
        CompareCase{"StrnicmpShorterIsLess", [] { return crt::_strnicmp("ab", "ABC", 5); }, -1},
        CompareCase{"WcscmpByUnits", [] { return crt::wcscmp(u"\u00e9", u"z"); }, 1},
        CompareCase{"WcsncmpPrefix", [] { return crt::wcsncmp(u"abX", u"abY", 2); }, 0}),
    testing::PrintToStringParamName());

// ---- Searching and copying -----------------------------------------------------------------

TEST(MsvcrtStrings, SearchFunctionsFindWhatCDescribes) {
  // Offsets used below: '=' 4, 'v' 6, ';' 11, the last 'e' 16, the NUL 17.
  const char* text = "key = value; more";
  EXPECT_EQ(crt::strlen(text), 17u);
  EXPECT_EQ(crt::strchr(text, '='), text + 4);
  // The terminator counts as part of the string, so searching for NUL finds it instead of
  // answering null.
  EXPECT_EQ(crt::strchr(text, '\0'), text + 17);
  EXPECT_EQ(crt::strrchr(text, 'e'), text + 16);
  EXPECT_EQ(crt::strstr(text, "value"), text + 6);
  EXPECT_EQ(crt::strstr(text, "absent"), nullptr);
  // Takes k, e and y in any order and stops at the blank.
  EXPECT_EQ(crt::strspn(text, "eky"), 3u);
  // The nearest character of the set decides: '=' at 4 comes before ';' at 11, although ';' is
  // listed first.
  EXPECT_EQ(crt::strcspn(text, ";="), 4u);
  EXPECT_EQ(crt::strpbrk(text, ";"), text + 11);
  EXPECT_EQ(crt::memchr(text, 'v', 17), text + 6);
  // A limit of 6 covers offsets 0 to 5, and the 'v' sits just outside it.
  EXPECT_EQ(crt::memchr(text, 'v', 6), nullptr);
}

TEST(MsvcrtStrings, CopyFunctionsFillAsCDescribes) {
  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(crt::strcpy(buffer, "ab"), buffer);
  EXPECT_EQ(crt::strcat(buffer, "cd"), buffer);
  // Takes 2 of the 4 characters and then adds a NUL of its own.
  EXPECT_EQ(crt::strncat(buffer, "efgh", 2), buffer);
  EXPECT_STREQ(buffer, "abcdef");
  EXPECT_EQ(crt::strncpy(buffer, "xy", 4), buffer);
  // The 'e' at offset 4 is left from "abcdef": strncpy fills exactly 4 bytes, two letters and two
  // NULs. The length is explicit because of those NULs.
  EXPECT_EQ(std::string(buffer, 5), std::string("xy\0\0e", 5)) << "strncpy pads with NULs";
  crt::memset(buffer, 'z', 3);
  crt::memcpy(buffer + 3, "123", 3);
  // Source and target overlap: "zzz12" moves up by one, so "zzz123" becomes "zzzz12". Copying
  // forward byte by byte would spread the first z over everything.
  crt::memmove(buffer + 1, buffer, 5);
  EXPECT_EQ(std::string(buffer, 6), "zzzz12");
  char* copy = crt::_strdup("dup");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "dup");
  // The copy comes from msvcrt's heap, so msvcrt's free must release it.
  crt::free(copy);
}

TEST(MsvcrtStrings, WideFunctionsWorkOnSixteenBitCharacters) {
  win::WChar buffer[8] = {};
  EXPECT_EQ(crt::wcslen(u"wide\u00e9"), 5u);
  EXPECT_EQ(crt::wcscpy(buffer, u"copy"), buffer);
  EXPECT_EQ(std::u16string(buffer), u"copy");
  EXPECT_EQ(crt::wcschr(buffer, u'p'), buffer + 2);
  // As with strchr, the terminator can be found, here behind the four letters.
  EXPECT_EQ(crt::wcschr(buffer, u'\0'), buffer + 4);
  EXPECT_EQ(crt::wcschr(buffer, u'z'), nullptr);
}

// ---- Numbers ---------------------------------------------------------------------------------

struct StrtodCase {
  const char* name;
  const char* text;
  double expectedValue;
  // Counted from the start of the text, so leading blanks are included once a number follows them.
  size_t expectedLength;  // characters taken
};

class MsvcrtStrtod : public testing::TestWithParam<StrtodCase> {};

TEST_P(MsvcrtStrtod, ReadsOnlyMsvcrtsDecimalSyntax) {
  const StrtodCase& c = GetParam();
  char* end = nullptr;

  EXPECT_EQ(crt::strtod(c.text, &end), c.expectedValue);
  // end shows where reading stopped. With no number at all it must equal the start, which sets
  // "inf" with length 0 apart from a real zero such as the "0" of "0x10" with length 1.
  EXPECT_EQ(static_cast<size_t>(end - c.text), c.expectedLength);
  EXPECT_EQ(crt::atof(c.text), c.expectedValue);
}

// " \t-.5;" takes 5 characters: blank, tab, sign, point and digit. In "2e+" the exponent has no
// digits, so the 'e' and '+' are given back and 1 character is taken. "0x10" ends at the 'x' after
// a plain 0. ".e1" has no digit around its point, so nothing is taken.
INSTANTIATE_TEST_SUITE_P(Texts, MsvcrtStrtod,
                         testing::Values(StrtodCase{"FractionAndExponent", "1.5e3x", 1500.0, 5},
                                         StrtodCase{"LeadingBlanksAndSign", " \t-.5;", -0.5, 5},
                                         StrtodCase{"ExponentWithoutDigitsIsLeftOut", "2e+", 2.0,
                                                    1},
                                         StrtodCase{"HexadecimalIsNotANumber", "0x10", 0.0, 1},
                                         StrtodCase{"InfinityWordIsNotANumber", "inf", 0.0, 0},
                                         StrtodCase{"NanWordIsNotANumber", "nan", 0.0, 0},
                                         StrtodCase{"PointAloneIsNotANumber", ".e1", 0.0, 0}),
                         testing::PrintToStringParamName());

TEST(MsvcrtNumbers, IntegersSaturateWithErange) {
  SKIP_WHERE_WINE_DIFFERS();
  char* end = nullptr;
  *crt::_errno() = 0;
  // 99999999999 is beyond a 32-bit long, whose largest value is 2147483647; the result stops at
  // that limit instead of wrapping.
  EXPECT_EQ(crt::strtol("99999999999", &end, 10), LONG_MAX);
  EXPECT_EQ(*crt::_errno(), crt::kErange);
  EXPECT_EQ(crt::atoi("-99999999999"), INT_MIN);
  EXPECT_EQ(crt::atol(" 42abc"), 42);
  // Base 0 lets the prefix choose: 0x makes it 16, and 0x1f is 31.
  EXPECT_EQ(crt::strtol("0x1f", &end, 0), 31);
  EXPECT_EQ(*end, '\0');
  // A minus sign is accepted and the value is negated in unsigned arithmetic, so -1 becomes the
  // largest value. The end pointer may be null.
  EXPECT_EQ(crt::strtoul("-1", nullptr, 10), ULONG_MAX);
}

// ---- Character classes -----------------------------------------------------------------------

struct ClassCase {
  const char* name;
  int (*classify)(int);
  int character;
  // For toupper and tolower this is the converted character instead.
  int expected;  // msvcrt's mask bits
};

class MsvcrtCharacterClass : public testing::TestWithParam<ClassCase> {};

TEST_P(MsvcrtCharacterClass, AnswersMsvcrtsMaskBits) {
  SKIP_WHERE_WINE_DIFFERS();
  EXPECT_EQ(GetParam().classify(GetParam().character), GetParam().expected);
}

// The bits seen here are 0x1 upper, 0x2 lower, 0x4 digit, 0x8 space, 0x80 hexadecimal and 0x100
// alphabetic. A function answers just the bits that it tests: isalpha('a') gives 0x100 + 0x2 =
// 0x102, while isxdigit('F') gives 0x80 without the upper-case bit. Callers may therefore compare
// with 0, but not with 1. Bytes from 0x80 up have no class and no case in the "C" locale, and EOF
// must be accepted as input.
INSTANTIATE_TEST_SUITE_P(
    CLocale, MsvcrtCharacterClass,
    testing::Values(ClassCase{"LowerLetterIsAlpha", crt::isalpha, 'a', 0x102},
                    ClassCase{"UpperLetterIsAlpha", crt::isalpha, 'Q', 0x101},
                    ClassCase{"DigitIsNotAlpha", crt::isalpha, '7', 0},
                    ClassCase{"DigitIsAlnum", crt::isalnum, '7', 0x4},
                    ClassCase{"LetterIsAlnum", crt::isalnum, 'z', 0x102},
                    ClassCase{"Digit", crt::isdigit, '0', 0x4},
                    ClassCase{"VerticalTabIsSpace", crt::isspace, '\v', 0x8},
                    ClassCase{"BlankIsSpace", crt::isspace, ' ', 0x8},
                    ClassCase{"NulIsNotSpace", crt::isspace, 0, 0},
                    ClassCase{"Upper", crt::isupper, 'A', 0x1},
                    ClassCase{"LowerIsNotUpper", crt::isupper, 'a', 0},
                    ClassCase{"Lower", crt::islower, 'b', 0x2},
                    ClassCase{"HexLetter", crt::isxdigit, 'F', 0x80},
                    ClassCase{"NonHexLetter", crt::isxdigit, 'g', 0},
                    ClassCase{"HighByteHasNoClassInTheCLocale", crt::isalpha, 0xE9, 0},
                    ClassCase{"EndOfFileHasNoClass", crt::isspace, EOF, 0},
                    ClassCase{"ToUpper", crt::toupper, 'q', 'Q'},
                    ClassCase{"ToUpperLeavesOthers", crt::toupper, '1', '1'},
                    ClassCase{"ToLower", crt::tolower, 'Q', 'q'},
                    ClassCase{"ToLowerLeavesHighBytes", crt::tolower, 0xC9, 0xC9}),
    testing::PrintToStringParamName());

// ---- errno -----------------------------------------------------------------------------------

struct ErrnoCase {
  const char* name;
  int linuxValue;
  // Written as a number, because the errno macros of the host's headers have the host's values.
  int msvcrtValue;
  const char* message;  // strerror of the msvcrt value
};

class MsvcrtErrno : public testing::TestWithParam<ErrnoCase> {};

TEST_P(MsvcrtErrno, UsesMsvcrtsNumberAndMessage) {
  SKIP_WHERE_WINE_DIFFERS();
#if !defined(_WIN32)
  // The stand-in reaches msvcrt's number from the Linux one the C library set.
  EXPECT_EQ(crt::ErrnoFromLinux(GetParam().linuxValue), GetParam().msvcrtValue);
#endif
  // strerror is asked with msvcrt's number, not the host's; the two sets overlap with different
  // meanings.
  EXPECT_STREQ(crt::strerror(GetParam().msvcrtValue), GetParam().message);
}

// On Linux EDEADLK is 35 and ENAMETOOLONG is 36, while msvcrt has 36 and 38, so an untranslated 36
// would name the wrong error. ELOOP has no number of its own in msvcrt and becomes 2, sharing
// ENOENT's message.
INSTANTIATE_TEST_SUITE_P(
    Values, MsvcrtErrno,
    testing::Values(ErrnoCase{"NoSuchFile", ENOENT, 2, "No such file or directory"},
                    ErrnoCase{"OutOfMemory", ENOMEM, 12, "Not enough space"},
                    ErrnoCase{"Busy", EBUSY, 16, "Resource device"},
                    ErrnoCase{"Deadlock", EDEADLK, 36, "Resource deadlock avoided"},
                    ErrnoCase{"NameTooLong", ENAMETOOLONG, 38, "Filename too long"},
                    ErrnoCase{"NotEmpty", ENOTEMPTY, 41, "Directory not empty"},
                    ErrnoCase{"IllegalSequence", EILSEQ, 42, "Illegal byte sequence"},
                    ErrnoCase{"LinuxOnlyLoopIsNoSuchFile", ELOOP, 2, "No such file or directory"},
                    ErrnoCase{"NoError", 0, 0, "No error"}),
    testing::PrintToStringParamName());

TEST(MsvcrtErrno, UnknownValuesHaveTheUnknownMessage) {
  // 35 is a gap between assigned numbers, 1000 lies above them and -1 below, so a look-up by
  // number has to check both ends as well as the gaps.
  EXPECT_STREQ(crt::strerror(35), "Unknown error");
  EXPECT_STREQ(crt::strerror(1000), "Unknown error");
  EXPECT_STREQ(crt::strerror(-1), "Unknown error");
}

TEST(MsvcrtErrno, EachThreadHasItsOwn) {
  *crt::_errno() = crt::kEdom;
  // Starts at -1 so that the 0 expected later can only have come from the other thread.
  int seenByOther = -1;
  std::thread other([&] { seenByOther = *crt::_errno(); });
  other.join();
  EXPECT_EQ(seenByOther, 0);
  // Reading errno in the other thread must not disturb the value set here.
  EXPECT_EQ(*crt::_errno(), crt::kEdom);
}

}  // namespace
