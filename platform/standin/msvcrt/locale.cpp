// Locales: the stand-in's msvcrt has only the "C" locale, which is also the user's default.
#include <climits>
#include <cstring>

#include "platform/standin/msvcrt/msvcrt.h"

namespace standin::msvcrt {

namespace {

char kCName[] = "C";
char kDecimalPoint[] = ".";
char kEmpty[] = "";

}  // namespace

int mbCurMax = 1;  // single-byte characters, as in the "C" locale

int* ___mb_cur_max_func() {
  return &mbCurMax;
}

char* setlocale(int category, const char* locale) {
  if (category < kLcAll || category > kLcMax) {
    SetErrno(kEinval);
    return nullptr;
  }
  // A query, "C" and the user's default ("") all give the "C" locale; any other is unknown.
  const bool known = locale == nullptr || std::strcmp(locale, "C") == 0 || locale[0] == '\0';
  return known ? kCName : nullptr;
}

LocaleConventions* localeconv() {
  static LocaleConventions conventions{kDecimalPoint, kEmpty,   kEmpty,   kEmpty,   kEmpty,
                                       kEmpty,        kEmpty,   kEmpty,   kEmpty,   kEmpty,
                                       CHAR_MAX,      CHAR_MAX, CHAR_MAX, CHAR_MAX, CHAR_MAX,
                                       CHAR_MAX,      CHAR_MAX, CHAR_MAX};
  return &conventions;
}

}  // namespace standin::msvcrt
