// Reading the data directories of a laid-out PE image: imports, base relocations, exports and
// TLS, each checked against the image. Portable like pe_headers.h: the image is a byte span.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pe/pe_headers.h"

namespace pe {

// Limits that keep a hostile file from making the loader work for ever.
constexpr uint32_t kMaxImportedModules = 1024;
constexpr uint32_t kMaxImportedFunctions = 65536;
constexpr uint32_t kMaxExports = 65536;

// One function an image imports, and the slot of the import address table that receives it.
struct ImportedFunction {
  bool byOrdinal = false;
  uint16_t ordinal = 0;  // by ordinal
  std::string name;      // by name
  uint32_t slotRva = 0;
};

// The functions an image imports from one DLL, in table order.
struct ImportedModule {
  std::string dllName;
  std::vector<ImportedFunction> functions;
};

// "KERNEL32.dll!GetLastError" or "KERNEL32.dll!#12": how messages name an import.
std::string ImportLabel(const std::string& dllName, const ImportedFunction& function);

// Reads the import directory. False with a description when a table, name or slot lies
// outside the image.
bool ReadImports(std::span<const uint8_t> image, const Headers& headers,
                 std::vector<ImportedModule>* modules, std::string* problem);

// One base relocation: where it applies and its type (kRelocHigh, kRelocLow, kRelocHighLow).
struct Relocation {
  uint32_t rva;
  uint16_t type;
};

// Reads the base relocation directory, leaving out the padding entries. False with a
// description when a block or target lies outside the image or a type is not an i386 one.
bool ReadRelocations(std::span<const uint8_t> image, const Headers& headers,
                     std::vector<Relocation>* relocations, std::string* problem);

// Adds delta (new base - preferred base) to every relocated address of the image.
void ApplyRelocations(std::span<uint8_t> image, const std::vector<Relocation>& relocations,
                      uint32_t delta);

// An image's export table, as GetProcAddress consults it.
struct Exports {
  uint32_t ordinalBase = 0;
  std::vector<uint32_t> functionRvas;  // by ordinal - ordinalBase; 0: no export there
  std::vector<std::pair<std::string, uint16_t>> names;  // name -> function index, in table order
  uint32_t directoryRva = 0;  // an export whose RVA lies in the directory is a forwarder
  uint32_t directorySize = 0;
};

// Reads the export directory (an image without one exports nothing). False with a description
// when a table or name lies outside the image.
bool ReadExports(std::span<const uint8_t> image, const Headers& headers, Exports* exports,
                 std::string* problem);

// The RVA an export name or ordinal stands for, or 0 when the image has no such export.
uint32_t FindExportByName(const Exports& exports, const std::string& name);
uint32_t FindExportByOrdinal(const Exports& exports, uint32_t ordinal);

// The TLS directory, with its virtual addresses turned into RVAs.
struct TlsInfo {
  bool present = false;
  uint32_t rawDataRva = 0;
  uint32_t rawDataSize = 0;
  uint32_t zeroFill = 0;
  uint32_t indexRva = 0;               // where the loader writes the module's TLS index
  std::vector<uint32_t> callbackRvas;  // in call order
};

// Reads the TLS directory and its callback list from the image at its preferred base (before
// relocation). False with a description when an address lies outside the image.
bool ReadTls(std::span<const uint8_t> image, const Headers& headers, TlsInfo* tls,
             std::string* problem);

}  // namespace pe
