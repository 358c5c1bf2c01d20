// A PE file as its own bytes give it, for tools that look into a program without loading it:
// its image base and section table, so that an address can be found in the file. Unlike
// ReadHeaders it takes any 32-bit x86 image, a program as well as a DLL, and checks no more
// than it reads.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pe {

// One section: where it lies in memory (relative to the image base) and in the file.
struct FileSection {
  std::string name;
  uint32_t virtualAddress;
  uint32_t virtualSize;
  uint32_t rawOffset;
  uint32_t rawSize;
};

struct PeFile {
  uint32_t imageBase = 0;
  std::vector<FileSection> sections;
  std::vector<uint8_t> bytes;  // the whole file
};

// Reads a 32-bit x86 PE file; on failure returns nothing and says why in `error`.
std::optional<PeFile> ParsePeFile(std::vector<uint8_t> bytes, std::string& error);

// Reads a file from disk and parses it. A path, not a string, so that a name of any characters
// opens on Windows, where a string would be taken in the ANSI code page.
std::optional<PeFile> ReadPeFile(const std::filesystem::path& path, std::string& error);

// How far a section reaches in memory from its start; file data past it is padding.
uint32_t MemoryExtent(const FileSection& section);

// Where `size` bytes at an address lie in the file: the section holding them and the file
// offset. Empty when the address lies outside every section's data in the file (the loader
// would give zeros, or nothing).
struct FilePlace {
  const FileSection* section;
  uint32_t offset;
};
std::optional<FilePlace> FilePlaceOf(const PeFile& file, uint32_t address, uint32_t size);

// The four bytes at an address, as the loaded program would hold them.
std::optional<std::array<uint8_t, 4>> FourBytesAt(const PeFile& file, uint32_t address);

}  // namespace pe
