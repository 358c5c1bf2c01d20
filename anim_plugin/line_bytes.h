// How the reader sees the bytes of a line: where its text ends, which bytes
// are blanks, and how it moves past them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace brenmoth {

// The newline and NUL end a line's text. Commas, control bytes, the blank
// and the bytes from 0x80 are blanks: the reader compares bytes as signed
// values against the blank, so the bytes from 0x80 count as below it. Every
// other byte is text.
enum class ByteClass : uint8_t { End, Blank, Text };

struct ByteClassTable {
  ByteClass of[256];
};

constexpr ByteClassTable MakeByteClassTable() {
  ByteClassTable table{};
  for (int byte = 0; byte < 256; ++byte) {
    const bool ends = byte == '\0' || byte == '\n';
    const bool blank = byte == ',' || byte <= ' ' || byte >= 0x80;
    table.of[byte] = ends ? ByteClass::End : blank ? ByteClass::Blank : ByteClass::Text;
  }
  return table;
}

// One copy per file that uses it, reached without the indirection a shared
// symbol costs in position-independent code.
constexpr ByteClassTable kByteClasses = MakeByteClassTable();

inline ByteClass ClassOf(char byte) {
  return kByteClasses.of[static_cast<unsigned char>(byte)];
}

// The first byte at or after `at` that is not a blank.
inline const char* SkipBlanks(const char* at) {
  while (ClassOf(*at) == ByteClass::Blank) ++at;
  return at;
}

// Bytes past a line's terminator that SkipBlanksInLineBuffer may read.
constexpr std::size_t kLookAheadBytes = 8;

// SkipBlanks for text in a buffer that has kLookAheadBytes readable bytes
// after its terminator. Runs of plain blanks, which the template's column
// layout is made of, are passed four bytes at a time; a group of four that
// holds anything else, the terminator included, is left to the byte loop.
inline const char* SkipBlanksInLineBuffer(const char* at) {
  constexpr uint32_t kFourBlanks = 0x20202020u;
  for (;;) {
    uint32_t four = 0;
    std::memcpy(&four, at, sizeof four);
    if (four != kFourBlanks) break;
    std::memcpy(&four, at + 4, sizeof four);
    if (four != kFourBlanks) {
      at += 4;
      break;
    }
    at += 8;
  }
  return SkipBlanks(at);
}

// Whether all four bytes of a word are text: none has its top bit set, none
// lies below 0x21, and none is a comma. It may answer false for four text
// bytes (the caller then goes byte by byte), never true for others.
inline bool AllFourAreText(uint32_t four) {
  constexpr uint32_t kOnes = 0x01010101u;
  constexpr uint32_t kTops = 0x80808080u;
  const uint32_t belowText = (four - kOnes * 0x21) & ~four;
  const uint32_t commas = four ^ (kOnes * ',');
  const uint32_t comma = (commas - kOnes) & ~commas;
  return ((four | belowText | comma) & kTops) == 0;
}

// The first byte at or after `at` that is not text, for text in a buffer that
// may be read kLookAheadBytes past its terminator: four bytes at a time.
inline const char* SkipTextInLineBuffer(const char* at) {
  for (;;) {
    uint32_t four = 0;
    std::memcpy(&four, at, sizeof four);
    if (!AllFourAreText(four)) break;
    at += sizeof four;
  }
  while (ClassOf(*at) == ByteClass::Text) ++at;
  return at;
}

}  // namespace brenmoth
