#include "platform/host_access.h"

namespace hostaccess {

namespace {

// Whether a page protection allows reading. Copy-on-write pages count: a
// loaded program's writable sections carry them until first written. A guard
// page would fault on the read, however readable its protection.
bool AllowsReading(win::Dword protect) {
  constexpr win::Dword kReadable = win::kPageReadOnly | win::kPageReadWrite | win::kPageWriteCopy |
                                   win::kPageExecuteRead | win::kPageExecuteReadWrite |
                                   win::kPageExecuteWriteCopy;
  constexpr win::Dword kNeverReadable = win::kPageGuard | win::kPageNoAccess;
  return (protect & kNeverReadable) == 0 && (protect & kReadable) != 0;
}

// Whether the byte at the address can be read without a fault.
bool IsReadableByte(HostAddress address) {
  win::MemoryBasicInformation info{};
  if (VirtualQuery(HostPointer<const void>(address), &info, sizeof info) != sizeof info) {
    return false;
  }
  return info.state == win::kMemCommit && AllowsReading(info.protect);
}

}  // namespace

bool IsReadable(HostAddress address, uint32_t size) {
  // Pages are at least 4 KiB, so the first and last byte cover short ranges.
  return size != 0 && IsReadableByte(address) && IsReadableByte(address + size - 1);
}

bool ReadHostWord(HostAddress address, uint32_t* value) {
  if (!IsReadable(address, sizeof *value)) return false;
  std::memcpy(value, HostPointer<const void>(address), sizeof *value);
  return true;
}

ProtectionBracket::ProtectionBracket(HostAddress address, uint32_t size)
    : address_(address), size_(size) {
  writable_ = VirtualProtect(HostPointer<void>(address_), size_, win::kPageExecuteReadWrite,
                             &previous_) != win::kFalse;
}

ProtectionBracket::~ProtectionBracket() {
  if (!writable_) return;
  win::Dword ignored = 0;
  VirtualProtect(HostPointer<void>(address_), size_, previous_, &ignored);
}

bool WriteBracketed(HostAddress address, const void* bytes, uint32_t size) {
  ProtectionBracket bracket(address, size);
  // Writing through a protection that did not change would fault the game.
  if (!bracket.writable()) return false;
  std::memcpy(HostPointer<void>(address), bytes, size);
  return true;
}

}  // namespace hostaccess
