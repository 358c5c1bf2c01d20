#include "anim_plugin/data_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace brenmoth {

namespace {

constexpr char kBlank = ' ';
// Room reserved up front for an anim list; longer lists grow as they are
// read, so a count far beyond the file's lines costs no memory.
constexpr uint32_t kReservedAnims = 512;

// Turns the newline into the terminator and every comma, control byte and
// byte from 0x80 into a blank (such bytes compare below the blank as signed).
void NormaliseLine(char* text) {
  for (char* at = text; *at != '\0'; ++at) {
    if (*at == '\n') {
      *at = '\0';
      return;
    }
    if (*at == ',' || static_cast<signed char>(*at) < kBlank) *at = kBlank;
  }
}

// A byte fgets never writes: it stays in the last slot unless the piece
// filled the buffer, whatever NUL bytes the piece holds.
constexpr char kUnwritten = '\x01';

// Whether the piece just read ended its line: it is shorter than a full
// piece (a newline or the end of the file ended it), or its last byte is the
// newline.
bool PieceEndsLine(const char* buffer) {
  return buffer[kLinePieceBytes] == kUnwritten || buffer[kLinePieceBytes - 1] == '\n';
}

// The first byte above the blank, or the terminator.
const char* SkipLeadingBlanks(const char* text) {
  while (*text != '\0' && static_cast<signed char>(*text) <= kBlank) ++text;
  return text;
}

// The white space that ends a field when scanned as the C library does.
bool IsFieldBlank(char c) {
  return c == kBlank || (c >= '\t' && c <= '\r');
}

// Moves past the white space before a field.
void SkipFieldBlanks(const char*& at) {
  while (IsFieldBlank(*at)) ++at;
}

// Reads one name field ("%s"); keeps at most 49 characters but consumes the
// whole run, so the next field starts where the writer of the line put it.
bool ScanName(const char*& at, char (&name)[kNameBytes], FieldScan& scan, int field) {
  SkipFieldBlanks(at);
  const char* start = at;
  while (*at != '\0' && !IsFieldBlank(*at)) ++at;
  const std::size_t length = static_cast<std::size_t>(at - start);
  if (length == 0) return false;
  const std::size_t kept = std::min(length, kMaxNameLength);
  std::memcpy(name, start, kept);
  name[kept] = '\0';
  if (kept < length) scan.cut |= 1u << field;
  scan.converted |= 1u << field;
  return true;
}

// Reads one signed decimal field ("%d"). False when the field is missing or
// not a number, which ends the scan as it ends the C scanner's. A number
// outside the 32-bit range does not convert either, so no platform-dependent
// wrapped value gets through, but its digits are taken as the field and the
// scan goes on: only that one field is lost.
bool ScanNumber(const char*& at, int32_t& number, FieldScan& scan, int field) {
  SkipFieldBlanks(at);
  const bool negative = *at == '-';
  if (*at == '-' || *at == '+') ++at;
  if (*at < '0' || *at > '9') return false;
  constexpr int64_t kLimit = int64_t{1} << 31;
  int64_t magnitude = 0;
  for (; *at >= '0' && *at <= '9'; ++at) {
    magnitude = std::min(magnitude * 10 + (*at - '0'), kLimit + 1);
  }
  if (magnitude > (negative ? kLimit : kLimit - 1)) {
    scan.tooWide |= 1u << field;
    return true;
  }
  number = static_cast<int32_t>(negative ? -magnitude : magnitude);
  scan.converted |= 1u << field;
  return true;
}

// The descriptor of an anim line; the flags number is kept as 32 bits.
AnimDescriptor DescriptorOf(const AnimFields& fields) {
  const uint32_t flagBits = static_cast<uint32_t>(fields.flags);
  return {fields.animId, static_cast<uint16_t>(flagBits & 0xFFFFu),
          static_cast<uint16_t>(flagBits >> 16)};
}

// Records what the reader made of a line, when the caller asked for notes.
void Note(std::vector<LineNote>* notes, const DataLineReader& reader, LineRole role, uint32_t group,
          const char* text) {
  if (notes != nullptr) notes->push_back({reader.lineNumber, role, group, text});
}

// Copies a header's fields into a fresh record.
void StartGroup(AnimGroupRecord& record, const HeaderFields& header) {
  std::memcpy(record.groupName, header.groupName, kNameBytes);
  std::memcpy(record.blockName, header.blockName, kNameBytes);
  record.initModelIndex = header.initModelIndex;
}

// Reads up to `lines` anim lines into the record. A file that ends early
// leaves the count at the lines really read, so the host never reads past
// the names and descriptors the record holds.
void ReadAnimList(DataLineReader& reader, AnimGroupRecord& record, uint32_t lines, uint32_t group,
                  std::vector<LineNote>* notes) {
  record.animNameList.reserve(std::min(lines, kReservedAnims));
  record.animDescriptors.reserve(std::min(lines, kReservedAnims));
  for (uint32_t index = 0; index < lines; ++index) {
    const char* text = ReadDataLine(reader);
    if (text == nullptr) break;
    Note(notes, reader, LineRole::Anim, group, text);
    const AnimFields fields = ScanAnimLine(text);
    record.animNameList.emplace_back(fields.name);
    record.animDescriptors.push_back(DescriptorOf(fields));
  }
  record.groupAnimCount = static_cast<uint32_t>(record.animDescriptors.size());
}

}  // namespace

const char* ReadDataLine(DataLineReader& reader) {
  reader.buffer[kLinePieceBytes] = kUnwritten;
  if (std::fgets(reader.buffer, sizeof reader.buffer, reader.file) == nullptr) return nullptr;
  if (reader.atLineStart) ++reader.lineNumber;
  reader.atLineStart = PieceEndsLine(reader.buffer);
  NormaliseLine(reader.buffer);
  return SkipLeadingBlanks(reader.buffer);
}

HeaderFields ScanHeaderLine(const char* text) {
  HeaderFields header;
  const char* at = text;
  FieldScan& scan = header.scan;
  // Like the C scanner, stop at the first field that is missing.
  scan.stoppedAt = !ScanName(at, header.groupName, scan, 0)          ? 0
                   : !ScanName(at, header.blockName, scan, 1)        ? 1
                   : !ScanNumber(at, header.initModelIndex, scan, 2) ? 2
                   : !ScanNumber(at, header.groupAnimCount, scan, 3) ? 3
                                                                     : kHeaderFieldCount;
  return header;
}

AnimFields ScanAnimLine(const char* text) {
  AnimFields anim;
  const char* at = text;
  FieldScan& scan = anim.scan;
  scan.stoppedAt = !ScanName(at, anim.name, scan, 0)       ? 0
                   : !ScanNumber(at, anim.animId, scan, 1) ? 1
                   : !ScanNumber(at, anim.flags, scan, 2)  ? 2
                                                           : kAnimFieldCount;
  return anim;
}

uint32_t AnimLinesToRead(const HeaderFields& header) {
  return header.groupAnimCount > 0 ? static_cast<uint32_t>(header.groupAnimCount) : 0;
}

ReadOutcome ReadGroups(std::FILE* file, GroupList& groups, std::vector<LineNote>* notes) {
  DataLineReader reader;
  reader.file = file;
  while (const char* text = ReadDataLine(reader)) {
    if (text[0] != '%') {
      Note(notes, reader, LineRole::Ignored, 0, text);
      continue;
    }
    const auto group = static_cast<uint32_t>(groups.size());
    Note(notes, reader, LineRole::Header, group, text);
    const HeaderFields header = ScanHeaderLine(text + 1);
    AnimGroupRecord& record = groups.emplace_back();
    StartGroup(record, header);
    ReadAnimList(reader, record, AnimLinesToRead(header), group, notes);
  }
  return std::ferror(file) != 0 ? ReadOutcome::ReadFailed : ReadOutcome::Read;
}

ReadOutcome ReadDataFile(const char* path, GroupList& groups, std::vector<LineNote>* notes) {
  // Closed however reading ends, out of memory included.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "r"), &std::fclose);
  if (file == nullptr) return ReadOutcome::CannotOpen;
  return ReadGroups(file.get(), groups, notes);
}

}  // namespace brenmoth
