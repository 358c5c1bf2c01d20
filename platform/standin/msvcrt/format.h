// The printf family's formatting, as msvcrt formats: its size prefixes (I, I32, I64, w, h, l,
// ll, L = double), %S and %C as the other width of string and character, %p as 8 upper-case hex
// digits, exponents with at least three digits, infinities and NaNs as 1.#INF, 1.#QNAN, 1.#IND,
// the 0 flag padding with zeros for every conversion, and an unknown conversion printing its
// letter.
#pragma once

#include <cstdarg>
#include <string>

namespace standin::msvcrt {

// The text a format and its arguments produce.
std::string FormatText(const char* format, va_list arguments);

}  // namespace standin::msvcrt
