// The plug-ins and outside libraries on Windows: loaded with LoadLibraryA from the folders a
// game's loader searches, their globals found in the COFF symbols of their files.
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host_sim/platform/host_platform.h"
#include "host_sim/platform/windows/windows_support.h"
#include "host_sim/platform/windows/write_watch.h"
#include "pe/pe_symbol_file.h"
#include "pe/pe_symbols.h"

namespace hostsim::platform {

namespace {

// The folder of the running program, with its closing backslash.
std::string ProgramFolder() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return "";
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of("\\/") + 1);
}

// Where the stand-in outside libraries are built: a folder of their own beside the program,
// since Windows searches the program's folder before any other and a game folder without the
// menu library must stay without it.
std::string OutsideFolder() {
  return ProgramFolder() + "outside";
}

struct LoadedLibraries {
  std::vector<HMODULE> loaded;  // in load order
  std::map<HMODULE, std::vector<pe::CoffSymbol>> symbols;
  bool folderSet = false;
  std::string lastFault;
};

LoadedLibraries& Libraries() {
  static LoadedLibraries libraries;
  return libraries;
}

void SetDefaultLibraryFolder() {
  LoadedLibraries& libraries = Libraries();
  if (libraries.folderSet) return;
  SetDllDirectoryA(OutsideFolder().c_str());
  libraries.folderSet = true;
}

// The COFF symbols of the module's file, or of the symbol file its link wrote when the file is
// stripped, read once (none when neither can be read).
const std::vector<pe::CoffSymbol>& SymbolsOf(HMODULE module) {
  LoadedLibraries& libraries = Libraries();
  auto found = libraries.symbols.find(module);
  if (found != libraries.symbols.end()) return found->second;
  std::vector<pe::CoffSymbol>& symbols = libraries.symbols[module];
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return symbols;
  symbols = pe::ReadSymbolsOf(path);
  return symbols;
}

}  // namespace

void* LoadLibraryFile(const std::string& path) {
  WatchVirtualProtect();
  SetDefaultLibraryFolder();
  LoadedLibraries& libraries = Libraries();
  SetLastError(ERROR_SUCCESS);
  HMODULE module = LoadLibraryA(path.c_str());
  const DWORD error = GetLastError();
  libraries.lastFault.clear();
  if (module == nullptr) {
    if (error != ERROR_DLL_INIT_FAILED) libraries.lastFault = SystemMessage(error);
    SetLastError(error);
    return nullptr;
  }
  libraries.loaded.push_back(module);
  return module;
}

std::string LibraryFileFault() {
  return Libraries().lastFault;
}

void* FindSymbol(void* module, const char* symbol, uint32_t* size) {
  if (size != nullptr) *size = 0;
  if (module == nullptr) return nullptr;
  auto* base = static_cast<uint8_t*>(module);
  const pe::CoffSymbol* local = nullptr;
  for (const pe::CoffSymbol& entry : SymbolsOf(static_cast<HMODULE>(module))) {
    if (pe::LinuxSpelling(entry.name) != symbol) continue;
    if (entry.external) return base + entry.rva;
    if (local == nullptr) local = &entry;
  }
  if (local != nullptr) return base + local->rva;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), symbol));
}

std::string MissingSymbolFile(void* module) {
  if (module == nullptr || !SymbolsOf(static_cast<HMODULE>(module)).empty()) return "";
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(static_cast<HMODULE>(module), path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return "";
  return pe::MissingSymbolFile(path);
}

void* FindLoadedLibrary(const char* baseName) {
  return GetModuleHandleA(baseName);
}

bool FreeLibraryOnce(void* module) {
  return FreeLibrary(static_cast<HMODULE>(module)) != FALSE;
}

void UnloadLibraries() {
  LoadedLibraries& libraries = Libraries();
  for (auto module = libraries.loaded.rbegin(); module != libraries.loaded.rend(); ++module) {
    libraries.symbols.erase(*module);
    FreeLibrary(*module);
  }
  libraries.loaded.clear();
}

void FreeLibrariesIn(const std::string& folder) {
  const std::string prefix = folder + "\\";
  for (int round = 0; round < 16; ++round) {
    HMODULE modules[256];
    DWORD needed = 0;
    if (!K32EnumProcessModules(GetCurrentProcess(), modules, sizeof modules, &needed)) return;
    bool freed = false;
    for (DWORD i = 0; i < std::min<DWORD>(needed / sizeof(HMODULE), 256); ++i) {
      char path[MAX_PATH];
      const DWORD length = GetModuleFileNameA(modules[i], path, MAX_PATH);
      if (length > prefix.size() && _strnicmp(path, prefix.c_str(), prefix.size()) == 0) {
        freed |= FreeLibrary(modules[i]) != 0;
      }
    }
    if (!freed) return;
  }
}

void SetLibraryFolder(const std::string& folder) {
  SetDllDirectoryA(folder.empty() ? OutsideFolder().c_str() : folder.c_str());
  Libraries().folderSet = true;
}

std::string BuiltPlugin(const std::string& fileName) {
  return ProgramFolder() + fileName;
}

std::string BuiltOutsideLibrary(const std::string& fileName) {
  return OutsideFolder() + "\\" + fileName;
}

}  // namespace hostsim::platform
