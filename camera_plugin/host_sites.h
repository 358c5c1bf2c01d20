// Fixed host locations of the plug-in frame: how each title is recognised,
// where its hooks go, and where its camera director keeps the active mode.
#pragma once

#include <cstdint>

#include "camera_plugin/host_memory.h"

namespace orvane {

// A title is recognised by four code bytes of its start-up code.
struct CodeSignature {
  HostAddress address;
  uint32_t value;
};
constexpr CodeSignature kTitle3Signature{0x5C1E70, 0x53E58955};  // 55 89 E5 53
constexpr CodeSignature kTitleVSignature{0x667BF5, 0xB85548EC};  // EC 48 55 B8

// Title V carries "lcs." here in the variant whose special vehicles differ.
constexpr CodeSignature kLcsMarker{0x68CFCC, 0x2E73636C};

// Where title V keeps its 15 zoom-distance floats.
constexpr HostAddress kTitleVZoomTable = 0x68AB70;

// What a hook site is rewritten to reach.
enum class HookTarget : uint8_t {
  SmoothAngle,
  EnterFollowTitle3,
  EnterFollowTitleV,
  GuardOrbitAxisX,
  GuardOrbitAxisY,
};

enum class SiteKind : uint8_t {
  RoutineJump,  // 5 bytes over the first instruction of a host routine
  CallTarget,   // the 4-byte displacement field of an E8 call
};

struct HookSite {
  HostAddress address;
  SiteKind kind;
  HookTarget target;
};

// Hook sites in the order they are written.
constexpr HookSite kTitle3Hooks[] = {
    {0x456F40, SiteKind::RoutineJump, HookTarget::SmoothAngle},
    {0x459A55, SiteKind::CallTarget, HookTarget::EnterFollowTitle3},
    {0x459B37, SiteKind::CallTarget, HookTarget::EnterFollowTitle3},
    {0x52260F, SiteKind::CallTarget, HookTarget::GuardOrbitAxisY},
    {0x53D629, SiteKind::CallTarget, HookTarget::GuardOrbitAxisX},
    {0x5225D3, SiteKind::CallTarget, HookTarget::GuardOrbitAxisX},
};
constexpr HookSite kTitleVHooks[] = {
    {0x4864E3, SiteKind::RoutineJump, HookTarget::SmoothAngle},
    {0x483B3C, SiteKind::CallTarget, HookTarget::EnterFollowTitleV},
    {0x483B7A, SiteKind::CallTarget, HookTarget::EnterFollowTitleV},
    {0x483C3D, SiteKind::CallTarget, HookTarget::EnterFollowTitleV},
    {0x57ABAF, SiteKind::CallTarget, HookTarget::GuardOrbitAxisY},
    {0x57AB73, SiteKind::CallTarget, HookTarget::GuardOrbitAxisX},
    {0x5865B9, SiteKind::CallTarget, HookTarget::GuardOrbitAxisX},
};

// The camera director and where it keeps its array of camera-mode records;
// the byte at +0x76 indexes the active one.
struct CameraDirectorSite {
  HostAddress camera;
  uint32_t modeArrayOffset;
  uint32_t modeRecordSize;
};
constexpr CameraDirectorSite kTitle3Director{0x6FACF8, 0x1A4, 0x1A4};
constexpr CameraDirectorSite kTitleVDirector{0x7E4688, 0x188, 0x1CC};
constexpr uint32_t kActiveModeIndexOffset = 0x76;
constexpr uint32_t kModeIdOffset = 0xC;

static_assert(kTitle3Director.camera + kActiveModeIndexOffset == 0x6FAD6E);
static_assert(kTitleVDirector.camera + kActiveModeIndexOffset == 0x7E46FE);
static_assert(kTitle3Director.camera + kTitle3Director.modeArrayOffset + kModeIdOffset == 0x6FAEA8);
static_assert(kTitleVDirector.camera + kTitleVDirector.modeArrayOffset + kModeIdOffset == 0x7E481C);

// The camera-mode identifier of the vehicle follow mode.
constexpr int16_t kFollowModeId = 18;

}  // namespace orvane
