// The template Brenmoth writes into an empty "Brenmoth.dat" on its first start, made from the
// game's program file: title V's built-in anim-group table read through the section table, its
// pointers followed as the loaded program would hold them, and formatted by the plug-in's own
// template writer.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "pe/pe_file.h"
#include "tools/check-game/game_build.h"

namespace checkgame {

// The template's text, lines ending in "\n", or nothing, with why in `reason`: the program is
// not the build Brenmoth installs on (it then writes no template), or the file does not hold the
// whole table. `reason` does not name the file; the caller knows which it read.
std::optional<std::string> BuiltInTemplateText(const pe::PeFile& image, std::string& reason);

// The same for a program file on disk; `reason` names the file.
std::optional<std::string> BuiltInTemplateOfProgram(const std::filesystem::path& program,
                                                    std::string& reason);

}  // namespace checkgame
