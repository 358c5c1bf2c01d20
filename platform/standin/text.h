// Text helpers: Windows hands the stand-in UTF-16 and ANSI strings, Linux wants UTF-8.
//
// The stand-in's ANSI code page is UTF-8 (as on a Windows set to the UTF-8
// code page), so "A" strings pass through unchanged.
#pragma once

#include <string>
#include <string_view>

#include "platform/win_api.h"

namespace standin::detail {

// UTF-8 of a null-terminated UTF-16 string; an unpaired surrogate becomes U+FFFD.
std::string Utf8FromWide(const win::WChar* text);

// UTF-16 of a UTF-8 string; a malformed sequence becomes U+FFFD.
std::u16string WideFromUtf8(std::string_view text);

// The same conversions for counted strings (NULs included), telling whether anything was
// malformed (an unpaired surrogate, a malformed UTF-8 sequence) and so replaced by U+FFFD.
std::string Utf8FromWide(std::u16string_view text, bool* malformed);
std::u16string WideFromUtf8(std::string_view text, bool* malformed);

// Whether two names are equal when ASCII letters are compared without case, as Windows compares
// file names.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace standin::detail
