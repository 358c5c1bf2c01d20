// What the loader calls in a PE module: its TLS callbacks and entry point, and its exports.
#include "platform/standin/pe_loader/pe_module.h"
#include "platform/standin/thread_block.h"

namespace standin::detail {

namespace {

// Names below this value are ordinals, as MAKEINTRESOURCE makes them.
constexpr uintptr_t kOrdinalLimit = 0x10000;

// A TLS callback (PIMAGE_TLS_CALLBACK) and a DLL entry point, as Windows calls them.
using TlsCallback = void(CC_STDCALL*)(void* module, win::Dword reason, void* reserved);
using DllEntry = win::Bool(CC_STDCALL*)(void* module, win::Dword reason, void* reserved);

// A function of the module at an RVA.
template <typename Function>
Function At(const PeModule& module, uint32_t rva) {
  return reinterpret_cast<Function>(uintptr_t{module.base} + rva);
}

}  // namespace

win::Bool NotifyPeModule(const PeModule& module, win::Dword reason) {
  // PE code finds its thread environment block through FS.
  SelectThreadBlock();
  void* handle = reinterpret_cast<void*>(uintptr_t{module.base});
  // Dynamic loads and FreeLibrary pass a null reserved word.
  for (uint32_t rva : module.tls.callbackRvas)
    At<TlsCallback>(module, rva)(handle, reason, nullptr);
  if (module.headers.entryRva == 0) return win::kTrue;
  return At<DllEntry>(module, module.headers.entryRva)(handle, reason, nullptr);
}

void* PeExport(const PeModule& module, const char* name) {
  const auto value = reinterpret_cast<uintptr_t>(name);
  if (value == 0) return nullptr;
  const uint32_t rva = value < kOrdinalLimit
                           ? pe::FindExportByOrdinal(module.exports, static_cast<uint32_t>(value))
                           : pe::FindExportByName(module.exports, name);
  if (rva == 0) return nullptr;
  // An export inside the export directory forwards to another DLL's; we follow none.
  const bool forwarded = rva >= module.exports.directoryRva &&
                         rva - module.exports.directoryRva < module.exports.directorySize;
  return forwarded ? nullptr : reinterpret_cast<void*>(uintptr_t{module.base} + rva);
}

}  // namespace standin::detail
