#include "host_sim/platform/windows/write_watch.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "host_sim/platform/host_platform.h"
#include "host_sim/platform/windows/windows_support.h"

namespace hostsim::platform {

namespace {

using VirtualProtectFn = BOOL(WINAPI*)(void*, SIZE_T, DWORD, DWORD*);

// The bytes of a range taken when the plug-in made it writable, kept until it changes the
// range's protection again.
struct Snapshot {
  uint32_t address;
  uint32_t size;
  std::vector<uint8_t> bytes;
};

// What the watch over VirtualProtect keeps: the host image's range, the open snapshots, the
// writes seen.
struct WriteWatch {
  VirtualProtectFn realVirtualProtect = nullptr;
  uint32_t imageBase = 0;
  uint32_t imageEnd = 0;
  std::vector<Snapshot> snapshots;
  std::vector<HostWrite> writes;
};

WriteWatch& Watch() {
  static WriteWatch watch;
  return watch;
}

bool MakesWritable(DWORD protect) {
  switch (protect & 0xFF) {
    case PAGE_READWRITE:
    case PAGE_WRITECOPY:
    case PAGE_EXECUTE_READWRITE:
    case PAGE_EXECUTE_WRITECOPY:
      return true;
    default:
      return false;
  }
}

// Closes the snapshot of exactly this range, recording a write when its bytes changed.
void CloseSnapshot(WriteWatch& watch, uint32_t address, uint32_t size) {
  for (auto open = watch.snapshots.begin(); open != watch.snapshots.end(); ++open) {
    if (open->address != address || open->size != size) continue;
    const auto* now = static_cast<const uint8_t*>(PointerTo(address));
    if (std::memcmp(now, open->bytes.data(), size) != 0) {
      watch.writes.push_back({address, open->bytes, std::vector<uint8_t>(now, now + size)});
    }
    watch.snapshots.erase(open);
    return;
  }
}

// What a loaded library reaches as KERNEL32's VirtualProtect: the real service, and around it
// the record of each write into the host image, taken as the stand-in takes it on Linux (a range
// made writable, then its protection changed back).
BOOL WINAPI WatchedVirtualProtect(void* address, SIZE_T size, DWORD protect, DWORD* previous) {
  WriteWatch& watch = Watch();
  const BOOL done = watch.realVirtualProtect(address, size, protect, previous);
  const DWORD error = GetLastError();
  const uint32_t begin = AddressOf(address);
  const bool inImage =
      begin >= watch.imageBase && begin < watch.imageEnd && size <= watch.imageEnd - begin;
  if (done && inImage && size != 0) {
    CloseSnapshot(watch, begin, static_cast<uint32_t>(size));
    if (MakesWritable(protect)) {
      const auto* bytes = static_cast<const uint8_t*>(address);
      watch.snapshots.push_back(
          {begin, static_cast<uint32_t>(size), std::vector<uint8_t>(bytes, bytes + size)});
    }
  }
  SetLastError(error);
  return done;
}

// The slot of KERNEL32's export table that gives VirtualProtect's address.
DWORD* VirtualProtectExportSlot(HMODULE kernel32) {
  auto* base = reinterpret_cast<uint8_t*>(kernel32);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  const auto* exports =
      reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
  const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  const auto* ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
  auto* functions = reinterpret_cast<DWORD*>(base + exports->AddressOfFunctions);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    if (std::strcmp(reinterpret_cast<const char*>(base + names[i]), "VirtualProtect") == 0) {
      return &functions[ordinals[i]];
    }
  }
  return nullptr;
}

}  // namespace

void WatchVirtualProtect() {
  WriteWatch& watch = Watch();
  if (watch.realVirtualProtect != nullptr) return;
  HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
  DWORD* slot = kernel32 != nullptr ? VirtualProtectExportSlot(kernel32) : nullptr;
  if (slot == nullptr) throw std::runtime_error("KERNEL32 exports no VirtualProtect");
  auto* base = reinterpret_cast<uint8_t*>(kernel32);
  watch.realVirtualProtect = reinterpret_cast<VirtualProtectFn>(base + *slot);
  DWORD previous = 0;
  if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &previous)) {
    throw std::runtime_error(
        "cannot watch VirtualProtect: KERNEL32's export table stays read-only");
  }
  // An export gives its address relative to the module: the 32-bit difference wraps as the
  // loader's addition does.
  *slot = static_cast<DWORD>(AddressOf(reinterpret_cast<const void*>(&WatchedVirtualProtect)) -
                             AddressOf(base));
  VirtualProtect(slot, sizeof *slot, previous, &previous);
}

void WatchImagePages(uint32_t begin, uint32_t end) {
  WriteWatch& watch = Watch();
  const bool first = watch.imageEnd == 0;
  watch.imageBase = first ? begin : std::min(watch.imageBase, begin);
  watch.imageEnd = first ? end : std::max(watch.imageEnd, end);
}

void ForgetWatchedPages() {
  WriteWatch& watch = Watch();
  watch.imageBase = watch.imageEnd = 0;
  watch.snapshots.clear();
}

void StartWriteRecord() {
  WatchVirtualProtect();
  Watch().writes.clear();
  Watch().snapshots.clear();
}

std::vector<HostWrite> RecordedWrites() {
  return Watch().writes;
}

}  // namespace hostsim::platform
