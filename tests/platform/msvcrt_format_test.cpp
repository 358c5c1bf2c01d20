// msvcrt's printf family formats as msvcrt does: its size prefixes, %S / %C, %p, three-digit
// exponents, 1.#INF-style infinities and NaNs, zero-padded strings, _snprintf's ends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "tests/platform/services.h"
#include "tests/platform/wine_differences.h"
#include "tests/test_case_name.h"

namespace {

using test_support::PrintTo;

namespace crt = services::msvcrt;

// The text msvcrt's sprintf makes of a format and its arguments.
std::string Format(const char* format, ...) {
  // vsprintf is given no size, so the text of each case, with its NUL, must fit in these 512
  // bytes.
  char buffer[512];
  va_list arguments;
  va_start(arguments, format);
  const int length = crt::vsprintf(buffer, format, arguments);
  va_end(arguments);
  // A negative length becomes a marker text, since cast to size_t it would ask for a huge string.
  // Building from the length rather than up to the first NUL also checks the returned count: a
  // wrong one changes the text compared.
  return length < 0 ? "<error>" : std::string(buffer, static_cast<size_t>(length));
}

// The "indefinite" NaN of an invalid operation on x86 (sign set, quiet).
double Indefinite() {
  // From the top: sign bit 1, eleven exponent bits all set, then the highest fraction bit, which
  // makes the NaN quiet.
  const uint64_t bits = 0xFFF8000000000000ull;
  double value = 0;
  // Copying the bytes keeps the exact pattern, where a conversion from the integer would give an
  // ordinary large number.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The call sits in a function object because each case passes its own number and types of variadic
// arguments, which a table of values could not hold. It runs inside the test, not while the table
// is built.
struct FormatCase {
  const char* name;
  std::function<std::string()> format;
  const char* expected;
};

class MsvcrtFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(MsvcrtFormat, PrintsAsMsvcrtPrints) {
  SKIP_WHERE_WINE_DIFFERS();
  // A std::string is compared with a C string here, so the contents decide, not the addresses.
  EXPECT_EQ(GetParam().format(), GetParam().expected);
}

// Narrowing: %hd keeps the low 16 bits, so 70000 - 65536 gives 4464 and 65537 gives 1. Infinities
// are rounded as if "1.#INF" were digits: %.2f cuts after 'I', and the 'N' behind it ranks above
// '5', so 'I' goes up to 'J'; %.1f turns '#' into '$' in the same way; %.0f leaves 1, because '#'
// ranks below '5'. A negative width taken from an argument, as -3 for %*d, means left-aligned in 3
// columns.
INSTANTIATE_TEST_SUITE_P(
    Conversions, MsvcrtFormat,
    testing::Values(
        FormatCase{"IntegersWithFlags", [] { return Format("%+05d|%-4d|% d", 42, 7, 3); },
                   "+0042|7   | 3"},
        FormatCase{"UnsignedBases", [] { return Format("%x %X %#x %o %u", 255, 255, 255, 8, 3u); },
                   "ff FF 0xff 10 3"},
        FormatCase{"SixtyFourBitsWithI64AndLl",
                   [] { return Format("%I64d %lld", int64_t{-5000000000}, int64_t{5000000000}); },
                   "-5000000000 5000000000"},
        FormatCase{"ThirtyTwoBitsWithI32AndI", [] { return Format("%I32d %Iu", -1, 7u); }, "-1 7"},
        FormatCase{"ShortWithH", [] { return Format("%hd %hu", 70000, 65537); }, "4464 1"},
        FormatCase{"ExponentHasThreeDigits", [] { return Format("%e %E", 1.5, 12345.0); },
                   "1.500000e+000 1.234500E+004"},
        FormatCase{"GeneralFormExponent", [] { return Format("%g %G", 1e-5, 123456789.0); },
                   "1e-005 1.23457E+008"},
        FormatCase{"FixedPoint", [] { return Format("%.2f|%8.3f|%08.2f", 3.14159, -2.5, -1.5); },
                   "3.14|  -2.500|-0001.50"},
        FormatCase{"LongDoubleIsDouble", [] { return Format("%Lf", 1.25); }, "1.250000"},
        FormatCase{"PointerAsEightUpperCaseDigits",
                   [] { return Format("%p", reinterpret_cast<void*>(0x1234AB)); }, "001234AB"},
        FormatCase{"NullString", [] { return Format("%s", static_cast<char*>(nullptr)); },
                   "(null)"},
        FormatCase{"WideStringsWithSAndLAndW",
                   [] { return Format("%S|%ls|%ws", u"wide", u"long", u"w\u00e9"); },
                   "wide|long|w\xc3\xa9"},
        FormatCase{"NarrowStringWithHS", [] { return Format("%hS", "narrow"); }, "narrow"},
        FormatCase{"WideCharactersWithCAndLc", [] { return Format("%C%lc", u'x', u'y'); }, "xy"},
        FormatCase{"ZeroFlagPadsStrings", [] { return Format("%05s|%-5s|", "ab", "cd"); },
                   "000ab|cd   |"},
        FormatCase{"PrecisionCutsAString", [] { return Format("%.2s|%.3S", "abcdef", u"uvwxyz"); },
                   "ab|uvw"},
        FormatCase{"WidthAndPrecisionFromArguments",
                   [] { return Format("%*.*f|%-*d|%*d", 8, 2, 1.0, 4, 5, -3, 6); },
                   "    1.00|5   |6  "},
        FormatCase{
            "Infinities",
            [] { return Format("%f %e %g %f", kInfinity, kInfinity, kInfinity, -kInfinity); },
            "1.#INF00 1.#INF00e+000 1.#INF -1.#INF00"},
        FormatCase{"QuietNaN",
                   [] { return Format("%f", std::numeric_limits<double>::quiet_NaN()); },
                   "1.#QNAN0"},
        FormatCase{"IndefiniteNaN", [] { return Format("%f|%g", Indefinite(), Indefinite()); },
                   "-1.#IND00|-1.#IND"},
        FormatCase{"PrecisionRoundsTheLettersOfAnInfinity",
                   [] { return Format("%.2f|%.0f|%.1f", kInfinity, kInfinity, kInfinity); },
                   "1.#J|1|1.$"},
        FormatCase{"UnknownConversionPrintsItsLetter", [] { return Format("%y|%%|%zu"); },
                   "y|%|zu"},
        FormatCase{"CountSoFarWithN",
                   [] {
                     int count = 0;
                     // %n stores the 2 characters written before it and prints nothing itself. The
                     // call is a statement of its own so that count is filled before it is read;
                     // within one sum the order of the two operands would not be fixed.
                     const std::string text = Format("ab%ncd", &count);
                     return text + std::to_string(count);
                   },
                   "abcd2"}),
    testing::PrintToStringParamName());

struct BoundedCase {
  const char* name;
  // At most 15, because the test reads count + 1 bytes of a 16-byte buffer.
  size_t count;
  int expectedResult;
  // The case holding a NUL gives its length explicitly, as a plain literal would end at that NUL.
  std::string expectedBuffer;  // the buffer's first count + 1 bytes ('#' where untouched)
};

class BoundedFormat : public testing::TestWithParam<BoundedCase> {};

TEST_P(BoundedFormat, EndsTheTextAsMsvcrtDoes) {
  const BoundedCase& c = GetParam();
  char buffer[16];
  // The filler differs from the text and from NUL, so a byte left alone can be told from one
  // written.
  std::memset(buffer, '#', sizeof buffer);

  const int result = crt::_snprintf(buffer, c.count, "%s", "abc");

  EXPECT_EQ(result, c.expectedResult);
  // The length is given because the buffer may hold no NUL; the one byte past count shows whether
  // the call wrote beyond its limit.
  EXPECT_EQ(std::string(buffer, c.count + 1), c.expectedBuffer);
}

// "abc" needs three bytes and a NUL. With 4 both fit; with 3 the letters fit and the result is
// still 3, but no NUL follows; with 2 the text is cut to "ab" and the result is -1; with 0 nothing
// is written.
INSTANTIATE_TEST_SUITE_P(Counts, BoundedFormat,
                         testing::Values(BoundedCase{"RoomForTheTerminator", 4, 3, {"abc\0#", 5}},
                                         BoundedCase{"ExactFitLeavesNoTerminator", 3, 3, "abc#"},
                                         BoundedCase{"TooLongGivesMinusOne", 2, -1, "ab#"},
                                         BoundedCase{"NoRoomAtAll", 0, -1, "#"}),
                         testing::PrintToStringParamName());

TEST(MsvcrtFormat, SprintfAnswersTheLengthAndTerminates) {
  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);

  // The length leaves out the NUL; the '#' filler makes the next check fail if that NUL is not
  // written.
  EXPECT_EQ(crt::sprintf(buffer, "%d-%s", 12, "x"), 4);
  EXPECT_STREQ(buffer, "12-x");
}

}  // namespace
