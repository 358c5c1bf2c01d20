#include "tools/brenmoth-check/text_mode.h"

namespace brenmoth::check {

namespace {

constexpr unsigned char kCtrlZ = 0x1A;
constexpr int kNoByte = -1;

// Reads the next chunk of raw bytes; false at the end of the file.
bool FillRaw(TextModeReader& reader) {
  reader.rawNext = 0;
  reader.rawFilled = std::fread(reader.raw, 1, sizeof reader.raw, reader.file);
  if (std::ferror(reader.file) != 0) reader.readError = true;
  return reader.rawFilled > 0;
}

// The next raw byte without taking it, or kNoByte at the end of the file.
int PeekRaw(TextModeReader& reader) {
  if (reader.rawNext == reader.rawFilled && !FillRaw(reader)) return kNoByte;
  return reader.raw[reader.rawNext];
}

// The next translated byte, or kNoByte at the end.
int NextTranslated(TextModeReader& reader) {
  if (reader.ended) return kNoByte;
  int byte = PeekRaw(reader);
  if (byte == kNoByte || byte == kCtrlZ) {
    reader.ended = true;
    if (byte == kCtrlZ) {
      reader.endedAtCtrlZ = true;
      reader.ctrlZLine = reader.lineNumber;
      reader.ctrlZColumn = reader.column;
      ++reader.rawNext;
    }
    return kNoByte;
  }
  ++reader.rawNext;
  // A CR followed by LF is read as the LF alone; any other CR stays.
  if (byte == '\r' && PeekRaw(reader) == '\n') {
    ++reader.rawNext;
    byte = '\n';
  }
  if (byte == '\n') {
    ++reader.lineNumber;
    reader.column = 1;
  } else {
    ++reader.column;
  }
  return byte;
}

// Whether the reader takes the byte for a blank (or, for NUL, for nothing).
bool IsBlank(unsigned char byte) {
  return byte == ',' || byte <= ' ' || byte >= 0x80;
}

}  // namespace

std::size_t ReadTranslated(void* context, char* buffer, std::size_t size) {
  auto& reader = *static_cast<TextModeReader*>(context);
  std::size_t filled = 0;
  while (filled < size) {
    const int byte = NextTranslated(reader);
    if (byte == kNoByte) break;
    buffer[filled++] = static_cast<char>(byte);
  }
  return filled;
}

AfterCtrlZ ReadAfterCtrlZ(TextModeReader& reader) {
  AfterCtrlZ after;
  after.lastLine = reader.ctrlZLine;
  // The rest of the Ctrl-Z's own line counts as a line of its own: the game
  // sees none of it. A line is judged by its first byte that is not a blank.
  bool judged = false;
  bool lineEnded = false;  // the last byte was a newline
  for (int byte = PeekRaw(reader); byte != kNoByte; byte = PeekRaw(reader)) {
    ++reader.rawNext;
    if (lineEnded) ++after.lastLine;
    lineEnded = byte == '\n';
    if (byte == '\n') {
      judged = false;
      continue;
    }
    if (judged || IsBlank(static_cast<unsigned char>(byte))) continue;
    judged = true;
    after.lastTextLine = after.lastLine;
    if (after.lastLine == reader.ctrlZLine) after.restOfLineHasText = true;
    if (byte == '%') {
      ++after.headers;
    } else if (byte != '#') {
      ++after.otherText;
    }
  }
  return after;
}

EncodingGuess GuessEncoding(const unsigned char* bytes, std::size_t size) {
  EncodingGuess guess;
  if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    return {Encoding::Utf16LittleEndian, true};
  }
  if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return {Encoding::Utf16BigEndian, true};
  if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    return {Encoding::Utf8WithMark, true};
  }
  // Without a mark: most characters of a text file are ASCII, which UTF-16
  // stores as the character and a 0 byte.
  std::size_t pairs = size / 2;
  if (pairs < 4) return guess;
  std::size_t zeroFirst = 0;
  std::size_t zeroSecond = 0;
  for (std::size_t pair = 0; pair < pairs; ++pair) {
    zeroFirst += bytes[2 * pair] == 0;
    zeroSecond += bytes[2 * pair + 1] == 0;
  }
  if (zeroSecond * 10 >= pairs * 7 && zeroFirst * 10 <= pairs) {
    guess.encoding = Encoding::Utf16LittleEndian;
  } else if (zeroFirst * 10 >= pairs * 7 && zeroSecond * 10 <= pairs) {
    guess.encoding = Encoding::Utf16BigEndian;
  }
  return guess;
}

}  // namespace brenmoth::check
