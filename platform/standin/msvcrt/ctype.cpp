// Character classes of the "C" locale, answering msvcrt's mask bits (_UPPER 0x1, _LOWER 0x2,
// _DIGIT 0x4, _SPACE 0x8, _HEX 0x80, the alphabetic 0x100), not just non-zero.
#include "platform/standin/msvcrt/msvcrt.h"

namespace standin::msvcrt {

namespace {

constexpr int kUpper = 0x1;
constexpr int kLower = 0x2;
constexpr int kDigit = 0x4;
constexpr int kSpace = 0x8;
constexpr int kHex = 0x80;
constexpr int kAlpha = 0x100;

// The "C" locale's class bits of a character; characters outside ASCII (and EOF) have none.
int ClassOf(int c) {
  if (c < 0 || c > 0x7F) return 0;
  int bits = 0;
  if (c >= 'A' && c <= 'Z') bits |= kUpper | kAlpha;
  if (c >= 'a' && c <= 'z') bits |= kLower | kAlpha;
  if (c >= '0' && c <= '9') bits |= kDigit | kHex;
  if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) bits |= kHex;
  if (c == ' ' || (c >= '\t' && c <= '\r')) bits |= kSpace;
  return bits;
}

}  // namespace

int isspace(int c) {
  return ClassOf(c) & kSpace;
}

int isdigit(int c) {
  return ClassOf(c) & kDigit;
}

int isalpha(int c) {
  return ClassOf(c) & (kAlpha | kUpper | kLower);
}

int isalnum(int c) {
  return ClassOf(c) & (kAlpha | kUpper | kLower | kDigit);
}

int isupper(int c) {
  return ClassOf(c) & kUpper;
}

int islower(int c) {
  return ClassOf(c) & kLower;
}

int isxdigit(int c) {
  return ClassOf(c) & kHex;
}

int toupper(int c) {
  return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

int tolower(int c) {
  return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

}  // namespace standin::msvcrt
