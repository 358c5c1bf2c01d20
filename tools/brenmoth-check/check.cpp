#include "tools/brenmoth-check/check.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string_view>

#include "anim_plugin/data_reader.h"

namespace brenmoth::check {

namespace {

// The host's own number of groups, and the animations one group usually holds.
constexpr uint32_t kHostGroups = 61;
constexpr int32_t kUsualMaxAnims = 500;
constexpr int32_t kMaxFlags = 0xFFFF;

constexpr const char* kHeaderFieldNames[kHeaderFieldCount] = {"GroupName", "BlockName",
                                                              "InitModelIndex", "GroupAnimCount"};
constexpr const char* kAnimFieldNames[kAnimFieldCount] = {"the animation name", "AnimId", "Flags"};

// Byte-level facts of one physical line, which the reader's normalising hides.
struct RawLine {
  std::size_t length = 0;          // without the line end (LF or CR LF)
  std::size_t highByteColumn = 0;  // first byte from 0x80, from 1; 0 for none
  unsigned highByte = 0;
  std::size_t nulColumn = 0;
  std::size_t ctrlZColumn = 0;
};

// What the reader made of one piece, with the piece's text normalised.
struct NoteRecord {
  uint32_t lineNumber;
  LineRole role;
  uint32_t group;
  std::string text;
};

// Keeps a record of every piece the reader takes.
class NoteCollector : public ReadObserver {
 public:
  explicit NoteCollector(std::vector<NoteRecord>& notes) : notes_(notes) {}
  void OnLine(const LineNote& note) override {
    std::string text;
    for (const char* at = note.text; ClassOf(*at) != ByteClass::End; ++at) {
      text += ClassOf(*at) == ByteClass::Blank ? ' ' : *at;
    }
    notes_.push_back({note.lineNumber, note.role, note.group, std::move(text)});
  }
  void OnLimit(ReadStop, uint32_t) override {}

 private:
  std::vector<NoteRecord>& notes_;
};

// Everything one check works on, and what it found.
struct CheckState {
  std::vector<RawLine> raw;
  GroupList groups;
  std::vector<NoteRecord> notes;
  std::vector<bool> accounted;         // per note: already explained by a group's findings
  std::vector<bool> highByteReported;  // per physical line
  std::map<std::string, uint32_t> groupNameLines;
  std::vector<Finding> findings;
};

// The note indices of one group: its header and its anim lines.
struct GroupLines {
  std::size_t header = 0;
  std::vector<std::size_t> anims;
};

// Records one finding.
void Add(CheckState& state, uint32_t line, Severity severity, std::string message) {
  state.findings.push_back({line, severity, std::move(message)});
}

// The text in double quotes, as messages show names.
std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted += text;
  quoted += '"';
  return quoted;
}

// "0xE9" for a byte.
std::string Hex(unsigned byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

// "1 group", "3 groups".
std::string Counted(std::size_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// "line 8", "lines 8 to 12".
std::string LineRange(uint32_t first, uint32_t last) {
  if (first == last) return "line " + std::to_string(first);
  return "lines " + std::to_string(first) + " to " + std::to_string(last);
}

// Notes the raw facts of one byte at a column of its line.
void NoteRawByte(RawLine& line, unsigned char byte, std::size_t column) {
  line.length = column;
  if (byte >= 0x80 && line.highByteColumn == 0) {
    line.highByteColumn = column;
    line.highByte = byte;
  }
  if (byte == 0 && line.nulColumn == 0) line.nulColumn = column;
  if (byte == 0x1A && line.ctrlZColumn == 0) line.ctrlZColumn = column;
}

// Reads the file's physical lines as bytes. False when it cannot be read.
bool ReadRawLines(const std::string& path, std::vector<RawLine>& lines) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  RawLine line;
  std::size_t column = 0;
  bool lastWasCr = false;
  char chunk[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    for (std::size_t at = 0; at < got; ++at) {
      const auto byte = static_cast<unsigned char>(chunk[at]);
      if (byte == '\n') {
        if (lastWasCr) --line.length;
        lines.push_back(line);
        line = {};
        column = 0;
        lastWasCr = false;
        continue;
      }
      NoteRawByte(line, byte, ++column);
      lastWasCr = byte == '\r';
    }
  }
  if (column > 0) lines.push_back(line);
  const bool readable = std::ferror(file) == 0;
  std::fclose(file);
  return readable;
}

// Long lines, NUL and Ctrl-Z bytes: what the game's line reading does to them.
void CheckRawLines(CheckState& state) {
  bool ctrlZSeen = false;
  for (std::size_t index = 0; index < state.raw.size(); ++index) {
    const RawLine& line = state.raw[index];
    const auto number = static_cast<uint32_t>(index + 1);
    if (line.length >= kLinePieceBytes) {
      Add(state, number, Severity::Warning,
          "line is " + std::to_string(line.length) + " characters long; the game reads at most " +
              std::to_string(kLinePieceBytes) +
              " bytes at a time, so the rest of the line is read as a line of its own");
    }
    if (line.nulColumn != 0) {
      Add(state, number, Severity::Warning,
          "NUL byte in column " + std::to_string(line.nulColumn) +
              "; the game ignores the rest of the line");
    }
    if (line.ctrlZColumn != 0 && !ctrlZSeen) {
      ctrlZSeen = true;
      Add(state, number, Severity::Warning,
          "byte 0x1A (Ctrl-Z) in column " + std::to_string(line.ctrlZColumn) +
              "; on Windows the game stops reading the file here");
    }
  }
}

// A byte from 0x80 in a line whose fields the game reads.
void CheckHighBytes(CheckState& state, uint32_t line) {
  if (line == 0 || line > state.raw.size() || state.highByteReported[line - 1]) return;
  const RawLine& raw = state.raw[line - 1];
  if (raw.highByteColumn == 0) return;
  state.highByteReported[line - 1] = true;
  Add(state, line, Severity::Warning,
      "byte " + Hex(raw.highByte) + " in column " + std::to_string(raw.highByteColumn) +
          " is read as a blank, which splits the field it stands in");
}

// Whether a line inside or right after an anim list reads as part of it.
bool ContinuesList(const std::string& text) {
  return !text.empty() && text[0] != '%';
}
// Whether such a line is an animation rather than a comment.
bool LooksLikeAnim(const std::string& text) {
  return ContinuesList(text) && text[0] != '#';
}

// Fields that did not convert, and names cut to 49 characters.
void CheckFieldScan(CheckState& state, uint32_t line, const FieldScan& scan,
                    const char* const* fieldNames, int fieldCount, int nameFields,
                    const std::string& what) {
  for (int field = 0; field < fieldCount; ++field) {
    if ((scan.cut & (1u << field)) != 0) {
      Add(state, line, Severity::Error,
          what + ": " + fieldNames[field] +
              " is longer than 49 characters; the game keeps only the first 49");
    }
    if ((scan.tooWide & (1u << field)) != 0) {
      Add(state, line, Severity::Error,
          what + ": " + fieldNames[field] + " does not fit in 32 bits; the game reads 0 for it");
    }
  }
  if (scan.stoppedAt >= fieldCount) return;
  const std::string field = fieldNames[scan.stoppedAt];
  // The names come first, so a field after them is a number.
  const bool isName = scan.stoppedAt < nameFields;
  const std::string fault = isName ? field + " is missing" : field + " is missing or not a number";
  Add(state, line, Severity::Error,
      what + " has " + std::to_string(scan.stoppedAt) + " of its " + std::to_string(fieldCount) +
          " fields: " + fault + "; the game reads it and every field after it as 0 or empty");
}

// A header's own fields: conversion, name lengths, the count, duplicate names.
void CheckHeaderFields(CheckState& state, uint32_t line, const HeaderFields& header) {
  CheckFieldScan(state, line, header.scan, kHeaderFieldNames, kHeaderFieldCount, 2, "group header");
  CheckHighBytes(state, line);
  if ((header.scan.converted & 0b1000) != 0) {
    if (header.groupAnimCount < 0) {
      Add(state, line, Severity::Error,
          "GroupAnimCount " + std::to_string(header.groupAnimCount) +
              " is negative; the group gets no animations");
    } else if (header.groupAnimCount > kUsualMaxAnims) {
      Add(state, line, Severity::Warning,
          "GroupAnimCount " + std::to_string(header.groupAnimCount) + " is above " +
              std::to_string(kUsualMaxAnims) +
              "; make sure the game copes with that many animations in one group");
    }
  }
  if ((header.scan.converted & 0b0001) == 0) return;
  const auto [first, added] = state.groupNameLines.emplace(header.groupName, line);
  if (!added) {
    Add(state, line, Severity::Warning,
        "group name " + Quoted(header.groupName) + " is used already on line " +
            std::to_string(first->second));
  }
}

// One anim line of the part of a list that looks meant for it.
void CheckAnimLine(CheckState& state, const NoteRecord& note, std::size_t index,
                   const std::string& group, int32_t count, std::map<int32_t, uint32_t>& idLines) {
  const std::string position = "animation " + std::to_string(index + 1) + " of group " + group;
  if (note.text[0] == '#') {
    Add(state, note.lineNumber, Severity::Error,
        "comment line is read as " + position +
            ": inside an animation list every line counts as an animation");
    return;
  }
  const AnimFields anim = ScanAnimLine(note.text.c_str());
  CheckFieldScan(state, note.lineNumber, anim.scan, kAnimFieldNames, kAnimFieldCount, 1,
                 "animation line");
  CheckHighBytes(state, note.lineNumber);
  if ((anim.scan.converted & 0b010) != 0) {
    if (anim.animId < 0 || anim.animId >= count) {
      Add(state, note.lineNumber, Severity::Warning,
          "AnimId " + std::to_string(anim.animId) + " is outside the usual range 0 to " +
              std::to_string(count - 1) + " of a group of " + std::to_string(count) +
              " animations");
    }
    const auto [first, added] = idLines.emplace(anim.animId, note.lineNumber);
    if (!added) {
      Add(state, note.lineNumber, Severity::Warning,
          "AnimId " + std::to_string(anim.animId) + " is used already on line " +
              std::to_string(first->second) + " in group " + group);
    }
  }
  if ((anim.scan.converted & 0b100) != 0 && (anim.flags < 0 || anim.flags > kMaxFlags)) {
    Add(state, note.lineNumber, Severity::Warning,
        "Flags " + std::to_string(anim.flags) + " do not fit in 16 bits; the game sees " +
            std::to_string(static_cast<uint32_t>(anim.flags) & 0xFFFFu));
  }
}

// A count too high: the list runs on into empty lines or other groups' headers.
void CheckListOverrun(CheckState& state, const GroupLines& lines, std::size_t meant,
                      uint32_t headerLine, int32_t count, const std::string& group) {
  const uint32_t first = state.notes[lines.anims[meant]].lineNumber;
  const uint32_t last = state.notes[lines.anims.back()].lineNumber;
  const std::string taken =
      LineRange(first, last) +
      (first == last ? " is read as an animation too" : " are read as animations too");
  Add(state, headerLine, Severity::Error,
      "GroupAnimCount " + std::to_string(count) + " of group " + group + " is too high: after " +
          Counted(meant, "animation line") + " the list runs on, and " + taken);
  for (std::size_t index = meant; index < lines.anims.size(); ++index) {
    const NoteRecord& note = state.notes[lines.anims[index]];
    if (note.text.empty() || note.text[0] != '%') continue;
    const HeaderFields swallowed = ScanHeaderLine(note.text.c_str() + 1);
    Add(state, note.lineNumber, Severity::Error,
        "the list of group " + group + " runs into this header: it is read as animation " +
            std::to_string(index + 1) + " of that group, and group " + Quoted(swallowed.groupName) +
            " is lost");
  }
}

// A count too low: lines right after the list that look like its animations.
void CheckLeftoverLines(CheckState& state, std::size_t after, uint32_t headerLine, int32_t count,
                        const std::string& group) {
  std::size_t leftover = 0;
  uint32_t firstLine = 0;
  uint32_t lastLine = 0;
  for (std::size_t index = after; index < state.notes.size(); ++index) {
    const NoteRecord& note = state.notes[index];
    if (note.role != LineRole::Ignored || !ContinuesList(note.text)) break;
    state.accounted[index] = true;
    if (!LooksLikeAnim(note.text)) continue;
    ++leftover;
    if (firstLine == 0) firstLine = note.lineNumber;
    lastLine = note.lineNumber;
  }
  if (leftover == 0) return;
  Add(state, headerLine, Severity::Error,
      "GroupAnimCount " + std::to_string(count) + " of group " + group + " leaves out " +
          Counted(leftover, "animation line") + " after its list (" +
          LineRange(firstLine, lastLine) +
          "), which the game ignores; did you forget to raise GroupAnimCount to " +
          std::to_string(count + static_cast<int32_t>(leftover)) + "?");
}

// Everything about one group: header, list, and the lines around it.
void CheckGroup(CheckState& state, const GroupLines& lines) {
  const NoteRecord& headerNote = state.notes[lines.header];
  const uint32_t headerLine = headerNote.lineNumber;
  const HeaderFields header = ScanHeaderLine(headerNote.text.c_str() + 1);
  CheckHeaderFields(state, headerLine, header);
  const std::string group = Quoted(header.groupName);
  const auto read = static_cast<int32_t>(lines.anims.size());

  std::size_t meant = 0;
  while (meant < lines.anims.size() && ContinuesList(state.notes[lines.anims[meant]].text)) {
    ++meant;
  }
  std::map<int32_t, uint32_t> idLines;
  for (std::size_t index = 0; index < meant; ++index) {
    CheckAnimLine(state, state.notes[lines.anims[index]], index, group, read, idLines);
  }
  if (meant < lines.anims.size()) {
    CheckListOverrun(state, lines, meant, headerLine, header.groupAnimCount, group);
  }
  if (lines.anims.size() < AnimLinesToRead(header)) {
    Add(state, headerLine, Severity::Error,
        "GroupAnimCount " + std::to_string(header.groupAnimCount) + " of group " + group +
            ", but the file ends after " + Counted(lines.anims.size(), "animation line") +
            "; the game gets " + std::to_string(read));
  }
  if (meant == lines.anims.size()) {
    const std::size_t after = lines.anims.empty() ? lines.header + 1 : lines.anims.back() + 1;
    CheckLeftoverLines(state, after, headerLine, read, group);
  }
}

// Lines outside every group that are neither empty nor comments.
void CheckIgnoredLines(CheckState& state) {
  for (std::size_t index = 0; index < state.notes.size(); ++index) {
    const NoteRecord& note = state.notes[index];
    if (note.role != LineRole::Ignored || state.accounted[index]) continue;
    if (note.text.empty() || note.text[0] == '#') continue;
    Add(state, note.lineNumber, Severity::Warning,
        "line belongs to no group and is ignored; a group starts with a line beginning with "
        "\"%\"");
  }
}

// The groups' note indices, in group order.
std::vector<GroupLines> GroupLinesOf(const CheckState& state) {
  std::vector<GroupLines> groups(state.groups.size());
  for (std::size_t index = 0; index < state.notes.size(); ++index) {
    const NoteRecord& note = state.notes[index];
    if (note.role == LineRole::Header) groups[note.group].header = index;
    if (note.role == LineRole::Anim) groups[note.group].anims.push_back(index);
  }
  return groups;
}

// How many groups the file has against the host's 61.
void CheckGroupCount(CheckState& state) {
  const auto count = static_cast<uint32_t>(state.groups.size());
  if (state.raw.empty()) {
    Add(state, 0, Severity::Note,
        "the file is empty; the game writes its template into it on the next start");
    return;
  }
  if (count == kHostGroups) return;
  const std::string has =
      "the file has " + Counted(count, "group") + ", the game has " + std::to_string(kHostGroups);
  if (count < kHostGroups) {
    Add(state, 0, Severity::Note,
        has + "; groups " + std::to_string(count + 1) + " to " + std::to_string(kHostGroups) +
            " keep the game's own animations");
  } else {
    Add(state, 0, Severity::Note,
        has + "; the game does not use the groups after group " + std::to_string(kHostGroups));
  }
}

}  // namespace

CheckReport CheckDataFile(const std::string& path) {
  CheckReport report;
  CheckState state;
  if (!ReadRawLines(path, state.raw)) {
    report.readable = false;
    return report;
  }
  {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "r"),
                                                               &std::fclose);
    DataLineReader reader;
    reader.file = file.get();
    NoteCollector collector(state.notes);
    if (file == nullptr ||
        ReadGroups(reader, &state.groups, &collector).outcome != ReadOutcome::Read) {
      report.readable = false;
      return report;
    }
  }
  state.accounted.assign(state.notes.size(), false);
  state.highByteReported.assign(state.raw.size(), false);
  CheckRawLines(state);
  for (const GroupLines& lines : GroupLinesOf(state)) CheckGroup(state, lines);
  CheckIgnoredLines(state);
  CheckGroupCount(state);
  // By line; what concerns the whole file comes last.
  auto order = [](const Finding& finding) { return finding.line == 0 ? UINT32_MAX : finding.line; };
  std::stable_sort(state.findings.begin(), state.findings.end(),
                   [&](const Finding& a, const Finding& b) { return order(a) < order(b); });
  report.groups = static_cast<uint32_t>(state.groups.size());
  report.findings = std::move(state.findings);
  return report;
}

int ExitCodeOf(const CheckReport& report) {
  if (!report.readable) return 2;
  const bool errors =
      std::any_of(report.findings.begin(), report.findings.end(),
                  [](const Finding& finding) { return finding.severity == Severity::Error; });
  return errors ? 1 : 0;
}

std::string FormatFinding(const std::string& path, const Finding& finding) {
  static constexpr const char* kSeverityNames[] = {"error", "warning", "note"};
  const std::string where = finding.line == 0 ? path : path + ":" + std::to_string(finding.line);
  return where + ": " + kSeverityNames[static_cast<int>(finding.severity)] + ": " + finding.message;
}

std::string FormatSummary(const std::string& path, const CheckReport& report) {
  if (!report.readable) return path + ": cannot be read";
  std::size_t counts[3] = {0, 0, 0};
  for (const Finding& finding : report.findings) ++counts[static_cast<int>(finding.severity)];
  return path + ": " + Counted(counts[0], "error") + ", " + Counted(counts[1], "warning") + ", " +
         Counted(counts[2], "note") + " (" + Counted(report.groups, "group") + ")";
}

}  // namespace brenmoth::check
