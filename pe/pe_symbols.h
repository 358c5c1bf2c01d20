// The COFF symbol table a PE file may keep after its sections (GNU ld keeps it unless told to
// strip): names of the image's functions and globals, which the export table does not list.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pe/pe_headers.h"

namespace pe {

// A symbol defined in one of the image's sections, with its RVA.
struct CoffSymbol {
  std::string name;  // as the file spells it (i386: C names with a leading "_")
  uint32_t rva;
  bool external;  // visible to other objects, not local to its source file
};

// Reads the defined section symbols. An image without a symbol table gives none; a table or
// string table that runs past the file is a fault.
bool ReadCoffSymbols(std::span<const uint8_t> file, const Headers& headers,
                     std::vector<CoffSymbol>* symbols, std::string* problem);

// The name the Linux build gives the same symbol: the i386 leading "_" and a stdcall "@N"
// suffix removed ("_DllMain@12" -> "DllMain", "__ZN6orvane10lcsVariantE" ->
// "_ZN6orvane10lcsVariantE"). Names without the leading "_" (fastcall, assembler labels)
// stay as they are.
std::string LinuxSpelling(const std::string& coffName);

}  // namespace pe
