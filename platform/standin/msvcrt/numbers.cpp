// Reading numbers from text in the "C" locale. strtod takes only msvcrt's syntax: decimal digits
// with an optional fraction and exponent (no hexadecimal floats, no "inf" or "nan" words).
#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/standin/msvcrt/msvcrt.h"

namespace standin::msvcrt {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Passes an errno the Linux function set on as msvcrt's.
template <typename Value>
Value NotingErrno(Value value) {
  if (errno != 0) SetErrno(ErrnoFromLinux(errno));
  return value;
}

// The length of the number msvcrt's strtod reads at text:
// [whitespace][sign][digits][.digits][{e|E}[sign]digits]; 0 when there is none.
size_t DecimalNumberLength(const char* text) {
  size_t at = 0;
  while (isspace(static_cast<unsigned char>(text[at]))) ++at;
  if (text[at] == '+' || text[at] == '-') ++at;
  size_t digits = 0;
  while (IsDigit(text[at])) ++at, ++digits;
  if (text[at] == '.') {
    ++at;
    while (IsDigit(text[at])) ++at, ++digits;
  }
  if (digits == 0) return 0;
  if (text[at] == 'e' || text[at] == 'E') {
    size_t exponent = at + 1;
    if (text[exponent] == '+' || text[exponent] == '-') ++exponent;
    if (IsDigit(text[exponent])) {
      while (IsDigit(text[exponent])) ++exponent;
      at = exponent;
    }
  }
  return at;
}

}  // namespace

long strtol(const char* text, char** end, int base) {
  errno = 0;
  return NotingErrno(::strtol(text, end, base));
}

unsigned long strtoul(const char* text, char** end, int base) {
  errno = 0;
  return NotingErrno(::strtoul(text, end, base));
}

int atoi(const char* text) {
  return static_cast<int>(strtol(text, nullptr, 10));
}

long atol(const char* text) {
  return strtol(text, nullptr, 10);
}

double strtod(const char* text, char** end) {
  const size_t length = DecimalNumberLength(text);
  if (end != nullptr) *end = const_cast<char*>(length == 0 ? text : text + length);
  if (length == 0) return 0.0;
  const std::string number(text, length);
  errno = 0;
  return NotingErrno(::strtod(number.c_str(), nullptr));
}

double atof(const char* text) {
  return strtod(text, nullptr);
}

}  // namespace standin::msvcrt
