// check-game: will the plug-ins work if the game starts now? Which build of the game a folder
// holds, its plug-in loader, which of the two plug-ins will install there, the copies of each
// that the loader would load and their versions, and what is wrong with its "Brenmoth.dat".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pe/pe_file.h"
#include "pe/pe_resources.h"
#include "tools/check-game/game_build.h"

namespace checkgame {

// The game's program among the .exe files of a folder (check-game's own
// tools left out): the first, by name, whose build is recognised; without
// one, the largest. `candidates` receives every .exe looked at.
std::optional<std::filesystem::path> FindGameExecutable(
    const std::filesystem::path& folder, std::vector<std::filesystem::path>& candidates);

// The first copy of the plug-in (plugin_copies.h) that a loader loads, from the folder or its
// "scripts" or "plugins" folder.
std::optional<std::filesystem::path> FindPluginFile(const std::filesystem::path& folder,
                                                    const std::string& name);

// Every "Brenmoth.dat" (any letter case) in the folder and in its "scripts"
// and "plugins" folders, in that order.
std::vector<std::filesystem::path> FindDataFiles(const std::filesystem::path& folder);

// The folder whose "Brenmoth.dat" the game reads: ASI loaders make a
// plug-in's own folder the current folder while they load it, and Brenmoth
// opens the file there. The folder of "Brenmoth.asi" when it is there, else
// the game folder, where the zip puts it.
std::filesystem::path DataFolder(const std::filesystem::path& folder);

// Exit status of the command: "will it work if I start the game now?"
enum ExitStatus : int {
  kReady = 0,    // the build is supported, a loader is there and loads a plug-in that installs
                 // here, and the data file the game reads has no errors; warnings may remain
                 // (two copies of a plug-in or two loaders, a version other than check-game's)
  kProblem = 1,  // not ready: the report names each problem and what to do
  kNoGame = 2,   // no readable game program in the folder
};

struct CheckOptions {
  std::filesystem::path folder;
  std::optional<std::filesystem::path> executable;  // instead of searching the folder
  bool details = false;                             // list every address and its bytes
  pe::FileVersion ownVersion{};                     // the release check-game belongs to
};

// Runs the whole check, printing the report lines into `out`; returns the exit status.
int CheckGameFolder(const CheckOptions& options, std::string& out);

}  // namespace checkgame
