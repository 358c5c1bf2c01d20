// VirtualProtect and VirtualQuery, and the record of what the plug-ins wrote into the host.
#include <sys/mman.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "platform/standin/image_pages.h"
#include "platform/standin/proc_maps.h"
#include "platform/standin/standin.h"
#include "platform/win_api.h"

namespace standin {

namespace {

constexpr uint32_t kPageSize = 0x1000;
constexpr uint64_t kAddressSpaceEnd = uint64_t{1} << 32;

// A region the simulated host announced, or a loaded PE image, with the Windows protection of
// each of its pages. Only the host's regions record the writes made into them.
struct Region {
  uint32_t base;
  win::Dword allocationProtect;
  std::vector<win::Dword> pages;
  bool recordsWrites = true;
};

// The bytes of a range taken when it was made writable, kept until its protection changes again.
struct Snapshot {
  uint32_t address;
  uint32_t size;
  std::vector<uint8_t> bytes;
};

// Everything the memory services remember, under one lock.
struct MemoryState {
  std::mutex lock;
  std::map<uint32_t, Region> regions;  // by base
  std::vector<ProtectionChange> changes;
  std::vector<HostWrite> writes;
  std::vector<Snapshot> snapshots;
};

// The pages a call touches: [first, first + count * kPageSize).
struct PageSpan {
  uint32_t first;
  uint32_t count;
};

// Answers page protections; the maps are read only once, and only if an unregistered page is asked.
struct PageLookup {
  const std::map<uint32_t, Region>* regions;
  std::optional<std::vector<detail::MappedRange>> maps;
};

// The one memory state of the process; never destroyed, so calls at exit still find it.
MemoryState& Memory() {
  static MemoryState* state = new MemoryState;
  return *state;
}

// Start of the page that holds the address.
uint32_t PageOf(uint32_t address) {
  return address & ~(kPageSize - 1);
}

// Pointer to a 32-bit address of this process.
uint8_t* BytesAt(uint32_t address) {
  return reinterpret_cast<uint8_t*>(uintptr_t{address});
}

// End of a region (one past its last byte), as a 64-bit number so the top page does not wrap.
uint64_t RegionEnd(const Region& region) {
  return region.base + uint64_t{kPageSize} * region.pages.size();
}

// The registered region that holds the address, or null.
const Region* FindRegion(const std::map<uint32_t, Region>& regions, uint32_t address) {
  auto after = regions.upper_bound(address);
  if (after == regions.begin()) return nullptr;
  const Region& region = std::prev(after)->second;
  return address < RegionEnd(region) ? &region : nullptr;
}

// Mutable form of FindRegion.
Region* FindRegion(std::map<uint32_t, Region>& regions, uint32_t address) {
  const auto& constRegions = regions;
  return const_cast<Region*>(FindRegion(constRegions, address));
}

// The process's mappings, read on first need.
const std::vector<detail::MappedRange>& MapsOf(PageLookup& lookup) {
  if (!lookup.maps) lookup.maps = detail::ReadProcessMaps();
  return *lookup.maps;
}

// Windows protection of a page: from its region's record, else from the maps; 0 when unmapped.
win::Dword ProtectionOfPage(PageLookup& lookup, uint32_t page) {
  if (const Region* region = FindRegion(*lookup.regions, page)) {
    return region->pages[(page - region->base) / kPageSize];
  }
  const detail::MappedRange* range = detail::FindMapping(MapsOf(lookup), page);
  return range != nullptr ? range->protect : 0;
}

// Whether the value is one of the six page protections VirtualProtect accepts.
bool IsValidProtection(win::Dword protect) {
  switch (protect) {
    case win::kPageNoAccess:
    case win::kPageReadOnly:
    case win::kPageReadWrite:
    case win::kPageExecute:
    case win::kPageExecuteRead:
    case win::kPageExecuteReadWrite:
      return true;
    default:
      return false;
  }
}

// Whether a protection lets the pages be written.
bool IsWritable(win::Dword protect) {
  return protect == win::kPageReadWrite || protect == win::kPageExecuteReadWrite;
}

// Whether a protection lets the pages be read.
bool IsReadable(win::Dword protect) {
  return protect != win::kPageNoAccess && protect != win::kPageExecute && protect != 0;
}

// The pages [address, address + size) touches (a size of 0 touches the one page); false if it
// wraps.
bool SpanOf(uint32_t address, uint32_t size, PageSpan* span) {
  const uint64_t end = uint64_t{address} + (size == 0 ? 1 : size);
  if (end > kAddressSpaceEnd) return false;
  span->first = PageOf(address);
  span->count = static_cast<uint32_t>((end - span->first + kPageSize - 1) / kPageSize);
  return true;
}

// The page of a span by index.
uint32_t PageAt(const PageSpan& span, uint32_t index) {
  return span.first + index * kPageSize;
}

// Whether every page of the span is mapped.
bool IsSpanMapped(PageLookup& lookup, const PageSpan& span) {
  for (uint32_t i = 0; i < span.count; ++i) {
    if (ProtectionOfPage(lookup, PageAt(span, i)) == 0) return false;
  }
  return true;
}

// Whether every page of the span can be read.
bool IsSpanReadable(PageLookup& lookup, const PageSpan& span) {
  for (uint32_t i = 0; i < span.count; ++i) {
    if (!IsReadable(ProtectionOfPage(lookup, PageAt(span, i)))) return false;
  }
  return true;
}

// Whether every page of the span lies in a registered region of the host.
bool IsSpanRegistered(const std::map<uint32_t, Region>& regions, const PageSpan& span) {
  for (uint32_t i = 0; i < span.count; ++i) {
    const Region* region = FindRegion(regions, PageAt(span, i));
    if (region == nullptr || !region->recordsWrites) return false;
  }
  return true;
}

// Gives the span the Linux equivalent and records the protection of its registered pages.
win::Dword ApplyProtection(MemoryState& state, const PageSpan& span, win::Dword protect) {
  if (mprotect(BytesAt(span.first), size_t{span.count} * kPageSize,
               detail::LinuxProtection(protect)) != 0) {
    return errno == ENOMEM ? win::kErrorInvalidAddress : win::kErrorInvalidParameter;
  }
  for (uint32_t i = 0; i < span.count; ++i) {
    if (Region* region = FindRegion(state.regions, PageAt(span, i))) {
      region->pages[(PageAt(span, i) - region->base) / kPageSize] = protect;
    }
  }
  return win::kErrorSuccess;
}

// Closes the snapshot of exactly this range, recording a host write if its bytes changed;
// false when no snapshot of the range was open.
bool CloseSnapshot(MemoryState& state, PageLookup& lookup, uint32_t address, uint32_t size,
                   const PageSpan& span) {
  for (auto it = state.snapshots.begin(); it != state.snapshots.end(); ++it) {
    if (it->address != address || it->size != size) continue;
    Snapshot snapshot = std::move(*it);
    state.snapshots.erase(it);
    // Another call may have taken read access away meanwhile; such a range cannot be compared.
    if (!IsSpanReadable(lookup, span)) return true;
    std::vector<uint8_t> after(BytesAt(address), BytesAt(address) + size);
    if (after != snapshot.bytes)
      state.writes.push_back({address, std::move(snapshot.bytes), after});
    return true;
  }
  return false;
}

// Opens a snapshot of a range just made writable, when the range lies in registered regions.
void OpenSnapshot(MemoryState& state, uint32_t address, uint32_t size, const PageSpan& span) {
  if (size == 0 || !IsSpanRegistered(state.regions, span)) return;
  state.snapshots.push_back(
      {address, size, std::vector<uint8_t>(BytesAt(address), BytesAt(address) + size)});
}

// The work of VirtualProtect under the lock: the error code, and the previous protection.
win::Dword ChangeProtection(MemoryState& state, uint32_t address, uint32_t size, win::Dword protect,
                            bool hasOld, win::Dword* previous) {
  if (!IsValidProtection(protect)) return win::kErrorInvalidParameter;
  if (!hasOld) return win::kErrorNoAccess;
  PageSpan span{};
  if (!SpanOf(address, size, &span)) return win::kErrorInvalidParameter;
  PageLookup lookup{&state.regions, std::nullopt};
  // Windows changes all pages or none, so every page is checked before the first changes.
  if (!IsSpanMapped(lookup, span)) return win::kErrorInvalidAddress;
  *previous = ProtectionOfPage(lookup, span.first);
  // A write is judged before the new protection can take read access away.
  const bool closed = CloseSnapshot(state, lookup, address, size, span);
  const win::Dword error = ApplyProtection(state, span, protect);
  if (error != win::kErrorSuccess) return error;
  if (!closed && IsWritable(protect)) OpenSnapshot(state, address, size, span);
  return win::kErrorSuccess;
}

// Number of consecutive pages from this one, within the region, that share its protection.
uint32_t RunOfEqualPages(const Region& region, uint32_t page) {
  size_t index = (page - region.base) / kPageSize;
  const win::Dword protect = region.pages[index];
  uint32_t count = 0;
  while (index < region.pages.size() && region.pages[index] == protect) {
    ++count;
    ++index;
  }
  return count;
}

// Describes a page of a registered region: committed image memory.
void DescribeRegionPage(const Region& region, uint32_t page, win::MemoryBasicInformation* info) {
  info->allocationBase = BytesAt(region.base);
  info->allocationProtect = region.allocationProtect;
  info->regionSize = RunOfEqualPages(region, page) * kPageSize;
  info->state = win::kMemCommit;
  info->protect = region.pages[(page - region.base) / kPageSize];
  info->type = win::kMemImage;
}

// Describes a page of a Linux mapping: committed, an image when a file backs it.
void DescribeMappedPage(const detail::MappedRange& range, uint32_t page,
                        win::MemoryBasicInformation* info) {
  info->allocationBase = BytesAt(static_cast<uint32_t>(range.begin));
  info->allocationProtect = range.protect;
  info->regionSize = static_cast<uint32_t>(range.end - page);
  info->state = win::kMemCommit;
  info->protect = range.protect;
  info->type = range.fileBacked ? win::kMemImage : win::kMemPrivate;
}

// Describes an unmapped page: free up to the next mapping or registered region.
void DescribeFreePage(const MemoryState& state, PageLookup& lookup, uint32_t page,
                      win::MemoryBasicInformation* info) {
  uint64_t end = detail::NextMappingStart(MapsOf(lookup), page);
  auto nextRegion = state.regions.upper_bound(page);
  if (nextRegion != state.regions.end() && nextRegion->first < end) end = nextRegion->first;
  // The whole 4 GiB does not fit the 32-bit size; the last page is left out then.
  const uint64_t size = end - page;
  info->allocationBase = nullptr;
  info->allocationProtect = 0;
  info->regionSize = size < kAddressSpaceEnd ? static_cast<uint32_t>(size) : 0u - kPageSize;
  info->state = win::kMemFree;
  info->protect = win::kPageNoAccess;
  info->type = 0;
}

}  // namespace

void RegisterRegion(uint32_t base, uint32_t size, win::Dword protect) {
  PageSpan span{};
  if (!IsValidProtection(protect) || size == 0 || !SpanOf(base, size, &span)) return;
  MemoryState& state = Memory();
  std::lock_guard<std::mutex> lock(state.lock);
  const uint64_t end = span.first + uint64_t{span.count} * kPageSize;
  for (auto it = state.regions.begin(); it != state.regions.end();) {
    const bool overlaps = it->second.base < end && RegionEnd(it->second) > span.first;
    it = overlaps ? state.regions.erase(it) : std::next(it);
  }
  state.regions[span.first] = {span.first, protect, std::vector<win::Dword>(span.count, protect)};
  mprotect(BytesAt(span.first), size_t{span.count} * kPageSize, detail::LinuxProtection(protect));
}

void ForgetRegions() {
  MemoryState& state = Memory();
  std::lock_guard<std::mutex> lock(state.lock);
  std::erase_if(state.regions, [](const auto& entry) { return entry.second.recordsWrites; });
  state.snapshots.clear();
}

namespace detail {

// The protection Windows gives an image's allocation as a whole.
constexpr win::Dword kImageAllocationProtect = 0x80;  // PAGE_EXECUTE_WRITECOPY

void RegisterImagePages(uint32_t base, const std::vector<win::Dword>& pages) {
  MemoryState& state = Memory();
  std::lock_guard<std::mutex> lock(state.lock);
  state.regions[base] = {base, kImageAllocationProtect, pages, false};
}

void ForgetImagePages(uint32_t base) {
  MemoryState& state = Memory();
  std::lock_guard<std::mutex> lock(state.lock);
  state.regions.erase(base);
}

}  // namespace detail

const std::vector<ProtectionChange>& ProtectionChanges() {
  return Memory().changes;
}

const std::vector<HostWrite>& HostWrites() {
  return Memory().writes;
}

void ClearRecords() {
  MemoryState& state = Memory();
  std::lock_guard<std::mutex> lock(state.lock);
  state.changes.clear();
  state.writes.clear();
  state.snapshots.clear();
}

win::Dword ProtectionAt(uint32_t address) {
  MemoryState& state = Memory();
  std::lock_guard<std::mutex> lock(state.lock);
  PageLookup lookup{&state.regions, std::nullopt};
  return ProtectionOfPage(lookup, PageOf(address));
}

}  // namespace standin

extern "C" {

// Changes the protection of every page the range touches, reporting the first page's previous one.
win::Bool CC_STDCALL VirtualProtect(void* address, uint32_t size, win::Dword newProtect,
                                    win::Dword* oldProtect) {
  standin::MemoryState& state = standin::Memory();
  std::lock_guard<std::mutex> lock(state.lock);
  const auto start = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
  win::Dword previous = 0;
  const win::Dword error =
      standin::ChangeProtection(state, start, size, newProtect, oldProtect != nullptr, &previous);
  const bool succeeded = error == win::kErrorSuccess;
  state.changes.push_back({start, size, newProtect, succeeded ? previous : 0, succeeded});
  if (!succeeded) {
    SetLastError(error);
    return win::kFalse;
  }
  *oldProtect = previous;
  return win::kTrue;
}

// Describes the page that holds the address: its region, state, protection and type.
uint32_t CC_STDCALL VirtualQuery(const void* address, win::MemoryBasicInformation* info,
                                 uint32_t length) {
  if (length < sizeof(win::MemoryBasicInformation)) {
    SetLastError(win::kErrorInvalidParameter);
    return 0;
  }
  if (info == nullptr) {
    SetLastError(win::kErrorNoAccess);
    return 0;
  }
  standin::MemoryState& state = standin::Memory();
  std::lock_guard<std::mutex> lock(state.lock);
  const uint32_t page =
      standin::PageOf(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)));
  standin::PageLookup lookup{&state.regions, std::nullopt};
  info->baseAddress = standin::BytesAt(page);
  if (const standin::Region* region = standin::FindRegion(state.regions, page)) {
    standin::DescribeRegionPage(*region, page, info);
  } else if (const auto* range = standin::detail::FindMapping(standin::MapsOf(lookup), page)) {
    standin::DescribeMappedPage(*range, page, info);
  } else {
    standin::DescribeFreePage(state, lookup, page, info);
  }
  return sizeof(win::MemoryBasicInformation);
}

}  // extern "C"
