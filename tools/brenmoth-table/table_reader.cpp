#include "tools/brenmoth-table/table_reader.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>

#include "anim_plugin/data_reader.h"
#include "tools/brenmoth-check/messages.h"
#include "tools/brenmoth-check/outside_checks.h"
#include "tools/brenmoth-check/text_mode.h"
#include "tools/brenmoth-table/game_bytes.h"

namespace brenmoth::table {

namespace {

namespace fs = std::filesystem;

// What follows a line's fields (after `names` names and `numbers` numbers) that the game reads
// past without a word: empty when nothing does, or a comment stands there, which the line does
// not pretend to be read.
std::string IgnoredRest(const char* text, int names, int numbers) {
  const char* rest = SkipBlanks(check::EndOfFields(text, names, numbers));
  if (ClassOf(*rest) == ByteClass::End || *rest == '#') return {};
  return check::Shown(rest, 20);
}
using check::Quoted;

// The bytes at the start of the file its encoding and line ends are told from.
constexpr std::size_t kSniffBytes = 4096;
constexpr std::size_t kEncodingBytes = 512;

constexpr const char* kHeaderFields[kHeaderFieldCount] = {"GroupName", "BlockName",
                                                          "InitModelIndex", "GroupAnimCount"};
constexpr const char* kAnimFields[kAnimFieldCount] = {"the animation name", "AnimId", "Flags"};

// What is wrong with the fields of a header or animation line, or "".
std::string FieldFault(const FieldScan& scan, const char* const* names, int count) {
  if (scan.stoppedAt < count) {
    return std::string(names[scan.stoppedAt]) + " is missing or not a number";
  }
  for (int field = 0; field < count; ++field) {
    if ((scan.cut & (1u << field)) != 0) {
      return std::string(names[field]) + " is longer than 49 characters and the game cuts it";
    }
    if ((scan.tooWide & (1u << field)) != 0) {
      return std::string(names[field]) + " does not fit in 32 bits and the game reads 0";
    }
  }
  return {};
}

// Whether the text holds a single word: neither a header nor an animation line.
bool IsOneWord(const char* text) {
  const char* at = text;
  while (ClassOf(*at) == ByteClass::Text) ++at;
  while (ClassOf(*at) == ByteClass::Blank) ++at;
  return ClassOf(*at) == ByteClass::End;
}

// Follows the plug-in's reader through the file, recording where each group
// and animation stands and what does not read as it looks.
class TableObserver : public ReadObserver {
 public:
  explicit TableObserver(Table& table) : table_(table) {}

  void OnLine(const LineNote& note) override {
    const uint64_t begin = offset_;
    offset_ += note.pieceLength;
    table_.lastLine = note.lineNumber;
    CheckBytes(note);
    switch (note.role) {
      case LineRole::Header:
        OnHeader(note, begin);
        break;
      case LineRole::Anim:
        OnAnim(note);
        break;
      case LineRole::Ignored:
        OnOutside(note);
        return;
    }
    gapBegin_ = offset_;
    if (!note.endsLine) {
      Add(note.lineNumber,
          "line is longer than 511 characters, so the game reads it in pieces "
          "(shorten it)");
    }
  }

  void OnLimit(ReadStop stop, uint32_t line) override {
    Add(line, stop == ReadStop::GroupLimit
                  ? "Brenmoth reads at most " + std::to_string(kReadLimits.groups) +
                        " groups and stops at this header (remove groups)"
                  : "Brenmoth reads at most " + std::to_string(kReadLimits.animLines) +
                        " animation lines in all and stops here (remove animations)");
  }

  // The end of reading: the lines after the last list, and a list cut short.
  void Finish() {
    table_.after = {gapBegin_, offset_};
    if (listOpen_ && read_ < expected_) {
      Add(headerLine_, "GroupAnimCount " + std::to_string(expected_) + " of group " + name_ +
                           ", but the file ends after " + std::to_string(read_) +
                           " of its animation lines (add the missing lines or lower the count)");
    }
  }

  void Add(uint32_t line, std::string message) {
    if (table_.problemCount++ < kProblemsShown) {
      table_.problems.push_back({line, std::move(message)});
    }
  }

 private:
  // The line's text as written, without its line end, kept in the table.
  LinePlace Keep(const LineNote& note) {
    uint32_t length = note.pieceLength;
    if (length > 0 && note.piece[length - 1] == '\n') --length;
    LinePlace place{note.lineNumber, static_cast<uint32_t>(table_.lineText.size()), length};
    table_.lineText.append(note.piece, length);
    return place;
  }

  void CheckBytes(const LineNote& note) {
    const void* nul = std::memchr(note.piece, '\0', note.pieceLength);
    if (nul != nullptr) {
      const auto column = static_cast<const char*>(nul) - note.piece + 1;
      Add(note.lineNumber, "NUL byte in column " + std::to_string(column) +
                               ": the game reads the line only up to it (delete it)");
    }
    const void* cr = std::memchr(note.piece, '\r', note.pieceLength);
    if (cr != nullptr) {
      const auto column = static_cast<const char*>(cr) - note.piece + 1;
      Add(note.lineNumber, "CR without LF in column " + std::to_string(column) +
                               ": editors may start a new line there, the game does not (end "
                               "the line there with CR LF or LF, or delete the CR)");
    }
  }

  void OnHeader(const LineNote& note, uint64_t begin) {
    GroupPlace& place = table_.places.emplace_back();
    place.header = Keep(note);
    place.before = {gapBegin_, begin};
    const HeaderFields header = ScanHeaderLine(note.text + 1);
    name_ = Quoted(header.groupName);
    headerLine_ = note.lineNumber;
    expected_ = AnimLinesToRead(header);
    read_ = 0;
    listOpen_ = expected_ > 0;
    afterList_ = !listOpen_;
    listFaulty_ = false;
    if ((header.scan.converted & 1u) != 0) {
      const auto [first, added] = groupLines_.emplace(header.groupName, note.lineNumber);
      if (!added) {
        Add(note.lineNumber, "group name " + name_ + " is used already on line " +
                                 std::to_string(first->second) +
                                 ", and the game knows each group by its place, so one of the "
                                 "two stands in another group's place (give each group its own "
                                 "place)");
      }
    }
    const std::string fault = FieldFault(header.scan, kHeaderFields, kHeaderFieldCount);
    if (!fault.empty()) {
      Add(note.lineNumber, "group header: " + fault + " (fix the field)");
    } else if (const std::string rest = IgnoredRest(note.text + 1, 2, 2); !rest.empty()) {
      Add(note.lineNumber, "group header has more than its four fields (" + Quoted(rest) +
                               " after GroupAnimCount), which the game ignores (delete it, or "
                               "make it a comment line of its own)");
    } else if (header.groupAnimCount < 0) {
      Add(note.lineNumber, "GroupAnimCount " + std::to_string(header.groupAnimCount) +
                               " of group " + name_ +
                               " is negative, so the game reads none of its lines (write the "
                               "number of its animation lines)");
    }
    if (note.group == kGameGroups) {
      Add(note.lineNumber, "this is group " + std::to_string(kGameGroups + 1) + " (" + name_ +
                               "); the game reads only its " + std::to_string(kGameGroups) +
                               " groups (remove it and every group after it)");
    }
  }

  void OnAnim(const LineNote& note) {
    table_.places[note.group].anims.push_back(Keep(note));
    ++read_;
    const char first = note.text[0];
    if (ClassOf(first) == ByteClass::End || first == '#' || first == '%') {
      listFaulty_ = true;
      const std::string inList = " stands inside the animation list of group " + name_ + " (line " +
                                 std::to_string(headerLine_) +
                                 "), so the game reads it as animation " + std::to_string(read_);
      const std::string count = "check GroupAnimCount on line " + std::to_string(headerLine_);
      Add(note.lineNumber,
          first == '#'   ? "comment line" + inList + " (move the comment out of the list)"
          : first == '%' ? "group header" + inList + " (" + count + ")"
                         : "empty line" + inList + " (delete the line, or " + count + ")");
    } else {
      const FieldScan scan = ScanAnimLine(note.text).scan;
      if (scan.stoppedAt < kAnimFieldCount || scan.cut != 0 || scan.tooWide != 0) {
        Add(note.lineNumber, "animation line: " + FieldFault(scan, kAnimFields, kAnimFieldCount) +
                                 " (fix the field)");
      } else if (const std::string rest = IgnoredRest(note.text, 1, 2); !rest.empty()) {
        Add(note.lineNumber, "animation line has more than its three fields (" + Quoted(rest) +
                                 " after Flags), which the game ignores (delete it)");
      }
    }
    if (read_ == expected_) {
      listOpen_ = false;
      afterList_ = true;
    }
  }

  // A line outside every list: blank lines and comments belong there, and so
  // do other words; animation lines and headers without their "%" do not.
  void OnOutside(const LineNote& note) {
    const char first = note.text[0];
    if (ClassOf(first) == ByteClass::End) {
      afterList_ = false;
      return;
    }
    if (first == '#' || (!afterList_ && IsOneWord(note.text))) return;
    if (check::ReadsLikeLostHeader(note.text)) {
      Add(note.lineNumber,
          "line reads like a group header without its \"%\", so the game "
          "ignores it and every later group moves up one slot (write \"%\" in "
          "front of it)");
    } else if (afterList_) {
      // After a list that took lines not its own, these are its lines pushed out.
      if (!listFaulty_) {
        Add(note.lineNumber, "line looks like one more animation of group " + name_ +
                                 ", but its list ends before it (raise GroupAnimCount on line " +
                                 std::to_string(headerLine_) + ", or put an empty line before it)");
      }
    } else if ((ScanAnimLine(note.text).scan.converted & 0b011) == 0b011) {
      Add(note.lineNumber,
          "line looks like an animation line but belongs to no group, so the "
          "game ignores it (move it into a group's list and raise its "
          "GroupAnimCount)");
    }
  }

  Table& table_;
  uint64_t offset_ = 0;                         // of the next byte in the translated stream
  uint64_t gapBegin_ = 0;                       // where the lines outside every group began
  std::string name_;                            // the last group's name, quoted
  std::map<std::string, uint32_t> groupLines_;  // each group name's first header line
  uint32_t headerLine_ = 0;
  uint32_t expected_ = 0;
  uint32_t read_ = 0;
  bool listOpen_ = false;
  bool afterList_ = false;  // right after a list, before any blank line
  // A line of the list is no animation, so the lines after it are the list's
  // own lines pushed out, not lines the count leaves out.
  bool listFaulty_ = false;
};

// Why a file cannot be opened.
std::string WhyUnopened(const std::string& path) {
  std::error_code error;
  if (fs::is_directory(fs::path(path), error)) return "it is a folder (name the file)";
  if (fs::exists(fs::path(path), error)) return "it cannot be opened (is it open elsewhere?)";
  return "there is no such file (check the name)";
}

// Tells the encoding and the line ends from the file's first bytes; an
// unreadable outcome when it is empty or not plain text.
bool SniffFile(std::FILE* file, TableReadResult& result) {
  unsigned char head[kSniffBytes];
  const std::size_t got = std::fread(head, 1, sizeof head, file);
  std::rewind(file);
  const std::string& path = result.table.path;
  if (got == 0) {
    result.message = path +
                     ": error: the file is empty (the game writes its template into an empty "
                     "file on its next start; use that)";
    return false;
  }
  const check::Encoding encoding =
      check::GuessEncoding(head, std::min(got, kEncodingBytes)).encoding;
  if (encoding == check::Encoding::Utf16LittleEndian ||
      encoding == check::Encoding::Utf16BigEndian) {
    result.message = path +
                     ": error: the file is UTF-16, which the game does not read as written "
                     "(save it as plain text, ANSI or UTF-8)";
    return false;
  }
  const void* newline = std::memchr(head, '\n', got);
  const auto at = static_cast<const unsigned char*>(newline) - head;
  result.table.crLf = newline != nullptr && at > 0 && head[at - 1] == '\r';
  return true;
}

// The lines after a Ctrl-Z, which the game never reads.
void CheckCtrlZ(check::TextModeReader& text, TableObserver& observer) {
  if (!text.endedAtCtrlZ) return;
  const check::AfterCtrlZ after = check::ReadAfterCtrlZ(text);
  if (after.headers + after.otherText == 0) return;
  observer.Add(text.ctrlZLine, "Ctrl-Z (byte 0x1A) in column " + std::to_string(text.ctrlZColumn) +
                                   ": on Windows the game stops reading the file here (delete "
                                   "the byte)");
}

}  // namespace

TableReadResult ReadTable(const std::string& path) {
  TableReadResult result;
  result.table.path = path;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                             &std::fclose);
  std::error_code error;
  if (file == nullptr || fs::is_directory(fs::path(path), error)) {
    result.outcome = TableRead::Unreadable;
    result.message = path + ": error: cannot be read: " + WhyUnopened(path);
    return result;
  }
  if (!SniffFile(file.get(), result)) {
    result.outcome = TableRead::Unreadable;
    return result;
  }
  GameBytes bytes(file.get(), NeedsTranslation(file.get()));
  result.table.translated = bytes.translation() != nullptr;
  auto reader = std::make_unique<DataLineReader>();
  reader->source = bytes.Source();
  TableObserver observer(result.table);
  ReadGroups(*reader, &result.table.groups, &observer);
  if (bytes.failed()) {
    result.outcome = TableRead::Unreadable;
    result.message = path + ": error: cannot be read: reading it failed (is the disk all right?)";
    return result;
  }
  observer.Finish();
  if (bytes.translation() != nullptr) CheckCtrlZ(*bytes.translation(), observer);
  return result;
}

std::string FormatProblem(const Table& table, const Problem& problem, const char* severity) {
  const std::string where =
      problem.line == 0 ? table.path : table.path + ":" + std::to_string(problem.line);
  return where + ": " + severity + ": " + problem.message;
}

}  // namespace brenmoth::table
