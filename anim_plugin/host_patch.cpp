#include "anim_plugin/host_patch.h"

#include <cstring>

namespace brenmoth {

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
  if (VirtualQuery(HostPointer<const void>(address), &info, sizeof info) != sizeof info) {
    return false;
  }
  return info.state == win::kMemCommit && IsReadable(info.protect);
}

}  // namespace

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

bool PatchHostWord(HostAddress address, uint32_t value) {
  ProtectionBracket bracket(address, sizeof value);
  // Writing into a page we could not unprotect would fault the game.
  if (!bracket.writable()) return false;
  std::memcpy(HostPointer<void>(address), &value, sizeof value);
  return true;
}

bool IsSupportedHost() {
  const HostAddress last = kTitleVProbe + static_cast<uint32_t>(kTitleVProbeBytes.size()) - 1;
  if (!IsReadableByte(kTitleVProbe) || !IsReadableByte(last)) return false;
  return std::memcmp(HostPointer<const void>(kTitleVProbe), kTitleVProbeBytes.data(),
                     kTitleVProbeBytes.size()) == 0;
}

void RedirectHostTable(const HostAnimGroupEntry* table) {
  const HostAddress base = AddressOf(table);
  for (const PatchSite& site : kPatchSites) PatchHostWord(site.address, base + site.fieldOffset);
}

}  // namespace brenmoth
