// Critical sections: recursive locks owned by one thread at a time.
//
// The lock itself is a recursive mutex the section's LockSemaphore field points to; the
// OwningThread and RecursionCount fields are kept as Windows keeps them, for code that reads them.
#include <mutex>

#include "platform/standin/kernel32/kernel32.h"

namespace standin::kernel32 {

namespace {

// LockCount of a section nobody holds.
constexpr int32_t kUnlocked = -1;

std::recursive_mutex& LockOf(CriticalSection* section) {
  return *static_cast<std::recursive_mutex*>(section->lockSemaphore);
}

// Records that the calling thread holds the section once more.
void NoteEntered(CriticalSection* section) {
  section->owningThread = reinterpret_cast<void*>(uintptr_t{GetCurrentThreadId()});
  ++section->recursionCount;
  section->lockCount = kUnlocked - 1;
}

}  // namespace

void InitializeCriticalSection(CriticalSection* section) {
  *section = CriticalSection{nullptr, kUnlocked, 0, nullptr, new std::recursive_mutex, 0};
}

win::Bool InitializeCriticalSectionAndSpinCount(CriticalSection* section, win::Dword spinCount) {
  InitializeCriticalSection(section);
  section->spinCount = spinCount;
  return win::kTrue;
}

void EnterCriticalSection(CriticalSection* section) {
  LockOf(section).lock();
  NoteEntered(section);
}

win::Bool TryEnterCriticalSection(CriticalSection* section) {
  if (!LockOf(section).try_lock()) return win::kFalse;
  NoteEntered(section);
  return win::kTrue;
}

void LeaveCriticalSection(CriticalSection* section) {
  if (--section->recursionCount == 0) {
    section->owningThread = nullptr;
    section->lockCount = kUnlocked;
  }
  LockOf(section).unlock();
}

void DeleteCriticalSection(CriticalSection* section) {
  delete &LockOf(section);
  *section = CriticalSection{};
}

}  // namespace standin::kernel32
