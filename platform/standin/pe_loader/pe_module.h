// A PE image the stand-in loaded: mapped, relocated, its imports bound to our KERNEL32 and
// msvcrt, its pages protected as Windows protects an image.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pe/pe_directories.h"
#include "pe/pe_symbols.h"
#include "platform/win_api.h"

namespace standin::detail {

struct PeModule {
  uint32_t base = 0;  // the module handle
  uint32_t size = 0;  // bytes mapped, whole pages
  std::string linuxPath;
  pe::Headers headers;
  pe::Exports exports;
  pe::TlsInfo tls;
  int staticTlsIndex = -1;  // -1: the module has no static TLS data
  bool usesMsvcrt = false;
  std::optional<std::vector<pe::CoffSymbol>> symbols;  // read from the file on first need
};

// Why a PE load failed: the message for LastLoadError and the last error Windows would set.
struct PeLoadFailure {
  std::string message;
  win::Dword error = win::kErrorBadExeFormat;
};

// Maps a PE file and binds it, everything but the notifications. Null with the failure
// filled in when the file cannot be loaded; nothing stays mapped then.
std::unique_ptr<PeModule> MapPeModule(const std::string& linuxPath,
                                      const std::vector<uint8_t>& file, PeLoadFailure* failure);

// Unmaps a module mapped by MapPeModule and lets go of what its load took.
void UnmapPeModule(PeModule& module);

// Tells a module about attach or detach: its TLS callbacks, then its entry point. Returns the
// entry point's answer (TRUE without one).
win::Bool NotifyPeModule(const PeModule& module, win::Dword reason);

// An export by name, or by ordinal when the name pointer is below 0x10000, as GetProcAddress
// finds it. Null when the module has no such export.
void* PeExport(const PeModule& module, const char* name);

// Whether the address lies in the module's image.
bool PeHolds(const PeModule& module, uint32_t address);

}  // namespace standin::detail
