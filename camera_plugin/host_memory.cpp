#include "camera_plugin/host_memory.h"

#include "platform/win_api.h"

namespace orvane {

namespace {

// Whether a page protection allows reading.
bool IsReadable(win::Dword protect) {
  constexpr win::Dword kReadable =
      win::kPageReadOnly | win::kPageReadWrite | win::kPageExecuteRead | win::kPageExecuteReadWrite;
  return (protect & kReadable) != 0;
}

// Whether the byte at the address can be read without a fault.
bool IsReadableByte(HostAddress address) {
  win::MemoryBasicInformation info{};
  if (VirtualQuery(HostPointer<void>(address), &info, sizeof info) != sizeof info) return false;
  return info.state == win::kMemCommit && IsReadable(info.protect);
}

}  // namespace

bool ReadHostWord(HostAddress address, uint32_t* value) {
  // A word may straddle two pages; both must be readable.
  if (!IsReadableByte(address) || !IsReadableByte(address + 3)) return false;
  std::memcpy(value, HostPointer<void>(address), sizeof *value);
  return true;
}

}  // namespace orvane
