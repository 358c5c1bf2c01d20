// Reading "Brenmoth.dat": lines, their fields, and the groups they make.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "anim_plugin/anim_data.h"

namespace brenmoth {

// A line yields at most this many bytes; longer lines come in pieces.
constexpr std::size_t kLineBufferBytes = 512;
constexpr std::size_t kLinePieceBytes = kLineBufferBytes - 1;

// An open data file and the one line buffer every read reuses.
struct DataLineReader {
  std::FILE* file = nullptr;
  char buffer[kLineBufferBytes] = {};
  uint32_t lineNumber = 0;  // physical line the last piece came from, from 1
  bool atLineStart = true;  // whether the next piece starts a new line
};

// The normalised text of the next line (valid until the next read), or null
// at the end of the file: commas, control bytes and bytes from 0x80 become
// blanks, leading blanks are dropped.
const char* ReadDataLine(DataLineReader& reader);

// How the fields of one line converted; bit i of a mask stands for field i.
struct FieldScan {
  uint8_t converted = 0;  // fields that converted
  uint8_t tooWide = 0;    // numbers outside the 32-bit range: such a field does
                          // not convert, and the scan goes on after its digits
  uint8_t cut = 0;        // names longer than 49 characters, cut to 49
  uint8_t stoppedAt = 0;  // the first field missing or not a number: it and
                          // every field after it do not convert (the number of
                          // fields when the line has them all)
};

// A group header, after its "%". Fields that did not convert stay empty / 0.
struct HeaderFields {
  char groupName[kNameBytes] = {};
  char blockName[kNameBytes] = {};
  int32_t initModelIndex = 0;
  int32_t groupAnimCount = 0;
  FieldScan scan;
};
constexpr int kHeaderFieldCount = 4;

// One anim line. Fields that did not convert stay empty / 0.
struct AnimFields {
  char name[kNameBytes] = {};
  int32_t animId = 0;
  int32_t flags = 0;
  FieldScan scan;
};
constexpr int kAnimFieldCount = 3;

// Scans the text after a header's "%" like "%s %s %d %d", without letting a
// long name spill into its buffer's neighbours or into the next field.
HeaderFields ScanHeaderLine(const char* text);
// Scans an anim line like "%s %d %d", with the same guard on the name.
AnimFields ScanAnimLine(const char* text);

// The anim lines the reader takes for a header with this count: a negative
// count reads none.
uint32_t AnimLinesToRead(const HeaderFields& header);

// What the reader made of one line, for the checker.
enum class LineRole : uint8_t { Ignored, Header, Anim };
struct LineNote {
  uint32_t lineNumber;
  LineRole role;
  uint32_t group;  // index of the group a header or anim line belongs to
  std::string text;
};

enum class ReadOutcome { Read, CannotOpen, ReadFailed };

// Appends one record per header in the open file to `groups`; when `notes`
// is given, also one note per line piece read.
ReadOutcome ReadGroups(std::FILE* file, GroupList& groups, std::vector<LineNote>* notes);

// Opens the data file in text mode and reads its groups into `groups`.
ReadOutcome ReadDataFile(const char* path, GroupList& groups,
                         std::vector<LineNote>* notes = nullptr);

}  // namespace brenmoth
