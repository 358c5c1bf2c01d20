// Pieces of the checker's messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brenmoth::check {

// The text in double quotes, as messages show names.
std::string Quoted(std::string_view text);

// "1 group", "3 groups".
std::string Counted(std::size_t count, const char* noun);

// "line 8", "lines 8 to 12".
std::string LineRange(uint32_t first, uint32_t last);

// "0xE9".
std::string Hex(unsigned byte);

// A line's text as the game reads it (every blank a plain blank, up to the
// line's end), cut after `most` characters.
std::string Shown(const char* text, std::size_t most = 60);

// The `index`-th word of a line (0 for the first), split at blanks as the
// modder sees it; empty when the line has fewer.
std::string WordOf(const char* text, std::size_t index);

// Where a line's fields end: after `names` names and `numbers` numbers, as the game's scanner
// passes them; what follows is text the game ignores.
const char* EndOfFields(const char* text, int names, int numbers);

}  // namespace brenmoth::check
