// Control and inspection of the Linux stand-in for the Windows services.
//
// Only the simulated host and the tests include this header; the plug-ins see
// nothing but platform/win_api.h. Addresses are 32-bit numbers: the stand-in
// runs in i386 processes only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win_api.h"

namespace standin {

// ---- Memory -------------------------------------------------------------

// Announce a region that the simulated host mapped (page aligned), with its
// Windows protection. VirtualProtect and VirtualQuery answer from this record
// for these pages; other addresses are looked up in the process's own maps.
void RegisterRegion(uint32_t base, uint32_t size, win::Dword protect);
// Forget every registered region (the host unmapped its image).
void ForgetRegions();

// One VirtualProtect call as it was made.
struct ProtectionChange {
  uint32_t address;
  uint32_t size;
  win::Dword requested;
  win::Dword previous;  // as reported to the caller
  bool succeeded;
};
// One write into a registered region, found by comparing the bytes of a range
// when it is made writable with the bytes when its protection is changed back.
struct HostWrite {
  uint32_t address;
  std::vector<uint8_t> before;
  std::vector<uint8_t> after;
};
const std::vector<ProtectionChange>& ProtectionChanges();
const std::vector<HostWrite>& HostWrites();
void ClearRecords();

// The Windows protection of the page holding the address, as VirtualQuery
// would report it (0 when the page is not mapped).
win::Dword ProtectionAt(uint32_t address);

// ---- Modules ------------------------------------------------------------

// The folder of the host program: LoadLibrary searches it first, then the
// current folder. A Linux path; defaults to the folder of the running program.
void SetProgramFolder(const std::string& linuxFolder);

// Windows-style path of a Linux path ("/a/b" -> "Z:\a\b") and back.
std::string ToWindowsPath(const std::string& linuxPath);
std::string ToLinuxPath(const std::string& windowsPath);

// The stand-in's reference count of a module (0 when it is not loaded).
int ModuleRefCount(win::Module module);
// Handle of a loaded module by its file's base name ("Orvane.asi"), or null.
win::Module FindModule(const std::string& baseName);

// Switch an export of the built-in "kernel32" / "psapi" modules on or off
// ("K32EnumProcessModules", "EnumProcessModules"); both are on by default.
void SetSystemExportEnabled(const std::string& name, bool enabled);

// Add a module that is listed by the module enumeration and answers
// GetModuleFileName, but has no code behind it (no exports). For tests of
// long module lists and long paths. Returns its handle.
win::Module AddListedModule(const std::string& windowsPath);

// Unload every library loaded through LoadLibrary, whatever its count, and
// forget the listed modules, so the next load starts from fresh globals.
void UnloadAll();

}  // namespace standin
