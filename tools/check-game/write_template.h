// check-game --write-template: the template Brenmoth writes on its first start, written from the
// game's program file into a file of the player's.
#pragma once

#include <filesystem>
#include <string>

#include "tools/check-game/game_check.h"

namespace checkgame {

// check-game GAMEDIR --write-template FILE: finds the game's program as the folder check does,
// and writes its template into `output`, whole or not at all (through a temporary file beside
// it, renamed into place, in text mode as the plug-in writes it). Like the plug-in, it leaves a
// file with any content as it is. Appends what it did, or why not, to `out`; returns the
// command's exit status (kReady: written, kProblem: nothing written, kNoGame: no program).
int WriteTemplateOfGame(const CheckOptions& options, const std::filesystem::path& output,
                        std::string& out);

}  // namespace checkgame
