// Binding an image's imports to our KERNEL32 and msvcrt.
#include <cstring>

#include "platform/standin/builtin_dlls.h"
#include "platform/standin/module_table.h"
#include "platform/standin/pe_loader/pe_image_parts.h"

namespace standin::detail {

namespace {

// The error Windows gives for a missing function: by ordinal or by name.
win::Dword MissingFunctionError(const pe::ImportedFunction& function) {
  constexpr win::Dword kErrorInvalidOrdinal = 182;
  return function.byOrdinal ? kErrorInvalidOrdinal : win::kErrorProcNotFound;
}

// Our function for one import, or null when we do not provide it (or it is switched off).
const BuiltinExport* FindProvided(const BuiltinDll& dll, const pe::ImportedFunction& function) {
  const BuiltinExport* found = function.byOrdinal ? FindBuiltinExport(dll, function.ordinal)
                                                  : FindBuiltinExport(dll, function.name);
  if (found != nullptr && IsSystemExportSwitchedOff(found->name)) return nullptr;
  return found;
}

// Adds an import to the list of missing ones, keeping the error of the first.
void NoteMissing(const std::string& label, win::Dword error, PeLoadFailure* failure,
                 std::string* missing) {
  if (missing->empty()) failure->error = error;
  *missing += (missing->empty() ? "" : ", ") + label;
}

}  // namespace

bool BindImports(std::span<uint8_t> image, const std::vector<pe::ImportedModule>& imports,
                 bool* usesMsvcrt, PeLoadFailure* failure) {
  std::string missing;
  for (const pe::ImportedModule& module : imports) {
    const BuiltinDll* dll = FindBuiltinDll(module.dllName);
    if (dll == &MsvcrtDll()) *usesMsvcrt = true;
    for (const pe::ImportedFunction& function : module.functions) {
      const std::string label = pe::ImportLabel(module.dllName, function);
      if (dll == nullptr) {
        NoteMissing(label, win::kErrorModNotFound, failure, &missing);
        continue;
      }
      const BuiltinExport* provided = FindProvided(*dll, function);
      if (provided == nullptr) {
        NoteMissing(label, MissingFunctionError(function), failure, &missing);
        continue;
      }
      const uint32_t address = AddressOf(provided->address);
      std::memcpy(image.data() + function.slotRva, &address, sizeof address);
    }
  }
  if (missing.empty()) return true;
  failure->message = "imports what the stand-in does not provide: " + missing;
  return false;
}

}  // namespace standin::detail
