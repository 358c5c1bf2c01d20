#include "host_sim/core/host_image.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "host_sim/core/anim_groups.h"
#include "host_sim/core/host_functions.h"
#include "host_sim/platform/host_platform.h"
#include "platform/win_api.h"

namespace hostsim {

namespace {

constexpr uint32_t kPage = 0x1000;

void Protect(uint32_t begin, uint32_t end, win::Dword protect) {
  platform::ProtectImagePages(begin, end, protect);
}

// The pages of an image as the game's loader leaves them: headers read-only, then code, read-only
// data and writable data. A program whose sections all carry the write flag has its code copy-on-
// write and one copy-on-write data section for everything after the code.
void ProtectImage(uint32_t codeEnd, uint32_t readOnlyEnd, bool copyOnWrite) {
  constexpr uint32_t kCodeBase = kImageBase + kPage;
  Protect(kImageBase, kCodeBase, win::kPageReadOnly);
  if (copyOnWrite) {
    Protect(kCodeBase, codeEnd, win::kPageExecuteWriteCopy);
    Protect(codeEnd, kImageEnd, win::kPageWriteCopy);
    return;
  }
  Protect(kCodeBase, codeEnd, win::kPageExecuteRead);
  Protect(codeEnd, readOnlyEnd, win::kPageReadOnly);
  Protect(readOnlyEnd, kImageEnd, win::kPageReadWrite);
}

void WriteWord(uint32_t address, uint32_t value) {
  std::memcpy(HostImage::At(address), &value, sizeof value);
}

void WriteFloat(uint32_t address, float value) {
  std::memcpy(HostImage::At(address), &value, sizeof value);
}

// The host's own angle-smoothing routine: a real frame-building prologue,
// then the six arguments passed on to the simulated body.
void EmitSmoothingRoutine(uint32_t address, uint32_t body) {
  CodeWriter code(address);
  code.Bytes({0x55, 0x8B, 0xEC});  // push ebp; mov ebp, esp
  code.Bytes({0x83, 0xEC, 0x08});  // sub esp, 8
  for (uint8_t slot = 0x1C; slot >= 0x08; slot -= 4) code.PushEbpSlot(slot);
  code.CallTo(body);
  code.AddEsp(24);
  code.Bytes({0xC9, 0xC3});  // leave; ret
}

// A host function's address: a jump to its entry routine.
void EmitEntryStub(uint32_t address, uint32_t body) {
  CodeWriter code(address);
  code.JumpTo(body);
}

}  // namespace

HostImage::HostImage(HostKind kind) : kind_(kind) {
  platform::MapFixed(kImageBase, kImageEnd - kImageBase, "the host image");
  ResetHostState();
  const HostKindInfo& info = DescriptionOf(kind);
  uint32_t codeEnd = 0x670000;
  uint32_t readOnlyEnd = 0x670000;
  if (info.title == HostTitle::Three) {
    BuildTitle(Title3Tables());
  } else if (info.title == HostTitle::V) {
    BuildTitle(TitleVTables());
    if (info.lcsMarker) WriteWord(kTitleVMarkerAddress, 0x2E73636C);
    BuildAnimGroups(*this);
  } else if (info.releaseProbe != 0) {
    WriteWord(info.releaseProbe, 0xB85548EC);
  }
  if (tables_ != nullptr) {
    codeEnd = tables_->codeEnd;
    readOnlyEnd = tables_->readOnlyEnd;
  }
  ProtectImage(codeEnd, readOnlyEnd, info.copyOnWrite);
}

HostImage::~HostImage() {
  platform::UnloadLibraries();
  platform::ForgetImagePages();
  platform::UnmapFixed(kImageBase, kImageEnd - kImageBase);
}

void HostImage::BuildTitle(const TitleTables& tables) {
  tables_ = &tables;
  const bool title3 = &tables == &Title3Tables();
  BuildTitleCode(tables, title3 ? kHostFollowUpdate3 : kHostFollowUpdateV,
                 title3 ? kHostBinderTarget3 : kHostBinderTargetV);
  BuildTitleData(tables);
}

void HostImage::BuildTitleCode(const TitleTables& tables, uint32_t hostFollowUpdate,
                               uint32_t binderTarget) {
  // Start-up code: the title's signature and the release probe bytes.
  WriteWord(tables.signatureAddress, tables.signatureValue);
  WriteWord(tables.probeAddress, 0xB85548EC);

  EmitSmoothingRoutine(tables.smoothingRoutine, HostSmoothAngleBody());
  char name[64];
  CodeWriter routines(kSimCodeBase);
  for (uint32_t site : tables.followCalls) {
    std::snprintf(name, sizeof name, "follow call 0x%06X", site);
    followCallers_.push_back(
        EmitCaller(routines, name, site, hostFollowUpdate, CallForm::Thiscall, 4));
  }
  for (uint32_t site : tables.orbitXCalls) {
    std::snprintf(name, sizeof name, "orbit-x call 0x%06X", site);
    orbitXCallers_.push_back(
        EmitCaller(routines, name, site, tables.padOrbitX, CallForm::Thiscall, 0));
  }
  for (uint32_t site : tables.orbitYCalls) {
    std::snprintf(name, sizeof name, "orbit-y call 0x%06X", site);
    orbitYCallers_.push_back(
        EmitCaller(routines, name, site, tables.padOrbitY, CallForm::Thiscall, 0));
  }
  binderCaller_ =
      EmitCaller(routines, "binder call", tables.binderCall, binderTarget, CallForm::Cdecl, 0);
  // A host camera's own call of the smoothing routine, placed in our area.
  const uint32_t smoothingCall = kSimCodeEnd - 0x100;
  smoothingCaller_ = EmitCaller(routines, "smoothing call", smoothingCall, tables.smoothingRoutine,
                                CallForm::Cdecl, 6);
  // Every host function's address leads to an entry that checks how it was called.
  ForgetHostEntries();
  for (const HostFunctionEntry& entry :
       HostFunctionEntries(tables, &tables == &Title3Tables(), hostFollowUpdate, binderTarget)) {
    EmitEntryStub(entry.address, EmitHostEntry(routines, entry.signature));
  }
  if (routines.here() >= smoothingCall) throw std::logic_error("caller routines overflow");
}

void HostImage::BuildTitleData(const TitleTables& tables) {
  WriteFloat(tables.timeStep, 1.0f);
  WriteWord(tables.renderCameraPointer, kRenderCamera);
  WriteFloat(kRenderCamera + 0x80, 0.9f);
  if (IsTitleV(kind_)) {
    // The host's own zoom distances, before any plug-in rewrites them.
    for (uint32_t i = 0; i < 15; ++i) WriteFloat(kTitleVZoomTable + 4 * i, 0.25f + 0.5f * i);
  }
}

}  // namespace hostsim
