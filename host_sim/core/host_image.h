// The simulated host: a 32-bit image mapped at the host's fixed addresses.
//
// The image holds real x86 code where the host's code matters (hook sites,
// caller routines, function entry stubs) and the host's data records. It is
// written from our own description of the host, never from the plug-ins'.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host_sim/calls/call_sites.h"
#include "host_sim/core/host_memory.h"
#include "host_sim/core/title_tables.h"

namespace hostsim {

// The hosts the simulator can build. The -Protected ones are the same builds laid out as a
// program whose sections all carry the write flag (common in copy-protected programs): their code
// pages read as PAGE_EXECUTE_WRITECOPY and their data pages as PAGE_WRITECOPY until written.
enum class HostKind {
  Title3,
  TitleV,
  TitleVLcs,
  Title3Protected,
  TitleVProtected,
  TitleVLcsProtected,
  Release2,
  Release3,
  Release5,
  Release6,
  Unknown
};

// "title3", "titleV", "titleV-lcs", "title3-protected", ..., "release2", ..., "unknown".
std::optional<HostKind> ParseHostKind(std::string_view name);
const char* HostKindName(HostKind kind);
// Every host name, comma-separated, for help texts.
std::string AllHostKindNames();
bool IsTitle3(HostKind kind);  // the supported title-3 build, in either layout
bool IsTitleV(HostKind kind);  // the supported title-V build, with or without the marker
bool HasCopyOnWriteSections(HostKind kind);  // the -protected layout

// Maps the image for one host and builds its code and data. One per process.
// Host memory (host_memory.h) is reached through the image too: HostImage::Read, ::Poke.
class HostImage : public HostMemory {
 public:
  explicit HostImage(HostKind kind);
  ~HostImage();
  HostImage(const HostImage&) = delete;
  HostImage& operator=(const HostImage&) = delete;

  HostKind kind() const { return kind_; }
  // The supported title's tables, or null for any other host.
  const TitleTables* tables() const { return tables_; }

  // The routines that execute the host's hooked calls (supported titles only).
  const std::vector<HostCaller>& followCallers() const { return followCallers_; }
  const std::vector<HostCaller>& orbitXCallers() const { return orbitXCallers_; }
  const std::vector<HostCaller>& orbitYCallers() const { return orbitYCallers_; }
  const HostCaller& binderCaller() const { return binderCaller_; }
  // A host camera's call of the angle-smoothing routine (cdecl, six words).
  const HostCaller& smoothingCaller() const { return smoothingCaller_; }

  // The render-camera object the host's pointer variable holds.
  static constexpr uint32_t kRenderCamera = 0x9E0000;

 private:
  void BuildTitle(const TitleTables& tables);
  void BuildTitleCode(const TitleTables& tables, uint32_t hostFollowUpdate, uint32_t binderTarget);
  void BuildTitleData(const TitleTables& tables);

  HostKind kind_;
  const TitleTables* tables_ = nullptr;
  std::vector<HostCaller> followCallers_;
  std::vector<HostCaller> orbitXCallers_;
  std::vector<HostCaller> orbitYCallers_;
  HostCaller binderCaller_{};
  HostCaller smoothingCaller_{};
};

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
