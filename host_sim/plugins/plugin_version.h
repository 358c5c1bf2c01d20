// The version a plug-in file says it is, as Windows' file properties show it.
#pragma once

#include <string>

namespace hostsim {

// "1.0.0.0" from a PE file's version resource; for a file without one, "none" and why: the
// Linux build's ELF libraries carry no version resource, which only PE files have.
std::string PluginVersion(const std::string& path);

}  // namespace hostsim
