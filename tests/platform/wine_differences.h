// Where Wine, our second Windows, answers differently from what Windows documents, or more
// loosely than msvcrt answers where Microsoft documents only part of the answer. The Linux
// build checks the stand-in against the full answer; the Windows build runs under Wine and
// skips just these cases, saying what Wine does and what Windows documents. The list
// itself is tests/windows/platform_tests/wine_differences.cpp, one place for all of them.
#pragma once

#include <gtest/gtest.h>

namespace platform_test {

// Why the running test's case is one where Wine differs from documented Windows, or null.
const char* WineDifferenceOfThisTest();

}  // namespace platform_test

#if defined(_WIN32)
#define SKIP_WHERE_WINE_DIFFERS()                                              \
  if (const char* wineDiffers = ::platform_test::WineDifferenceOfThisTest()) { \
    GTEST_SKIP() << "Wine answers otherwise here: " << wineDiffers;            \
  }
#else
#define SKIP_WHERE_WINE_DIFFERS()
#endif
