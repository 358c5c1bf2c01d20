/*
 * Hands host writes to the platform layer, which writes despite page protection.
 */
#include "host_sim/core/host_memory.h"

#include "host_sim/platform/host_platform.h"

namespace hostsim {

void HostMemory::PokeBytes(uint32_t address, const void* bytes, uint32_t size) {
  platform::WriteIgnoringProtection(address, bytes, size);
}

}  // namespace hostsim
