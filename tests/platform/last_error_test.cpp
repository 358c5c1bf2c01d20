// The last-error code belongs to the calling thread.
#include <gtest/gtest.h>

#include <thread>

#include "platform/win_api.h"

namespace {

TEST(LastError, EachThreadKeepsItsOwnCode) {
  SetLastError(win::kErrorModNotFound);
  // Starts at a code the new thread must not see, so the success expected below has to come from
  // its own GetLastError.
  win::Dword seenByNewThread = win::kErrorInvalidHandle;
  win::Dword keptByNewThread = 0;

  std::thread other([&] {
    seenByNewThread = GetLastError();
    SetLastError(win::kErrorProcNotFound);
    keptByNewThread = GetLastError();
  });
  other.join();

  EXPECT_EQ(seenByNewThread, win::kErrorSuccess);
  EXPECT_EQ(keptByNewThread, win::kErrorProcNotFound);
  // Still the code set before the thread ran, although that thread stored another.
  EXPECT_EQ(GetLastError(), win::kErrorModNotFound);
}

}  // namespace
