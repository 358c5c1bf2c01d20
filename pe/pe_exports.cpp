// The export directory: the functions an image offers by name and by ordinal.
#include "pe/pe_directories.h"

namespace pe {

namespace {

// Reads the name table: each name with the function index its ordinal table gives it.
bool ReadExportNames(std::span<const uint8_t> image, const ExportDirectory& directory,
                     Exports* exports, std::string* problem) {
  for (uint32_t i = 0; i < directory.numberOfNames; ++i) {
    uint32_t nameRva = 0;
    uint16_t index = 0;
    std::string name;
    if (!ReadAt(image, uint64_t{directory.addressOfNames} + uint64_t{i} * 4, &nameRva) ||
        !ReadAt(image, uint64_t{directory.addressOfNameOrdinals} + uint64_t{i} * 2, &index) ||
        !ReadString(image, nameRva, &name)) {
      *problem = "export name " + std::to_string(i) + " lies outside the image";
      return false;
    }
    if (index >= exports->functionRvas.size()) {
      *problem = "export \"" + name + "\" names function " + std::to_string(index) + " of " +
                 std::to_string(exports->functionRvas.size());
      return false;
    }
    exports->names.emplace_back(std::move(name), index);
  }
  return true;
}

}  // namespace

bool ReadExports(std::span<const uint8_t> image, const Headers& headers, Exports* exports,
                 std::string* problem) {
  *exports = Exports{};
  const DataDirectory& where = headers.directories[kDirectoryExport];
  if (where.virtualAddress == 0) return true;
  ExportDirectory directory{};
  if (!ReadAt(image, where.virtualAddress, &directory)) {
    *problem = "the export directory lies outside the image";
    return false;
  }
  if (directory.numberOfFunctions > kMaxExports || directory.numberOfNames > kMaxExports) {
    *problem = "the export directory lists more than " + std::to_string(kMaxExports) + " exports";
    return false;
  }
  exports->ordinalBase = directory.base;
  exports->directoryRva = where.virtualAddress;
  exports->directorySize = where.size;
  for (uint32_t i = 0; i < directory.numberOfFunctions; ++i) {
    uint32_t rva = 0;
    if (!ReadAt(image, uint64_t{directory.addressOfFunctions} + uint64_t{i} * 4, &rva) ||
        rva >= image.size()) {
      *problem = "export address " + std::to_string(i) + " lies outside the image";
      return false;
    }
    exports->functionRvas.push_back(rva);
  }
  return ReadExportNames(image, directory, exports, problem);
}

uint32_t FindExportByName(const Exports& exports, const std::string& name) {
  for (const auto& [exportName, index] : exports.names) {
    if (exportName == name) return exports.functionRvas[index];
  }
  return 0;
}

uint32_t FindExportByOrdinal(const Exports& exports, uint32_t ordinal) {
  if (ordinal < exports.ordinalBase) return 0;
  const uint64_t index = uint64_t{ordinal} - exports.ordinalBase;
  return index < exports.functionRvas.size() ? exports.functionRvas[index] : 0;
}

}  // namespace pe
