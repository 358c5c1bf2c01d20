// The process's own mappings, as Linux lists them in /proc/self/maps.
//
// Under qemu-user the list is emulated: a page whose flags differ from a
// neighbour that qemu keeps in the same host mapping can be shown with the
// neighbour's flags, or left out. An isolated mapping is always shown exactly.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win_api.h"

namespace standin::detail {

// One mapping: [begin, end) with its protection in Windows terms.
struct MappedRange {
  uint64_t begin;
  uint64_t end;
  win::Dword protect;
  bool fileBacked;
};

// The current mappings in ascending address order.
std::vector<MappedRange> ReadProcessMaps();

// The mapping that holds the address, or null.
const MappedRange* FindMapping(const std::vector<MappedRange>& maps, uint32_t address);

// Start of the first mapping above the address, or 2^32 when there is none.
uint64_t NextMappingStart(const std::vector<MappedRange>& maps, uint32_t address);

// The Windows protection of Linux access rights (Windows has no write-only pages).
win::Dword WindowsProtection(bool read, bool write, bool execute);

// The Linux mprotect flags of a Windows protection: a copy-on-write page is writable (its first
// write makes it private), a guard page inaccessible.
int LinuxProtection(win::Dword protect);

}  // namespace standin::detail
