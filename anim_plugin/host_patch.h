// Host memory access: the one conversion from host address to pointer, the
// build check, and the only code that writes into the host.
#pragma once

#include <cstdint>

#include "anim_plugin/anim_data.h"
#include "anim_plugin/host_sites.h"
#include "platform/win_api.h"

namespace brenmoth {

// The typed pointer a host address stands for.
template <class T>
T* HostPointer(HostAddress address) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(address));
}

// The host address of something of ours.
inline HostAddress AddressOf(const void* pointer) {
  return static_cast<HostAddress>(reinterpret_cast<uintptr_t>(pointer));
}

// Makes a host range writable while it lives and restores the previous
// protection afterwards; not copyable, so it restores exactly once.
class ProtectionBracket {
 public:
  ProtectionBracket(HostAddress address, uint32_t size);
  ~ProtectionBracket();
  ProtectionBracket(const ProtectionBracket&) = delete;
  ProtectionBracket& operator=(const ProtectionBracket&) = delete;

  [[nodiscard]] bool writable() const { return writable_; }

 private:
  HostAddress address_;
  uint32_t size_;
  win::Dword previous_ = 0;
  bool writable_;
};

// Writes one 4-byte value at a host code address under its own protection
// bracket. False, with nothing written, when the page cannot be made writable.
bool PatchHostWord(HostAddress address, uint32_t value);

// Whether the host is the title-V build whose table we replace; an address
// that is not mapped and readable counts as no match.
bool IsSupportedHost();

// Points the eight host operands at the fields of the table's first entry.
void RedirectHostTable(const HostAnimGroupEntry* table);

}  // namespace brenmoth
