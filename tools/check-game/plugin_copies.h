// The copies of one of our plug-ins a loader would load: every .asi file whose name starts with
// the plug-in's name ("Orvane.asi", "orvane (1).asi", "Orvane-old.asi"), in the game folder,
// "scripts" and "plugins", and the version each carries.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pe/pe_resources.h"

namespace checkgame {

struct PluginCopy {
  std::filesystem::path path;
  std::string notLoadable;  // why the loader cannot load it; empty when it can
  std::optional<pe::FileVersion> version;
  std::string noVersion;  // why it carries no version, when it carries none
};

// The copies of the plug-in named `name` ("Orvane"), in the order loaders load them: the game
// folder's first, then those of "scripts" and of "plugins", by name within each folder.
std::vector<PluginCopy> FindPluginCopies(const std::filesystem::path& folder,
                                         const std::string& name);

// The version of a release ("1.0.0") as its files' version resources give it (1.0.0.0).
pe::FileVersion ReleaseFileVersion(const std::string& release);

}  // namespace checkgame
