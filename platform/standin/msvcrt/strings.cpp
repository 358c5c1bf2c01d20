// Byte-string functions. Comparisons answer -1, 0 or 1 as msvcrt's do (C asks only for the sign).
#include <cstdlib>
#include <cstring>

#include "platform/standin/msvcrt/msvcrt.h"

namespace standin::msvcrt {

namespace {

// -1, 0 or 1 for a comparison result.
int SignOf(int difference) {
  // Each comparison counts as 0 or 1, so 7 gives 1 - 0 = 1, -7 gives 0 - 1 = -1 and 0 gives 0.
  return (difference > 0) - (difference < 0);
}

// ASCII lower case, as the "C" locale folds case.
int FoldCase(unsigned char c) {
  // Bytes outside A to Z come back unchanged, those from 0x80 up included. 'Q' is 81, so it
  // becomes 81 - 65 + 97 = 113, which is 'q'.
  return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

}  // namespace

void* memcpy(void* target, const void* source, size_t count) {
  // The leading :: selects the C library's function; without it the name would resolve to this
  // function and recurse.
  return ::memcpy(target, source, count);
}

void* memmove(void* target, const void* source, size_t count) {
  return ::memmove(target, source, count);
}

void* memset(void* target, int value, size_t count) {
  return ::memset(target, value, count);
}

int memcmp(const void* a, const void* b, size_t count) {
  return SignOf(::memcmp(a, b, count));
}

void* memchr(const void* block, int value, size_t count) {
  return const_cast<void*>(::memchr(block, value, count));
}

size_t strlen(const char* text) {
  return ::strlen(text);
}

int strcmp(const char* a, const char* b) {
  return SignOf(::strcmp(a, b));
}

int strncmp(const char* a, const char* b, size_t count) {
  return SignOf(::strncmp(a, b, count));
}

int _strnicmp(const char* a, const char* b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // The casts keep bytes from 0x80 up positive, so they sort after ASCII even where char is
    // signed.
    const int x = FoldCase(static_cast<unsigned char>(a[i]));
    const int y = FoldCase(static_cast<unsigned char>(b[i]));
    // When x is 0 here and equals y, both strings have ended, and going on would read past their
    // terminators. "ab" against "abc" stops at i = 2 with 0 - 99, giving -1.
    if (x != y || x == 0) return SignOf(x - y);
  }
  return 0;
}

int _stricmp(const char* a, const char* b) {
  // The largest size_t serves as "no limit", so a difference or the terminator ends the loop.
  return _strnicmp(a, b, static_cast<size_t>(-1));
}

char* strchr(const char* text, int c) {
  return const_cast<char*>(::strchr(text, c));
}

char* strrchr(const char* text, int c) {
  return const_cast<char*>(::strrchr(text, c));
}

char* strstr(const char* text, const char* part) {
  return const_cast<char*>(::strstr(text, part));
}

size_t strspn(const char* text, const char* set) {
  return ::strspn(text, set);
}

size_t strcspn(const char* text, const char* set) {
  return ::strcspn(text, set);
}

char* strpbrk(const char* text, const char* set) {
  return const_cast<char*>(::strpbrk(text, set));
}

char* strcpy(char* target, const char* source) {
  return ::strcpy(target, source);
}

char* strncpy(char* target, const char* source, size_t count) {
  // As in C, a source of count or more characters leaves the target without a terminator, and a
  // shorter one is padded with zeros.
  return ::strncpy(target, source, count);
}

char* strcat(char* target, const char* source) {
  return ::strcat(target, source);
}

char* strncat(char* target, const char* source, size_t count) {
  return ::strncat(target, source, count);
}

char* _strdup(const char* text) {
  if (text == nullptr) return nullptr;
  // The extra byte holds the terminator. The caller owns the copy, which has to go back to the
  // same C library's heap.
  char* copy = static_cast<char*>(::malloc(::strlen(text) + 1));
  if (copy == nullptr) {
    SetErrno(kEnomem);
    return nullptr;
  }
  return ::strcpy(copy, text);
}

}  // namespace standin::msvcrt
