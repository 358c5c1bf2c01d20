#include "tools/check-game/plugin_loader.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "pe/pe_file.h"
#include "tools/check-game/folder_entries.h"

namespace checkgame {

namespace fs = std::filesystem;

namespace {

// The names loaders are installed as: DLLs of the system (and two the games bring) that a game
// of this kind loads at its start, which Windows looks for in the game's folder first.
constexpr const char* kLoaderNames[] = {
    "dinput8.dll", "dinput.dll",  "dsound.dll",  "winmm.dll",      "version.dll",
    "d3d8.dll",    "d3d9.dll",    "d3d11.dll",   "dxgi.dll",       "msacm32.dll",
    "wininet.dll", "winhttp.dll", "binkw32.dll", "vorbisFile.dll", "xlive.dll",
};

// Whether the bytes name ".asi" (any letter case) as text of one or of two bytes a character,
// as a loader does to find the plug-ins.
bool NamesAsiFiles(const std::vector<uint8_t>& bytes) {
  const auto matches = [&bytes](std::size_t at, std::size_t step) {
    static constexpr std::array<char, 4> kAsi = {'.', 'a', 's', 'i'};
    for (std::size_t i = 0; i < kAsi.size(); ++i) {
      const std::size_t place = at + i * step;
      if (std::tolower(bytes[place]) != kAsi[i]) return false;
      if (step == 2 && bytes[place + 1] != 0) return false;
    }
    return true;
  };
  for (std::size_t at = 0; at + 4 <= bytes.size(); ++at) {
    if (bytes[at] != '.') continue;
    if (matches(at, 1)) return true;
    if (at + 8 <= bytes.size() && matches(at, 2)) return true;
  }
  return false;
}

LoaderCandidate Examine(const fs::path& path) {
  LoaderCandidate candidate;
  candidate.path = path;
  std::string error;
  const std::optional<pe::PeFile> image = pe::ReadPeFile(path, error);
  if (!image) {
    candidate.whyNot = error;
    return candidate;
  }
  candidate.loadable = true;
  candidate.loadsAsi = NamesAsiFiles(image->bytes);
  if (!candidate.loadsAsi) candidate.whyNot = "it names no .asi file";
  return candidate;
}

}  // namespace

std::vector<LoaderCandidate> FindLoaderCandidates(const fs::path& folder) {
  std::vector<LoaderCandidate> found;
  for (const char* name : kLoaderNames) {
    if (const std::optional<fs::path> file = EntryNamed(folder, name)) {
      found.push_back(Examine(*file));
    }
  }
  return found;
}

}  // namespace checkgame
