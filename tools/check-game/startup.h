// How check-game was started: the folder it checks when given none, and whether its window
// closes as soon as it ends.
#pragma once

#include <filesystem>

namespace checkgame {

// The folder checked when no game folder is given. Windows: the folder of check-game.exe
// itself, which the release puts in the game folder. Linux: the current folder, as for any
// command started from a shell (the Linux build lies in the build folder, not the game's).
std::filesystem::path FolderItStandsIn();

// How many processes share check-game's console: 1 when the console is its own (Windows
// opened one for it, as when it is started from Explorer), more when it was started from a
// console window, 0 where there is no console to ask (Linux, or no console at all).
unsigned ConsoleProcessCount();

// Whether check-game waits for Enter before it ends: only when its console is its own, which
// closes, report and all, as soon as it ends. From a console window it never waits.
bool WaitsForEnter(unsigned consoleProcessCount);

}  // namespace checkgame
