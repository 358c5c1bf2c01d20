#include "pe/pe_symbols.h"

#include <cctype>

namespace pe {

namespace {

// A symbol record's fields after its 8-byte name.
struct SymbolFields {
  uint32_t value;
  int16_t sectionNumber;
  uint16_t type;
  uint8_t storageClass;
  uint8_t auxiliaryCount;
};

// The record's name: inline when it fits 8 bytes, else an offset into the string table.
bool SymbolName(std::span<const uint8_t> file, uint64_t record, uint64_t stringTable,
                std::string* name) {
  uint32_t zeroes = 0;
  uint32_t offset = 0;
  ReadAt(file, record, &zeroes);
  ReadAt(file, record + 4, &offset);
  if (zeroes != 0) {
    const auto* chars = reinterpret_cast<const char*>(file.data() + record);
    name->assign(chars, strnlen(chars, 8));
    return true;
  }
  return ReadString(file, stringTable + offset, name);
}

}  // namespace

bool ReadCoffSymbols(std::span<const uint8_t> file, const Headers& headers,
                     std::vector<CoffSymbol>* symbols, std::string* problem) {
  symbols->clear();
  if (headers.symbolTableOffset == 0 || headers.symbolCount == 0) return true;
  const uint64_t stringTable =
      uint64_t{headers.symbolTableOffset} + uint64_t{headers.symbolCount} * kCoffSymbolSize;
  uint32_t stringTableSize = 0;
  if (!ReadAt(file, stringTable, &stringTableSize)) {
    *problem = "the symbol table (" + std::to_string(headers.symbolCount) + " symbols at " +
               Hex(headers.symbolTableOffset) + ") runs past the end of the file";
    return false;
  }
  for (uint64_t i = 0; i < headers.symbolCount; ++i) {
    const uint64_t record = headers.symbolTableOffset + i * kCoffSymbolSize;
    SymbolFields fields{};
    ReadAt(file, record + 8, &fields.value);
    ReadAt(file, record + 12, &fields.sectionNumber);
    ReadAt(file, record + 14, &fields.type);
    ReadAt(file, record + 16, &fields.storageClass);
    ReadAt(file, record + 17, &fields.auxiliaryCount);
    i += fields.auxiliaryCount;
    const bool inSection = fields.sectionNumber > 0 &&
                           static_cast<size_t>(fields.sectionNumber) <= headers.sections.size();
    const bool named =
        fields.storageClass == kStorageClassExternal || fields.storageClass == kStorageClassStatic;
    if (!inSection || !named) continue;
    CoffSymbol symbol;
    if (!SymbolName(file, record, stringTable, &symbol.name)) {
      *problem = "symbol " + std::to_string(i) + " has its name outside the string table";
      return false;
    }
    const uint64_t rva = uint64_t{headers.sections[fields.sectionNumber - 1].rva} + fields.value;
    if (rva >= headers.sizeOfImage) continue;
    symbol.rva = static_cast<uint32_t>(rva);
    symbol.external = fields.storageClass == kStorageClassExternal;
    symbols->push_back(std::move(symbol));
  }
  return true;
}

std::string LinuxSpelling(const std::string& coffName) {
  if (coffName.size() < 2 || coffName[0] != '_') return coffName;
  std::string name = coffName.substr(1);
  const size_t at = name.rfind('@');
  if (at == std::string::npos || at + 1 == name.size()) return name;
  for (size_t i = at + 1; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return name;
  }
  return name.substr(0, at);
}

}  // namespace pe
