#include "platform/standin/msvcrt/format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/standin/text.h"
#include "platform/win_api.h"

namespace standin::msvcrt {

namespace {

enum class Size { Default, Short, Long, LongLong, Wide };

// One conversion: %[flags][width][.precision][size]type.
struct Conversion {
  bool leftAlign = false;
  bool plus = false;
  bool space = false;
  bool alternate = false;
  bool zeroPad = false;
  int width = 0;
  int precision = -1;  // -1: none given
  Size size = Size::Default;
  char type = 0;
};

// The arguments, taken in order.
struct Arguments {
  va_list list;
};

// Reads the flags, width, precision and size of a conversion; the position of its type.
const char* ParseConversion(const char* at, Arguments& args, Conversion* conversion) {
  for (;; ++at) {
    if (*at == '-')
      conversion->leftAlign = true;
    else if (*at == '+')
      conversion->plus = true;
    else if (*at == ' ')
      conversion->space = true;
    else if (*at == '#')
      conversion->alternate = true;
    else if (*at == '0')
      conversion->zeroPad = true;
    else
      break;
  }
  if (*at == '*') {
    conversion->width = va_arg(args.list, int);
    // A negative width from the arguments means left alignment.
    if (conversion->width < 0) {
      conversion->leftAlign = true;
      conversion->width = -conversion->width;
    }
    ++at;
  } else {
    while (*at >= '0' && *at <= '9') conversion->width = conversion->width * 10 + (*at++ - '0');
  }
  if (*at == '.') {
    ++at;
    conversion->precision = 0;
    if (*at == '*') {
      conversion->precision = va_arg(args.list, int);
      if (conversion->precision < 0) conversion->precision = -1;
      ++at;
    } else {
      while (*at >= '0' && *at <= '9')
        conversion->precision = conversion->precision * 10 + (*at++ - '0');
    }
  }
  if (at[0] == 'I' && at[1] == '6' && at[2] == '4') {
    conversion->size = Size::LongLong;
    at += 3;
  } else if (at[0] == 'I' && at[1] == '3' && at[2] == '2') {
    at += 3;
  } else if (at[0] == 'I') {
    ++at;  // pointer-sized: 32 bits here
  } else if (at[0] == 'l' && at[1] == 'l') {
    conversion->size = Size::LongLong;
    at += 2;
  } else if (at[0] == 'h') {
    conversion->size = Size::Short;
    at += at[1] == 'h' ? 2 : 1;
  } else if (at[0] == 'l') {
    conversion->size = Size::Long;
    ++at;
  } else if (at[0] == 'w') {
    conversion->size = Size::Wide;
    ++at;
  } else if (at[0] == 'L') {
    ++at;  // long double is double in msvcrt
  }
  conversion->type = *at;
  return at;
}

// Pads a converted field to the width: spaces on the left (right when left-aligned), or zeros
// after any sign or 0x prefix when the 0 flag asks for them.
std::string Pad(std::string field, const Conversion& conversion, size_t signLength) {
  if (static_cast<int>(field.size()) >= conversion.width) return field;
  const size_t missing = static_cast<size_t>(conversion.width) - field.size();
  if (conversion.leftAlign) return field + std::string(missing, ' ');
  if (conversion.zeroPad) return field.insert(signLength, missing, '0');
  return std::string(missing, ' ') + field;
}

// The text of a printf-style conversion from the C library, for one already checked conversion.
template <typename Value>
std::string CFormat(const std::string& specText, Value value) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, specText.c_str(), value);
  return buffer;
}

// The flags part of a conversion, for handing a conversion to the C library.
std::string FlagText(const Conversion& conversion) {
  std::string flags = "%";
  if (conversion.plus) flags += '+';
  if (conversion.space) flags += ' ';
  if (conversion.alternate) flags += '#';
  return flags;
}

// Length of the sign or 0x prefix at the front of a converted number.
size_t PrefixLength(const std::string& field) {
  size_t length = (!field.empty() && (field[0] == '-' || field[0] == '+' || field[0] == ' '));
  if (field.size() > length + 1 && field[length] == '0' &&
      (field[length + 1] == 'x' || field[length + 1] == 'X')) {
    length += 2;
  }
  return length;
}

// d, i, o, u, x, X (and p as X with eight digits).
std::string ConvertInteger(const Conversion& conversion, Arguments& args) {
  const bool isSigned = conversion.type == 'd' || conversion.type == 'i';
  int64_t value = 0;
  if (conversion.size == Size::LongLong) {
    value = va_arg(args.list, int64_t);
  } else if (isSigned) {
    value = va_arg(args.list, int32_t);
    if (conversion.size == Size::Short) value = static_cast<int16_t>(value);
  } else {
    value = va_arg(args.list, uint32_t);
    if (conversion.size == Size::Short) value = static_cast<uint16_t>(value);
  }
  std::string text = FlagText(conversion);
  if (conversion.precision >= 0) text += "." + std::to_string(conversion.precision);
  text += std::string("ll") + conversion.type;
  const std::string field = isSigned ? CFormat(text, static_cast<long long>(value))
                                     : CFormat(text, static_cast<unsigned long long>(value));
  // The 0 flag gives way to a precision for integers, as in C.
  Conversion padding = conversion;
  padding.zeroPad = conversion.zeroPad && conversion.precision < 0;
  return Pad(field, padding, PrefixLength(field));
}

// What msvcrt prints for an infinity or NaN: "1.#INF", "1.#QNAN", "1.#SNAN" or "1.#IND"
// treated as digits, so precision cuts (and rounds) the letters.
std::string SpecialValue(double value, const Conversion& conversion) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 63) != 0;
  const bool quiet = (bits & (uint64_t{1} << 51)) != 0;
  const bool indefinite = bits == 0xFFF8000000000000ull;
  std::string letters = std::isinf(value) ? "#INF"
                        : indefinite      ? "#IND"
                        : quiet           ? "#QNAN"
                                          : "#SNAN";
  const bool general = conversion.type == 'g' || conversion.type == 'G';
  const int precision = conversion.precision < 0 ? 6 : conversion.precision;
  const size_t digits = general ? static_cast<size_t>(precision > 0 ? precision - 1 : 0)
                                : static_cast<size_t>(precision);
  std::string fraction = letters.substr(0, std::min(digits, letters.size()));
  if (digits < letters.size() && letters[digits] >= '5' && !fraction.empty()) ++fraction.back();
  fraction.append(digits - fraction.size(), '0');
  if (general && !conversion.alternate) {
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  }
  std::string text = negative ? "-" : conversion.plus ? "+" : conversion.space ? " " : "";
  text += "1";
  if (!fraction.empty() || conversion.alternate) text += "." + fraction;
  if (conversion.type == 'e' || conversion.type == 'E')
    text += conversion.type == 'e' ? "e+000" : "E+000";
  return text;
}

// Widens an exponent to at least three digits, as msvcrt prints it.
std::string WidenExponent(std::string field) {
  const size_t at = field.find_first_of("eE");
  if (at == std::string::npos || at + 2 > field.size()) return field;
  const size_t digits = field.size() - (at + 2);
  if (digits < 3) field.insert(at + 2, 3 - digits, '0');
  return field;
}

// e, E, f, g, G.
std::string ConvertFloat(const Conversion& conversion, Arguments& args) {
  const double value = va_arg(args.list, double);
  std::string field;
  if (std::isinf(value) || std::isnan(value)) {
    field = SpecialValue(value, conversion);
  } else {
    std::string text = FlagText(conversion);
    if (conversion.precision >= 0) text += "." + std::to_string(conversion.precision);
    text += conversion.type;
    field = WidenExponent(CFormat(text, value));
  }
  return Pad(field, conversion, PrefixLength(field));
}

// UTF-8 of a wide string, at most precision characters of it (all for -1).
std::string NarrowOf(const win::WChar* text, int precision) {
  std::u16string wide;
  for (int i = 0; text[i] != 0 && (precision < 0 || i < precision); ++i) wide += text[i];
  bool malformed = false;
  return detail::Utf8FromWide(wide, &malformed);
}

// s and S: a string of either width; %s in a wide conversion (l, w) or %S takes a wide string.
std::string ConvertString(const Conversion& conversion, Arguments& args) {
  const bool wide = conversion.type == 'S'
                        ? conversion.size != Size::Short
                        : conversion.size == Size::Long || conversion.size == Size::Wide;
  const void* pointer = va_arg(args.list, const void*);
  std::string field;
  if (pointer == nullptr) {
    field = "(null)";
    if (conversion.precision >= 0)
      field.resize(std::min<size_t>(field.size(), conversion.precision));
  } else if (wide) {
    field = NarrowOf(static_cast<const win::WChar*>(pointer), conversion.precision);
  } else {
    const char* text = static_cast<const char*>(pointer);
    field =
        conversion.precision >= 0 ? std::string(text, strnlen(text, conversion.precision)) : text;
  }
  return Pad(field, conversion, 0);
}

// c and C: one character of either width.
std::string ConvertCharacter(const Conversion& conversion, Arguments& args) {
  const bool wide = conversion.type == 'C'
                        ? conversion.size != Size::Short
                        : conversion.size == Size::Long || conversion.size == Size::Wide;
  const int value = va_arg(args.list, int);
  std::string field;
  if (wide) {
    const win::WChar unit[] = {static_cast<win::WChar>(value), 0};
    field = unit[0] == 0 ? std::string(1, '\0') : NarrowOf(unit, -1);
  } else {
    field = std::string(1, static_cast<char>(value));
  }
  return Pad(field, conversion, 0);
}

// One conversion's text; n stores the count so far instead.
std::string Convert(Conversion conversion, Arguments& args, size_t written) {
  switch (conversion.type) {
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
      return ConvertInteger(conversion, args);
    case 'p':
      conversion.type = 'X';
      conversion.precision = 8;
      conversion.size = Size::Default;
      return ConvertInteger(conversion, args);
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
      return ConvertFloat(conversion, args);
    case 's':
    case 'S':
      return ConvertString(conversion, args);
    case 'c':
    case 'C':
      return ConvertCharacter(conversion, args);
    case 'n':
      if (conversion.size == Size::Short) {
        *va_arg(args.list, int16_t*) = static_cast<int16_t>(written);
      } else {
        *va_arg(args.list, int32_t*) = static_cast<int32_t>(written);
      }
      return {};
    default:
      // msvcrt prints a letter it does not know as it stands ("%%" among them).
      return std::string(1, conversion.type);
  }
}

}  // namespace

std::string FormatText(const char* format, va_list arguments) {
  Arguments args;
  va_copy(args.list, arguments);
  std::string out;
  for (const char* at = format; *at != '\0'; ++at) {
    if (*at != '%') {
      out += *at;
      continue;
    }
    Conversion conversion;
    at = ParseConversion(at + 1, args, &conversion);
    if (*at == '\0') break;
    out += Convert(conversion, args, out.size());
  }
  va_end(args.list);
  return out;
}

}  // namespace standin::msvcrt
