/*
 * Ties the image, its scene and the loaded libraries into one lifetime, leaving the library folder
 * and the write record to the platform layer, where they are shared by the process.
 */
#include "host_sim/session/host_session.h"

namespace hostsim {

HostSession::HostSession(HostKind kind, const std::string& libraryFolder)
    : ownLibraryFolder_(!libraryFolder.empty()) {
  if (ownLibraryFolder_) platform::SetLibraryFolder(libraryFolder);
  image_ = std::make_unique<HostImage>(kind);
}

HostSession::~HostSession() {
  scene_.reset();
  UnloadLibraries();
  image_.reset();
}

HostScene& HostSession::scene() {
  // Built on first use even through a const session, which is why scene_ is mutable.
  if (!scene_) scene_ = std::make_unique<HostScene>(*image_);
  return *scene_;
}

const HostScene& HostSession::scene() const {
  if (!scene_) scene_ = std::make_unique<HostScene>(*image_);
  return *scene_;
}

void* HostSession::Load(const std::string& path) {
  void* module = LoadPlugin(path);
  if (module != nullptr) loaded_.push_back({path, module});
  return module;
}

std::string HostSession::LoadFailure(const std::string& path) const {
  return PluginLoadFailure(path, kind());
}

void HostSession::StartRecordingWrites() {
  platform::StartWriteRecord();
}

std::vector<platform::HostWrite> HostSession::writes() const {
  return platform::RecordedWrites();
}

void HostSession::UnloadLibraries() {
  platform::UnloadLibraries();
  loaded_.clear();
  // Only a session that set the folder clears it; dropping the flag keeps the destructor's second
  // call from clearing it again.
  if (ownLibraryFolder_) platform::SetLibraryFolder("");
  ownLibraryFolder_ = false;
}

}  // namespace hostsim
