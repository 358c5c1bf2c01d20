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

// A page of a registered region: its protection as last set, and whether it has been written.
//
// A page is shared until it is first written and private from then on, as a copy-on-write page
// of a loaded program is on Windows. While a shared page may be written, the bytes it had when it
// became writable are kept; the page counts as written once its bytes differ from them.
struct Page {
  win::Dword protect;
  bool written;
  bool refusesChanges;
  std::vector<uint8_t> original;
};

// A region the simulated host announced, or a loaded PE image, with each of its pages. Only the
// host's regions record the writes made into them.
struct Region {
  uint32_t base;
  win::Dword allocationProtect;
  std::vector<Page> pages;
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
  std::map<uint32_t, Region>* regions;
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

// The page of a region that holds the address (which must lie in the region).
Page& PageIn(Region& region, uint32_t address) {
  return region.pages[(address - region.base) / kPageSize];
}

// The registered page that holds the address, or null.
Page* FindPage(std::map<uint32_t, Region>& regions, uint32_t address) {
  Region* region = FindRegion(regions, address);
  return region != nullptr ? &PageIn(*region, address) : nullptr;
}

// The protection without the guard modifier.
win::Dword BaseOf(win::Dword protect) {
  return protect & ~win::kPageGuard;
}

// Whether a protection carries the guard modifier.
bool IsGuarded(win::Dword protect) {
  return (protect & win::kPageGuard) != 0;
}

// Whether a protection is one of the two copy-on-write ones, guarded or not.
bool IsCopyOnWrite(win::Dword protect) {
  return BaseOf(protect) == win::kPageWriteCopy || BaseOf(protect) == win::kPageExecuteWriteCopy;
}

// The process's mappings, read on first need.
const std::vector<detail::MappedRange>& MapsOf(PageLookup& lookup) {
  if (!lookup.maps) lookup.maps = detail::ReadProcessMaps();
  return *lookup.maps;
}

// Whether the value is a page protection VirtualProtect accepts: one of the eight, alone or with
// the guard modifier (which PAGE_NOACCESS cannot take).
bool IsValidProtection(win::Dword protect) {
  switch (BaseOf(protect)) {
    case win::kPageNoAccess:
      return !IsGuarded(protect);
    case win::kPageReadOnly:
    case win::kPageReadWrite:
    case win::kPageWriteCopy:
    case win::kPageExecute:
    case win::kPageExecuteRead:
    case win::kPageExecuteReadWrite:
    case win::kPageExecuteWriteCopy:
      return true;
    default:
      return false;
  }
}

// Whether a protection lets the pages be written (a guard page cannot be touched at all).
bool IsWritable(win::Dword protect) {
  switch (protect) {
    case win::kPageReadWrite:
    case win::kPageWriteCopy:
    case win::kPageExecuteReadWrite:
    case win::kPageExecuteWriteCopy:
      return true;
    default:
      return false;
  }
}

// Whether a protection lets the pages be read.
bool IsReadable(win::Dword protect) {
  return !IsGuarded(protect) && protect != win::kPageNoAccess && protect != win::kPageExecute &&
         protect != 0;
}

// The protection Windows reports for a page: a copy-on-write page that has been written is
// private, and reads as its writable counterpart.
win::Dword ReportedProtection(const Page& page) {
  if (!page.written) return page.protect;
  const win::Dword guard = page.protect & win::kPageGuard;
  switch (BaseOf(page.protect)) {
    case win::kPageWriteCopy:
      return win::kPageReadWrite | guard;
    case win::kPageExecuteWriteCopy:
      return win::kPageExecuteReadWrite | guard;
    default:
      return page.protect;
  }
}

// Marks a shared page written once its bytes differ from those it had when it became writable.
// A page that cannot be read now cannot have been written since it was last looked at.
void NoticeWrite(Page& page, uint32_t address) {
  if (page.written || page.original.empty() || !IsReadable(page.protect)) return;
  if (std::memcmp(BytesAt(PageOf(address)), page.original.data(), kPageSize) == 0) return;
  page.written = true;
  page.original = {};
}

// Keeps the bytes of a shared page that has just become writable, to notice its first write.
void KeepOriginal(Page& page, uint32_t address) {
  if (page.written || !page.original.empty() || !IsWritable(page.protect)) return;
  const uint8_t* bytes = BytesAt(PageOf(address));
  page.original.assign(bytes, bytes + kPageSize);
}

// Windows protection of a page: from its region's record, else from the maps; 0 when unmapped.
win::Dword ProtectionOfPage(PageLookup& lookup, uint32_t page) {
  if (Page* registered = FindPage(*lookup.regions, page)) {
    NoticeWrite(*registered, page);
    return ReportedProtection(*registered);
  }
  const detail::MappedRange* range = detail::FindMapping(MapsOf(lookup), page);
  return range != nullptr ? range->protect : 0;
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

// Whether every page of the span lies in a registered region (the host's or a loaded image's).
bool IsSpanRegistered(const std::map<uint32_t, Region>& regions, const PageSpan& span) {
  for (uint32_t i = 0; i < span.count; ++i) {
    if (FindRegion(regions, PageAt(span, i)) == nullptr) return false;
  }
  return true;
}

// Whether every page of the span lies in a region of the host, whose writes are recorded.
bool IsSpanInHostRegions(const std::map<uint32_t, Region>& regions, const PageSpan& span) {
  for (uint32_t i = 0; i < span.count; ++i) {
    const Region* region = FindRegion(regions, PageAt(span, i));
    if (region == nullptr || !region->recordsWrites) return false;
  }
  return true;
}

// Whether any page of the span refuses protection changes.
bool SpanRefusesChanges(std::map<uint32_t, Region>& regions, const PageSpan& span) {
  for (uint32_t i = 0; i < span.count; ++i) {
    const Page* page = FindPage(regions, PageAt(span, i));
    if (page != nullptr && page->refusesChanges) return true;
  }
  return false;
}

// Why a protection cannot be given to a span at all, or success. Only registered pages stand for
// a loaded image, which may be copy-on-write; elsewhere, as for private memory on Windows, those
// protections are refused. The stand-in keeps the guard modifier for registered pages only.
win::Dword ProtectionFitsSpan(MemoryState& state, const PageSpan& span, win::Dword protect) {
  if (!IsSpanRegistered(state.regions, span)) {
    if (IsCopyOnWrite(protect)) return win::kErrorInvalidParameter;
    if (IsGuarded(protect)) return win::kErrorNotSupported;
  }
  if (SpanRefusesChanges(state.regions, span)) return win::kErrorAccessDenied;
  return win::kErrorSuccess;
}

// Gives the span the Linux equivalent and records the protection of its registered pages.
win::Dword ApplyProtection(MemoryState& state, const PageSpan& span, win::Dword protect) {
  if (mprotect(BytesAt(span.first), size_t{span.count} * kPageSize,
               detail::LinuxProtection(protect)) != 0) {
    return errno == ENOMEM ? win::kErrorInvalidAddress : win::kErrorInvalidParameter;
  }
  for (uint32_t i = 0; i < span.count; ++i) {
    if (Page* page = FindPage(state.regions, PageAt(span, i))) {
      page->protect = protect;
      KeepOriginal(*page, PageAt(span, i));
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
  if (size == 0 || !IsSpanInHostRegions(state.regions, span)) return;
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
  // Windows changes all pages or none, so every page is checked before the first changes. Looking
  // at each page also notices its first write before the new protection can hide it.
  if (!IsSpanMapped(lookup, span)) return win::kErrorInvalidAddress;
  const win::Dword unfit = ProtectionFitsSpan(state, span, protect);
  if (unfit != win::kErrorSuccess) return unfit;
  *previous = ProtectionOfPage(lookup, span.first);
  // A write is judged before the new protection can take read access away.
  const bool closed = CloseSnapshot(state, lookup, address, size, span);
  const win::Dword error = ApplyProtection(state, span, protect);
  if (error != win::kErrorSuccess) return error;
  if (!closed && IsWritable(protect)) OpenSnapshot(state, address, size, span);
  return win::kErrorSuccess;
}

// Number of consecutive pages from this one, within the region, that report its protection.
uint32_t RunOfEqualPages(Region& region, uint32_t page) {
  const win::Dword protect = ReportedProtection(PageIn(region, page));
  uint32_t count = 0;
  for (uint64_t next = page; next < RegionEnd(region); next += kPageSize, ++count) {
    Page& candidate = PageIn(region, static_cast<uint32_t>(next));
    NoticeWrite(candidate, static_cast<uint32_t>(next));
    if (ReportedProtection(candidate) != protect) break;
  }
  return count;
}

// Describes a page of a registered region: committed image memory.
void DescribeRegionPage(Region& region, uint32_t page, win::MemoryBasicInformation* info) {
  NoticeWrite(PageIn(region, page), page);
  info->allocationBase = BytesAt(region.base);
  info->allocationProtect = region.allocationProtect;
  info->regionSize = RunOfEqualPages(region, page) * kPageSize;
  info->state = win::kMemCommit;
  info->protect = ReportedProtection(PageIn(region, page));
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
  const bool applied = mprotect(BytesAt(span.first), size_t{span.count} * kPageSize,
                                detail::LinuxProtection(protect)) == 0;
  // Pages registered writable stand for memory already private; all others start shared.
  const bool alreadyPrivate =
      protect == win::kPageReadWrite || protect == win::kPageExecuteReadWrite;
  Region& region = state.regions[span.first] = {span.first, protect, {}};
  region.pages.assign(span.count, Page{protect, alreadyPrivate, false, {}});
  if (!applied) return;  // not mapped: there are no bytes to keep
  for (uint32_t i = 0; i < span.count; ++i) KeepOriginal(region.pages[i], PageAt(span, i));
}

void RefuseProtectionChanges(uint32_t base, uint32_t size) {
  PageSpan span{};
  if (size == 0 || !SpanOf(base, size, &span)) return;
  MemoryState& state = Memory();
  std::lock_guard<std::mutex> lock(state.lock);
  for (uint32_t i = 0; i < span.count; ++i) {
    if (Page* page = FindPage(state.regions, PageAt(span, i))) page->refusesChanges = true;
  }
}

int LinuxProtectionOf(win::Dword protect) {
  return detail::LinuxProtection(protect);
}

void ForgetRegions() {
  MemoryState& state = Memory();
  std::lock_guard<std::mutex> lock(state.lock);
  std::erase_if(state.regions, [](const auto& entry) { return entry.second.recordsWrites; });
  state.snapshots.clear();
}

namespace detail {

// The protection Windows gives an image's allocation as a whole.
constexpr win::Dword kImageAllocationProtect = win::kPageExecuteWriteCopy;

void RegisterImagePages(uint32_t base, const std::vector<ImagePage>& pages) {
  MemoryState& state = Memory();
  std::lock_guard<std::mutex> lock(state.lock);
  Region& region = state.regions[base] = {base, kImageAllocationProtect, {}, false};
  for (uint32_t i = 0; i < pages.size(); ++i) {
    region.pages.push_back(Page{pages[i].protect, pages[i].written, false, {}});
    KeepOriginal(region.pages.back(), base + i * kPageSize);
  }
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
  if (standin::Region* region = standin::FindRegion(state.regions, page)) {
    standin::DescribeRegionPage(*region, page, info);
  } else if (const auto* range = standin::detail::FindMapping(standin::MapsOf(lookup), page)) {
    standin::DescribeMappedPage(*range, page, info);
  } else {
    standin::DescribeFreePage(state, lookup, page, info);
  }
  return sizeof(win::MemoryBasicInformation);
}

}  // extern "C"
