#include "pe/pe_file.h"

#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>

#include "pe/pe_headers.h"

namespace pe {

namespace {

constexpr uint64_t kDosHeaderSize = 0x40;

// The section table that follows the optional header.
bool ReadSectionTable(PeFile& file, uint64_t table, uint16_t count, std::string& error) {
  for (uint16_t i = 0; i < count; ++i) {
    SectionHeader header;
    if (!ReadAt(std::span<const uint8_t>(file.bytes), table + i * sizeof header, &header)) {
      error = "the section table runs past the end of the file";
      return false;
    }
    FileSection section;
    section.name.assign(header.name, strnlen(header.name, sizeof header.name));
    section.virtualSize = header.virtualSize;
    section.virtualAddress = header.virtualAddress;
    section.rawSize = header.sizeOfRawData;
    section.rawOffset = header.pointerToRawData;
    file.sections.push_back(section);
  }
  return true;
}

}  // namespace

std::optional<PeFile> ParsePeFile(std::vector<uint8_t> bytes, std::string& error) {
  PeFile file;
  file.bytes = std::move(bytes);
  const std::span<const uint8_t> data(file.bytes);
  if (data.size() < kDosHeaderSize || !LooksLikePe(data)) {
    error = "not a Windows program (no MZ header)";
    return std::nullopt;
  }
  uint32_t pe = 0;
  uint32_t signature = 0;
  ReadAt(data, kDosLfanewOffset, &pe);
  if (!ReadAt(data, pe, &signature) || signature != kPeSignature) {
    error = "not a Windows program (no PE header)";
    return std::nullopt;
  }
  // Only the fields read here need be in the file, not the whole optional header.
  const uint64_t optional = uint64_t{pe} + 4 + sizeof(FileHeader);
  FileHeader header;
  uint16_t magic = 0;
  uint32_t imageBase = 0;
  if (!ReadAt(data, uint64_t{pe} + 4, &header) || !ReadAt(data, optional, &magic) ||
      !ReadAt(data, optional + offsetof(OptionalHeader32, imageBase), &imageBase)) {
    error = "the PE header is cut short";
    return std::nullopt;
  }
  if (header.machine != kMachineI386 || magic != kOptionalMagicPe32) {
    error = "not a 32-bit x86 Windows program";
    return std::nullopt;
  }
  file.imageBase = imageBase;
  if (!ReadSectionTable(file, optional + header.sizeOfOptionalHeader, header.numberOfSections,
                        error)) {
    return std::nullopt;
  }
  return file;
}

std::optional<PeFile> ReadPeFile(const std::filesystem::path& path, std::string& error) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) {
    error = "cannot open the file";
    return std::nullopt;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(stream)),
                             std::istreambuf_iterator<char>());
  return ParsePeFile(std::move(bytes), error);
}

uint32_t MemoryExtent(const FileSection& section) {
  return section.virtualSize != 0 ? section.virtualSize : section.rawSize;
}

std::optional<FilePlace> FilePlaceOf(const PeFile& file, uint32_t address, uint32_t size) {
  if (address < file.imageBase) return std::nullopt;
  const uint32_t relative = address - file.imageBase;
  for (const FileSection& section : file.sections) {
    if (relative < section.virtualAddress) continue;
    const uint32_t into = relative - section.virtualAddress;
    const uint32_t extent = MemoryExtent(section);
    if (into >= extent || extent - into < size) continue;
    // Bytes past the section's file data are zeros in memory, not file bytes.
    if (into >= section.rawSize || section.rawSize - into < size) return std::nullopt;
    const uint64_t offset = uint64_t{section.rawOffset} + into;
    if (offset + size > file.bytes.size()) continue;
    return FilePlace{&section, static_cast<uint32_t>(offset)};
  }
  return std::nullopt;
}

std::optional<std::array<uint8_t, 4>> FourBytesAt(const PeFile& file, uint32_t address) {
  const std::optional<FilePlace> place = FilePlaceOf(file, address, 4);
  if (!place) return std::nullopt;
  std::array<uint8_t, 4> bytes;
  std::memcpy(bytes.data(), file.bytes.data() + place->offset, bytes.size());
  return bytes;
}

}  // namespace pe
