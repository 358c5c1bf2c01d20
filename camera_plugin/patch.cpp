#include "camera_plugin/patch.h"

#include <cstring>

namespace orvane {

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

namespace {

// Copies bytes into the host under their own protection bracket.
bool WriteBracketed(HostAddress address, const void* bytes, uint32_t size) {
  ProtectionBracket bracket(address, size);
  if (!bracket.writable()) return false;
  std::memcpy(HostPointer<void>(address), bytes, size);
  return true;
}

}  // namespace

bool WriteRoutineJump(HostAddress site, HostAddress target) {
  const RelativeBranch jump{kJumpOpcode, RelativeDisplacement(site + 5, target)};
  return WriteBracketed(site, &jump, sizeof jump);
}

bool WriteCallTarget(HostAddress field, HostAddress target) {
  const int32_t displacement = RelativeDisplacement(field + 4, target);
  return WriteBracketed(field, &displacement, sizeof displacement);
}

bool WriteDataWord(HostAddress address, uint32_t bits) {
  return WriteBracketed(address, &bits, sizeof bits);
}

HostAddress DecodeCallTarget(HostAddress site) {
  int32_t displacement = 0;
  std::memcpy(&displacement, HostPointer<void>(site + 1), sizeof displacement);
  return site + 5 + static_cast<uint32_t>(displacement);
}

}  // namespace orvane
