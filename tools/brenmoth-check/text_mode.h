// The data file as the game's C runtime reads it on Windows, in text mode:
// CR LF becomes LF, a CR alone stays, and a Ctrl-Z (byte 0x1A) ends the file.
// The checker reads the file's bytes itself and feeds the translation to the
// plug-in's reader, so it reports what Windows gives on every system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace brenmoth::check {

struct TextModeReader {
  std::FILE* file = nullptr;  // opened in binary mode
  unsigned char raw[65536];
  std::size_t rawNext = 0;
  std::size_t rawFilled = 0;
  bool ended = false;  // the end of the file or a Ctrl-Z was reached
  bool endedAtCtrlZ = false;
  bool readError = false;
  uint32_t lineNumber = 1;  // of the next translated byte, counted from its newlines
  uint32_t column = 1;      // likewise, within its line
  uint32_t ctrlZLine = 0;   // where the Ctrl-Z stood
  uint32_t ctrlZColumn = 0;
};

// Fills up to `size` bytes of `buffer` with the translated bytes; 0 at the
// end. Has the form of the reader's byte source.
std::size_t ReadTranslated(void* reader, char* buffer, std::size_t size);

// What follows a Ctrl-Z: the lines after it and what they hold.
struct AfterCtrlZ {
  uint32_t lastLine = 0;           // the file's last line
  uint32_t lastTextLine = 0;       // the last that holds anything but blanks
  bool restOfLineHasText = false;  // the Ctrl-Z's own line holds more after it
  uint32_t headers = 0;            // lines beginning with "%"
  uint32_t otherText = 0;          // other lines that are neither blank nor comments
};
// Reads the raw rest of the file after the Ctrl-Z that ended the translation.
AfterCtrlZ ReadAfterCtrlZ(TextModeReader& reader);

// How the file's first bytes are encoded.
enum class Encoding : uint8_t { Plain, Utf8WithMark, Utf16LittleEndian, Utf16BigEndian };
struct EncodingGuess {
  Encoding encoding = Encoding::Plain;
  bool byteOrderMark = false;
};
// From the first bytes of the file: a UTF-16 or UTF-8 byte-order mark, or
// text whose every other byte is 0.
EncodingGuess GuessEncoding(const unsigned char* bytes, std::size_t size);

}  // namespace brenmoth::check
