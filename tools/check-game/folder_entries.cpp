/*
 * Matches directory entries by lower-cased file name, and builds on that match the list of folders
 * searched for plug-ins.
 */
#include "tools/check-game/folder_entries.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace checkgame {

namespace fs = std::filesystem;

namespace {

// Folders beside the game where ASI loaders also look for plug-ins.
constexpr const char* kPluginFolders[] = {"scripts", "plugins"};

}  // namespace

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::optional<fs::path> EntryNamed(const fs::path& folder, const std::string& name) {
  std::error_code error;
  // A folder that cannot be opened sets `error` and yields the end iterator, so the search finds
  // nothing instead of throwing.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (Lower(entry.path().filename().string()) == Lower(name)) return entry.path();
  }
  return std::nullopt;
}

std::vector<fs::path> PluginFolders(const fs::path& folder) {
  // The folder itself goes in first, unchecked, so the list is never empty.
  std::vector<fs::path> folders{folder};
  for (const char* sub : kPluginFolders) {
    if (std::optional<fs::path> subFolder = EntryNamed(folder, sub)) folders.push_back(*subFolder);
  }
  return folders;
}

}  // namespace checkgame
