#include "anim_plugin/field_scan.h"

#include <algorithm>
#include <cstring>

#include "anim_plugin/line_bytes.h"

namespace brenmoth {

namespace {

// How blanks and text are passed in any NUL-terminated text.
struct AnyText {
  static const char* Blanks(const char* at) { return SkipBlanks(at); }
  static const char* Text(const char* at) {
    while (ClassOf(*at) == ByteClass::Text) ++at;
    return at;
  }
};

// How they are passed in a line reader's buffer, which may be read past the
// text's terminator: several bytes at a time.
struct InLineBuffer {
  static const char* Blanks(const char* at) { return SkipBlanksInLineBuffer(at); }
  static const char* Text(const char* at) { return SkipTextInLineBuffer(at); }
};

// The scanners run once or twice per line of the file; inlined, they keep
// their position in a register.
#define BRENMOTH_INLINE inline __attribute__((always_inline))

// The value of a decimal digit, or more than 9 for any other byte.
unsigned DigitOf(char byte) {
  return static_cast<unsigned>(static_cast<unsigned char>(byte)) - '0';
}

// Reads one name field ("%s"): the run of text bytes after the blanks. Keeps
// at most 49 characters but consumes the whole run, so the next field starts
// where the writer of the line put it. False when the line has no more text.
template <class Skip>
BRENMOTH_INLINE bool ScanNameSpan(const char*& position, const char*& name, uint32_t& length,
                                  FieldScan& scan, int field) {
  const char* start = Skip::Blanks(position);
  const char* at = Skip::Text(start);
  position = at;
  const auto run = static_cast<uint32_t>(at - start);
  if (run == 0) return false;
  name = start;
  length = std::min<uint32_t>(run, kMaxNameLength);
  if (length < run) scan.cut |= 1u << field;
  scan.converted |= 1u << field;
  return true;
}

// ScanNameSpan into a name buffer.
template <class Skip>
BRENMOTH_INLINE bool ScanName(const char*& at, char (&name)[kNameBytes], FieldScan& scan,
                              int field) {
  const char* start = nullptr;
  uint32_t length = 0;
  if (!ScanNameSpan<Skip>(at, start, length, scan, field)) return false;
  std::memcpy(name, start, length);
  name[length] = '\0';
  return true;
}

// Reads one signed decimal field ("%d"). False when the field is missing or
// not a number, which ends the scan as it ends the C scanner's. A number
// outside the 32-bit range does not convert either, so no platform-dependent
// wrapped value gets through, but its digits are taken as the field and the
// scan goes on: only that one field is lost.
template <class Skip>
BRENMOTH_INLINE bool ScanNumber(const char*& position, int32_t& number, FieldScan& scan,
                                int field) {
  const char* at = Skip::Blanks(position);
  const bool negative = *at == '-';
  if (*at == '-' || *at == '+') ++at;
  unsigned digit = DigitOf(*at);
  if (digit > 9) {
    position = at;
    return false;
  }
  // Up to this magnitude any digit can follow; at it, only up to the last
  // digit of 2147483647 (or 2147483648 for a negative number).
  constexpr uint32_t kAnyDigitBelow = 214748364u;
  const unsigned lastDigitAtLimit = negative ? 8u : 7u;
  uint32_t magnitude = 0;
  bool tooWide = false;
  do {
    if (magnitude < kAnyDigitBelow ||
        (!tooWide && magnitude == kAnyDigitBelow && digit <= lastDigitAtLimit)) {
      magnitude = magnitude * 10 + digit;
    } else {
      tooWide = true;
    }
    digit = DigitOf(*++at);
  } while (digit <= 9);
  position = at;
  if (tooWide) {
    scan.tooWide |= 1u << field;
    return true;
  }
  number = static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
  scan.converted |= 1u << field;
  return true;
}

template <class Skip>
HeaderFields ScanHeader(const char* text) {
  HeaderFields header;
  const char* at = text;
  FieldScan& scan = header.scan;
  // Like the C scanner, stop at the first field that is missing.
  scan.stoppedAt = !ScanName<Skip>(at, header.groupName, scan, 0)          ? 0
                   : !ScanName<Skip>(at, header.blockName, scan, 1)        ? 1
                   : !ScanNumber<Skip>(at, header.initModelIndex, scan, 2) ? 2
                   : !ScanNumber<Skip>(at, header.groupAnimCount, scan, 3) ? 3
                                                                           : kHeaderFieldCount;
  return header;
}

template <class Skip>
AnimLineSpan ScanAnim(const char* text) {
  AnimLineSpan anim;
  const char* at = text;
  FieldScan& scan = anim.scan;
  scan.stoppedAt = !ScanNameSpan<Skip>(at, anim.name, anim.nameLength, scan, 0) ? 0
                   : !ScanNumber<Skip>(at, anim.animId, scan, 1)                ? 1
                   : !ScanNumber<Skip>(at, anim.flags, scan, 2)                 ? 2
                                                                                : kAnimFieldCount;
  return anim;
}

}  // namespace

HeaderFields ScanHeaderLine(const char* text) {
  return ScanHeader<AnyText>(text);
}

AnimFields ScanAnimLine(const char* text) {
  const AnimLineSpan span = ScanAnim<AnyText>(text);
  AnimFields anim;
  if (span.nameLength > 0) std::memcpy(anim.name, span.name, span.nameLength);
  anim.animId = span.animId;
  anim.flags = span.flags;
  anim.scan = span.scan;
  return anim;
}

HeaderFields ScanHeaderInLineBuffer(const char* text) {
  return ScanHeader<InLineBuffer>(text);
}

AnimLineSpan ScanAnimInLineBuffer(const char* text) {
  return ScanAnim<InLineBuffer>(text);
}

uint32_t AnimLinesToRead(const HeaderFields& header) {
  const bool countConverted = (header.scan.converted & (1u << 3)) != 0;
  return countConverted && header.groupAnimCount > 0 ? static_cast<uint32_t>(header.groupAnimCount)
                                                     : 0;
}

}  // namespace brenmoth
