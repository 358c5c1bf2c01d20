#include "pe/pe_file.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace checkgame {

namespace {

constexpr uint16_t kMachineI386 = 0x14C;
constexpr uint16_t kOptionalMagicPe32 = 0x10B;
constexpr std::size_t kSectionHeaderSize = 40;

// A little-endian value at a file offset, if the file is long enough.
template <class T>
std::optional<T> ValueAt(const std::vector<uint8_t>& bytes, std::size_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return std::nullopt;
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// The section table that follows the optional header.
bool ReadSections(PeImage& image, std::size_t table, uint16_t count, std::string& error) {
  for (uint16_t i = 0; i < count; ++i) {
    const std::size_t at = table + i * kSectionHeaderSize;
    if (!ValueAt<uint32_t>(image.bytes, at + 36)) {
      error = "the section table runs past the end of the file";
      return false;
    }
    Section section;
    const char* name = reinterpret_cast<const char*>(image.bytes.data() + at);
    section.name.assign(name, strnlen(name, 8));
    section.virtualSize = *ValueAt<uint32_t>(image.bytes, at + 8);
    section.virtualAddress = *ValueAt<uint32_t>(image.bytes, at + 12);
    section.rawSize = *ValueAt<uint32_t>(image.bytes, at + 16);
    section.rawOffset = *ValueAt<uint32_t>(image.bytes, at + 20);
    image.sections.push_back(section);
  }
  return true;
}

}  // namespace

std::optional<PeImage> ParsePeImage(std::vector<uint8_t> bytes, std::string& error) {
  PeImage image;
  image.bytes = std::move(bytes);
  const std::vector<uint8_t>& file = image.bytes;
  if (file.size() < 0x40 || file[0] != 'M' || file[1] != 'Z') {
    error = "not a Windows program (no MZ header)";
    return std::nullopt;
  }
  const uint32_t pe = *ValueAt<uint32_t>(file, 0x3C);
  if (ValueAt<uint32_t>(file, pe) != 0x00004550u) {
    error = "not a Windows program (no PE header)";
    return std::nullopt;
  }
  const std::optional<uint16_t> machine = ValueAt<uint16_t>(file, pe + 4);
  const std::optional<uint16_t> sectionCount = ValueAt<uint16_t>(file, pe + 6);
  const std::optional<uint16_t> optionalSize = ValueAt<uint16_t>(file, pe + 20);
  const std::optional<uint16_t> magic = ValueAt<uint16_t>(file, pe + 24);
  const std::optional<uint32_t> imageBase = ValueAt<uint32_t>(file, pe + 24 + 28);
  if (!machine || !sectionCount || !optionalSize || !magic || !imageBase) {
    error = "the PE header is cut short";
    return std::nullopt;
  }
  if (*machine != kMachineI386 || *magic != kOptionalMagicPe32) {
    error = "not a 32-bit x86 Windows program";
    return std::nullopt;
  }
  image.imageBase = *imageBase;
  if (!ReadSections(image, pe + 24 + *optionalSize, *sectionCount, error)) return std::nullopt;
  return image;
}

std::optional<PeImage> ReadPeImage(const std::filesystem::path& path, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot open the file";
    return std::nullopt;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
  return ParsePeImage(std::move(bytes), error);
}

std::optional<FilePlace> FilePlaceOf(const PeImage& image, uint32_t address, uint32_t size) {
  if (address < image.imageBase) return std::nullopt;
  const uint32_t relative = address - image.imageBase;
  for (const Section& section : image.sections) {
    if (relative < section.virtualAddress) continue;
    const uint32_t into = relative - section.virtualAddress;
    // The section's extent in memory; file data past it is padding.
    const uint32_t extent = section.virtualSize != 0 ? section.virtualSize : section.rawSize;
    if (into >= extent || extent - into < size) continue;
    // Bytes past the section's file data are zeros in memory, not file bytes.
    if (into >= section.rawSize || section.rawSize - into < size) return std::nullopt;
    const uint64_t offset = uint64_t{section.rawOffset} + into;
    if (offset + size > image.bytes.size()) continue;
    return FilePlace{&section, static_cast<uint32_t>(offset)};
  }
  return std::nullopt;
}

std::optional<std::array<uint8_t, 4>> FourBytesAt(const PeImage& image, uint32_t address) {
  const std::optional<FilePlace> place = FilePlaceOf(image, address, 4);
  if (!place) return std::nullopt;
  std::array<uint8_t, 4> bytes;
  std::memcpy(bytes.data(), image.bytes.data() + place->offset, bytes.size());
  return bytes;
}

}  // namespace checkgame
