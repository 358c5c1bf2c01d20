// Fuzz target: the data-file reader and the replacement-table build, then
// everything the host would read from the table, so a read past what the
// plug-in holds shows up under AddressSanitizer. The reader must also agree,
// group by group and line by line, with a reference reader written here from
// the file format's rules: one fgets per piece, the normalising pass, and
// the C library's own number conversion.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "anim_plugin/data_reader.h"
#include "anim_plugin/replacement_table.h"
#include "anim_plugin/template_writer.h"

namespace {

// Stops the run with a finding when an invariant does not hold.
void Require(bool holds) {
  if (!holds) __builtin_trap();
}

// ---- The reference reader -------------------------------------------------------

struct RefAnim {
  std::string name;
  int32_t id = 0;
  int32_t flags = 0;
};
struct RefGroup {
  std::string name;
  std::string block;
  int32_t init = 0;
  std::vector<RefAnim> anims;
};
struct RefPiece {
  uint32_t line;
  std::string text;
};

// Commas, control bytes and bytes from 0x80 become blanks; the newline ends
// the text; leading blanks are dropped.
std::string Normalised(char* line) {
  for (char* at = line; *at != '\0'; ++at) {
    if (*at == '\n') {
      *at = '\0';
      break;
    }
    if (*at == ',' || static_cast<signed char>(*at) < ' ') *at = ' ';
  }
  const char* text = line;
  while (*text != '\0' && static_cast<signed char>(*text) <= ' ') ++text;
  return text;
}

// "%s": the run of non-blank bytes, at most 49 kept.
bool RefName(const char*& at, std::string& name) {
  while (*at == ' ') ++at;
  const char* start = at;
  while (*at != '\0' && *at != ' ') ++at;
  if (at == start) return false;
  name.assign(start, std::min<std::size_t>(static_cast<std::size_t>(at - start), 49));
  return true;
}

// "%d" through strtoll: false when no number is there; a number outside 32
// bits is taken but left unset (`converted` false).
bool RefNumber(const char*& at, int32_t& number, bool& converted) {
  converted = false;
  while (*at == ' ') ++at;
  // strtoll would also take blanks after a sign; the C scanner does not.
  const char* digits = (*at == '-' || *at == '+') ? at + 1 : at;
  if (*digits < '0' || *digits > '9') return false;
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(at, &end, 10);
  at = end;
  if (errno == 0 && value >= INT32_MIN && value <= INT32_MAX) {
    number = static_cast<int32_t>(value);
    converted = true;
  }
  return true;
}

// The groups of the stream, read one fgets at a time; pieces are noted with
// their physical line, counted from the newlines before them in `data`.
std::vector<RefGroup> ReferenceRead(std::FILE* file, const uint8_t* data, std::size_t size,
                                    brenmoth::ReadLimits limits, std::vector<RefPiece>& pieces) {
  // newlinesBefore[i]: the newlines among the first i bytes.
  std::vector<uint32_t> newlinesBefore(size + 1, 0);
  for (std::size_t index = 0; index < size; ++index) {
    newlinesBefore[index + 1] = newlinesBefore[index] + (data[index] == '\n');
  }
  std::vector<RefGroup> groups;
  char line[512];
  uint32_t animLinesLeft = limits.animLines;
  auto next = [&](std::string& text) {
    const long offset = std::ftell(file);
    if (std::fgets(line, sizeof line, file) == nullptr) return false;
    const uint32_t lineNumber = 1 + newlinesBefore[static_cast<std::size_t>(offset)];
    text = Normalised(line);
    pieces.push_back({lineNumber, text});
    return true;
  };
  std::string text;
  while (next(text)) {
    if (text[0] != '%') continue;
    if (groups.size() == limits.groups) {
      pieces.pop_back();
      break;
    }
    RefGroup group;
    const char* at = text.c_str() + 1;
    int32_t count = 0;
    bool converted = false;
    bool countConverted = false;
    if (RefName(at, group.name) && RefName(at, group.block) &&
        RefNumber(at, group.init, converted)) {
      RefNumber(at, count, countConverted);
    }
    bool stopped = false;
    for (int32_t index = 0; countConverted && index < count; ++index) {
      if (!next(text)) break;
      if (animLinesLeft == 0) {
        pieces.pop_back();
        stopped = true;
        break;
      }
      --animLinesLeft;
      RefAnim anim;
      const char* animAt = text.c_str();
      if (RefName(animAt, anim.name) && RefNumber(animAt, anim.id, converted)) {
        RefNumber(animAt, anim.flags, converted);
      }
      group.anims.push_back(anim);
    }
    groups.push_back(group);
    if (stopped) break;
  }
  return groups;
}

// ---- The plug-in's reader against it --------------------------------------------

// Keeps the normalised text and line of every piece the reader notes.
class PieceCollector : public brenmoth::ReadObserver {
 public:
  void OnLine(const brenmoth::LineNote& note) override {
    std::string text;
    for (const char* at = note.text; brenmoth::ClassOf(*at) != brenmoth::ByteClass::End; ++at) {
      text += brenmoth::ClassOf(*at) == brenmoth::ByteClass::Blank ? ' ' : *at;
    }
    pieces.push_back({note.lineNumber, text});
    Require(note.pieceLength >= 1 && note.pieceLength <= brenmoth::kLinePieceBytes);
    Require(note.text >= note.piece && note.text <= note.piece + note.pieceLength);
  }
  void OnLimit(brenmoth::ReadStop, uint32_t) override {}
  std::vector<RefPiece> pieces;
};

// Whether the reader's records say what the reference read.
void RequireSameGroups(const brenmoth::GroupList& groups, const std::vector<RefGroup>& reference) {
  Require(groups.size() == reference.size());
  for (std::size_t index = 0; index < groups.size(); ++index) {
    const brenmoth::AnimGroupRecord& record = groups[index];
    const RefGroup& expected = reference[index];
    Require(record.groupName == expected.name && record.blockName == expected.block);
    Require(record.initModelIndex == expected.init);
    Require(record.groupAnimCount == expected.anims.size());
    const std::vector<std::string_view> names = brenmoth::AnimNamesOf(record);
    Require(names.size() == expected.anims.size());
    for (std::size_t anim = 0; anim < names.size(); ++anim) {
      const brenmoth::AnimDescriptor& descriptor = record.animDescriptors[anim];
      const auto flags = static_cast<uint32_t>(expected.anims[anim].flags);
      Require(names[anim] == expected.anims[anim].name);
      Require(descriptor.animId == expected.anims[anim].id);
      Require(descriptor.flags == (flags & 0xFFFFu) && descriptor.flagsUpperHalf == flags >> 16);
    }
  }
}

// Reads the input with both readers under the given limits and compares.
brenmoth::GroupList ReadBothWays(const uint8_t* data, std::size_t size,
                                 brenmoth::ReadLimits limits) {
  std::vector<RefPiece> referencePieces;
  std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "r");
  Require(file != nullptr);
  const std::vector<RefGroup> reference = ReferenceRead(file, data, size, limits, referencePieces);
  std::fclose(file);

  brenmoth::GroupList groups;
  PieceCollector collector;
  file = fmemopen(const_cast<uint8_t*>(data), size, "r");
  brenmoth::DataLineReader reader;
  reader.file = file;
  brenmoth::ReadGroups(reader, &groups, &collector, limits);
  std::fclose(file);

  RequireSameGroups(groups, reference);
  Require(collector.pieces.size() == referencePieces.size());
  for (std::size_t index = 0; index < referencePieces.size(); ++index) {
    Require(collector.pieces[index].line == referencePieces[index].line);
    Require(collector.pieces[index].text == referencePieces[index].text);
  }
  return groups;
}

// ---- The table the host reads -------------------------------------------------

// A small host table standing for the built-in one.
struct FakeHostTable {
  const char* names[2] = {"stand", "walk"};
  brenmoth::AnimDescriptor descriptors[2] = {{0, 1, 0}, {1, 2, 0}};
  brenmoth::HostAnimGroupEntry entries[3] = {{"man", "ped", 1, 2, names, descriptors},
                                             {"z", "b", 0, 0, nullptr, nullptr},
                                             {"y", "b", 0, 0, nullptr, nullptr}};
};

// Reads every field of every entry as the host does.
void ReadLikeTheHost(const brenmoth::ReplacementTable& table) {
  std::size_t bytes = 0;
  for (uint32_t group = 0; group < table.count; ++group) {
    const brenmoth::HostAnimGroupEntry& entry = table.entries[group];
    bytes += std::strlen(entry.groupName) + std::strlen(entry.blockName);
    for (uint32_t anim = 0; anim < entry.groupAnimCount; ++anim) {
      bytes += std::strlen(entry.animNames[anim]);
      bytes += static_cast<std::size_t>(entry.animDescriptors[anim].flags);
    }
  }
  Require(bytes != SIZE_MAX);
}

// What every record read from a file must satisfy once the table is built.
void CheckRecords(const brenmoth::GroupList& groups, const brenmoth::ReplacementTable& table) {
  for (std::size_t index = 0; index < groups.size(); ++index) {
    const brenmoth::AnimGroupRecord& record = groups[index];
    Require(std::strlen(record.groupName) <= brenmoth::kMaxNameLength);
    Require(std::strlen(record.blockName) <= brenmoth::kMaxNameLength);
    Require(record.groupAnimCount == record.animDescriptors.size());
    Require(record.animNamePointers.size() == record.groupAnimCount + 1);
    Require(record.animNamePointers.back() == nullptr);
    Require(table.entries[index].groupAnimCount == record.groupAnimCount);
    for (std::string_view name : brenmoth::AnimNamesOf(record)) {
      Require(name.size() <= brenmoth::kMaxNameLength);
    }
  }
}

// The field scanners on raw, unnormalised text.
void ScanRaw(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const brenmoth::HeaderFields header = brenmoth::ScanHeaderLine(text.c_str());
  const brenmoth::AnimFields anim = brenmoth::ScanAnimLine(text.c_str());
  Require(header.scan.converted < (1u << brenmoth::kHeaderFieldCount));
  Require(anim.scan.converted < (1u << brenmoth::kAnimFieldCount));
  Require((header.scan.converted & header.scan.tooWide) == 0);
  Require(header.scan.stoppedAt <= brenmoth::kHeaderFieldCount);
  Require(anim.scan.stoppedAt <= brenmoth::kAnimFieldCount);
  Require(std::strlen(header.groupName) <= brenmoth::kMaxNameLength);
  Require(std::strlen(anim.name) <= brenmoth::kMaxNameLength);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  ScanRaw(data, size);
  // Small limits, so inputs of a few kilobytes reach them too.
  ReadBothWays(data, size, {3, 20});
  brenmoth::GroupList groups = ReadBothWays(data, size, brenmoth::kReadLimits);

  FakeHostTable host;
  const brenmoth::ReplacementTable table = brenmoth::BuildReplacementTable(groups, host.entries, 3);
  Require(table.count == std::max<std::size_t>(groups.size(), 3));
  CheckRecords(groups, table);
  ReadLikeTheHost(table);
  // The template writer on whatever table the file made.
  const std::string text = brenmoth::TemplateText(table.entries.get(), table.count);
  Require(text.size() >= table.count);
  return 0;
}
