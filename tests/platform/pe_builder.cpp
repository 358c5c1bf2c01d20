#include "tests/platform/pe_builder.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace platform_test {

namespace {

// Leaves 0x200 - 0x138 = 200 bytes for the section table, room for five 40-byte headers. A sixth
// would fall on the bytes of section 0.
constexpr uint32_t kHeadersSize = 0x200;
// 96 bytes of fixed fields and 16 directories of 8 bytes. Added to 0x58 this gives 0x138, where
// the section table starts.
constexpr uint32_t kOptionalHeaderSize = 224;

void Write16(std::vector<uint8_t>& bytes, uint32_t offset, uint16_t value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// The COFF file header and the PE32 optional header.
void WriteNtHeaders(const PeLayout& layout, std::vector<uint8_t>& file) {
  Write16(file, 0, 0x5A4D);  // "MZ"
  Poke32(file, 0x3C, kPeHeaderOffset);
  Poke32(file, kPeHeaderOffset, 0x00004550);  // "PE\0\0"
  Write16(file, kMachineOffset, layout.machine);
  Write16(file, kMachineOffset + 2, static_cast<uint16_t>(layout.sections.size()));
  Write16(file, kMachineOffset + 16, kOptionalHeaderSize);
  Write16(file, kMachineOffset + 18, layout.characteristics);
  const uint32_t o = kOptionalHeaderOffset;
  Write16(file, o, 0x010B);
  Poke32(file, o + 16, layout.entryRva);
  Poke32(file, o + 28, layout.imageBase);
  Poke32(file, o + 32, 0x1000);  // section alignment
  Poke32(file, o + 36, 0x200);   // file alignment
  Write16(file, o + 48, 4);      // subsystem version 4.0
  // SectionRva of the section count is the first address after the last section: four sections
  // give 0x5000.
  Poke32(file, o + 56, SectionRva(static_cast<int>(layout.sections.size())));  // size of image
  Poke32(file, o + 60, kHeadersSize);
  Write16(file, o + 68, 3);  // console subsystem
  Poke32(file, o + 92, 16);  // data directories
  for (size_t i = 0; i < layout.directories.size(); ++i) {
    // Each directory is an RVA followed by a size, so directory 1 lies at o + 104 and o + 108.
    Poke32(file, o + 96 + 8 * static_cast<uint32_t>(i), layout.directories[i][0]);
    Poke32(file, o + 100 + 8 * static_cast<uint32_t>(i), layout.directories[i][1]);
  }
}

// A resource directory level: no flags, no time stamp, version 0.0, then its entry counts.
void PutLevel(std::vector<uint8_t>& bytes, uint16_t named, uint16_t byId) {
  Put32(bytes, 0);
  Put32(bytes, 0);
  Put32(bytes, 0);
  Put16(bytes, named);
  Put16(bytes, byId);
}

// A version as VS_FIXEDFILEINFO holds it: major and minor, then patch and build.
void PutVersion(std::vector<uint8_t>& bytes, const VersionParts& version) {
  Put32(bytes, uint32_t{version[0]} << 16 | version[1]);
  Put32(bytes, uint32_t{version[2]} << 16 | version[3]);
}

}  // namespace

void Put32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void Put16(std::vector<uint8_t>& bytes, uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void PutString(std::vector<uint8_t>& bytes, const std::string& text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.push_back(0);
}

// Copies in the host's byte order, which is little-endian on x86. The offset need not be aligned,
// but all four bytes must already exist.
void Poke32(std::vector<uint8_t>& bytes, uint32_t offset, uint32_t value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

std::vector<uint8_t> BuildPe(const PeLayout& layout) {
  std::vector<uint8_t> file(kHeadersSize + kSectionFileSpan * layout.sections.size(), 0);
  WriteNtHeaders(layout, file);
  for (size_t i = 0; i < layout.sections.size(); ++i) {
    const PeSection& section = layout.sections[i];
    const uint32_t header = kSectionTableOffset + kSectionHeaderSize * static_cast<uint32_t>(i);
    const uint32_t raw = kHeadersSize + kSectionFileSpan * static_cast<uint32_t>(i);
    // The name field holds eight bytes; a longer name is cut, and a shorter one is padded by the
    // zeros already there.
    std::memcpy(file.data() + header, section.name.data(),
                std::min<size_t>(section.name.size(), 8));
    Poke32(file, header + 8, 0x1000);  // virtual size
    Poke32(file, header + 12, SectionRva(static_cast<int>(i)));
    Poke32(file, header + 16, kSectionFileSpan);
    Poke32(file, header + 20, raw);
    Poke32(file, header + 36, section.characteristics);
    // Not clipped: more than 0x200 bytes would run into the next section, or past the buffer's end
    // for the last one.
    std::copy(section.bytes.begin(), section.bytes.end(), file.begin() + raw);
  }
  return file;
}

PeSection ImportSection(const std::vector<PeImport>& imports, int sectionIndex,
                        std::vector<uint32_t>* slotRvas, uint32_t* directorySize) {
  const uint32_t base = SectionRva(sectionIndex);
  std::vector<std::string> dlls;
  for (const PeImport& import : imports) {
    if (std::find(dlls.begin(), dlls.end(), import.dll) == dlls.end()) dlls.push_back(import.dll);
  }
  // Layout: descriptors (one per DLL and a closing one), then per DLL its lookup table and its
  // address table (each entry and a closing zero), then the names.
  const uint32_t descriptorsSize = 20 * static_cast<uint32_t>(dlls.size() + 1);
  // Offset of the next free byte. With one DLL and two imports the descriptors take 40 bytes, the
  // lookup table starts at 40, the address table at 52 and the names at 64.
  uint32_t at = descriptorsSize;
  std::map<std::string, std::pair<uint32_t, uint32_t>> tables;  // dll -> lookup, address
  for (const std::string& dll : dlls) {
    const auto count = static_cast<uint32_t>(std::count_if(
        imports.begin(), imports.end(), [&](const PeImport& i) { return i.dll == dll; }));
    tables[dll] = {at, at + 4 * (count + 1)};
    at += 8 * (count + 1);
  }
  std::vector<uint8_t> names;
  std::vector<uint32_t> entries;  // lookup entry of each import
  for (const PeImport& import : imports) {
    if (import.function.empty()) {
      // The top bit marks an import by ordinal.
      entries.push_back(0x80000000u | import.ordinal);
      continue;
    }
    // at is final by now, so the names' addresses can be worked out before the section exists.
    entries.push_back(base + at + static_cast<uint32_t>(names.size()));
    // The 16-bit hint that precedes each function name.
    Put16(names, 0);
    PutString(names, import.function);
  }
  std::map<std::string, uint32_t> dllNames;
  for (const std::string& dll : dlls) {
    dllNames[dll] = base + at + static_cast<uint32_t>(names.size());
    PutString(names, dll);
  }
  // The zeros serve as the closing descriptor and as the end of each table.
  PeSection section{".idata", kWritableData, std::vector<uint8_t>(at, 0)};
  for (size_t d = 0; d < dlls.size(); ++d) {
    const auto [lookup, address] = tables[dlls[d]];
    Poke32(section.bytes, 20 * static_cast<uint32_t>(d), base + lookup);
    Poke32(section.bytes, 20 * static_cast<uint32_t>(d) + 12, dllNames[dlls[d]]);
    Poke32(section.bytes, 20 * static_cast<uint32_t>(d) + 16, base + address);
  }
  std::map<std::string, uint32_t> used;
  slotRvas->clear();
  for (size_t i = 0; i < imports.size(); ++i) {
    const auto [lookup, address] = tables[imports[i].dll];
    // Counts per DLL, so imports of different DLLs may alternate in the list and still fill their
    // own tables without gaps.
    const uint32_t index = used[imports[i].dll]++;
    Poke32(section.bytes, lookup + 4 * index, entries[i]);
    // Both tables start out equal; a loader replaces the address table's entries with the resolved
    // addresses.
    Poke32(section.bytes, address + 4 * index, entries[i]);
    slotRvas->push_back(base + address + 4 * index);
  }
  section.bytes.insert(section.bytes.end(), names.begin(), names.end());
  *directorySize = descriptorsSize;
  return section;
}

PeSection RelocationSection(const std::vector<uint32_t>& rvas) {
  std::map<uint32_t, std::vector<uint16_t>> pages;
  // Type 3 (HIGHLOW) goes into the top four bits and the offset within the page below it: RVA
  // 0x2010 becomes entry 0x3010 on page 0x2000.
  for (uint32_t rva : rvas)
    pages[rva & ~0xFFFu].push_back(static_cast<uint16_t>(0x3000 | (rva & 0xFFF)));
  PeSection section{".reloc", kReadOnlyData, {}};
  for (auto& [page, entries] : pages) {
    // The zero entry has type 0, which loaders skip. Three entries become four, and the block size
    // is 8 + 2 * 4 = 16.
    if (entries.size() % 2 != 0) entries.push_back(0);  // blocks end on a 32-bit boundary
    Put32(section.bytes, page);
    Put32(section.bytes, 8 + 2 * static_cast<uint32_t>(entries.size()));
    for (uint16_t entry : entries) Put16(section.bytes, entry);
  }
  return section;
}

PeSection VersionResourceSection(int sectionIndex, const VersionParts& fileVersion,
                                 const VersionParts& productVersion) {
  constexpr uint32_t kSubdirectory = 0x80000000;
  std::vector<uint8_t> bytes;
  PutLevel(bytes, 0, 2);
  Put32(bytes, 3);
  Put32(bytes, kSubdirectory | 0x20);
  Put32(bytes, 16);
  Put32(bytes, kSubdirectory | 0x30);
  PutLevel(bytes, 0, 0);  // 0x20
  PutLevel(bytes, 0, 1);  // 0x30
  Put32(bytes, 1);
  Put32(bytes, kSubdirectory | 0x48);
  PutLevel(bytes, 0, 1);  // 0x48
  Put32(bytes, 0x409);
  Put32(bytes, 0x60);
  Put32(bytes, SectionRva(sectionIndex) + 0x70);  // 0x60: the data entry
  Put32(bytes, 92);
  Put32(bytes, 0);
  Put32(bytes, 0);
  Put16(bytes, 92);  // 0x70: wLength, wValueLength, wType
  Put16(bytes, 52);
  Put16(bytes, 0);
  for (char c : std::string("VS_VERSION_INFO")) Put16(bytes, static_cast<uint16_t>(c));
  Put16(bytes, 0);
  Put16(bytes, 0);           // padding to 0x98
  Put32(bytes, 0xFEEF04BD);  // 0x98: signature
  Put32(bytes, 0x00010000);
  PutVersion(bytes, fileVersion);
  PutVersion(bytes, productVersion);
  for (int i = 0; i < 7; ++i) Put32(bytes, 0);
  return PeSection{".rsrc", kReadOnlyData, bytes};
}

}  // namespace platform_test
