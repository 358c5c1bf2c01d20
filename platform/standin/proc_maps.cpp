/*
 * Reads the process's mappings from /proc/self/maps into a list of ranges below 4 GiB, and
 * translates page rights between Linux and Windows terms. ReadProcessMaps takes a snapshot, which
 * the two lookup functions then search by address without reading the file again. A caller that
 * changes mappings therefore needs a new snapshot to see the result.
 */
#include "platform/standin/proc_maps.h"

#include <sys/mman.h>

#include <cinttypes>
#include <cstdio>

namespace standin::detail {

namespace {

constexpr uint64_t kAddressSpaceEnd = uint64_t{1} << 32;

// Parses one line of the maps file; false for a line that is not a mapping.
bool ParseMapsLine(const char* line, MappedRange* range) {
  uint64_t begin = 0;
  uint64_t end = 0;
  char perms[5] = {};
  char path[2] = {};
  // The skipped fields are offset, device and inode, which sscanf does not count. A line ending in
  // "/lib/x.so" gives 4 fields and '/', one ending in "[heap]" gives 4 and '[', and an anonymous
  // mapping gives 3, so only the first is file-backed.
  const int fields =
      std::sscanf(line, "%" SCNx64 "-%" SCNx64 " %4s %*s %*s %*s %1s", &begin, &end, perms, path);
  if (fields < 3 || begin >= kAddressSpaceEnd) return false;
  range->begin = begin;
  // A mapping that straddles 4 GiB is cut there; one that starts at or above it was rejected
  // already.
  range->end = end < kAddressSpaceEnd ? end : kAddressSpaceEnd;
  range->protect = WindowsProtection(perms[0] == 'r', perms[1] == 'w', perms[2] == 'x');
  range->fileBacked = fields == 4 && path[0] == '/';
  return true;
}

}  // namespace

std::vector<MappedRange> ReadProcessMaps() {
  std::vector<MappedRange> maps;
  std::FILE* file = std::fopen("/proc/self/maps", "r");
  // A failed open gives an empty list, which looks the same as having no mappings.
  if (file == nullptr) return maps;
  char line[4096];
  MappedRange range{};
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (ParseMapsLine(line, &range)) maps.push_back(range);
  }
  std::fclose(file);
  return maps;
}

// The result points into maps, so it is valid only while that vector lives unchanged.
const MappedRange* FindMapping(const std::vector<MappedRange>& maps, uint32_t address) {
  for (const MappedRange& range : maps) {
    if (address >= range.begin && address < range.end) return &range;
  }
  return nullptr;
}

// Relies on ascending order. The comparison is strict: with mappings at 0x1000 and 0x5000, address
// 0x1000 gives 0x5000.
uint64_t NextMappingStart(const std::vector<MappedRange>& maps, uint32_t address) {
  for (const MappedRange& range : maps) {
    if (range.begin > address) return range.begin;
  }
  return kAddressSpaceEnd;
}

win::Dword WindowsProtection(bool read, bool write, bool execute) {
  if (write) return execute ? win::kPageExecuteReadWrite : win::kPageReadWrite;
  if (execute) return read ? win::kPageExecuteRead : win::kPageExecute;
  return read ? win::kPageReadOnly : win::kPageNoAccess;
}

int LinuxProtection(win::Dword protect) {
  // A guard page faults on any access; Linux has no one-shot alarm, so it stays inaccessible.
  if ((protect & win::kPageGuard) != 0) return PROT_NONE;
  // Compares the whole value, so a protection combined with another modifier bit matches no case
  // and ends as PROT_NONE.
  switch (protect) {
    case win::kPageReadOnly:
      return PROT_READ;
    case win::kPageReadWrite:
    case win::kPageWriteCopy:
      return PROT_READ | PROT_WRITE;
    case win::kPageExecute:
      return PROT_EXEC;
    case win::kPageExecuteRead:
      return PROT_READ | PROT_EXEC;
    case win::kPageExecuteReadWrite:
    case win::kPageExecuteWriteCopy:
      return PROT_READ | PROT_WRITE | PROT_EXEC;
    default:
      return PROT_NONE;
  }
}

}  // namespace standin::detail
