#include "camera_plugin/entry.h"

#include <bit>
#include <span>

#include "camera_plugin/debug_menu.h"
#include "camera_plugin/follow/camera_tables.h"
#include "camera_plugin/hooks.h"
#include "camera_plugin/host_address_table.h"
#include "camera_plugin/host_sites.h"
#include "camera_plugin/patch.h"

PLUGIN_DLLMAIN;

namespace orvane {

uint8_t lcsVariant = 0;

namespace {

constexpr int32_t kSupportedTitle3 = 1;
constexpr int32_t kSupportedTitleV = 4;

// The code address of a hook target.
HostAddress AddressOfTarget(HookTarget target) {
  switch (target) {
    case HookTarget::SmoothAngle:
      return AddressOf(&SmoothAngle);
    case HookTarget::EnterFollowTitle3:
      return AddressOf(&EnterFollowTitle3);
    case HookTarget::EnterFollowTitleV:
      return AddressOf(&EnterFollowTitleV);
    case HookTarget::GuardOrbitAxisX:
      return AddressOf(&GuardOrbitAxisX);
    case HookTarget::GuardOrbitAxisY:
      return AddressOf(&GuardOrbitAxisY);
  }
  return 0;
}

// Writes the title's hooks in order. A site whose page cannot be made
// writable is skipped; the other hooks still go in.
void InstallHooks(std::span<const HookSite> sites) {
  for (const HookSite& site : sites) {
    const HostAddress target = AddressOfTarget(site.target);
    if (site.kind == SiteKind::RoutineJump) {
      WriteRoutineJump(site.address, target);
    } else {
      WriteCallTarget(site.address, target);
    }
  }
}

// Writes the zoom-distance table into title V, one float at a time.
void WriteZoomTable() {
  HostAddress address = kTitleVZoomTable;
  for (const auto& row : ZoomDistanceTable) {
    for (const float value : row) {
      WriteDataWord(address, std::bit_cast<uint32_t>(value));
      address += sizeof(float);
    }
  }
}

// Redirects the host's binder call to BindDebugMenu, keeping the target it
// has now (which may already be another plug-in's) for the binder to call.
void ChainBinderCall() {
  const HostAddress site = hostAddressTable.binderCallSite;
  binderChainTarget = DecodeCallTarget(site);
  WriteCallTarget(site + 1, AddressOf(&BindDebugMenu));
}

// Whether the four code bytes of a signature are present.
bool Matches(const CodeSignature& signature) {
  uint32_t value = 0;
  return ReadHostWord(signature.address, &value) && value == signature.value;
}

// Takes a reference on our own module, so a single release cannot unload the
// code the host's rewritten calls point into.
void PinOwnModule() {
  win::Module self = nullptr;
  GetModuleHandleExW(win::kModuleFlagFromAddress, reinterpret_cast<const win::WChar*>(&DllMain),
                     &self);
}

// Installs the title-3 hooks, if the probe agrees this is the supported build.
win::Bool AttachTitle3() {
  if (HostTitleRelease != kSupportedTitle3) return win::kFalse;
  InstallHooks(kTitle3Hooks);
  ChainBinderCall();
  return win::kTrue;
}

// Installs the title-V hooks and zoom table, if the probe agrees.
win::Bool AttachTitleV() {
  if (HostTitleRelease != kSupportedTitleV) return win::kFalse;
  lcsVariant = Matches(kLcsMarker) ? 1 : 0;
  InstallHooks(kTitleVHooks);
  WriteZoomTable();
  ChainBinderCall();
  return win::kTrue;
}

// Process attach: recognise the host and install its hooks, or refuse to load.
win::Bool Attach() {
  PinOwnModule();
  if (Matches(kTitle3Signature)) return AttachTitle3();
  if (Matches(kTitleVSignature)) return AttachTitleV();
  return win::kFalse;
}

}  // namespace

}  // namespace orvane

PLUGIN_DLLMAIN {
  (void)module;
  (void)reserved;
  if (reason != win::kDllProcessAttach) return win::kTrue;
  return orvane::Attach();
}
