/*
 * Builds the small strings that findings are worded from, and walks a line's bytes by the classes
 * of line_bytes.h, so words and blanks are split the same way throughout.
 */
#include "tools/brenmoth-check/messages.h"

#include <cstdio>

#include "anim_plugin/line_bytes.h"

namespace brenmoth::check {

std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted += text;
  quoted += '"';
  return quoted;
}

std::string Counted(std::size_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string LineRange(uint32_t first, uint32_t last) {
  if (first == last) return "line " + std::to_string(first);
  return "lines " + std::to_string(first) + " to " + std::to_string(last);
}

std::string Hex(unsigned byte) {
  // Room for "0x", five digits and the NUL; snprintf cuts anything longer.
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

std::string Shown(const char* text, std::size_t most) {
  std::string shown;
  for (const char* at = text; ClassOf(*at) != ByteClass::End; ++at) {
    // Tested before appending, so text of exactly `most` characters gets no dots: with 3, "abc"
    // stays whole and "abcd" gives "abc...".
    if (shown.size() == most) return shown + "...";
    shown += ClassOf(*at) == ByteClass::Blank ? ' ' : *at;
  }
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  return shown;
}

std::string WordOf(const char* text, std::size_t index) {
  const char* at = SkipBlanks(text);
  for (std::size_t word = 0; ClassOf(*at) == ByteClass::Text; ++word) {
    const char* start = at;
    while (ClassOf(*at) == ByteClass::Text) ++at;
    if (word == index) return std::string(start, at);
    at = SkipBlanks(at);
  }
  return {};
}

const char* EndOfFields(const char* at, int names, int numbers) {
  for (int field = 0; field < names; ++field) {
    at = SkipBlanks(at);
    while (ClassOf(*at) == ByteClass::Text) ++at;
  }
  for (int field = 0; field < numbers; ++field) {
    at = SkipBlanks(at);
    // A number ends at its first non-digit: for one name and two numbers, "Walk 12 -3x" ends at
    // "x".
    if (*at == '-' || *at == '+') ++at;
    while (*at >= '0' && *at <= '9') ++at;
  }
  return at;
}

}  // namespace brenmoth::check
