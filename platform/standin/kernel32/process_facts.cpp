// Facts about the process and the calling thread: ids, clocks, and module handles by name.
#include <unistd.h>

#include <ctime>

#include "platform/standin/kernel32/kernel32.h"
#include "platform/standin/thread_block.h"

namespace standin::kernel32 {

namespace {

// The performance counter ticks in 100 ns units, as on current Windows.
constexpr int64_t kCounterFrequency = 10'000'000;

// Nanoseconds of a Linux clock.
int64_t Nanoseconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

win::Dword GetCurrentThreadId() {
  return detail::TebWord(detail::kTebThreadId);
}

win::Dword GetCurrentProcessId() {
  return static_cast<win::Dword>(getpid());
}

win::Dword GetTickCount() {
  // Milliseconds since the system started, wrapping after 49.7 days as Windows's does.
  return static_cast<win::Dword>(Nanoseconds(CLOCK_BOOTTIME) / 1'000'000);
}

win::Bool QueryPerformanceCounter(LargeInteger* count) {
  *count = Nanoseconds(CLOCK_MONOTONIC) / (1'000'000'000 / kCounterFrequency);
  return win::kTrue;
}

win::Bool QueryPerformanceFrequency(LargeInteger* frequency) {
  *frequency = kCounterFrequency;
  return win::kTrue;
}

win::Module GetModuleHandleA(const char* name) {
  win::Module module = nullptr;
  GetModuleHandleExA(win::kModuleFlagUnchangedRefcount, name, &module);
  return module;
}

win::Module GetModuleHandleW(const win::WChar* name) {
  win::Module module = nullptr;
  GetModuleHandleExW(win::kModuleFlagUnchangedRefcount, name, &module);
  return module;
}

}  // namespace standin::kernel32
