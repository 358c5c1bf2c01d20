/*
 * Turns the built image into the bytes of a 32-bit PE file. ProgramFileBytes plans the sections by
 * host address, appends each one's used bytes and fills its table row, then writes the headers
 * once the section count is known. The image memory is read directly through host addresses, so
 * the image must still be mapped and should be captured before anything patches it.
 */
#include "host_sim/core/program_file.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "host_sim/core/host_image.h"

namespace hostsim {

namespace {

constexpr uint32_t kPage = 0x1000;
constexpr uint32_t kFileAlignment = 0x200;
constexpr uint32_t kHeadersSize = 0x400;
constexpr uint32_t kPeHeader = 0x80;
constexpr uint32_t kOptionalHeaderSize = 0xE0;
// The 24 bytes are the 4-byte signature and the 20-byte file header, so the table starts at 0x80 +
// 24 + 0xE0 = 0x178. Three 40-byte rows end at 0x1F0, well inside the 0x400 bytes of headers.
constexpr uint32_t kSectionTable = kPeHeader + 24 + kOptionalHeaderSize;

// Section flags: code, initialised data, and the three access rights.
constexpr uint32_t kCode = 0x20;
constexpr uint32_t kInitialisedData = 0x40;
constexpr uint32_t kExecute = 0x20000000;
constexpr uint32_t kRead = 0x40000000;
constexpr uint32_t kWrite = 0x80000000;

struct SectionPlan {
  const char* name;
  uint32_t begin;  // host addresses
  uint32_t end;
  uint32_t characteristics;
};

// Zero stays zero and 0x201 becomes 0x400 for an alignment of 0x200.
uint32_t AlignUp(uint32_t value, uint32_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

template <class T>
void Set(std::vector<uint8_t>& file, uint32_t offset, T value) {
  // There is no bounds check: the file must already reach past offset + sizeof value. Copying
  // bytes also allows unaligned offsets.
  std::memcpy(file.data() + offset, &value, sizeof value);
}

// How many bytes from `begin` the memory holds up to its last non-zero byte.
uint32_t UsedLength(uint32_t begin, uint32_t end) {
  const uint8_t* first = HostImage::At(begin);
  // One past the range; the scan reads only last[-1], and an all-zero range gives length 0.
  const uint8_t* last = HostImage::At(end);
  while (last != first && last[-1] == 0) --last;
  return static_cast<uint32_t>(last - first);
}

// DOS header, PE header and optional header of a console program at the host's base.
void WriteHeaders(std::vector<uint8_t>& file, uint32_t sections, uint32_t codeSize) {
  file[0] = 'M', file[1] = 'Z';
  Set<uint32_t>(file, 0x3C, kPeHeader);
  Set<uint32_t>(file, kPeHeader, 0x00004550);  // "PE\0\0"
  Set<uint16_t>(file, kPeHeader + 4, 0x14C);   // i386
  Set<uint16_t>(file, kPeHeader + 6, static_cast<uint16_t>(sections));
  Set<uint16_t>(file, kPeHeader + 20, kOptionalHeaderSize);
  Set<uint16_t>(file, kPeHeader + 22, 0x0103);  // executable, no relocations, 32-bit
  const uint32_t optional = kPeHeader + 24;
  Set<uint16_t>(file, optional, 0x10B);  // PE32
  Set<uint32_t>(file, optional + 4, codeSize);
  Set<uint32_t>(file, optional + 20, kPage);  // base of code
  Set<uint32_t>(file, optional + 28, kImageBase);
  Set<uint32_t>(file, optional + 32, kPage);  // section alignment
  Set<uint32_t>(file, optional + 36, kFileAlignment);
  Set<uint16_t>(file, optional + 40, 4);                       // operating system version
  Set<uint16_t>(file, optional + 48, 4);                       // subsystem version
  Set<uint32_t>(file, optional + 56, kImageEnd - kImageBase);  // size of image
  Set<uint32_t>(file, optional + 60, kHeadersSize);
  Set<uint16_t>(file, optional + 68, 3);   // console
  Set<uint32_t>(file, optional + 92, 16);  // data directories
}

}  // namespace

std::vector<uint8_t> ProgramFileBytes(const HostImage& image) {
  const uint32_t codeEnd = image.tables() != nullptr ? image.tables()->codeEnd : 0x670000;
  // Without tables the read-only range is empty, so its section is skipped, as it is for title 3,
  // whose two ends are equal.
  const uint32_t readOnlyEnd = image.tables() != nullptr ? image.tables()->readOnlyEnd : codeEnd;
  const std::array<SectionPlan, 3> plans = {{
      {".text", kImageBase + kPage, codeEnd, kCode | kExecute | kRead},
      {".rdata", codeEnd, readOnlyEnd, kInitialisedData | kRead},
      {".data", readOnlyEnd, kImageEnd, kInitialisedData | kRead | kWrite},
  }};
  std::vector<uint8_t> file(kHeadersSize, 0);
  uint32_t sections = 0;
  for (const SectionPlan& plan : plans) {
    if (plan.end <= plan.begin) continue;  // a host without read-only data has no such section
    const uint32_t used = UsedLength(plan.begin, plan.end);
    const uint32_t rawSize = AlignUp(used, kFileAlignment);
    // Offsets stay multiples of 0x200, since the headers and each raw size are. With 0x1234 used
    // bytes, the first section takes 0x1400 and the next starts at 0x1800.
    const auto rawOffset = static_cast<uint32_t>(file.size());
    file.resize(rawOffset + rawSize, 0);
    std::memcpy(file.data() + rawOffset, HostImage::At(plan.begin), used);
    // The count grows only for sections written, so a skipped one leaves no gap in the table.
    const uint32_t header = kSectionTable + 40 * sections++;
    // The names are shorter than eight characters, so strncpy fills the rest with zeros.
    std::strncpy(reinterpret_cast<char*>(file.data() + header), plan.name, 8);
    Set<uint32_t>(file, header + 8, plan.end - plan.begin);
    Set<uint32_t>(file, header + 12, plan.begin - kImageBase);
    Set<uint32_t>(file, header + 16, rawSize);
    // A section with no file data gets a zero file pointer, as PE expects.
    Set<uint32_t>(file, header + 20, rawSize != 0 ? rawOffset : 0);
    Set<uint32_t>(file, header + 36, plan.characteristics);
  }
  WriteHeaders(file, sections, codeEnd - kImageBase - kPage);
  return file;
}

}  // namespace hostsim
