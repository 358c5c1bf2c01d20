// The import directory: which DLLs an image needs and which slots receive their functions.
#include "pe/pe_directories.h"

namespace pe {

namespace {

// Reads the hint/name record a lookup entry points to.
bool ReadImportName(std::span<const uint8_t> image, uint32_t hintNameRva, std::string* name) {
  return ReadString(image, uint64_t{hintNameRva} + sizeof(uint16_t), name) && !name->empty();
}

// Reads one DLL's lookup table into its functions, up to the terminating zero entry.
bool ReadImportedFunctions(std::span<const uint8_t> image, const ImportDescriptor& descriptor,
                           uint32_t* total, ImportedModule* module, std::string* problem) {
  // Old linkers leave the lookup table out; the address table then doubles as it.
  const uint32_t lookupRva =
      descriptor.originalFirstThunk != 0 ? descriptor.originalFirstThunk : descriptor.firstThunk;
  for (uint32_t i = 0;; ++i) {
    const uint64_t entryOffset = uint64_t{lookupRva} + uint64_t{i} * 4;
    const uint64_t slotOffset = uint64_t{descriptor.firstThunk} + uint64_t{i} * 4;
    uint32_t entry = 0;
    uint32_t slot = 0;
    if (!ReadAt(image, entryOffset, &entry) || !ReadAt(image, slotOffset, &slot)) {
      *problem = "the import table of " + module->dllName + " runs outside the image";
      return false;
    }
    if (entry == 0) return true;
    if (++*total > kMaxImportedFunctions) {
      *problem = "more than " + std::to_string(kMaxImportedFunctions) + " imported functions";
      return false;
    }
    ImportedFunction function;
    function.slotRva = static_cast<uint32_t>(slotOffset);
    function.byOrdinal = (entry & kImportByOrdinal) != 0;
    function.ordinal = static_cast<uint16_t>(entry & 0xFFFF);
    if (!function.byOrdinal && !ReadImportName(image, entry, &function.name)) {
      *problem = "import " + std::to_string(i) + " of " + module->dllName + " names " + Hex(entry) +
                 ", outside the image or empty";
      return false;
    }
    module->functions.push_back(std::move(function));
  }
}

}  // namespace

std::string ImportLabel(const std::string& dllName, const ImportedFunction& function) {
  if (function.byOrdinal) return dllName + "!#" + std::to_string(function.ordinal);
  return dllName + "!" + function.name;
}

bool ReadImports(std::span<const uint8_t> image, const Headers& headers,
                 std::vector<ImportedModule>* modules, std::string* problem) {
  modules->clear();
  const DataDirectory& directory = headers.directories[kDirectoryImport];
  if (directory.virtualAddress == 0) return true;
  uint32_t total = 0;
  for (uint32_t i = 0;; ++i) {
    ImportDescriptor descriptor{};
    if (!ReadAt(image, uint64_t{directory.virtualAddress} + uint64_t{i} * sizeof descriptor,
                &descriptor)) {
      *problem = "the import directory runs outside the image without a closing entry";
      return false;
    }
    if (descriptor.name == 0 && descriptor.firstThunk == 0) return true;
    if (i >= kMaxImportedModules) {
      *problem = "more than " + std::to_string(kMaxImportedModules) + " imported DLLs";
      return false;
    }
    ImportedModule module;
    if (!ReadString(image, descriptor.name, &module.dllName) || module.dllName.empty()) {
      *problem = "imported DLL " + std::to_string(i) + " has its name at " + Hex(descriptor.name) +
                 ", outside the image or empty";
      return false;
    }
    if (!ReadImportedFunctions(image, descriptor, &total, &module, problem)) return false;
    modules->push_back(std::move(module));
  }
}

}  // namespace pe
