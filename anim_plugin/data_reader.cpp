#include "anim_plugin/data_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace brenmoth {

namespace {

// Room reserved up front for an anim list; longer lists grow as they are
// read, so a count far beyond the file's lines costs no memory.
constexpr uint32_t kReservedAnims = 512;
constexpr uint32_t kReservedNameBytesPerAnim = 16;

// Fills the block behind the bytes not yet taken; false when nothing more
// can be read.
bool FillBlock(DataLineReader& reader) {
  const std::size_t left = reader.filled - reader.next;
  std::memmove(reader.block, reader.block + reader.next, left);
  reader.next = 0;
  reader.filled = left;
  char* into = reader.block + left;
  const std::size_t room = kBlockBytes - left;
  const std::size_t got = reader.source.read != nullptr
                              ? reader.source.read(reader.source.context, into, room)
                              : std::fread(into, 1, room, reader.file);
  reader.filled += got;
  return got > 0;
}

// Takes the next piece from the block, as fgets would read it: at most 511
// bytes, up to and including the first newline. False at the end of the input.
bool TakePiece(DataLineReader& reader) {
  // The previous piece gives back the byte its terminator replaced.
  if (reader.pieceLength > 0) reader.block[reader.piece + reader.pieceLength] = reader.replaced;
  if (reader.filled - reader.next < kLinePieceBytes && !reader.inputEnded) {
    reader.inputEnded = !FillBlock(reader);
  }
  const std::size_t available = std::min(reader.filled - reader.next, kLinePieceBytes);
  if (available == 0) {
    reader.pieceLength = 0;
    return false;
  }
  char* start = reader.block + reader.next;
  const void* newline = std::memchr(start, '\n', available);
  const std::size_t length =
      newline != nullptr ? static_cast<std::size_t>(static_cast<const char*>(newline) - start) + 1
                         : available;
  reader.piece = reader.next;
  reader.pieceLength = length;
  reader.replaced = start[length];
  start[length] = '\0';
  reader.next += length;
  return true;
}

// Whether the piece just taken ended its line: it is shorter than a full
// piece (a newline or the end of the file ended it), or its last byte is the
// newline.
bool PieceEndsLine(const DataLineReader& reader) {
  return reader.pieceLength < kLinePieceBytes ||
         reader.block[reader.piece + reader.pieceLength - 1] == '\n';
}

// Turns the end of the text into the terminator and every blank into the
// blank itself.
void NormaliseLine(char* text) {
  for (char* at = text;; ++at) {
    const ByteClass kind = ClassOf(*at);
    if (kind == ByteClass::End) {
      *at = '\0';
      return;
    }
    if (kind == ByteClass::Blank) *at = ' ';
  }
}

// The descriptor of an anim line; the flags number is kept as 32 bits.
AnimDescriptor DescriptorOf(const AnimLineSpan& anim) {
  const auto flagBits = static_cast<uint32_t>(anim.flags);
  return {anim.animId, static_cast<uint16_t>(flagBits & 0xFFFFu),
          static_cast<uint16_t>(flagBits >> 16)};
}

// Tells the observer, if any, of the piece just read.
void Note(ReadObserver* observer, const DataLineReader& reader, LineRole role, uint32_t group,
          const char* text) {
  if (observer != nullptr) {
    observer->OnLine({reader.lineNumber, role, reader.atLineStart, group, text,
                      reader.block + reader.piece, static_cast<uint32_t>(reader.pieceLength)});
  }
}

// Copies a header's fields into a fresh record, with room for its list.
void StartGroup(AnimGroupRecord& record, const HeaderFields& header, uint32_t lines) {
  std::memcpy(record.groupName, header.groupName, kNameBytes);
  std::memcpy(record.blockName, header.blockName, kNameBytes);
  record.initModelIndex = header.initModelIndex;
  const uint32_t reserved = std::min(lines, kReservedAnims);
  record.animNamePointers.reserve(reserved);
  record.animDescriptors.reserve(reserved);
}

// Appends one anim line's name and descriptor to the record.
void AppendAnim(AnimGroupRecord& record, const AnimLineSpan& anim, uint32_t lines) {
  const std::size_t firstChunk = std::min(lines, kReservedAnims) * kReservedNameBytesPerAnim;
  record.animNamePointers.push_back(
      KeepName(record.animNameText, anim.name, anim.nameLength, firstChunk));
  record.animDescriptors.push_back(DescriptorOf(anim));
}

// The state of one reading pass.
struct ReadPass {
  DataLineReader& reader;
  GroupList* groups;
  ReadObserver* observer;
  uint32_t animLinesLeft;
  ReadResult result;
};

// Stops the pass at a limit, before the piece just read.
void StopAt(ReadPass& pass, ReadStop stop) {
  pass.result.stop = stop;
  if (pass.observer != nullptr) pass.observer->OnLimit(stop, pass.reader.lineNumber);
}

// Reads up to `lines` anim lines of the group into its record (if kept). A
// file that ends early leaves the count at the lines really read, so the
// host never reads past the names and descriptors the record holds.
void ReadAnimList(ReadPass& pass, AnimGroupRecord* record, uint32_t lines, uint32_t group) {
  for (uint32_t index = 0; index < lines; ++index) {
    const char* text = ReadDataPiece(pass.reader);
    if (text == nullptr) break;
    if (pass.animLinesLeft == 0) {
      StopAt(pass, ReadStop::AnimLineLimit);
      break;
    }
    --pass.animLinesLeft;
    Note(pass.observer, pass.reader, LineRole::Anim, group, text);
    if (record != nullptr) AppendAnim(*record, ScanAnimInLineBuffer(text), lines);
  }
  if (record != nullptr) {
    record->groupAnimCount = static_cast<uint32_t>(record->animDescriptors.size());
  }
}

// Reads one group from its header (the text after the "%").
void ReadGroup(ReadPass& pass, const char* headerText, uint32_t group) {
  const HeaderFields header = ScanHeaderInLineBuffer(headerText);
  const uint32_t lines = AnimLinesToRead(header);
  AnimGroupRecord* record = nullptr;
  if (pass.groups != nullptr) {
    record = &pass.groups->emplace_back();
    StartGroup(*record, header, lines);
  }
  ReadAnimList(pass, record, lines, group);
}

}  // namespace

const char* ReadDataPiece(DataLineReader& reader) {
  if (!TakePiece(reader)) return nullptr;
  if (reader.atLineStart) ++reader.lineNumber;
  reader.atLineStart = PieceEndsLine(reader);
  return SkipBlanksInLineBuffer(reader.block + reader.piece);
}

const char* ReadDataLine(DataLineReader& reader) {
  const char* text = ReadDataPiece(reader);
  if (text != nullptr) NormaliseLine(reader.block + reader.piece);
  return text;
}

ReadResult ReadGroups(DataLineReader& reader, GroupList* groups, ReadObserver* observer,
                      ReadLimits limits) {
  ReadPass pass{reader, groups, observer, limits.animLines, {}};
  while (pass.result.stop == ReadStop::EndOfFile) {
    const char* text = ReadDataPiece(reader);
    if (text == nullptr) break;
    if (text[0] != '%') {
      Note(observer, reader, LineRole::Ignored, 0, text);
      continue;
    }
    if (pass.result.groups == limits.groups) {
      StopAt(pass, ReadStop::GroupLimit);
      break;
    }
    const uint32_t group = pass.result.groups++;
    Note(observer, reader, LineRole::Header, group, text);
    ReadGroup(pass, text + 1, group);
  }
  if (reader.file != nullptr && std::ferror(reader.file) != 0) {
    pass.result.outcome = ReadOutcome::ReadFailed;
  }
  return pass.result;
}

ReadOutcome ReadGroups(std::FILE* file, GroupList& groups) {
  DataLineReader reader;
  reader.file = file;
  return ReadGroups(reader, &groups).outcome;
}

ReadOutcome ReadDataFile(const char* path, GroupList& groups) {
  // Closed however reading ends, out of memory included.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "r"), &std::fclose);
  if (file == nullptr) return ReadOutcome::CannotOpen;
  return ReadGroups(file.get(), groups);
}

}  // namespace brenmoth
