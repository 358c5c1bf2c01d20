// LoadLibrary, FreeLibrary and GetModuleHandleEx: the module references and DllMain.
//
// A library file is an ELF shared object (opened with dlopen) or a PE image (mapped by our own
// loader, platform/standin/pe_loader), told apart by its first bytes.
#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/standin/module_table.h"
#include "platform/standin/paths.h"
#include "platform/standin/pe_loader/pe_module.h"
#include "platform/standin/standin.h"
#include "platform/standin/text.h"
#include "platform/standin/thread_block.h"
#include "platform/win_api.h"

namespace standin {

namespace {

using detail::ModuleKind;
using detail::ModuleRecord;
using detail::ModuleTable;

// A library's entry point as Windows calls it.
using DllEntry = win::Bool(CC_STDCALL*)(void* module, win::Dword reason, void* reserved);

// Why the calling thread's last LoadLibrary failed; empty when it succeeded.
thread_local std::string lastLoadError;

// Fails a load: the message for LastLoadError and the last error for GetLastError.
win::Module FailLoad(const std::string& message, win::Dword error) {
  lastLoadError = message;
  SetLastError(error);
  return nullptr;
}

constexpr win::Dword kKnownHandleFlags =
    win::kModuleFlagPin | win::kModuleFlagUnchangedRefcount | win::kModuleFlagFromAddress;

// Tells a library about attach or detach: a PE module through its TLS callbacks and entry
// point, an ELF library through its own DllMain; TRUE when it has none.
win::Bool NotifyEntry(const ModuleRecord& record, win::Dword reason) {
  if (record.pe != nullptr) return detail::NotifyPeModule(*record.pe, reason);
  void* entry = detail::OwnExport(record, "DllMain");
  if (entry == nullptr) return win::kTrue;
  // Dynamic loads and FreeLibrary pass a null reserved word.
  return reinterpret_cast<DllEntry>(entry)(detail::HandleOf(record), reason, nullptr);
}

// Tells a library it is leaving, then forgets and closes it.
void UnloadLibrary(ModuleTable& table, uint32_t base) {
  auto hasBase = [base](const auto& record) { return record->base == base; };
  auto found = std::find_if(table.libraries.begin(), table.libraries.end(), hasBase);
  if (found == table.libraries.end()) return;
  NotifyEntry(**found, win::kDllProcessDetach);
  // DllMain may have loaded or freed libraries meanwhile, so the position is sought again.
  found = std::find_if(table.libraries.begin(), table.libraries.end(), hasBase);
  if (found == table.libraries.end()) return;
  if (table.unloadWatcher) table.unloadWatcher(detail::HandleOf(**found));
  std::unique_ptr<ModuleRecord> leaving = std::move(*found);
  table.libraries.erase(found);
  if (leaving->pe != nullptr) {
    detail::UnmapPeModule(*leaving->pe);
  } else {
    dlclose(leaving->library);
  }
}

// Adds a reference; only libraries count them, every other module stays for good.
void AddReference(ModuleRecord& record) {
  if (record.kind == ModuleKind::Library) ++record.refCount;
  if (record.kind == ModuleKind::System) ++record.heldReferences;
}

// Drops a reference; the last one unloads the library. Pinned libraries keep theirs.
void ReleaseReference(ModuleTable& table, ModuleRecord& record) {
  if (record.kind == ModuleKind::System && record.heldReferences > 0) --record.heldReferences;
  if (record.kind != ModuleKind::Library || record.pinned || record.refCount == 0) return;
  if (--record.refCount == 0) UnloadLibrary(table, record.base);
}

// Lists a new library and runs its process attach; its handle, or null with the last error.
win::Module AttachNewLibrary(ModuleTable& table, std::unique_ptr<ModuleRecord> record) {
  record->arrival = ++table.arrivals;
  ModuleRecord* loaded = record.get();
  // Listed before DllMain runs, so the library can find itself from inside it.
  table.libraries.push_back(std::move(record));
  if (NotifyEntry(*loaded, win::kDllProcessAttach) == win::kFalse) {
    // Windows documents for DllMain: when it returns FALSE for DLL_PROCESS_ATTACH during
    // LoadLibrary, "the system immediately calls your entry-point function with
    // DLL_PROCESS_DETACH and unloads the DLL", whatever references or pin the library took on
    // itself meanwhile. (Wine 8.0 keeps such a library mapped while it holds a reference.)
    const std::string path = loaded->windowsPath;
    UnloadLibrary(table, loaded->base);
    return FailLoad(path + ": its entry point refused process attach (returned FALSE)",
                    win::kErrorDllInitFailed);
  }
  return detail::HandleOf(*loaded);
}

// The loaded PE library mapped from the same file (a link or another spelling), or null.
ModuleRecord* FindSameFile(ModuleTable& table, const struct stat& file) {
  for (auto& record : table.libraries) {
    struct stat other {};
    if (record->pe == nullptr || stat(record->pe->linuxPath.c_str(), &other) != 0) continue;
    if (other.st_dev == file.st_dev && other.st_ino == file.st_ino) return record.get();
  }
  return nullptr;
}

// Maps a PE library file and runs its process attach; its handle, or null with the last error.
win::Module LoadNewPeLibrary(ModuleTable& table, const std::string& path,
                             const std::vector<uint8_t>& file) {
  struct stat identity {};
  if (stat(path.c_str(), &identity) == 0) {
    if (ModuleRecord* known = FindSameFile(table, identity)) {
      AddReference(*known);
      return detail::HandleOf(*known);
    }
  }
  // The loading thread's environment block exists before the image's TLS data is handed out.
  detail::SelectThreadBlock();
  detail::PeLoadFailure failure;
  std::shared_ptr<detail::PeModule> pe = detail::MapPeModule(path, file, &failure);
  if (pe == nullptr) return FailLoad(path + ": " + failure.message, failure.error);
  auto record = std::make_unique<ModuleRecord>();
  record->base = pe->base;
  record->windowsPath = ToWindowsPath(path);
  record->pe = std::move(pe);
  return AttachNewLibrary(table, std::move(record));
}

// Opens an ELF library file and runs its process attach; its handle, or null with the last error.
win::Module LoadNewElfLibrary(ModuleTable& table, const std::string& path) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return FailLoad(dlerror(), win::kErrorBadExeFormat);
  const uint32_t base = detail::ImageBase(library);
  ModuleRecord* known = detail::FindByHandle(table, reinterpret_cast<win::Module>(uintptr_t{base}));
  if (known != nullptr && known->kind == ModuleKind::Library) {
    // Another spelling of a file already loaded: dlopen handed back the same object.
    dlclose(library);
    AddReference(*known);
    return detail::HandleOf(*known);
  }
  auto record = std::make_unique<ModuleRecord>();
  record->base = base;
  record->windowsPath = ToWindowsPath(path);
  record->library = library;
  return AttachNewLibrary(table, std::move(record));
}

// The whole file, or false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Whether the file starts as a PE image does ("MZ"); only its first bytes are read.
bool StartsLikePe(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  uint8_t start[2] = {};
  in.read(reinterpret_cast<char*>(start), sizeof start);
  return in.gcount() == sizeof start && pe::LooksLikePe(start);
}

// Loads a library file by its contents: a PE image or an ELF shared object.
win::Module LoadNewLibrary(ModuleTable& table, const std::string& path) {
  if (!StartsLikePe(path)) return LoadNewElfLibrary(table, path);
  std::vector<uint8_t> file;
  if (!ReadWholeFile(path, &file)) {
    return FailLoad(path + ": cannot be read", win::kErrorAccessDenied);
  }
  return LoadNewPeLibrary(table, path, file);
}

// LoadLibrary for a UTF-8 name: a loaded module by that name, else the file the name leads to.
win::Module LoadLibraryNamed(const std::string& name) {
  ModuleTable& table = detail::Modules();
  std::lock_guard<std::recursive_mutex> lock(table.loaderLock);
  lastLoadError.clear();
  const std::string fileName = detail::WithDefaultExtension(name);
  if (ModuleRecord* loaded = detail::FindByName(table, fileName)) {
    if (!loaded->loadable) {
      return FailLoad(fileName + ": the system has no such library", win::kErrorModNotFound);
    }
    AddReference(*loaded);
    return detail::HandleOf(*loaded);
  }
  const std::string path = detail::FindLibraryFile(fileName, table.programFolder);
  if (path.empty()) {
    const char* where =
        detail::IsPathName(fileName) ? "" : " in the program folder or the current folder";
    return FailLoad(fileName + ": no such file" + where, win::kErrorModNotFound);
  }
  return LoadNewLibrary(table, detail::AbsoluteLinuxPath(path));
}

// Whether GetModuleHandleEx accepts the flags: known bits, and not pinning without a reference.
bool AreValidHandleFlags(win::Dword flags) {
  const bool pinWithoutReference =
      (flags & win::kModuleFlagPin) != 0 && (flags & win::kModuleFlagUnchangedRefcount) != 0;
  return (flags & ~kKnownHandleFlags) == 0 && !pinWithoutReference;
}

// The module whose image holds the address: a PE library we mapped, else what the table finds.
ModuleRecord* ModuleHolding(ModuleTable& table, const void* address) {
  for (auto& record : table.libraries) {
    if (record->pe != nullptr && detail::PeHolds(*record->pe, detail::AddressOf(address))) {
      return record.get();
    }
  }
  return detail::FindByAddress(table, address);
}

// The module GetModuleHandleEx names: by address, the program for null, else by name.
ModuleRecord* ModuleNamed(ModuleTable& table, win::Dword flags, const void* name, bool wide) {
  if ((flags & win::kModuleFlagFromAddress) != 0) return ModuleHolding(table, name);
  if (name == nullptr) return &table.program;
  const std::string text = wide ? detail::Utf8FromWide(static_cast<const win::WChar*>(name))
                                : std::string(static_cast<const char*>(name));
  return detail::FindByName(table, detail::WithDefaultExtension(text));
}

// GetModuleHandleExA and W alike; the name is decoded only when it is not an address.
win::Bool GetModuleHandleExAny(win::Dword flags, const void* name, bool wide, win::Module* module) {
  if (module == nullptr || !AreValidHandleFlags(flags)) {
    if (module != nullptr) *module = nullptr;
    SetLastError(win::kErrorInvalidParameter);
    return win::kFalse;
  }
  ModuleTable& table = detail::Modules();
  std::lock_guard<std::recursive_mutex> lock(table.loaderLock);
  ModuleRecord* record = ModuleNamed(table, flags, name, wide);
  if (record == nullptr || record->handlesRefused) {
    *module = nullptr;
    SetLastError(win::kErrorModNotFound);
    return win::kFalse;
  }
  if ((flags & win::kModuleFlagUnchangedRefcount) == 0) AddReference(*record);
  if ((flags & win::kModuleFlagPin) != 0 && record->kind == ModuleKind::Library) {
    record->pinned = true;
  }
  *module = detail::HandleOf(*record);
  return win::kTrue;
}

}  // namespace

std::string LastLoadError() {
  return lastLoadError;
}

void WatchUnloads(std::function<void(win::Module)> watcher) {
  detail::ModuleTable& table = detail::Modules();
  std::lock_guard<std::recursive_mutex> lock(table.loaderLock);
  table.unloadWatcher = std::move(watcher);
}

void UnloadAll() {
  ModuleTable& table = detail::Modules();
  std::lock_guard<std::recursive_mutex> lock(table.loaderLock);
  // Latest first, as a process leaves its libraries.
  while (!table.libraries.empty()) UnloadLibrary(table, table.libraries.back()->base);
  for (const auto& record : table.listed) {
    munmap(reinterpret_cast<void*>(uintptr_t{record->base}), 0x1000);
  }
  table.listed.clear();
  for (auto& record : table.system) {
    record->exportEnabled = true;
    record->loadable = true;
    record->heldReferences = 0;
  }
  table.exportLookups.clear();
  table.fileNameQueries.clear();
  table.enumerationsUntilFailure = 0;
}

}  // namespace standin

extern "C" {

// Loads a library (or adds a reference to a loaded one) by an ANSI name.
win::Module CC_STDCALL LoadLibraryA(const char* name) {
  if (name == nullptr) {
    SetLastError(win::kErrorInvalidParameter);
    return nullptr;
  }
  return standin::LoadLibraryNamed(name);
}

// Loads a library (or adds a reference to a loaded one) by a wide name.
win::Module CC_STDCALL LoadLibraryW(const win::WChar* name) {
  if (name == nullptr) {
    SetLastError(win::kErrorInvalidParameter);
    return nullptr;
  }
  return standin::LoadLibraryNamed(standin::detail::Utf8FromWide(name));
}

// Drops a reference; the last one detaches and unloads the library. A handle of no loaded
// module fails as Windows' loader fails it, with STATUS_DLL_NOT_FOUND: ERROR_MOD_NOT_FOUND.
win::Bool CC_STDCALL FreeLibrary(win::Module module) {
  standin::detail::ModuleTable& table = standin::detail::Modules();
  std::lock_guard<std::recursive_mutex> lock(table.loaderLock);
  standin::detail::ModuleRecord* record = standin::detail::FindByHandle(table, module);
  if (record == nullptr) {
    SetLastError(win::kErrorModNotFound);
    return win::kFalse;
  }
  standin::ReleaseReference(table, *record);
  return win::kTrue;
}

// A loaded module by ANSI name or by address, with a reference unless asked not to.
win::Bool CC_STDCALL GetModuleHandleExA(win::Dword flags, const char* name, win::Module* module) {
  return standin::GetModuleHandleExAny(flags, name, false, module);
}

// A loaded module by wide name or by address, with a reference unless asked not to.
win::Bool CC_STDCALL GetModuleHandleExW(win::Dword flags, const win::WChar* name,
                                        win::Module* module) {
  return standin::GetModuleHandleExAny(flags, name, true, module);
}

}  // extern "C"
