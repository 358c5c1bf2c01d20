// The plug-in loader of a game folder: the game loads no .asi file by itself. A loader is a DLL
// named as a system DLL the game loads at its start (Windows looks in the game's folder first),
// lying in the game folder, which loads the .asi files from there and from "scripts" and
// "plugins".
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace checkgame {

// A DLL in the game folder named as one the game loads at its start.
struct LoaderCandidate {
  std::filesystem::path path;
  bool loadable = false;  // a 32-bit Windows program file, which the game can load
  bool loadsAsi = false;  // ... whose bytes name ".asi" files
  std::string whyNot;     // why it is no loader, when it is none
};

// Every DLL in the game folder (any letter case) that a loader may be installed as, in the
// order of the names loaders are installed as.
std::vector<LoaderCandidate> FindLoaderCandidates(const std::filesystem::path& folder);

}  // namespace checkgame
