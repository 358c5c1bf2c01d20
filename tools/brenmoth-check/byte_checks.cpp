/*
 * Gathers what is odd about the bytes of one physical line and turns it into findings when the
 * line is complete. AddPieceBytes is called for each piece in order and feeds its bytes to
 * NoteByte, which keeps the first column of each oddity in the shared pass.bytes. CheckLineBytes
 * then reads that state and reports at most one finding of a kind. It does not clear the state;
 * the next line number does.
 */
#include "tools/brenmoth-check/byte_checks.h"

#include <cstdio>

#include "tools/brenmoth-check/messages.h"

namespace brenmoth::check {

namespace {

// Bytes that start a character of 2, 3 or 4 bytes in UTF-8, and those that
// continue one.
std::size_t Utf8LengthOf(unsigned char lead) {
  // Looks only at the leading bits: 0xC3 gives 2. ASCII, continuation bytes and bytes from 0xF8
  // give 1, so they never gather followers.
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}
bool ContinuesUtf8(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// Whether the reader takes the byte for a blank.
bool IsBlankByte(unsigned char byte) {
  return byte == ',' || byte <= ' ' || byte >= 0x80;
}

// Notes one byte of the line at a column, from 1.
void NoteByte(LineBytes& line, const unsigned char* at, const unsigned char* end, uint32_t column) {
  const unsigned char byte = *at;
  // The first byte after a CR that is not blank decides whether a comment or text follows it.
  // Later bytes do not change that until another CR starts the search again.
  if (line.seekingAfterLoneCr && byte != '\r' && !IsBlankByte(byte)) {
    line.seekingAfterLoneCr = false;
    (byte == '#' ? line.commentAfterLoneCr : line.textAfterLoneCr) = true;
  }
  if (byte == 0 && line.nulColumn == 0) line.nulColumn = column;
  // Counts each CR it is given as one without LF, so CR LF pairs must have become LF before the
  // pieces arrive here.
  if (byte == '\r') {
    if (line.loneCrColumn == 0) line.loneCrColumn = column;
    // NUL and CR have their own findings, and a tab is an ordinary blank, so none of them counts
    // as a control byte.
    line.seekingAfterLoneCr = true;
  } else if (byte != 0 && byte != '\t' && byte < 0x20 && line.controlColumn == 0) {
    line.controlColumn = column;
    line.controlByte = byte;
  }
  // In a first line with a byte-order mark, columns 1 to 3 are the mark itself, which is reported
  // separately.
  if (byte >= 0x80 && line.highColumn == 0 && !(line.skipsMark && column <= 3)) {
    line.highColumn = column;
    line.highBytes.assign(1, static_cast<char>(byte));
    for (const unsigned char* next = at + 1;
         next < end && ContinuesUtf8(*next) && line.highBytes.size() < Utf8LengthOf(byte); ++next) {
      line.highBytes += static_cast<char>(*next);
    }
  }
}

// "byte 0xE9 in column 3 is read as a blank", or for a UTF-8 character
// "character "é" (bytes C3 A9) in column 3 is read as 2 blanks".
std::string HighByteMessage(const LineBytes& line) {
  const auto lead = static_cast<unsigned char>(line.highBytes[0]);
  const std::string where = " in column " + std::to_string(line.highColumn);
  const std::string splits = ", which splits the field it stands in";
  if (line.highBytes.size() > 1 && line.highBytes.size() == Utf8LengthOf(lead)) {
    std::string bytes;
    for (char byte : line.highBytes) {
      char hex[4];
      // Without the cast a char such as 0xC3 could be negative and print as FFFFFFC3, which the
      // buffer would cut short.
      std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(byte));
      if (!bytes.empty()) bytes += ' ';
      bytes += hex;
    }
    return "character " + Quoted(line.highBytes) + " (bytes " + bytes + ")" + where +
           " is read as " + std::to_string(line.highBytes.size()) + " blanks" + splits;
  }
  return "byte " + Hex(lead) + where + " is read as a blank" + splits;
}

}  // namespace

void AddPieceBytes(CheckPass& pass, const LineNote& note) {
  LineBytes& line = pass.bytes;
  // A further piece of the same line keeps the state, so columns and length run on across pieces.
  if (note.lineNumber != line.line) {
    line = LineBytes{};
    line.line = note.lineNumber;
    line.skipsMark = note.lineNumber == 1 && pass.fileHasMark;
  }
  // One piece that is read for fields is enough; a later ignored piece does not take this back.
  if (note.role != LineRole::Ignored) line.readsFields = true;
  const auto* bytes = reinterpret_cast<const unsigned char*>(note.piece);
  const unsigned char* end = bytes + note.pieceLength;
  for (const unsigned char* at = bytes; at < end && *at != '\n'; ++at) {
    NoteByte(line, at, end, ++line.length);
  }
}

void CheckLineBytes(CheckPass& pass) {
  const LineBytes& line = pass.bytes;
  FindingSink& sink = pass.sink;
  if (line.line == 0) return;
  // The length leaves out the LF, so a line of exactly this many characters already fills a whole
  // piece before its LF.
  if (line.length >= kLinePieceBytes) {
    sink.Report(Kind::LongLine, line.line, [&] {
      return "line is " + std::to_string(line.length) +
             " characters long; the game reads at most " + std::to_string(kLinePieceBytes) +
             " at a time, so it reads the rest as a line of its own";
    });
  }
  if (line.nulColumn != 0 && !line.nulExplained) {
    sink.Report(Kind::NulByte, line.line, [&] {
      return "NUL byte in column " + std::to_string(line.nulColumn) +
             "; the game ignores the rest of the line";
    });
  }
  // Blanks only matter where fields are read, so ignored lines get no such finding.
  if (line.readsFields && line.controlColumn != 0) {
    sink.Report(Kind::ControlByte, line.line, [&] {
      return "control byte " + Hex(line.controlByte) + " in column " +
             std::to_string(line.controlColumn) +
             " is read as a blank, which splits the field it stands in";
    });
  }
  if (line.readsFields && line.highColumn != 0) {
    sink.Report(Kind::HighByte, line.line, [&] { return HighByteMessage(line); });
  }
  if (line.loneCrColumn == 0) return;
  const std::string where = "CR without LF in column " + std::to_string(line.loneCrColumn);
  // Both flags can be set when a line has several CRs. Text comes first, as it changes what the
  // game reads; if only blanks follow, nothing is reported.
  if (line.textAfterLoneCr) {
    sink.Report(Kind::LoneCr, line.line, [&] {
      return where +
             ": many editors start a new line there, but the game does not, so it reads "
             "what follows as part of line " +
             std::to_string(line.line) + "; save the file with CR LF or LF line ends";
    });
  } else if (line.commentAfterLoneCr) {
    sink.Report(Kind::LoneCrInComments, line.line, [&] {
      return where +
             " between comments: the game reads them as one comment line, which is "
             "harmless";
    });
  }
}

}  // namespace brenmoth::check
