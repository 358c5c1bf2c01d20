// Loading plug-ins and libraries into the simulated host as the game's outside loader does, and
// telling why one did not load.
#pragma once

#include <string>

#include "host_sim/core/host_kinds.h"

namespace hostsim {

// Loads a plug-in the way the game's outside loader does (LoadLibraryA: static
// initialisation, then DllMain with process attach). Returns the module
// handle, or null when the plug-in refused to load.
void* LoadPlugin(const std::string& path);

// Gives back one reference to a loaded plug-in, as its loader or another plug-in that loaded
// it may (FreeLibrary); false when the system refused.
bool FreePlugin(void* module);

// After LoadPlugin gave null: why the file itself could not be loaded (not a library, a bad PE
// file, an import the stand-in lacks), from the loader; empty when the plug-in loaded and then
// refused the host (its DllMain answered FALSE), which is the plug-in's own verdict.
std::string PluginFileFault();

// The message for a plug-in that gave null: "cannot load FILE: reason" when the file itself
// could not be loaded, else "FILE refused to load into HOST".
std::string PluginLoadFailure(const std::string& path, HostKind kind);

// The path of a plug-in or stand-in library built beside the host-sim program.
std::string BuiltFileBesideProgram(const std::string& fileName);

}  // namespace hostsim
