#include "pe/pe_resources.h"

#include <vector>

namespace pe {

namespace {

// A VS_VERSIONINFO block starts with its length, its value's length and its type (3 words),
// then the key L"VS_VERSION_INFO" with its NUL; the value follows on a 32-bit boundary.
constexpr uint32_t kVersionInfoValueOffset = (3 * 2 + 16 * 2 + 3) / 4 * 4;
constexpr char16_t kVersionInfoKey[] = u"VS_VERSION_INFO";

// The first entry of a resource directory level (named entries come first), or false when the
// level lies outside the resource section or is empty.
bool FirstEntry(std::span<const uint8_t> resources, uint32_t levelOffset,
                ResourceDirectoryEntry* entry) {
  ResourceDirectory level{};
  if (!ReadAt(resources, levelOffset, &level)) return false;
  if (level.numberOfNamedEntries + level.numberOfIdEntries == 0) return false;
  return ReadAt(resources, uint64_t{levelOffset} + sizeof level, entry);
}

// The type level's entry with the ID `type`, or false.
bool EntryOfType(std::span<const uint8_t> resources, uint32_t type, ResourceDirectoryEntry* out) {
  ResourceDirectory root{};
  if (!ReadAt(resources, 0, &root)) return false;
  const uint32_t count = uint32_t{root.numberOfNamedEntries} + root.numberOfIdEntries;
  for (uint32_t i = root.numberOfNamedEntries; i < count; ++i) {
    ResourceDirectoryEntry entry{};
    if (!ReadAt(resources, sizeof root + uint64_t{i} * sizeof entry, &entry)) return false;
    if (entry.nameOrId == type) {
      *out = entry;
      return true;
    }
  }
  return false;
}

// Follows a subdirectory entry to the first entry of the level below.
bool Descend(std::span<const uint8_t> resources, ResourceDirectoryEntry* entry) {
  if ((entry->offsetToData & kResourceHighBit) == 0) return false;
  return FirstEntry(resources, entry->offsetToData & ~kResourceHighBit, entry);
}

// The bytes of the version resource (type, then its first name and first language).
bool VersionResourceBytes(std::span<const uint8_t> image, const Headers& headers,
                          std::span<const uint8_t>* bytes, std::string* problem) {
  const DataDirectory& where = headers.directories[kDirectoryResource];
  if (where.virtualAddress == 0 || where.virtualAddress >= image.size()) {
    *problem = "the image has no resource directory";
    return false;
  }
  const std::span<const uint8_t> resources = image.subspan(
      where.virtualAddress, std::min<uint64_t>(where.size, image.size() - where.virtualAddress));
  ResourceDirectoryEntry entry{};
  if (!EntryOfType(resources, kResourceTypeVersion, &entry)) {
    *problem = "the resource directory holds no version resource";
    return false;
  }
  ResourceDataEntry data{};
  if (!Descend(resources, &entry) || !Descend(resources, &entry) ||
      (entry.offsetToData & kResourceHighBit) != 0 ||
      !ReadAt(resources, entry.offsetToData, &data)) {
    *problem = "the version resource's name and language levels lie outside the directory";
    return false;
  }
  if (data.dataRva > image.size() || image.size() - data.dataRva < data.size) {
    *problem = "the version resource's bytes lie outside the image";
    return false;
  }
  *bytes = image.subspan(data.dataRva, data.size);
  return true;
}

bool HasVersionInfoKey(std::span<const uint8_t> block) {
  for (std::size_t i = 0; i < std::size(kVersionInfoKey); ++i) {
    uint16_t unit = 0;
    if (!ReadAt(block, 6 + 2 * i, &unit) || unit != kVersionInfoKey[i]) return false;
  }
  return true;
}

}  // namespace

std::string VersionText(const FileVersion& version) {
  return std::to_string(version[0]) + "." + std::to_string(version[1]) + "." +
         std::to_string(version[2]) + "." + std::to_string(version[3]);
}

bool ReadVersionResource(std::span<const uint8_t> image, const Headers& headers,
                         FileVersion* version, std::string* problem) {
  std::span<const uint8_t> block;
  if (!VersionResourceBytes(image, headers, &block, problem)) return false;
  uint16_t valueLength = 0;
  FixedFileInfo info{};
  if (!ReadAt(block, 2, &valueLength) || !HasVersionInfoKey(block) || valueLength < sizeof info ||
      !ReadAt(block, kVersionInfoValueOffset, &info) || info.signature != kFixedFileInfoSignature) {
    *problem = "the version resource holds no fixed file information";
    return false;
  }
  *version = {static_cast<uint16_t>(info.fileVersionMs >> 16),
              static_cast<uint16_t>(info.fileVersionMs & 0xFFFF),
              static_cast<uint16_t>(info.fileVersionLs >> 16),
              static_cast<uint16_t>(info.fileVersionLs & 0xFFFF)};
  return true;
}

bool ReadFileVersion(std::span<const uint8_t> file, FileVersion* version, std::string* problem) {
  Headers headers;
  if (!ReadHeaders(file, &headers, problem)) return false;
  std::vector<uint8_t> image(headers.sizeOfImage);
  LayOutImage(file, headers, image);
  return ReadVersionResource(image, headers, version, problem);
}

}  // namespace pe
