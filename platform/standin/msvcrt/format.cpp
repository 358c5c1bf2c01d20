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

// One conversion specification: %[flags][width][.precision][size]type.
struct Spec {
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

// Reads the flags, width, precision and size of a specification; the position of its type.
const char* ParseSpec(const char* at, Arguments& args, Spec* spec) {
  for (;; ++at) {
    if (*at == '-')
      spec->leftAlign = true;
    else if (*at == '+')
      spec->plus = true;
    else if (*at == ' ')
      spec->space = true;
    else if (*at == '#')
      spec->alternate = true;
    else if (*at == '0')
      spec->zeroPad = true;
    else
      break;
  }
  if (*at == '*') {
    spec->width = va_arg(args.list, int);
    // A negative width from the arguments means left alignment.
    if (spec->width < 0) {
      spec->leftAlign = true;
      spec->width = -spec->width;
    }
    ++at;
  } else {
    while (*at >= '0' && *at <= '9') spec->width = spec->width * 10 + (*at++ - '0');
  }
  if (*at == '.') {
    ++at;
    spec->precision = 0;
    if (*at == '*') {
      spec->precision = va_arg(args.list, int);
      if (spec->precision < 0) spec->precision = -1;
      ++at;
    } else {
      while (*at >= '0' && *at <= '9') spec->precision = spec->precision * 10 + (*at++ - '0');
    }
  }
  if (at[0] == 'I' && at[1] == '6' && at[2] == '4') {
    spec->size = Size::LongLong;
    at += 3;
  } else if (at[0] == 'I' && at[1] == '3' && at[2] == '2') {
    at += 3;
  } else if (at[0] == 'I') {
    ++at;  // pointer-sized: 32 bits here
  } else if (at[0] == 'l' && at[1] == 'l') {
    spec->size = Size::LongLong;
    at += 2;
  } else if (at[0] == 'h') {
    spec->size = Size::Short;
    at += at[1] == 'h' ? 2 : 1;
  } else if (at[0] == 'l') {
    spec->size = Size::Long;
    ++at;
  } else if (at[0] == 'w') {
    spec->size = Size::Wide;
    ++at;
  } else if (at[0] == 'L') {
    ++at;  // long double is double in msvcrt
  }
  spec->type = *at;
  return at;
}

// Pads a converted field to the width: spaces on the left (right when left-aligned), or zeros
// after any sign or 0x prefix when the 0 flag asks for them.
std::string Pad(std::string field, const Spec& spec, size_t signLength) {
  if (static_cast<int>(field.size()) >= spec.width) return field;
  const size_t missing = static_cast<size_t>(spec.width) - field.size();
  if (spec.leftAlign) return field + std::string(missing, ' ');
  if (spec.zeroPad) return field.insert(signLength, missing, '0');
  return std::string(missing, ' ') + field;
}

// The text of a printf-style conversion from the C library, for one already checked spec.
template <typename Value>
std::string CFormat(const std::string& specText, Value value) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, specText.c_str(), value);
  return buffer;
}

// The flags part of a spec, for handing a conversion to the C library.
std::string FlagText(const Spec& spec) {
  std::string flags = "%";
  if (spec.plus) flags += '+';
  if (spec.space) flags += ' ';
  if (spec.alternate) flags += '#';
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
std::string ConvertInteger(const Spec& spec, Arguments& args) {
  const bool isSigned = spec.type == 'd' || spec.type == 'i';
  int64_t value = 0;
  if (spec.size == Size::LongLong) {
    value = va_arg(args.list, int64_t);
  } else if (isSigned) {
    value = va_arg(args.list, int32_t);
    if (spec.size == Size::Short) value = static_cast<int16_t>(value);
  } else {
    value = va_arg(args.list, uint32_t);
    if (spec.size == Size::Short) value = static_cast<uint16_t>(value);
  }
  std::string text = FlagText(spec);
  if (spec.precision >= 0) text += "." + std::to_string(spec.precision);
  text += std::string("ll") + spec.type;
  const std::string field = isSigned ? CFormat(text, static_cast<long long>(value))
                                     : CFormat(text, static_cast<unsigned long long>(value));
  // The 0 flag gives way to a precision for integers, as in C.
  Spec padding = spec;
  padding.zeroPad = spec.zeroPad && spec.precision < 0;
  return Pad(field, padding, PrefixLength(field));
}

// What msvcrt prints for an infinity or NaN: "1.#INF", "1.#QNAN", "1.#SNAN" or "1.#IND"
// treated as digits, so precision cuts (and rounds) the letters.
std::string SpecialValue(double value, const Spec& spec) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 63) != 0;
  const bool quiet = (bits & (uint64_t{1} << 51)) != 0;
  const bool indefinite = bits == 0xFFF8000000000000ull;
  std::string letters = std::isinf(value) ? "#INF"
                        : indefinite      ? "#IND"
                        : quiet           ? "#QNAN"
                                          : "#SNAN";
  const bool general = spec.type == 'g' || spec.type == 'G';
  const int precision = spec.precision < 0 ? 6 : spec.precision;
  const size_t digits = general ? static_cast<size_t>(precision > 0 ? precision - 1 : 0)
                                : static_cast<size_t>(precision);
  std::string fraction = letters.substr(0, std::min(digits, letters.size()));
  if (digits < letters.size() && letters[digits] >= '5' && !fraction.empty()) ++fraction.back();
  fraction.append(digits - fraction.size(), '0');
  if (general && !spec.alternate) {
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  }
  std::string text = negative ? "-" : spec.plus ? "+" : spec.space ? " " : "";
  text += "1";
  if (!fraction.empty() || spec.alternate) text += "." + fraction;
  if (spec.type == 'e' || spec.type == 'E') text += spec.type == 'e' ? "e+000" : "E+000";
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
std::string ConvertFloat(const Spec& spec, Arguments& args) {
  const double value = va_arg(args.list, double);
  std::string field;
  if (std::isinf(value) || std::isnan(value)) {
    field = SpecialValue(value, spec);
  } else {
    std::string text = FlagText(spec);
    if (spec.precision >= 0) text += "." + std::to_string(spec.precision);
    text += spec.type;
    field = WidenExponent(CFormat(text, value));
  }
  return Pad(field, spec, PrefixLength(field));
}

// UTF-8 of a wide string, at most precision characters of it (all for -1).
std::string NarrowOf(const win::WChar* text, int precision) {
  std::u16string wide;
  for (int i = 0; text[i] != 0 && (precision < 0 || i < precision); ++i) wide += text[i];
  bool malformed = false;
  return detail::Utf8FromWide(wide, &malformed);
}

// s and S: a string of either width; %s in a wide spec (l, w) or %S takes a wide string.
std::string ConvertString(const Spec& spec, Arguments& args) {
  const bool wide = spec.type == 'S' ? spec.size != Size::Short
                                     : spec.size == Size::Long || spec.size == Size::Wide;
  const void* pointer = va_arg(args.list, const void*);
  std::string field;
  if (pointer == nullptr) {
    field = "(null)";
    if (spec.precision >= 0) field.resize(std::min<size_t>(field.size(), spec.precision));
  } else if (wide) {
    field = NarrowOf(static_cast<const win::WChar*>(pointer), spec.precision);
  } else {
    const char* text = static_cast<const char*>(pointer);
    field = spec.precision >= 0 ? std::string(text, strnlen(text, spec.precision)) : text;
  }
  return Pad(field, spec, 0);
}

// c and C: one character of either width.
std::string ConvertCharacter(const Spec& spec, Arguments& args) {
  const bool wide = spec.type == 'C' ? spec.size != Size::Short
                                     : spec.size == Size::Long || spec.size == Size::Wide;
  const int value = va_arg(args.list, int);
  std::string field;
  if (wide) {
    const win::WChar unit[] = {static_cast<win::WChar>(value), 0};
    field = unit[0] == 0 ? std::string(1, '\0') : NarrowOf(unit, -1);
  } else {
    field = std::string(1, static_cast<char>(value));
  }
  return Pad(field, spec, 0);
}

// One conversion's text; n stores the count so far instead.
std::string Convert(Spec spec, Arguments& args, size_t written) {
  switch (spec.type) {
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
      return ConvertInteger(spec, args);
    case 'p':
      spec.type = 'X';
      spec.precision = 8;
      spec.size = Size::Default;
      return ConvertInteger(spec, args);
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
      return ConvertFloat(spec, args);
    case 's':
    case 'S':
      return ConvertString(spec, args);
    case 'c':
    case 'C':
      return ConvertCharacter(spec, args);
    case 'n':
      if (spec.size == Size::Short) {
        *va_arg(args.list, int16_t*) = static_cast<int16_t>(written);
      } else {
        *va_arg(args.list, int32_t*) = static_cast<int32_t>(written);
      }
      return {};
    default:
      // msvcrt prints a letter it does not know as it stands ("%%" among them).
      return std::string(1, spec.type);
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
    Spec spec;
    at = ParseSpec(at + 1, args, &spec);
    if (*at == '\0') break;
    out += Convert(spec, args, out.size());
  }
  va_end(args.list);
  return out;
}

}  // namespace standin::msvcrt
