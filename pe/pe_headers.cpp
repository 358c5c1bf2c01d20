#include "pe/pe_headers.h"

#include <algorithm>
#include <cstdio>

namespace pe {

namespace {

constexpr uint32_t kDosHeaderSize = 0x40;
constexpr uint32_t kMinFileAlignment = 0x200;
constexpr uint32_t kMaxFileAlignment = 0x10000;
constexpr uint32_t kImageBaseGranularity = 0x10000;

// The data directories the loader reads, with the names messages give them.
constexpr struct {
  int index;
  const char* name;
} kUsedDirectories[] = {{kDirectoryExport, "export"},
                        {kDirectoryImport, "import"},
                        {kDirectoryBaseReloc, "base relocation"},
                        {kDirectoryTls, "TLS"}};

bool IsPowerOfTwo(uint32_t value) {
  return value != 0 && (value & (value - 1)) == 0;
}

// The value rounded up to a multiple of a power of two, in 64 bits so it cannot wrap.
uint64_t AlignUp(uint64_t value, uint32_t alignment) {
  return (value + alignment - 1) & ~uint64_t{alignment - 1};
}

// A section's name as its header spells it (up to 8 characters).
std::string SectionName(const SectionHeader& header) {
  return std::string(header.name, strnlen(header.name, sizeof header.name));
}

// Finds the PE header: the offset just past the "PE\0\0" signature.
bool FindPeHeader(std::span<const uint8_t> file, uint32_t* offset, std::string* problem) {
  if (file.size() < kDosHeaderSize) {
    *problem = "the file is " + std::to_string(file.size()) +
               " bytes, too short for the 64-byte DOS header";
    return false;
  }
  if (!LooksLikePe(file)) {
    *problem = "no \"MZ\" signature at the start: not a PE file";
    return false;
  }
  uint32_t lfanew = 0;
  uint32_t signature = 0;
  ReadAt(file, kDosLfanewOffset, &lfanew);
  if (!ReadAt(file, lfanew, &signature)) {
    *problem = "the PE header at " + Hex(lfanew) + " lies past the end of the " +
               std::to_string(file.size()) + "-byte file";
    return false;
  }
  if (signature != kPeSignature) {
    *problem = "no \"PE\" signature at " + Hex(lfanew) + ": not a PE file";
    return false;
  }
  *offset = lfanew + 4;
  return true;
}

// Checks the COFF file header: an i386 DLL image.
bool CheckFileHeader(const FileHeader& header, std::string* problem) {
  if (header.machine != kMachineI386) {
    *problem = "machine type " + Hex(header.machine) + " is not i386 (" + Hex(kMachineI386) + ")";
  } else if ((header.characteristics & kFileExecutableImage) == 0) {
    *problem = "not an executable image (an object file?)";
  } else if ((header.characteristics & kFileDll) == 0) {
    *problem = "not a DLL: the file header lacks the DLL flag";
  } else if (header.numberOfSections > kMaxSections) {
    *problem = std::to_string(header.numberOfSections) + " sections, more than the " +
               std::to_string(kMaxSections) + " Windows allows";
  } else {
    return true;
  }
  return false;
}

// Checks the optional header's layout fields: alignments, base and sizes.
bool CheckOptionalHeader(const OptionalHeader32& optional, uint16_t optionalSize, size_t fileSize,
                         std::string* problem) {
  const uint32_t directories = std::min<uint32_t>(optional.numberOfRvaAndSizes, kDirectoryCount);
  if (optional.magic == kOptionalMagicPe32Plus) {
    *problem = "a 64-bit (PE32+) image; this loader takes 32-bit (PE32) images";
  } else if (optional.magic != kOptionalMagicPe32) {
    *problem = "unknown optional header magic " + Hex(optional.magic);
  } else if (optionalSize < sizeof(OptionalHeader32) + directories * sizeof(DataDirectory)) {
    *problem = "the optional header's " + std::to_string(optionalSize) + " bytes cannot hold " +
               std::to_string(directories) + " data directories";
  } else if (!IsPowerOfTwo(optional.sectionAlignment) || optional.sectionAlignment < kPageSize) {
    *problem = "section alignment " + Hex(optional.sectionAlignment) +
               " is not a power of two of at least the 4096-byte page";
  } else if (!IsPowerOfTwo(optional.fileAlignment) || optional.fileAlignment < kMinFileAlignment ||
             optional.fileAlignment > kMaxFileAlignment) {
    *problem = "file alignment " + Hex(optional.fileAlignment) +
               " is not a power of two from 512 to 64 KiB";
  } else if (optional.imageBase % kImageBaseGranularity != 0) {
    *problem = "image base " + Hex(optional.imageBase) + " is not a multiple of 64 KiB";
  } else if (optional.sizeOfImage == 0 || optional.sizeOfImage > kMaxImageSize) {
    *problem = "image size " + Hex(optional.sizeOfImage) + " is not between 1 byte and " +
               Hex(kMaxImageSize);
  } else if (uint64_t{optional.imageBase} + AlignUp(optional.sizeOfImage, kPageSize) >
             (uint64_t{1} << 32)) {
    *problem = "the image (" + Hex(optional.sizeOfImage) + " bytes at " + Hex(optional.imageBase) +
               ") runs past the 4 GiB address space";
  } else if (optional.sizeOfHeaders == 0 || optional.sizeOfHeaders > optional.sizeOfImage ||
             optional.sizeOfHeaders > fileSize) {
    *problem = "header size " + Hex(optional.sizeOfHeaders) + " does not fit the " +
               Hex(optional.sizeOfImage) + "-byte image and the " + std::to_string(fileSize) +
               "-byte file";
  } else {
    return true;
  }
  return false;
}

// Reads one section header into a Section, checking it against the image and the file.
bool ReadSection(const SectionHeader& header, const Headers& headers, uint32_t sectionAlignment,
                 size_t fileSize, Section* section, std::string* problem) {
  section->name = SectionName(header);
  const uint32_t virtualSize = header.virtualSize != 0 ? header.virtualSize : header.sizeOfRawData;
  const uint64_t span = AlignUp(virtualSize, sectionAlignment);
  const uint64_t end = uint64_t{header.virtualAddress} + span;
  const std::string what = "section \"" + section->name + "\"";
  if (header.virtualAddress % sectionAlignment != 0) {
    *problem = what + " starts at " + Hex(header.virtualAddress) + ", not on a " +
               Hex(sectionAlignment) + " boundary";
  } else if (header.virtualAddress < AlignUp(headers.sizeOfHeaders, sectionAlignment)) {
    *problem = what + " at " + Hex(header.virtualAddress) + " overlaps the headers";
  } else if (end > headers.sizeOfImage) {
    *problem = what + " (" + Hex(header.virtualAddress) + " + " + Hex(span) +
               ") lies outside the " + Hex(headers.sizeOfImage) + "-byte image";
  } else if (header.sizeOfRawData != 0 &&
             uint64_t{header.pointerToRawData} + header.sizeOfRawData > fileSize) {
    *problem = what + "'s file bytes (" + Hex(header.pointerToRawData) + " + " +
               Hex(header.sizeOfRawData) + ") lie past the end of the " + std::to_string(fileSize) +
               "-byte file";
  } else {
    section->rva = header.virtualAddress;
    section->span = static_cast<uint32_t>(span);
    section->rawOffset = header.pointerToRawData;
    section->rawSize = static_cast<uint32_t>(std::min<uint64_t>(header.sizeOfRawData, span));
    section->characteristics = header.characteristics;
    return true;
  }
  return false;
}

// Reads the section table, checking order and overlap.
bool ReadSections(std::span<const uint8_t> file, uint64_t tableOffset, uint16_t count,
                  uint32_t sectionAlignment, Headers* headers, std::string* problem) {
  if (tableOffset + uint64_t{count} * sizeof(SectionHeader) > headers->sizeOfHeaders) {
    *problem = "the section table (" + std::to_string(count) + " sections at " + Hex(tableOffset) +
               ") runs past the " + Hex(headers->sizeOfHeaders) + "-byte headers";
    return false;
  }
  for (uint16_t i = 0; i < count; ++i) {
    SectionHeader header{};
    ReadAt(file, tableOffset + i * sizeof(SectionHeader), &header);
    Section section{};
    if (!ReadSection(header, *headers, sectionAlignment, file.size(), &section, problem)) {
      return false;
    }
    if (!headers->sections.empty()) {
      const Section& previous = headers->sections.back();
      if (section.rva < uint64_t{previous.rva} + previous.span) {
        *problem = "section \"" + section.name + "\" at " + Hex(section.rva) +
                   " overlaps section \"" + previous.name + "\" or comes before it";
        return false;
      }
    }
    headers->sections.push_back(section);
  }
  return true;
}

// Checks that the data directories the loader reads lie inside the image.
bool CheckDirectories(const Headers& headers, std::string* problem) {
  for (const auto& used : kUsedDirectories) {
    const DataDirectory& directory = headers.directories[used.index];
    if (directory.virtualAddress == 0 && directory.size == 0) continue;
    if (uint64_t{directory.virtualAddress} + directory.size > headers.sizeOfImage) {
      *problem = std::string("the ") + used.name + " directory (" + Hex(directory.virtualAddress) +
                 " + " + Hex(directory.size) + ") lies outside the " + Hex(headers.sizeOfImage) +
                 "-byte image";
      return false;
    }
  }
  return true;
}

}  // namespace

bool LooksLikePe(std::span<const uint8_t> file) {
  uint16_t magic = 0;
  return ReadAt(file, 0, &magic) && magic == kDosMagic;
}

bool ReadHeaders(std::span<const uint8_t> file, Headers* headers, std::string* problem) {
  *headers = Headers{};
  uint32_t fileHeaderOffset = 0;
  if (!FindPeHeader(file, &fileHeaderOffset, problem)) return false;
  FileHeader fileHeader{};
  OptionalHeader32 optional{};
  const uint64_t optionalOffset = uint64_t{fileHeaderOffset} + sizeof(FileHeader);
  if (!ReadAt(file, fileHeaderOffset, &fileHeader) || !ReadAt(file, optionalOffset, &optional)) {
    *problem = "the file ends inside its PE headers";
    return false;
  }
  if (!CheckFileHeader(fileHeader, problem)) return false;
  if (!CheckOptionalHeader(optional, fileHeader.sizeOfOptionalHeader, file.size(), problem)) {
    return false;
  }
  headers->characteristics = fileHeader.characteristics;
  headers->imageBase = optional.imageBase;
  headers->sizeOfImage = static_cast<uint32_t>(AlignUp(optional.sizeOfImage, kPageSize));
  headers->sizeOfHeaders = optional.sizeOfHeaders;
  headers->entryRva = optional.addressOfEntryPoint;
  const uint32_t directories = std::min<uint32_t>(optional.numberOfRvaAndSizes, kDirectoryCount);
  for (uint32_t i = 0; i < directories; ++i) {
    ReadAt(file, optionalOffset + sizeof optional + i * sizeof(DataDirectory),
           &headers->directories[i]);
  }
  if (headers->entryRva >= headers->sizeOfImage) {
    *problem = "the entry point " + Hex(headers->entryRva) + " lies outside the " +
               Hex(headers->sizeOfImage) + "-byte image";
    return false;
  }
  if (!ReadSections(file, optionalOffset + fileHeader.sizeOfOptionalHeader,
                    fileHeader.numberOfSections, optional.sectionAlignment, headers, problem)) {
    return false;
  }
  headers->symbolTableOffset = fileHeader.pointerToSymbolTable;
  headers->symbolCount = fileHeader.numberOfSymbols;
  return CheckDirectories(*headers, problem);
}

void LayOutImage(std::span<const uint8_t> file, const Headers& headers, std::span<uint8_t> image) {
  std::fill(image.begin(), image.end(), uint8_t{0});
  std::copy_n(file.begin(), headers.sizeOfHeaders, image.begin());
  for (const Section& section : headers.sections) {
    std::copy_n(file.begin() + section.rawOffset, section.rawSize, image.begin() + section.rva);
  }
}

bool ReadString(std::span<const uint8_t> bytes, uint64_t offset, std::string* text) {
  if (offset >= bytes.size()) return false;
  const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(offset);
  const auto limit = begin + static_cast<std::ptrdiff_t>(
                                 std::min<uint64_t>(bytes.size() - offset, kMaxNameLength + 1));
  const auto end = std::find(begin, limit, uint8_t{0});
  if (end == limit) return false;
  text->assign(begin, end);
  return true;
}

std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace pe
