// Code pages. The stand-in's ANSI and OEM code page is UTF-8 (65001), as on a Windows set to
// use UTF-8 for non-Unicode programs; no other code page is installed.
#include <algorithm>
#include <string>
#include <string_view>

#include "platform/standin/kernel32/kernel32.h"
#include "platform/standin/text.h"

namespace standin::kernel32 {

namespace {

// Whether a code page argument names UTF-8 here: UTF-8 itself or one of the defaults.
bool IsUtf8(uint32_t codePage) {
  return codePage == kCodePageUtf8 || codePage == kCodePageAnsi || codePage == kCodePageOem ||
         codePage == kCodePageThread;
}

// Fails a conversion with a last error.
int32_t Fail(win::Dword error) {
  SetLastError(error);
  return 0;
}

// Checks the arguments both conversions share; 0 when they are sound, else the error.
win::Dword CheckConversion(uint32_t codePage, const void* source, int32_t sourceLength,
                           const void* target, int32_t targetLength) {
  if (!IsUtf8(codePage)) return win::kErrorInvalidParameter;
  if (source == nullptr || sourceLength == 0 || sourceLength < -1) {
    return win::kErrorInvalidParameter;
  }
  if (targetLength < 0 || (target == nullptr && targetLength != 0)) {
    return win::kErrorInvalidParameter;
  }
  if (target != nullptr && target == source) return win::kErrorInvalidParameter;
  return win::kErrorSuccess;
}

// Delivers a converted string: its length when the target is 0 long, else a copy if it fits.
template <typename Char>
int32_t Deliver(const std::basic_string<Char>& converted, Char* target, int32_t targetLength) {
  const auto length = static_cast<int32_t>(converted.size());
  if (targetLength == 0) return length;
  if (length > targetLength) return Fail(win::kErrorInsufficientBuffer);
  std::copy(converted.begin(), converted.end(), target);
  return length;
}

// The counted source string: a length of -1 takes it up to and with its terminator.
template <typename Char>
std::basic_string_view<Char> SourceOf(const Char* text, int32_t length) {
  if (length >= 0) return {text, static_cast<size_t>(length)};
  return {text, std::char_traits<Char>::length(text) + 1};
}

}  // namespace

uint32_t GetACP() {
  return kCodePageUtf8;
}

win::Bool IsDBCSLeadByteEx(uint32_t codePage, uint8_t byte) {
  (void)byte;
  // UTF-8 is not a double-byte code page: no byte leads a double-byte character.
  if (!IsUtf8(codePage)) SetLastError(win::kErrorInvalidParameter);
  return win::kFalse;
}

int32_t MultiByteToWideChar(uint32_t codePage, win::Dword flags, const char* text, int32_t length,
                            win::WChar* wide, int32_t wideLength) {
  const win::Dword error = CheckConversion(codePage, text, length, wide, wideLength);
  if (error != win::kErrorSuccess) return Fail(error);
  // UTF-8 takes no flags but MB_ERR_INVALID_CHARS.
  if ((flags & ~kMbErrInvalidChars) != 0) return Fail(kErrorInvalidFlags);
  bool malformed = false;
  const std::u16string converted = detail::WideFromUtf8(SourceOf(text, length), &malformed);
  if (malformed && (flags & kMbErrInvalidChars) != 0) return Fail(kErrorNoUnicodeTranslation);
  return Deliver(converted, wide, wideLength);
}

int32_t WideCharToMultiByte(uint32_t codePage, win::Dword flags, const win::WChar* wide,
                            int32_t wideLength, char* text, int32_t length, const char* defaultChar,
                            win::Bool* usedDefaultChar) {
  const win::Dword error = CheckConversion(codePage, wide, wideLength, text, length);
  if (error != win::kErrorSuccess) return Fail(error);
  // For UTF-8 the default-character arguments must be null and the only flag is
  // WC_ERR_INVALID_CHARS.
  if (defaultChar != nullptr || usedDefaultChar != nullptr) {
    return Fail(win::kErrorInvalidParameter);
  }
  if ((flags & ~kWcErrInvalidChars) != 0) return Fail(kErrorInvalidFlags);
  bool malformed = false;
  const std::string converted = detail::Utf8FromWide(SourceOf(wide, wideLength), &malformed);
  if (malformed && (flags & kWcErrInvalidChars) != 0) return Fail(kErrorNoUnicodeTranslation);
  return Deliver(converted, text, length);
}

}  // namespace standin::kernel32
