// The simulated host's memory by host address: the fixed range every host image occupies, and
// reading and writing it as the host itself does.
#pragma once

#include <cstdint>
#include <cstring>

namespace hostsim {

// The fixed range every host image occupies.
constexpr uint32_t kImageBase = 0x400000;
constexpr uint32_t kImageEnd = 0xA20000;

// Where the simulator puts its own code (caller routines, stubs) inside the
// image: an area the titles' listed addresses never use.
constexpr uint32_t kSimCodeBase = 0x410000;
constexpr uint32_t kSimCodeEnd = 0x440000;

// Host memory by host address.
struct HostMemory {
  static uint8_t* At(uint32_t address) { return reinterpret_cast<uint8_t*>(address); }
  template <class T>
  static T Read(uint32_t address) {
    T value;
    std::memcpy(&value, At(address), sizeof value);
    return value;
  }
  // Writes as the host itself would, whatever the page protection (set-up and
  // host behaviour only; plug-ins must bracket their writes).
  template <class T>
  static void Poke(uint32_t address, T value) {
    PokeBytes(address, &value, sizeof value);
  }
  static void PokeBytes(uint32_t address, const void* bytes, uint32_t size);
};

}  // namespace hostsim
