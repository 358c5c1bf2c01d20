// Fuzz target: the PE reader (pe/), on any bytes. Every directory is read from the laid-out
// image as the stand-in's loader reads it, and every place the reader hands on (section spans,
// import slots, relocation targets, export and callback addresses) must lie inside the image,
// so the loader never writes or jumps outside what it mapped. The version resource is read as
// host-sim reads it. The file is also read as check-game reads a program, and every file place
// it gives for an address must lie inside the file and the section's own data.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pe/pe_directories.h"
#include "pe/pe_file.h"
#include "pe/pe_headers.h"
#include "pe/pe_resources.h"
#include "pe/pe_symbols.h"

namespace {

// Images larger than this are checked for their headers only, to keep runs quick.
constexpr uint32_t kLargestImageLaidOut = 16u << 20;

// Stops the run with a finding when an invariant does not hold.
void Require(bool holds) {
  if (!holds) __builtin_trap();
}

using namespace pe;

void CheckSections(const Headers& headers) {
  uint64_t previousEnd = 0;
  for (const Section& section : headers.sections) {
    Require(section.rva >= previousEnd);
    Require(uint64_t{section.rva} + section.span <= headers.sizeOfImage);
    Require(section.rawSize <= section.span);
    previousEnd = uint64_t{section.rva} + section.span;
  }
}

void CheckDirectories(std::span<uint8_t> image, const Headers& headers) {
  std::string problem;
  std::vector<ImportedModule> imports;
  if (ReadImports(image, headers, &imports, &problem)) {
    for (const ImportedModule& module : imports) {
      for (const ImportedFunction& function : module.functions) {
        Require(uint64_t{function.slotRva} + 4 <= image.size());
        ImportLabel(module.dllName, function);
      }
    }
  }
  std::vector<Relocation> relocations;
  if (ReadRelocations(image, headers, &relocations, &problem)) {
    for (const Relocation& relocation : relocations) {
      Require(uint64_t{relocation.rva} + (relocation.type == kRelocHighLow ? 4 : 2) <=
              image.size());
    }
    ApplyRelocations(image, relocations, 0x10000);
  }
  Exports exports;
  if (ReadExports(image, headers, &exports, &problem)) {
    for (uint32_t rva : exports.functionRvas) Require(rva < image.size());
    for (const auto& [name, index] : exports.names) {
      Require(index < exports.functionRvas.size());
      FindExportByName(exports, name);
    }
    FindExportByOrdinal(exports, exports.ordinalBase);
  }
  TlsInfo tls;
  if (ReadTls(image, headers, &tls, &problem) && tls.present) {
    for (uint32_t rva : tls.callbackRvas) Require(rva < image.size());
    Require(uint64_t{tls.rawDataRva} + tls.rawDataSize <= image.size());
    Require(tls.indexRva == 0 || uint64_t{tls.indexRva} + 4 <= image.size());
  }
  FileVersion version{};
  if (!ReadVersionResource(image, headers, &version, &problem)) Require(!problem.empty());
}

// The file places of a few addresses in each section: its start, its last word, and just past
// its memory.
void CheckFilePlaces(std::span<const uint8_t> bytes) {
  std::string error;
  const std::optional<PeFile> file =
      ParsePeFile(std::vector<uint8_t>(bytes.begin(), bytes.end()), error);
  if (!file) {
    Require(!error.empty());
    return;
  }
  for (const FileSection& section : file->sections) {
    const uint32_t start = file->imageBase + section.virtualAddress;
    const uint32_t extent = MemoryExtent(section);
    for (uint32_t address : {start, start + extent - 4, start + extent}) {
      const std::optional<FilePlace> place = FilePlaceOf(*file, address, 4);
      if (!place) continue;
      Require(place->section >= file->sections.data() &&
              place->section < file->sections.data() + file->sections.size());
      Require(uint64_t{place->offset} + 4 <= file->bytes.size());
      Require(place->offset >= place->section->rawOffset &&
              uint64_t{place->offset} + 4 <=
                  uint64_t{place->section->rawOffset} + place->section->rawSize);
      Require(FourBytesAt(*file, address).has_value());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  CheckFilePlaces(file);
  Headers headers;
  std::string problem;
  if (!ReadHeaders(file, &headers, &problem)) {
    Require(!problem.empty());
    return 0;
  }
  CheckSections(headers);
  std::vector<CoffSymbol> symbols;
  if (ReadCoffSymbols(file, headers, &symbols, &problem)) {
    for (const CoffSymbol& symbol : symbols) {
      Require(symbol.rva < headers.sizeOfImage);
      LinuxSpelling(symbol.name);
    }
  }
  if (headers.sizeOfImage > kLargestImageLaidOut) return 0;
  std::vector<uint8_t> image(headers.sizeOfImage);
  LayOutImage(file, headers, image);
  CheckDirectories(image, headers);
  return 0;
}
