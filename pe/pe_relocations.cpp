// Base relocations: the addresses to adjust when an image cannot sit at its preferred base.
#include <cstring>

#include "pe/pe_directories.h"

namespace pe {

namespace {

// Bytes a relocation of this type changes, or 0 for a type an i386 image does not use.
uint32_t RelocationWidth(uint16_t type) {
  switch (type) {
    case kRelocHigh:
    case kRelocLow:
      return 2;
    case kRelocHighLow:
      return 4;
    default:
      return 0;
  }
}

// Reads the entries of one block into relocations.
bool ReadBlock(std::span<const uint8_t> image, uint64_t entriesOffset,
               const BaseRelocationBlock& block, std::vector<Relocation>* relocations,
               std::string* problem) {
  const uint32_t count = (block.blockSize - sizeof block) / sizeof(uint16_t);
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t entry = 0;
    ReadAt(image, entriesOffset + i * sizeof entry, &entry);
    const auto type = static_cast<uint16_t>(entry >> 12);
    if (type == kRelocAbsolute) continue;
    const uint64_t target = uint64_t{block.pageRva} + (entry & 0x0FFF);
    const uint32_t width = RelocationWidth(type);
    if (width == 0) {
      *problem = "base relocation at " + Hex(target) + " has type " + std::to_string(type) +
                 ", not one an i386 image uses";
      return false;
    }
    if (target + width > image.size()) {
      *problem = "base relocation at " + Hex(target) + " lies outside the image";
      return false;
    }
    relocations->push_back({static_cast<uint32_t>(target), type});
  }
  return true;
}

}  // namespace

bool ReadRelocations(std::span<const uint8_t> image, const Headers& headers,
                     std::vector<Relocation>* relocations, std::string* problem) {
  relocations->clear();
  const DataDirectory& directory = headers.directories[kDirectoryBaseReloc];
  uint64_t offset = directory.virtualAddress;
  const uint64_t end = offset + directory.size;
  while (offset < end) {
    BaseRelocationBlock block{};
    if (end - offset < sizeof block || !ReadAt(image, offset, &block)) {
      *problem = "the base relocation directory ends inside a block header";
      return false;
    }
    if (block.blockSize < sizeof block || block.blockSize % sizeof(uint16_t) != 0 ||
        block.blockSize > end - offset) {
      *problem = "base relocation block at " + Hex(offset) + " has size " + Hex(block.blockSize) +
                 ", which does not fit the directory";
      return false;
    }
    if (!ReadBlock(image, offset + sizeof block, block, relocations, problem)) return false;
    offset += block.blockSize;
  }
  return true;
}

void ApplyRelocations(std::span<uint8_t> image, const std::vector<Relocation>& relocations,
                      uint32_t delta) {
  for (const Relocation& relocation : relocations) {
    uint8_t* at = image.data() + relocation.rva;
    if (relocation.type == kRelocHighLow) {
      uint32_t value = 0;
      std::memcpy(&value, at, sizeof value);
      value += delta;
      std::memcpy(at, &value, sizeof value);
      continue;
    }
    uint16_t half = 0;
    std::memcpy(&half, at, sizeof half);
    // HIGH adjusts the upper half of an address by the upper half of the delta; LOW the lower.
    half = static_cast<uint16_t>(half + (relocation.type == kRelocHigh ? delta >> 16 : delta));
    std::memcpy(at, &half, sizeof half);
  }
}

}  // namespace pe
