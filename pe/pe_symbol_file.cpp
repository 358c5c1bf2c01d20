#include "pe/pe_symbol_file.h"

#include <fstream>
#include <iterator>

namespace pe {

namespace {

// A whole file's bytes; none when it cannot be read.
std::vector<uint8_t> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool SameSection(const Section& a, const Section& b) {
  return a.name == b.name && a.rva == b.rva && a.span == b.span;
}

// The COFF symbols of a PE file's bytes, with its headers; false when it is no PE file we read.
bool ReadFileSymbols(const std::vector<uint8_t>& bytes, Headers* headers,
                     std::vector<CoffSymbol>* symbols) {
  std::string problem;
  return ReadHeaders(bytes, headers, &problem) &&
         ReadCoffSymbols(bytes, *headers, symbols, &problem);
}

// The file offset of an RVA that lies in a section's file bytes; false when none holds it.
bool FileOffsetOf(const Headers& headers, uint32_t rva, uint32_t* offset) {
  for (const Section& section : headers.sections) {
    if (rva >= section.rva && rva - section.rva < section.rawSize) {
      *offset = section.rawOffset + (rva - section.rva);
      return true;
    }
  }
  return false;
}

// The debug directory's entries; none when the file has no debug directory or it lies outside.
std::vector<DebugDirectoryEntry> DebugDirectoryOf(std::span<const uint8_t> file,
                                                  const Headers& headers) {
  const DataDirectory& directory = headers.directories[kDirectoryDebug];
  uint32_t offset = 0;
  if (directory.size == 0 || !FileOffsetOf(headers, directory.virtualAddress, &offset)) return {};
  std::vector<DebugDirectoryEntry> entries;
  for (uint32_t i = 0; i < directory.size / sizeof(DebugDirectoryEntry); ++i) {
    DebugDirectoryEntry entry{};
    if (!ReadAt(file, offset + uint64_t{i} * sizeof entry, &entry)) break;
    entries.push_back(entry);
  }
  return entries;
}

}  // namespace

std::vector<uint8_t> BuildIdOf(std::span<const uint8_t> file, const Headers& headers) {
  for (const DebugDirectoryEntry& entry : DebugDirectoryOf(file, headers)) {
    uint32_t signature = 0;
    if (entry.type != kDebugTypeCodeView || entry.sizeOfData < 4 + kCodeViewIdSize ||
        !ReadAt(file, entry.pointerToRawData, &signature) || signature != kCodeViewRsdsSignature ||
        file.size() - entry.pointerToRawData < 4 + kCodeViewIdSize) {
      continue;
    }
    const auto id = file.begin() + entry.pointerToRawData + 4;
    return {id, id + kCodeViewIdSize};
  }
  return {};
}

std::vector<std::filesystem::path> SymbolFilePlaces(const std::filesystem::path& file) {
  const std::filesystem::path name = file.filename().string() + ".debug";
  const std::filesystem::path folder = file.parent_path();
  return {folder / name, folder.parent_path() / "symbols" / name};
}

bool SymbolFileFits(const Headers& image, const Headers& symbolFile) {
  if (image.imageBase != symbolFile.imageBase || image.entryRva != symbolFile.entryRva ||
      symbolFile.sections.size() < image.sections.size()) {
    return false;
  }
  for (std::size_t i = 0; i < image.sections.size(); ++i) {
    if (!SameSection(image.sections[i], symbolFile.sections[i])) return false;
  }
  return true;
}

std::filesystem::path FindSymbolFile(const std::filesystem::path& file, const Headers& image) {
  const std::vector<uint8_t> id = BuildIdOf(FileBytes(file), image);
  for (const std::filesystem::path& place : SymbolFilePlaces(file)) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(place, error)) continue;
    const std::vector<uint8_t> bytes = FileBytes(place);
    Headers headers;
    std::string problem;
    if (ReadHeaders(bytes, &headers, &problem) && SymbolFileFits(image, headers) &&
        (id.empty() || BuildIdOf(bytes, headers) == id)) {
      return place;
    }
  }
  return {};
}

std::filesystem::path SymbolFileOf(const std::filesystem::path& file) {
  Headers headers;
  std::vector<CoffSymbol> symbols;
  if (!ReadFileSymbols(FileBytes(file), &headers, &symbols) || !symbols.empty()) return {};
  return FindSymbolFile(file, headers);
}

std::string MissingSymbolFile(const std::filesystem::path& file) {
  Headers headers;
  std::vector<CoffSymbol> symbols;
  if (!ReadFileSymbols(FileBytes(file), &headers, &symbols) || !symbols.empty()) return "";
  if (!FindSymbolFile(file, headers).empty()) return "";
  const std::vector<std::filesystem::path> places = SymbolFilePlaces(file);
  std::string looked;
  for (const std::filesystem::path& place : places) {
    looked += (looked.empty() ? "" : " nor at ") + place.string();
  }
  return file.filename().string() + " keeps no symbols of its own, and its symbol file (" +
         places.front().filename().string() + " from the same build) is neither at " + looked +
         ": put it beside the plug-in";
}

std::vector<CoffSymbol> ReadSymbolsOf(const std::filesystem::path& file) {
  Headers headers;
  std::vector<CoffSymbol> symbols;
  if (!ReadFileSymbols(FileBytes(file), &headers, &symbols)) return {};
  if (!symbols.empty()) return symbols;
  const std::filesystem::path symbolFile = FindSymbolFile(file, headers);
  Headers symbolHeaders;
  if (symbolFile.empty() || !ReadFileSymbols(FileBytes(symbolFile), &symbolHeaders, &symbols)) {
    return {};
  }
  return symbols;
}

}  // namespace pe
