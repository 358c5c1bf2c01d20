// The last-error code belongs to the calling thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/win_api.h"

namespace {

// Each thread reads its code between steps that call no other service, since starting and
// joining a thread call KERNEL32 functions, which may set the caller's code themselves.
TEST(LastError, EachThreadKeepsItsOwnCode) {
  std::atomic<int> step{0};
  win::Dword seenByNewThread = win::kErrorInvalidHandle;
  win::Dword keptByNewThread = 0;
  std::thread other([&] {
    while (step.load() != 1) {
    }
    seenByNewThread = GetLastError();
    SetLastError(win::kErrorProcNotFound);
    step.store(2);
    while (step.load() != 3) {
    }
    keptByNewThread = GetLastError();
  });

  SetLastError(win::kErrorModNotFound);
  step.store(1);
  while (step.load() != 2) {
  }
  const win::Dword keptByFirstThread = GetLastError();
  step.store(3);
  other.join();

  EXPECT_EQ(seenByNewThread, win::kErrorSuccess);
  EXPECT_EQ(keptByNewThread, win::kErrorProcNotFound);
  EXPECT_EQ(keptByFirstThread, win::kErrorModNotFound);
}

}  // namespace
