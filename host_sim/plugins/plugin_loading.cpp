/*
 * Passes plug-in loading, freeing and symbol lookup on to the platform layer, and words the
 * message for a load that failed.
 */
#include "host_sim/plugins/plugin_loading.h"

#include "host_sim/platform/host_platform.h"
#include "host_sim/plugins/plugin_symbols.h"
#include "platform/win_api.h"

namespace hostsim {

void* LoadPlugin(const std::string& path) {
  return platform::LoadLibraryFile(path);
}

bool FreePlugin(void* module) {
  return platform::FreeLibraryOnce(module);
}

std::string PluginFileFault() {
  return platform::LibraryFileFault();
}

std::string PluginLoadFailure(const std::string& path, HostKind kind) {
  // The loader's fault carries no path, so ask for it before another load is tried; an empty one
  // means the plug-in itself refused.
  const std::string fault = PluginFileFault();
  if (!fault.empty()) return "cannot load " + path + ": " + fault;
  return path + " refused to load into " + HostKindName(kind);
}

void* PluginSymbol(void* module, const char* symbol) {
  return platform::FindSymbol(static_cast<win::Module>(module), symbol);
}

std::string BuiltFileBesideProgram(const std::string& fileName) {
  return platform::BuiltPlugin(fileName);
}

}  // namespace hostsim
