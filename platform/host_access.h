// Reaching the host from a plug-in: host addresses and the one conversion to
// pointers, reads of fixed addresses that may not be mapped, and the
// protection bracket every write into the host goes through.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/win_api.h"

namespace hostaccess {

// A 32-bit address in the host's image, as the host's own tables give it.
using HostAddress = uint32_t;

// The typed pointer a host address stands for.
template <class T>
inline T* HostPointer(HostAddress address) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(address));
}

// The host address of something of ours (a hook target, a variable).
template <class T>
inline HostAddress AddressOf(T* pointer) {
  return static_cast<HostAddress>(reinterpret_cast<uintptr_t>(pointer));
}

// A host function at a host address, typed with its call form.
template <class Fn>
inline Fn HostFunction(HostAddress address) {
  return reinterpret_cast<Fn>(static_cast<uintptr_t>(address));
}

// Whether `size` bytes from the address can be read without a fault.
bool IsReadable(HostAddress address, uint32_t size);

// Reads a 32-bit word at a fixed host address, answering false instead of
// faulting when the address is not mapped and readable in this process.
bool ReadHostWord(HostAddress address, uint32_t* value);

// Makes a host range writable while it lives and restores the previous
// protection afterwards; not copyable, so it restores exactly once. A failed
// change leaves the range as it was and the bracket not writable.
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

// Copies bytes into the host under their own protection bracket. False, with
// nothing written, when the range could not be made writable.
bool WriteBracketed(HostAddress address, const void* bytes, uint32_t size);

}  // namespace hostaccess
