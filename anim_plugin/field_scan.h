// The fields of a group header ("%s %s %d %d" after its "%") and of an
// animation line ("%s %d %d"), scanned as the C scanner would, without
// letting a long name spill into its buffer's neighbours or the next field.
#pragma once

#include <cstdint>

#include "anim_plugin/anim_data.h"

namespace brenmoth {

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

// One anim line with its name left where it stands in the line.
struct AnimLineSpan {
  const char* name = nullptr;  // the name's first byte (if it converted)
  uint32_t nameLength = 0;     // at most 49
  int32_t animId = 0;
  int32_t flags = 0;
  FieldScan scan;
};

// Scan any NUL-terminated text: the text after a header's "%", or an anim line.
HeaderFields ScanHeaderLine(const char* text);
AnimFields ScanAnimLine(const char* text);

// The same for text inside a line reader's buffer, which may be read up to
// kLookAheadBytes past its terminator: the reader's own, faster path.
HeaderFields ScanHeaderInLineBuffer(const char* text);
AnimLineSpan ScanAnimInLineBuffer(const char* text);

// The anim lines the reader takes for a header: its count when that
// converted and is positive, else none.
uint32_t AnimLinesToRead(const HeaderFields& header);

}  // namespace brenmoth
