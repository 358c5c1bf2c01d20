// msvcrt's life in the process: start-up tables, its exit list, its internal locks, fatal
// errors, and unloading when the last PE image that imports it goes.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/standin/msvcrt/msvcrt.h"
#include "platform/standin/msvcrt/runtime_state.h"
#include "platform/standin/pe_loader/pe_image_parts.h"

namespace standin::msvcrt {

namespace {

// msvcrt's internal locks (_lock numbers); mingw's start-up code takes some of them.
constexpr int kLockCount = 64;

// One entry of the exit list: registered by _onexit or by atexit.
struct ExitEntry {
  ExitFunction onexit;
  Function atexit;
};

// What msvcrt keeps for the process while it is loaded.
struct RuntimeState {
  std::recursive_mutex exitListLock;
  std::vector<ExitEntry> exitList;  // in registration order
  std::recursive_mutex locks[kLockCount];
  MathErrorHandler mathErrorHandler = nullptr;
  int users = 0;  // loaded PE images that import msvcrt
};

RuntimeState& State() {
  static RuntimeState* state = new RuntimeState;
  return *state;
}

// Writes a message straight to the standard error descriptor, as msvcrt's fatal paths do.
void WriteError(const char* text) {
  ssize_t ignored = ::write(2, text, std::char_traits<char>::length(text));
  (void)ignored;
}

// Adds an entry to the exit list.
void Register(ExitEntry entry) {
  RuntimeState& state = State();
  std::lock_guard<std::recursive_mutex> lock(state.exitListLock);
  state.exitList.push_back(entry);
}

}  // namespace

void _initterm(Function* begin, Function* end) {
  for (Function* entry = begin; entry < end; ++entry) {
    if (*entry != nullptr) (*entry)();
  }
}

ExitFunction _onexit(ExitFunction function) {
  Register({function, nullptr});
  return function;
}

int atexit(Function function) {
  Register({nullptr, function});
  return 0;
}

void _lock(int lock) {
  if (lock < 0 || lock >= kLockCount) _amsg_exit(17);  // _RT_LOCK
  State().locks[lock].lock();
}

void _unlock(int lock) {
  if (lock < 0 || lock >= kLockCount) return;
  State().locks[lock].unlock();
}

void _amsg_exit(int error) {
  // "runtime error R60xx", then the process ends with status 255, as msvcrt's _amsg_exit.
  char message[64];
  std::snprintf(message, sizeof message, "\nruntime error R60%02d\n", error);
  WriteError(message);
  ::_exit(255);
}

void abort() {
  WriteError(
      "\nThis application has requested the Runtime to terminate it in an unusual way.\n"
      "Please contact the application's support team for more information.\n");
  ::raise(SIGABRT);
  ::_exit(3);
}

void __setusermatherr(MathErrorHandler handler) {
  State().mathErrorHandler = handler;
}

MathErrorHandler UserMathErrorHandler() {
  return State().mathErrorHandler;
}

void RunExitProcessing() {
  RuntimeState& state = State();
  std::unique_lock<std::recursive_mutex> lock(state.exitListLock);
  // Latest first; a function may register more, which then run next.
  while (!state.exitList.empty()) {
    const ExitEntry entry = state.exitList.back();
    state.exitList.pop_back();
    lock.unlock();
    if (entry.onexit != nullptr) entry.onexit();
    if (entry.atexit != nullptr) entry.atexit();
    lock.lock();
  }
  lock.unlock();
  FlushAndCloseStreams();
  state.mathErrorHandler = nullptr;
}

}  // namespace standin::msvcrt

namespace standin::detail {

void MsvcrtUserArrived() {
  ++msvcrt::State().users;
}

void MsvcrtUserLeft() {
  if (--msvcrt::State().users == 0) msvcrt::RunExitProcessing();
}

}  // namespace standin::detail
