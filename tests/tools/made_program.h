// Program files for the tool tests: small PE files whose sections put the game's code bytes
// at the file offsets a real program would map them from, one per title and build; and the
// DLLs that lie beside them, a plug-in loader and plug-ins with their version.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/pe_builder.h"

namespace tool_test {

inline constexpr uint32_t kImageBase = 0x400000;
inline constexpr uint32_t kFirstRaw = 0x400;

// A section of a made program: its place in memory and the size of its file data.
struct MadeSection {
  const char* name;
  uint32_t virtualAddress;  // relative to the image base
  uint32_t virtualSize;
  uint32_t rawSize;
};

// A minimal 32-bit PE program: DOS header, PE header, section table, section data.
class MadeProgram {
 public:
  explicit MadeProgram(std::vector<MadeSection> sections) : sections_(std::move(sections)) {
    uint32_t raw = kFirstRaw;
    for (const MadeSection& section : sections_) {
      rawOffsets_.push_back(raw);
      raw += section.rawSize;
    }
    bytes_.assign(raw, 0);
    WriteHeaders();
  }

  // Puts bytes where the file holds the given host address, computed here
  // from the section table as a loader would map it.
  void Put(uint32_t address, const std::array<uint8_t, 4>& bytes) {
    PutBytes(address, bytes.data(), bytes.size());
  }
  void PutBytes(uint32_t address, const void* bytes, std::size_t size) {
    const uint32_t relative = address - kImageBase;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
      const MadeSection& section = sections_[i];
      if (relative >= section.virtualAddress &&
          relative + size <= section.virtualAddress + section.rawSize) {
        std::memcpy(bytes_.data() + rawOffsets_[i] + (relative - section.virtualAddress), bytes,
                    size);
        return;
      }
    }
    FAIL() << "no section holds 0x" << std::hex << address;
  }
  uint32_t RawOffsetOf(std::size_t section) const { return rawOffsets_[section]; }

  void Write(const std::filesystem::path& path) const {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes_.data()),
               static_cast<std::streamsize>(bytes_.size()));
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  // Cuts the file short, as an interrupted copy leaves it.
  void CutTo(std::size_t size) { bytes_.resize(size); }

 private:
  template <class T>
  void Set(uint32_t offset, T value) {
    std::memcpy(bytes_.data() + offset, &value, sizeof value);
  }

  void WriteHeaders() {
    bytes_[0] = 'M', bytes_[1] = 'Z';
    constexpr uint32_t pe = 0x40, optional = pe + 24, table = optional + 0xE0;
    Set<uint32_t>(0x3C, pe);
    Set<uint32_t>(pe, 0x00004550);
    Set<uint16_t>(pe + 4, 0x14C);
    Set<uint16_t>(pe + 6, static_cast<uint16_t>(sections_.size()));
    Set<uint16_t>(pe + 20, 0xE0);
    Set<uint16_t>(pe + 22, 0x0102);
    Set<uint16_t>(optional, 0x10B);
    Set<uint32_t>(optional + 28, kImageBase);
    Set<uint32_t>(optional + 32, 0x1000);
    Set<uint32_t>(optional + 36, 0x200);
    Set<uint32_t>(optional + 60, kFirstRaw);
    Set<uint32_t>(optional + 92, 16);
    for (std::size_t i = 0; i < sections_.size(); ++i) {
      const uint32_t at = table + static_cast<uint32_t>(i) * 40;
      std::strncpy(reinterpret_cast<char*>(bytes_.data() + at), sections_[i].name, 8);
      Set<uint32_t>(at + 8, sections_[i].virtualSize);
      Set<uint32_t>(at + 12, sections_[i].virtualAddress);
      Set<uint32_t>(at + 16, sections_[i].rawSize);
      Set<uint32_t>(at + 20, rawOffsets_[i]);
    }
  }

  std::vector<MadeSection> sections_;
  std::vector<uint32_t> rawOffsets_;
  std::vector<uint8_t> bytes_;
};

// Three sections around the addresses the plug-ins read, far smaller than
// the game's, so file offsets differ from the addresses' own offsets.
inline std::vector<MadeSection> GameSections(uint32_t dataRaw = 0x1000) {
  return {{".text", 0x1C1000, 0x6000, 0x6000},
          {".text2", 0x266000, 0x2000, 0x2000},
          {".data", 0x28C000, 0x2000, dataRaw}};
}

inline constexpr std::array<uint8_t, 4> kProbe = {0xEC, 0x48, 0x55, 0xB8};
inline constexpr std::array<uint8_t, 4> kTitle3Entry = {0x55, 0x89, 0xE5, 0x53};
inline constexpr std::array<uint8_t, 4> kMarker = {'l', 'c', 's', '.'};

struct Placed {
  uint32_t address;
  std::array<uint8_t, 4> bytes;
};

// A program holding the given code bytes.
inline MadeProgram ProgramWith(const std::vector<Placed>& placed) {
  MadeProgram program(GameSections());
  for (const Placed& p : placed) program.Put(p.address, p.bytes);
  return program;
}

inline const std::vector<Placed> kTitle3 = {{0x5C1E70, kTitle3Entry}, {0x5C1E75, kProbe}};
inline const std::vector<Placed> kTitleV = {{0x667BF5, kProbe}};
inline const std::vector<Placed> kTitleVLcs = {{0x667BF5, kProbe}, {0x68CFCC, kMarker}};

// A DLL whose data holds the bytes given: a plug-in loader when they name ".asi" files.
inline std::vector<uint8_t> DllHolding(const std::vector<uint8_t>& data) {
  platform_test::PeLayout layout;
  layout.sections = {platform_test::PeSection{".rdata", platform_test::kReadOnlyData, data}};
  return platform_test::BuildPe(layout);
}

// "*.asi" and its NUL, the way a loader names the files it loads.
inline const std::vector<uint8_t> kAsiPattern = {'*', '.', 'a', 's', 'i', 0};

// A plug-in: a DLL whose version resource gives the file version (and the same product version).
inline std::vector<uint8_t> PluginDll(const platform_test::VersionParts& version) {
  platform_test::PeLayout layout;
  layout.sections = {platform_test::VersionResourceSection(0, version, version)};
  layout.directories[2] = {platform_test::SectionRva(0),
                           static_cast<uint32_t>(layout.sections[0].bytes.size())};
  return platform_test::BuildPe(layout);
}

// Writes the bytes into a file, making its folder first.
inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

}  // namespace tool_test
