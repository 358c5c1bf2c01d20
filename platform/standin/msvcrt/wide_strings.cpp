// Wide-string functions over msvcrt's 16-bit wchar_t (glibc's is 32 bits, so none forwards).
#include "platform/standin/msvcrt/msvcrt.h"

namespace standin::msvcrt {

size_t wcslen(const win::WChar* text) {
  size_t length = 0;
  while (text[length] != 0) ++length;
  // The result counts 16-bit units, not characters: a surrogate pair adds two.
  return length;
}

int wcsncmp(const win::WChar* a, const win::WChar* b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    // The units are equal at this point, so a zero means both strings ended together.
    if (a[i] == 0) return 0;
  }
  return 0;
}

int wcscmp(const win::WChar* a, const win::WChar* b) {
  return wcsncmp(a, b, static_cast<size_t>(-1));
}

win::WChar* wcscpy(win::WChar* target, const win::WChar* source) {
  size_t i = 0;
  do {
    // Copying before testing carries the terminator over too, so an empty source still writes one
    // unit.
    target[i] = source[i];
  } while (source[i++] != 0);
  return target;
}

win::WChar* wcschr(const win::WChar* text, win::WChar c) {
  for (;; ++text) {
    // The match is tested before the end, so searching for 0 returns the terminator's address.
    if (*text == c) return const_cast<win::WChar*>(text);
    if (*text == 0) return nullptr;
  }
}

}  // namespace standin::msvcrt
