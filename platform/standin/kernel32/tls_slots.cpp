// TlsAlloc and its slots: 64 in each thread's environment block, 1024 more in an expansion
// array the block points to, as Windows keeps them.
#include <bitset>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/standin/kernel32/kernel32.h"
#include "platform/standin/module_table.h"
#include "platform/standin/thread_block.h"

namespace standin::kernel32 {

namespace {

using detail::kTlsExpansionSlotCount;
using detail::kTlsMinimumSlots;
constexpr uint32_t kSlotCount = kTlsMinimumSlots + kTlsExpansionSlotCount;

// Which slots are allocated.
struct SlotState {
  std::mutex lock;
  std::bitset<kSlotCount> used;
};

SlotState& Slots() {
  static SlotState* state = new SlotState;
  return *state;
}

// A block's expansion array, made when asked to; null when it has none (or no memory).
void** ExpansionOf(uint8_t* teb, bool make) {
  uint32_t array = 0;
  std::memcpy(&array, teb + detail::kTebTlsExpansionSlots, sizeof array);
  if (array == 0 && make) {
    array = detail::AddressOf(std::calloc(kTlsExpansionSlotCount, sizeof(void*)));
    std::memcpy(teb + detail::kTebTlsExpansionSlots, &array, sizeof array);
  }
  return reinterpret_cast<void**>(uintptr_t{array});
}

// Where a block keeps a slot; null when the slot is an expansion slot not yet made.
void** SlotIn(uint8_t* teb, uint32_t index, bool make) {
  if (index < kTlsMinimumSlots) {
    return reinterpret_cast<void**>(teb + detail::kTebTlsSlots) + index;
  }
  void** expansion = ExpansionOf(teb, make);
  return expansion != nullptr ? expansion + (index - kTlsMinimumSlots) : nullptr;
}

// Clears a slot in every thread, as TlsAlloc and TlsFree do.
void ClearEverywhere(uint32_t index) {
  detail::ForEachTeb([index](uint8_t* teb) {
    if (void** slot = SlotIn(teb, index, false)) *slot = nullptr;
  });
}

}  // namespace

win::Dword TlsAlloc() {
  detail::CurrentTeb();
  SlotState& state = Slots();
  std::lock_guard<std::mutex> lock(state.lock);
  for (uint32_t index = 0; index < kSlotCount; ++index) {
    if (state.used[index]) continue;
    state.used[index] = true;
    ClearEverywhere(index);
    return index;
  }
  SetLastError(kErrorNoMoreItems);
  return kTlsOutOfIndexes;
}

win::Bool TlsFree(win::Dword index) {
  SlotState& state = Slots();
  std::lock_guard<std::mutex> lock(state.lock);
  if (index >= kSlotCount || !state.used[index]) {
    SetLastError(win::kErrorInvalidParameter);
    return win::kFalse;
  }
  state.used[index] = false;
  ClearEverywhere(index);
  return win::kTrue;
}

void* TlsGetValue(win::Dword index) {
  if (index >= kSlotCount) {
    SetLastError(win::kErrorInvalidParameter);
    return nullptr;
  }
  // Success clears the last error, so a stored null can be told from a failure.
  SetLastError(win::kErrorSuccess);
  void** slot = SlotIn(detail::CurrentTeb(), index, false);
  return slot != nullptr ? *slot : nullptr;
}

win::Bool TlsSetValue(win::Dword index, void* value) {
  if (index >= kSlotCount) {
    SetLastError(win::kErrorInvalidParameter);
    return win::kFalse;
  }
  void** slot = SlotIn(detail::CurrentTeb(), index, true);
  if (slot == nullptr) {
    SetLastError(win::kErrorNotEnoughMemory);
    return win::kFalse;
  }
  *slot = value;
  return win::kTrue;
}

}  // namespace standin::kernel32
