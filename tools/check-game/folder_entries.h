// Finding files in a game folder as Windows does: names in any letter case.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace checkgame {

// The text in lower case (ASCII).
std::string Lower(std::string text);

// An entry of `folder` whose name equals `name` in any letter case.
std::optional<std::filesystem::path> EntryNamed(const std::filesystem::path& folder,
                                                const std::string& name);

// The game folder, then its "scripts" and "plugins" folders (any letter case) where they
// exist: the folders loaders load .asi files from, in the order they load them.
std::vector<std::filesystem::path> PluginFolders(const std::filesystem::path& folder);

}  // namespace checkgame
