/*
 * Gathers matching .asi files folder by folder, then opens each as a program file to read its
 * version. A file that cannot be read stays in the list with its reason. Release strings become
 * the same version type, so both can be compared.
 */
#include "tools/check-game/plugin_copies.h"

#include <algorithm>
#include <sstream>
#include <system_error>

#include "pe/pe_file.h"
#include "tools/check-game/folder_entries.h"

namespace checkgame {

namespace fs = std::filesystem;

namespace {

// Whether the file is a copy of the plug-in: an .asi file whose name starts with the plug-in's.
bool IsCopyOf(const fs::directory_entry& entry, const std::string& name) {
  std::error_code error;
  const std::string file = Lower(entry.path().filename().string());
  // With start position 0, rfind can match only at the beginning: "Orvane-old.asi" passes for
  // "Orvane", "my-orvane.asi" does not.
  return entry.is_regular_file(error) && Lower(entry.path().extension().string()) == ".asi" &&
         file.rfind(Lower(name), 0) == 0;
}

PluginCopy Examine(const fs::path& path) {
  PluginCopy copy;
  copy.path = path;
  std::string error;
  const std::optional<pe::PeFile> image = pe::ReadPeFile(path, error);
  if (!image) {
    copy.notLoadable = error;
    return copy;
  }
  pe::FileVersion version{};
  if (pe::ReadFileVersion(image->bytes, &version, &copy.noVersion)) copy.version = version;
  return copy;
}

}  // namespace

std::vector<PluginCopy> FindPluginCopies(const fs::path& folder, const std::string& name) {
  std::vector<PluginCopy> copies;
  for (const fs::path& place : PluginFolders(folder)) {
    std::vector<fs::path> here;
    std::error_code error;
    // With the error code, a folder that cannot be opened yields no entries instead of throwing.
    for (const fs::directory_entry& entry : fs::directory_iterator(place, error)) {
      if (IsCopyOf(entry, name)) here.push_back(entry.path());
    }
    // Directory iteration order is unspecified; sorting per folder keeps the folder order intact.
    std::sort(here.begin(), here.end());
    for (const fs::path& path : here) copies.push_back(Examine(path));
  }
  return copies;
}

pe::FileVersion ReleaseFileVersion(const std::string& release) {
  pe::FileVersion version{};
  std::istringstream parts(release);
  std::string part;
  for (std::size_t i = 0; i < 3 && std::getline(parts, part, '.'); ++i) {
    version[i] = static_cast<uint16_t>(std::stoul(part));
  }
  return version;
}

}  // namespace checkgame
