/*
 * Reads the whole file into memory and returns its version as text; a failure to find one also
 * comes back as text, starting with "none".
 */
#include "host_sim/plugins/plugin_version.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "pe/pe_headers.h"
#include "pe/pe_resources.h"

namespace hostsim {

std::string PluginVersion(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (!pe::LooksLikePe(file)) {
    return "none (not a PE file: only Windows files carry a version resource)";
  }
  pe::FileVersion version{};
  std::string problem;
  if (!pe::ReadFileVersion(file, &version, &problem)) return "none (" + problem + ")";
  return pe::VersionText(version);
}

}  // namespace hostsim
