// Reading and checking the headers of a 32-bit PE file, and laying its sections out as an image.
//
// Nothing here maps memory or assumes a 32-bit host: the loader and the fuzz target share it.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "pe/pe_format.h"

namespace pe {

// The largest image this loader maps; the shipped plug-ins need well under 1 MiB.
constexpr uint32_t kMaxImageSize = 256u << 20;
// Windows refuses images with more sections than this.
constexpr uint16_t kMaxSections = 96;
// Page size of the images this loader lays out; sections start on page boundaries.
constexpr uint32_t kPageSize = 0x1000;

// One section as it lies in the image.
struct Section {
  std::string name;
  uint32_t rva;
  uint32_t span;  // bytes the section occupies in the image, rounded up to whole pages
  uint32_t rawOffset;
  uint32_t rawSize;  // bytes copied from the file (the rest of the span is zero)
  uint32_t characteristics;
};

// What the loader needs from the headers, checked against the file and the image.
struct Headers {
  uint16_t characteristics = 0;
  uint32_t imageBase = 0;
  uint32_t sizeOfImage = 0;  // rounded up to whole pages
  uint32_t sizeOfHeaders = 0;
  uint32_t entryRva = 0;  // 0: no entry point
  DataDirectory directories[kDirectoryCount] = {};
  std::vector<Section> sections;   // ascending, not overlapping
  uint32_t symbolTableOffset = 0;  // file offset of the COFF symbol table, 0 without one
  uint32_t symbolCount = 0;
};

// Whether the file starts the way every PE file does (the "MZ" of its DOS header).
bool LooksLikePe(std::span<const uint8_t> file);

// Reads the headers of an i386 PE DLL and checks that every section and data directory the
// loader uses lies inside the file and the image. False with a description of the first fault.
bool ReadHeaders(std::span<const uint8_t> file, Headers* headers, std::string* problem);

// Writes the image: the headers and each section's file bytes at their RVAs, zero elsewhere.
// The image must hold headers.sizeOfImage bytes.
void LayOutImage(std::span<const uint8_t> file, const Headers& headers, std::span<uint8_t> image);

// Reads a little-endian value of type T at an offset; false when it does not fit the bytes.
template <typename T>
bool ReadAt(std::span<const uint8_t> bytes, uint64_t offset, T* value) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
  std::memcpy(value, bytes.data() + offset, sizeof(T));
  return true;
}

// The longest name (of a DLL, an import or an export) the parser reads.
constexpr uint32_t kMaxNameLength = 4096;

// A NUL-terminated string at an offset; false when no terminator follows within the bytes
// and kMaxNameLength characters.
bool ReadString(std::span<const uint8_t> bytes, uint64_t offset, std::string* text);

// "0x1F00": hexadecimal for messages.
std::string Hex(uint64_t value);

}  // namespace pe
