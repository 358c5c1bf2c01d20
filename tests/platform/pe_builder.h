// Small PE32 DLL images assembled byte by byte, laid out as Microsoft's PE format describes,
// for tests that need an exact file: a fault in one field, a TLS directory, no relocations.
//
// The layout is fixed: headers in the first 0x200 file bytes (section table at 0x138), section
// i at RVA 0x1000 * (i + 1) and file offset 0x200 + 0x200 * i (each section's bytes fit 0x200).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform_test {

// Offsets of header fields in a built image, for tests that break one.
constexpr uint32_t kPeHeaderOffset = 0x40;
constexpr uint32_t kMachineOffset = 0x44;
constexpr uint32_t kOptionalHeaderOffset = 0x58;
constexpr uint32_t kOptionalMagicOffset = 0x58;
constexpr uint32_t kImageBaseOffset = 0x58 + 28;
constexpr uint32_t kSizeOfImageOffset = 0x58 + 56;
constexpr uint32_t kSectionTableOffset = 0x138;
constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint32_t kSectionFileSpan = 0x200;

// Section flags (IMAGE_SCN_*).
constexpr uint32_t kCode = 0x00000020 | 0x20000000 | 0x40000000;  // code, execute, read
constexpr uint32_t kReadOnlyData = 0x00000040 | 0x40000000;       // initialized, read
constexpr uint32_t kWritableData =
    0x00000040 | 0x40000000 | 0x80000000;  // initialized, read, write

// One section: its name, flags and bytes (at most 0x200).
struct PeSection {
  std::string name;
  uint32_t characteristics = 0;
  std::vector<uint8_t> bytes;
};

// What a built image holds; directories by index (0 export, 1 import, 5 relocations, 9 TLS).
struct PeLayout {
  uint16_t machine = 0x014C;
  uint16_t characteristics = 0x2102;  // executable image, 32-bit, DLL
  uint32_t imageBase = 0x30000000;
  uint32_t entryRva = 0;
  std::vector<PeSection> sections;
  std::array<std::array<uint32_t, 2>, 16> directories{};
};

// The RVA of section i.
constexpr uint32_t SectionRva(int index) {
  return 0x1000 * static_cast<uint32_t>(index + 1);
}

// The file bytes of an image.
std::vector<uint8_t> BuildPe(const PeLayout& layout);

// Appends little-endian values and strings to section bytes.
void Put32(std::vector<uint8_t>& bytes, uint32_t value);
void Put16(std::vector<uint8_t>& bytes, uint16_t value);
void PutString(std::vector<uint8_t>& bytes, const std::string& text);  // with its NUL
// Overwrites a 32-bit value at an offset of a byte vector.
void Poke32(std::vector<uint8_t>& bytes, uint32_t offset, uint32_t value);

// One import of a built image's import table.
struct PeImport {
  std::string dll;
  std::string function;  // empty: by ordinal
  uint16_t ordinal = 0;
};

// A section of read-only data holding an import directory for the imports (one descriptor per
// DLL, in order of first appearance), to be placed as section sectionIndex. slotRvas receives
// the RVA of each import's address-table slot, in the imports' order.
PeSection ImportSection(const std::vector<PeImport>& imports, int sectionIndex,
                        std::vector<uint32_t>* slotRvas, uint32_t* directorySize);

// A .reloc section with HIGHLOW relocations at the given RVAs, one block per page.
PeSection RelocationSection(const std::vector<uint32_t>& rvas);

// The four parts of a version (major, minor, patch, build).
using VersionParts = std::array<uint16_t, 4>;

// A .rsrc section to be placed as section sectionIndex (its directory: the section's RVA and
// the bytes' size): an icon type (3) with no names, then the version type (16) with name 1,
// language 0x409, and a VS_VERSIONINFO whose fixed part gives the file and product versions.
//   0x00 root (2 IDs)   0x20 icon names (none)   0x30 version names (1)   0x48 languages (1)
//   0x60 data entry     0x70 VS_VERSIONINFO: 6 bytes, the key (32 bytes), 2 of padding, then
//   VS_FIXEDFILEINFO (52 bytes) at 0x98.
PeSection VersionResourceSection(int sectionIndex, const VersionParts& fileVersion,
                                 const VersionParts& productVersion);

}  // namespace platform_test
