// Kernel objects behind handles: semaphores (the only kind PE images create here), waiting on
// them, closing handles, and Sleep.
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/standin/kernel32/kernel32.h"

namespace standin::kernel32 {

namespace {

// A semaphore: a count between 0 and its maximum.
struct Semaphore {
  std::mutex lock;
  std::condition_variable released;
  int32_t count = 0;
  int32_t maximum = 0;
};

// Handles and named objects of the process, under one lock.
struct HandleTable {
  std::mutex lock;
  std::map<uint32_t, std::shared_ptr<Semaphore>> handles;
  std::map<std::u16string, std::weak_ptr<Semaphore>> names;
  uint32_t next = 0x100;  // handle values are multiples of 4, as on Windows
};

HandleTable& Handles() {
  static HandleTable* table = new HandleTable;
  return *table;
}

uint32_t ValueOf(win::Handle handle) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
}

// A new handle to an object.
win::Handle AddHandle(HandleTable& table, std::shared_ptr<Semaphore> object) {
  const uint32_t value = table.next;
  table.next += 4;
  table.handles[value] = std::move(object);
  return reinterpret_cast<win::Handle>(uintptr_t{value});
}

// The semaphore behind a handle, or null with ERROR_INVALID_HANDLE.
std::shared_ptr<Semaphore> SemaphoreOf(win::Handle handle) {
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> lock(table.lock);
  auto found = table.handles.find(ValueOf(handle));
  if (found != table.handles.end()) return found->second;
  SetLastError(win::kErrorInvalidHandle);
  return nullptr;
}

// Takes one from the count, waiting up to the timeout for it to become positive.
bool Acquire(Semaphore& semaphore, win::Dword milliseconds) {
  std::unique_lock<std::mutex> lock(semaphore.lock);
  auto positive = [&semaphore] { return semaphore.count > 0; };
  if (milliseconds == kInfinite) {
    semaphore.released.wait(lock, positive);
  } else if (!semaphore.released.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                          positive)) {
    return false;
  }
  --semaphore.count;
  return true;
}

}  // namespace

win::Handle CreateSemaphoreW(void* attributes, int32_t initialCount, int32_t maximumCount,
                             const win::WChar* name) {
  (void)attributes;
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
    SetLastError(win::kErrorInvalidParameter);
    return nullptr;
  }
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> lock(table.lock);
  const std::u16string key = name != nullptr ? std::u16string(name) : std::u16string();
  if (!key.empty()) {
    if (std::shared_ptr<Semaphore> existing = table.names[key].lock()) {
      // An existing semaphore of that name is opened, its counts unchanged.
      SetLastError(kErrorAlreadyExists);
      return AddHandle(table, existing);
    }
  }
  auto semaphore = std::make_shared<Semaphore>();
  semaphore->count = initialCount;
  semaphore->maximum = maximumCount;
  if (!key.empty()) table.names[key] = semaphore;
  SetLastError(win::kErrorSuccess);
  return AddHandle(table, std::move(semaphore));
}

win::Bool ReleaseSemaphore(win::Handle handle, int32_t releaseCount, int32_t* previousCount) {
  std::shared_ptr<Semaphore> semaphore = SemaphoreOf(handle);
  if (semaphore == nullptr) return win::kFalse;
  std::lock_guard<std::mutex> lock(semaphore->lock);
  if (releaseCount <= 0) {
    SetLastError(win::kErrorInvalidParameter);
    return win::kFalse;
  }
  if (releaseCount > semaphore->maximum - semaphore->count) {
    SetLastError(kErrorTooManyPosts);
    return win::kFalse;
  }
  if (previousCount != nullptr) *previousCount = semaphore->count;
  semaphore->count += releaseCount;
  semaphore->released.notify_all();
  return win::kTrue;
}

win::Dword WaitForSingleObject(win::Handle handle, win::Dword milliseconds) {
  std::shared_ptr<Semaphore> semaphore = SemaphoreOf(handle);
  if (semaphore == nullptr) return kWaitFailed;
  return Acquire(*semaphore, milliseconds) ? kWaitObject0 : kWaitTimeout;
}

win::Bool CloseHandle(win::Handle handle) {
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> lock(table.lock);
  if (table.handles.erase(ValueOf(handle)) == 0) {
    SetLastError(win::kErrorInvalidHandle);
    return win::kFalse;
  }
  std::erase_if(table.names, [](const auto& entry) { return entry.second.expired(); });
  return win::kTrue;
}

void Sleep(win::Dword milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}

}  // namespace standin::kernel32
