// A Windows program file (PE) as check-game reads it: its image base and its
// section table, so that a host address can be found in the file.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace checkgame {

// One section: where it lies in memory (relative to the image base) and in the file.
struct Section {
  std::string name;
  uint32_t virtualAddress;
  uint32_t virtualSize;
  uint32_t rawOffset;
  uint32_t rawSize;
};

struct PeImage {
  uint32_t imageBase = 0;
  std::vector<Section> sections;
  std::vector<uint8_t> bytes;  // the whole file
};

// Reads a 32-bit x86 PE file; on failure returns nothing and says why in `error`.
std::optional<PeImage> ParsePeImage(std::vector<uint8_t> bytes, std::string& error);

// Reads a file from disk and parses it. A path, not a string, so that a name of any characters
// opens on Windows, where a string would be taken in the ANSI code page.
std::optional<PeImage> ReadPeImage(const std::filesystem::path& path, std::string& error);

// Where `size` bytes at a host address lie in the file: the section holding
// them and the file offset. Empty when the address lies outside every
// section's data in the file (the loader would give zeros, or nothing).
struct FilePlace {
  const Section* section;
  uint32_t offset;
};
std::optional<FilePlace> FilePlaceOf(const PeImage& image, uint32_t address, uint32_t size);

// The four bytes at a host address, as the loaded program would hold them.
std::optional<std::array<uint8_t, 4>> FourBytesAt(const PeImage& image, uint32_t address);

}  // namespace checkgame
