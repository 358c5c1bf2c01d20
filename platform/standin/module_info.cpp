// What a module tells about itself: its file name, its exports, and the module enumeration.
#include <algorithm>
#include <string>

#include "platform/standin/module_table.h"
#include "platform/standin/pe_loader/pe_module.h"
#include "platform/standin/standin.h"
#include "platform/standin/text.h"
#include "platform/win_api.h"

namespace standin {

namespace {

using detail::ModuleKind;
using detail::ModuleRecord;
using detail::ModuleTable;

// What the module enumeration fails with when the list changed while it was read.
constexpr win::Dword kErrorPartialCopy = 299;

// Names below this value are ordinals, as MAKEINTRESOURCE makes them.
constexpr uintptr_t kOrdinalLimit = 0x10000;

// The pseudo handle of the current process.
const win::Handle kCurrentProcess = reinterpret_cast<win::Handle>(~uintptr_t{0});

// Keeps a GetModuleFileName call in the record.
void RecordFileNameQuery(win::Module module) {
  ModuleTable& table = detail::Modules();
  std::lock_guard<std::recursive_mutex> lock(table.loaderLock);
  table.fileNameQueries.push_back(module);
}

// A GetProcAddress call as the record keeps it.
ExportLookup LookupOf(win::Module module, const char* name) {
  const auto value = reinterpret_cast<uintptr_t>(name);
  if (value < kOrdinalLimit) return {module, std::string(), static_cast<uint32_t>(value)};
  return {module, std::string(name), 0};
}

// Copies a path as GetModuleFileName does since Windows Vista: a cut path still ends in a
// terminator, and then the size is returned with ERROR_INSUFFICIENT_BUFFER.
template <typename Char>
win::Dword CopyModulePath(const std::basic_string<Char>& path, Char* buffer, win::Dword size) {
  if (size == 0) {
    SetLastError(win::kErrorInsufficientBuffer);
    return 0;
  }
  if (buffer == nullptr) {
    SetLastError(win::kErrorNoAccess);
    return 0;
  }
  const bool fits = path.size() < size;
  const size_t copied = fits ? path.size() : size - 1;
  std::copy_n(path.begin(), copied, buffer);
  buffer[copied] = 0;
  if (fits) return static_cast<win::Dword>(copied);
  SetLastError(win::kErrorInsufficientBuffer);
  return size;
}

// The Windows path of a module (null: the program); false with ERROR_MOD_NOT_FOUND if unknown.
bool ModulePath(win::Module module, std::string* path) {
  ModuleTable& table = detail::Modules();
  std::lock_guard<std::recursive_mutex> lock(table.loaderLock);
  const ModuleRecord* record =
      module == nullptr ? &table.program : detail::FindByHandle(table, module);
  // A listed module without a path stands for one whose path cannot be read.
  if (record == nullptr || record->windowsPath.empty()) {
    SetLastError(win::kErrorModNotFound);
    return false;
  }
  *path = record->windowsPath;
  return true;
}

// The C symbol an export name or ordinal stands for; empty for ordinal 0, which names nothing.
std::string ExportSymbol(const char* name) {
  const auto value = reinterpret_cast<uintptr_t>(name);
  if (value >= kOrdinalLimit) return name;
  return value == 0 ? std::string() : "_win_ordinal_" + std::to_string(value);
}

// An export of a module: a system module's one export when it is switched on, else the own symbol.
void* ExportOf(const ModuleRecord& record, const std::string& symbol) {
  if (symbol.empty()) return nullptr;
  if (record.kind == ModuleKind::System) {
    return record.exportEnabled && symbol == record.exportName ? record.exportFunction : nullptr;
  }
  return detail::OwnExport(record, symbol.c_str());
}

// EnumProcessModules for the current process: as many handles as fit, and the size needed for all.
win::Bool EnumerateModules(win::Handle process, win::Module* modules, win::Dword bytes,
                           win::Dword* bytesNeeded) {
  if (process != kCurrentProcess) {
    SetLastError(win::kErrorInvalidHandle);
    return win::kFalse;
  }
  if (bytesNeeded == nullptr || (modules == nullptr && bytes >= sizeof(win::Module))) {
    SetLastError(win::kErrorNoAccess);
    return win::kFalse;
  }
  ModuleTable& table = detail::Modules();
  std::lock_guard<std::recursive_mutex> lock(table.loaderLock);
  if (table.enumerationsUntilFailure > 0 && --table.enumerationsUntilFailure == 0) {
    SetLastError(kErrorPartialCopy);
    return win::kFalse;
  }
  const std::vector<const ModuleRecord*> order = detail::EnumerationOrder(table);
  const size_t fitting = std::min<size_t>(bytes / sizeof(win::Module), order.size());
  for (size_t i = 0; i < fitting; ++i) modules[i] = detail::HandleOf(*order[i]);
  *bytesNeeded = static_cast<win::Dword>(order.size() * sizeof(win::Module));
  return win::kTrue;
}

}  // namespace

namespace detail {

// kernel32's K32EnumProcessModules.
win::Bool CC_STDCALL KernelEnumProcessModules(win::Handle process, win::Module* modules,
                                              win::Dword bytes, win::Dword* bytesNeeded) {
  return EnumerateModules(process, modules, bytes, bytesNeeded);
}

// psapi's EnumProcessModules.
win::Bool CC_STDCALL PsapiEnumProcessModules(win::Handle process, win::Module* modules,
                                             win::Dword bytes, win::Dword* bytesNeeded) {
  return EnumerateModules(process, modules, bytes, bytesNeeded);
}

}  // namespace detail

}  // namespace standin

extern "C" {

// The module's Windows path as an ANSI string.
win::Dword CC_STDCALL GetModuleFileNameA(win::Module module, char* path, win::Dword size) {
  standin::RecordFileNameQuery(module);
  std::string found;
  if (!standin::ModulePath(module, &found)) return 0;
  return standin::CopyModulePath(found, path, size);
}

// The module's Windows path as a wide string.
win::Dword CC_STDCALL GetModuleFileNameW(win::Module module, win::WChar* path, win::Dword size) {
  standin::RecordFileNameQuery(module);
  std::string found;
  if (!standin::ModulePath(module, &found)) return 0;
  return standin::CopyModulePath(standin::detail::WideFromUtf8(found), path, size);
}

// One of the module's own exports, by name or by ordinal.
win::FarProc CC_STDCALL GetProcAddress(win::Module module, const char* name) {
  standin::detail::ModuleTable& table = standin::detail::Modules();
  std::lock_guard<std::recursive_mutex> lock(table.loaderLock);
  table.exportLookups.push_back(standin::LookupOf(module, name));
  const standin::detail::ModuleRecord* record =
      module == nullptr ? &table.program : standin::detail::FindByHandle(table, module);
  if (record == nullptr) {
    SetLastError(win::kErrorModNotFound);
    return nullptr;
  }
  // A PE module answers from its export table, by name or by ordinal.
  void* found = record->pe != nullptr ? standin::detail::PeExport(*record->pe, name)
                                      : standin::ExportOf(*record, standin::ExportSymbol(name));
  if (found == nullptr) SetLastError(win::kErrorProcNotFound);
  return found;
}

// The pseudo handle that stands for the current process.
win::Handle CC_STDCALL GetCurrentProcess() {
  return standin::kCurrentProcess;
}

}  // extern "C"
