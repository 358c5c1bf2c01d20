// One host session: the simulated host's image, the followed vehicle's scene in it, the plug-ins
// and libraries loaded into it, and the record of the writes they made into the host.
//
// Every host-sim command that brings up a host and loads a plug-in does it through a session,
// so a host is brought up, loaded into and taken down one way. One session per process at a time:
// the host image lies at fixed addresses.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host_sim/core/host_image.h"
#include "host_sim/core/host_scene.h"
#include "host_sim/platform/host_platform.h"
#include "host_sim/plugins/plugin_loading.h"

namespace hostsim {

// A plug-in or library a session loaded, by the path it was loaded from.
struct LoadedLibrary {
  std::string path;
  void* module;
};

class HostSession {
 public:
  // Maps and builds the host. `libraryFolder`, when given, is where a library named without a
  // path is found first, as the game's own folder is found by its loader, until the session
  // ends.
  explicit HostSession(HostKind kind, const std::string& libraryFolder = "");
  // The scene goes first, then what was loaded, then the image.
  ~HostSession();
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

  HostKind kind() const { return image_->kind(); }
  HostImage& image() { return *image_; }
  const HostImage& image() const { return *image_; }

  // The followed vehicle's scene, placed in the image when it is first asked for (supported
  // titles only): a command places it where its host would have one.
  HostScene& scene();
  const HostScene& scene() const;

  // Loads a plug-in or library as the game's loader does (plugin_loading.h: LoadPlugin); null
  // when it refused or could not be loaded, and then LoadFailure says why.
  void* Load(const std::string& path);
  // The message for a load that gave null: the file's fault, or its refusal of this host.
  std::string LoadFailure(const std::string& path) const;
  // What loaded, in order.
  const std::vector<LoadedLibrary>& loaded() const { return loaded_; }

  // Starts the record of writes into the host image afresh.
  void StartRecordingWrites();
  // The writes since StartRecordingWrites, in the order their protection brackets closed.
  std::vector<platform::HostWrite> writes() const;

  // Unloads what was loaded, so nothing of it runs past this point; the image stays.
  void UnloadLibraries();

 private:
  std::unique_ptr<HostImage> image_;
  mutable std::unique_ptr<HostScene> scene_;
  std::vector<LoadedLibrary> loaded_;
  bool ownLibraryFolder_ = false;
};

}  // namespace hostsim
