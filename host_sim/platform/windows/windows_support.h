// What the Windows files of the simulated host share: host addresses as pointers, and the
// system's words for an error.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace hostsim::platform {

constexpr uint32_t kPage = 0x1000;

inline void* PointerTo(uint32_t address) {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(address));
}

inline uint32_t AddressOf(const void* pointer) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

// "0x00400000".
std::string Hex(uint32_t value);

// "error 487 (Attempt to access invalid address)": the system's message for an error code.
std::string SystemMessage(DWORD error);

}  // namespace hostsim::platform
