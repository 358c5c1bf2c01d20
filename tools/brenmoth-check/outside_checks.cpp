#include "tools/brenmoth-check/outside_checks.h"

#include <cstring>

#include "tools/brenmoth-check/messages.h"

namespace brenmoth::check {

namespace {

// Whether a word is a signed decimal number.
bool IsNumber(const char* word) {
  if (*word == '-' || *word == '+') ++word;
  if (*word == '\0') return false;
  for (; *word != '\0'; ++word) {
    if (*word < '0' || *word > '9') return false;
  }
  return true;
}

// Whether the text reads as the fields of a group header: two names, the
// second not a number, and two numbers.
bool ReadsLikeHeader(const HeaderFields& header) {
  return header.scan.converted == 0b1111 && !IsNumber(header.blockName);
}

// Whether the text reads as an animation line: a name and an AnimId.
bool ReadsLikeAnim(const char* text) {
  const AnimFields anim = ScanAnimLine(text);
  return (anim.scan.converted & 0b011) == 0b011;
}

// " and the 12 lines after it" for a header's count.
std::string AndItsLines(uint32_t lines) {
  if (lines == 0) return "";
  return " and the " + Counted(lines, "line") + " after it";
}

// What a lost group does to every group after it.
std::string LaterGroupsMove(const CheckPass& pass) {
  return "every later group moves up one slot (the next header is read as group " +
         std::to_string(pass.groupsRead + 1) + ")";
}

// A line that reads like a group header but has no "%" in front.
void ReportHeaderWithoutPercent(CheckPass& pass, const LineNote& note, const HeaderFields& header) {
  const uint32_t lines = AnimLinesToRead(header);
  pass.outside.lostLinesLeft = lines;
  const std::string text = Shown(note.text);
  const std::string fix = FixOfLostHeader(note.text);
  pass.sink.Report(Kind::LostHeader, note.lineNumber, [&] {
    return "this line lost its group: " + Quoted(text) +
           " reads like a group header without its \"%\", so the game ignores it" +
           AndItsLines(lines) + ", and " + LaterGroupsMove(pass) + "; " + fix;
  });
}

// A NUL byte in front of a group header: the game reads the line only up to
// the NUL. True when that is what the piece holds.
bool ReportHeaderBehindNul(CheckPass& pass, const LineNote& note) {
  const char* end = note.piece + note.pieceLength;
  const char* nul = static_cast<const char*>(std::memchr(note.text, '\0', end - note.text));
  if (nul == nullptr || nul >= end) return false;
  const char* hidden = SkipBlanks(nul + 1);
  while (hidden < end && *hidden == '\0') hidden = SkipBlanks(hidden + 1);
  if (hidden >= end || *hidden != '%') return false;
  const HeaderFields header = ScanHeaderLine(hidden + 1);
  const uint32_t lines = AnimLinesToRead(header);
  pass.outside.lostLinesLeft = lines;
  pass.bytes.nulExplained = true;
  const auto column = static_cast<uint32_t>(nul - note.piece) + 1;
  pass.sink.Report(Kind::LostHeader, note.lineNumber, [&] {
    return "this line lost its group: a NUL byte in column " + std::to_string(column) +
           " hides the group header " + Quoted(Shown(hidden)) +
           ", so the game reads the line only up to it and ignores the header" +
           AndItsLines(lines) + ", and " + LaterGroupsMove(pass) + "; delete the NUL byte";
  });
  return true;
}

// Remembers a comment that reads like a group header, in case the lines
// after it are the group's animations.
void NoteComment(CheckPass& pass, const LineNote& note) {
  const char* after = SkipBlanks(note.text + 1);
  OutsideState& outside = pass.outside;
  outside.commentedHeaderLine = 0;
  if (*after != '%' || !ReadsLikeHeader(ScanHeaderLine(after + 1))) return;
  outside.commentedHeaderLine = note.lineNumber;
  outside.commentedHeader = Shown(after);
}

// A line outside every group that the game ignores.
void ReportStrayLine(CheckPass& pass, const LineNote& note) {
  pass.sink.Report(Kind::StrayLine, note.lineNumber, [] {
    return std::string(
        "line belongs to no group and is ignored; a group starts with a line beginning with "
        "\"%\"");
  });
}

}  // namespace

std::string FixOfLostHeader(const char* text) {
  if (text[0] == '#') return "delete the \"#\" in front of it";
  // "5" is where "%" is on most keyboards, without the shift key.
  std::string meant = Shown(text);
  if (meant[0] == '5' && meant.size() > 1) {
    meant[0] = '%';
    return "did you mean " + Quoted(meant) + "?";
  }
  return "write \"%\" in front of it";
}

bool ReadsLikeLostHeader(const char* text) {
  if (text[0] == '#') {
    const char* after = SkipBlanks(text + 1);
    return *after == '%' && ReadsLikeHeader(ScanHeaderLine(after + 1));
  }
  return ReadsLikeHeader(ScanHeaderLine(text));
}

void CloseOutside(CheckPass& pass) {
  OutsideState& outside = pass.outside;
  if (outside.runLines > 0) {
    const bool afterComment =
        outside.commentedHeaderLine != 0 && outside.commentedHeaderLine + 1 == outside.runFirst;
    pass.sink.Report(Kind::StrayAnimLines, outside.runFirst, [&] {
      std::string message =
          LineRange(outside.runFirst, outside.runLast) +
          (outside.runLines == 1 ? " looks like an animation line" : " look like animation lines") +
          " but belong" + (outside.runLines == 1 ? "s" : "") + " to no group; the game ignores " +
          (outside.runLines == 1 ? "it" : "them");
      if (afterComment) {
        message += "; the group header on line " + std::to_string(outside.commentedHeaderLine) +
                   " (" + Quoted(outside.commentedHeader) +
                   ") is a comment, so that group is lost and " + LaterGroupsMove(pass);
      }
      return message;
    });
  }
  outside.runLines = 0;
  outside.commentedHeaderLine = 0;
}

void OnLineOutside(CheckPass& pass, const LineNote& note) {
  OutsideState& outside = pass.outside;
  if (ReportHeaderBehindNul(pass, note)) {
    CloseOutside(pass);
    return;
  }
  if (outside.lostLinesLeft > 0) {
    --outside.lostLinesLeft;
    return;
  }
  const char first = note.text[0];
  if (ClassOf(first) == ByteClass::End) {
    CloseOutside(pass);
    return;
  }
  if (first == '#') {
    CloseOutside(pass);
    NoteComment(pass, note);
    return;
  }
  const HeaderFields header = ScanHeaderLine(note.text);
  if (ReadsLikeHeader(header)) {
    CloseOutside(pass);
    ReportHeaderWithoutPercent(pass, note, header);
    return;
  }
  if (ReadsLikeAnim(note.text)) {
    if (outside.runLines++ == 0) outside.runFirst = note.lineNumber;
    outside.runLast = note.lineNumber;
    return;
  }
  CloseOutside(pass);
  ReportStrayLine(pass, note);
}

}  // namespace brenmoth::check
