#include "platform/standin/text.h"

#include <cstdint>

namespace standin::detail {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
// Marks a malformed UTF-8 sequence while decoding; never a code point.
constexpr char32_t kMalformed = 0xFFFFFFFF;

// Appends one code point to a UTF-8 string.
void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Appends one code point to a UTF-16 string, as a surrogate pair above the basic plane.
void AppendUtf16(std::u16string& out, char32_t code) {
  if (code < 0x10000) {
    out += static_cast<char16_t>(code);
    return;
  }
  code -= 0x10000;
  out += static_cast<char16_t>(0xD800 | (code >> 10));
  out += static_cast<char16_t>(0xDC00 | (code & 0x3FF));
}

// Length of the UTF-8 sequence a lead byte starts (0 for a byte that cannot start one).
size_t Utf8SequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// Decodes the UTF-8 sequence at text[at] of the given length, or kMalformed.
char32_t DecodeUtf8(std::string_view text, size_t at, size_t length) {
  static constexpr uint8_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  char32_t code = static_cast<uint8_t>(text[at]) & kLeadMask[length];
  for (size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<uint8_t>(text[at + i]);
    if ((byte & 0xC0) != 0x80) return kMalformed;
    code = (code << 6) | (byte & 0x3F);
  }
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (code < kSmallest[length] || code > 0x10FFFF || surrogate) return kMalformed;
  return code;
}

// ASCII lower case of one character; other bytes stay as they are.
char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string Utf8FromWide(const win::WChar* text) {
  bool malformed = false;
  return Utf8FromWide(std::u16string_view(text), &malformed);
}

std::string Utf8FromWide(std::u16string_view text, bool* malformed) {
  std::string out;
  *malformed = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    const char16_t next = high && i + 1 < text.size() ? text[i + 1] : 0;
    if (high && next >= 0xDC00 && next <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (next - 0xDC00));
      ++i;
    } else {
      *malformed = *malformed || high || low;
      AppendUtf8(out, (high || low) ? kReplacement : unit);
    }
  }
  return out;
}

std::u16string WideFromUtf8(std::string_view text) {
  bool malformed = false;
  return WideFromUtf8(text, &malformed);
}

std::u16string WideFromUtf8(std::string_view text, bool* malformed) {
  std::u16string out;
  *malformed = false;
  size_t at = 0;
  while (at < text.size()) {
    const size_t length = Utf8SequenceLength(static_cast<uint8_t>(text[at]));
    const bool complete = length != 0 && at + length <= text.size();
    const char32_t code = complete ? DecodeUtf8(text, at, length) : kMalformed;
    // A malformed byte is replaced on its own, so the bytes after it still decode.
    *malformed = *malformed || code == kMalformed;
    AppendUtf16(out, code == kMalformed ? kReplacement : code);
    at += code == kMalformed ? 1 : length;
  }
  return out;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace standin::detail
