// The simulated host: a 32-bit image mapped at the host's fixed addresses.
//
// The image holds real x86 code where the host's code matters (hook sites,
// caller routines, function entry stubs) and the host's data records. It is
// written from our own description of the host, never from the plug-ins'.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host_sim/calls/call_sites.h"
#include "host_sim/core/host_kinds.h"
#include "host_sim/core/host_memory.h"
#include "host_sim/core/title_tables.h"

namespace hostsim {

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

}  // namespace hostsim
