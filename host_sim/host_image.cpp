/*
 * Builds a simulated host in memory at its fixed address and takes it down again. The constructor
 * maps the whole range writable, resets the shared HostState, writes code and data for the chosen
 * kind, and only then sets the page protections. For a title, each host function's address gets a
 * jump to its body in host_functions.cpp, and small caller routines are emitted around the call
 * sites so that a test can enter them. The other kinds get at most one probe word. The destructor
 * unloads the libraries before it unmaps the image.
 */
#include "host_sim/host_image.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "host_sim/anim_groups.h"
#include "host_sim/host_functions.h"
#include "platform/standin/standin.h"
#include "platform/win_api.h"

namespace hostsim {

namespace {

constexpr uint32_t kPage = 0x1000;

struct KindName {
  HostKind kind;
  const char* name;
};
// Searched in both directions, by name and by kind; a kind without a row here cannot be parsed and
// prints as "?".
constexpr std::array<KindName, 8> kKindNames{{
    {HostKind::Title3, "title3"},
    {HostKind::TitleV, "titleV"},
    {HostKind::TitleVLcs, "titleV-lcs"},
    {HostKind::Release2, "release2"},
    {HostKind::Release3, "release3"},
    {HostKind::Release5, "release5"},
    {HostKind::Release6, "release6"},
    {HostKind::Unknown, "unknown"},
}};

// The Linux protection that stands for a Windows one.
int LinuxProtection(win::Dword protect) {
  switch (protect) {
    case win::kPageReadOnly:
      return PROT_READ;
    case win::kPageReadWrite:
      return PROT_READ | PROT_WRITE;
    case win::kPageExecute:
    case win::kPageExecuteRead:
      return PROT_READ | PROT_EXEC;
    case win::kPageExecuteReadWrite:
      return PROT_READ | PROT_WRITE | PROT_EXEC;
    // A protection not listed above becomes no access at all, so touching such a page faults.
    default:
      return PROT_NONE;
  }
}

void Protect(uint32_t begin, uint32_t end, win::Dword protect) {
  // An empty range is normal: a host without title tables has codeEnd equal to readOnlyEnd, which
  // leaves no read-only part to protect.
  if (end <= begin) return;
  if (mprotect(HostImage::At(begin), end - begin, LinuxProtection(protect)) != 0) {
    throw std::runtime_error("mprotect of the host image failed");
  }
  standin::RegisterRegion(begin, end - begin, protect);
}

void WriteWord(uint32_t address, uint32_t value) {
  // Works only on writable pages, so writes to the code area have to come before the constructor's
  // Protect calls.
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
  // Pushes the last argument first, as a cdecl call needs: slots 0x1C, 0x18, 0x14, 0x10, 0x0C and
  // 0x08, which is six words. The 24 bytes dropped after the call are those same six words.
  for (uint8_t slot = 0x1C; slot >= 0x08; slot -= 4) code.PushEbpSlot(slot);
  code.CallTo(body);
  code.AddEsp(24);
  code.Bytes({0xC9, 0xC3});  // leave; ret
}

// A host function's entry: a jump to its simulated body.
void EmitEntryStub(uint32_t address, uint32_t body) {
  CodeWriter code(address);
  // A jump, unlike a call, leaves the registers, the arguments and the return address as the
  // caller set them, so the body returns straight to the host's caller. The body must therefore
  // have the call form of the function it stands for.
  code.JumpTo(body);
}

}  // namespace

// The match is exact, including case; an unlisted name gives nullopt, while "unknown" is itself a
// valid kind.
std::optional<HostKind> ParseHostKind(std::string_view name) {
  for (const KindName& entry : kKindNames) {
    if (name == entry.name) return entry.kind;
  }
  return std::nullopt;
}

const char* HostKindName(HostKind kind) {
  for (const KindName& entry : kKindNames) {
    if (kind == entry.kind) return entry.name;
  }
  return "?";
}

bool IsTitle3(HostKind kind) {
  return kind == HostKind::Title3;
}
// Both kinds are built from the same tables; TitleVLcs differs in the constructor by one marker
// word.
bool IsTitleV(HostKind kind) {
  return kind == HostKind::TitleV || kind == HostKind::TitleVLcs;
}

HostImage::HostImage(HostKind kind) : kind_(kind) {
  void* mapped = mmap(At(kImageBase), kImageEnd - kImageBase, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  // MAP_FIXED_NOREPLACE refuses a range already in use instead of replacing it, so a second
  // HostImage cannot be made while one is alive.
  if (mapped != At(kImageBase)) {
    throw std::runtime_error("cannot map the host image at its fixed address");
  }
  ResetHostState();
  uint32_t codeEnd = 0x670000;
  uint32_t readOnlyEnd = 0x670000;
  if (IsTitle3(kind)) {
    BuildTitle(Title3Tables());
  } else if (IsTitleV(kind)) {
    BuildTitle(TitleVTables());
    if (kind == HostKind::TitleVLcs) WriteWord(kTitleVMarkerAddress, 0x2E73636C);
    BuildAnimGroups(*this);
  } else {
    // The order must match the indexes chosen below: Release5 gives 2, hence kRelease5Probe.
    // Unknown gives -1 and gets no probe.
    const uint32_t probes[] = {kRelease2Probe, kRelease3Probe, kRelease5Probe, kRelease6Probe};
    const int index = kind == HostKind::Release2   ? 0
                      : kind == HostKind::Release3 ? 1
                      : kind == HostKind::Release5 ? 2
                      : kind == HostKind::Release6 ? 3
                                                   : -1;
    if (index >= 0) WriteWord(probes[index], 0xB85548EC);
  }
  // Only a title has tables; the other kinds keep both ends at 0x670000.
  if (tables_ != nullptr) {
    codeEnd = tables_->codeEnd;
    readOnlyEnd = tables_->readOnlyEnd;
  }
  // The four ranges adjoin and cover the image from its base to its end: first page, code,
  // read-only data, writable data.
  Protect(kImageBase, kImageBase + kPage, win::kPageReadOnly);
  Protect(kImageBase + kPage, codeEnd, win::kPageExecuteRead);
  Protect(codeEnd, readOnlyEnd, win::kPageReadOnly);
  Protect(readOnlyEnd, kImageEnd, win::kPageReadWrite);
}

HostImage::~HostImage() {
  // Unloading comes first because a library's detach code may still touch the image.
  standin::UnloadAll();
  standin::ForgetRegions();
  munmap(At(kImageBase), kImageEnd - kImageBase);
}

void HostImage::PokeBytes(uint32_t address, const void* bytes, uint32_t size) {
  // Rounds out to whole pages, since mprotect works on nothing smaller: 4 bytes at 0x401FFE give
  // 0x401000 to 0x403000.
  const uint32_t first = address & ~(kPage - 1);
  const uint32_t end = (address + size + kPage - 1) & ~(kPage - 1);
  const win::Dword protect = standin::ProtectionAt(address);
  mprotect(At(first), end - first, PROT_READ | PROT_WRITE | PROT_EXEC);
  std::memcpy(At(address), bytes, size);
  mprotect(At(first), end - first, LinuxProtection(protect));
}

void HostImage::BuildTitle(const TitleTables& tables) {
  tables_ = &tables;
  // Told apart by address, which relies on Title3Tables returning the same object on every call.
  const bool title3 = &tables == &Title3Tables();
  BuildTitleCode(tables, title3 ? kHostFollowUpdate3 : kHostFollowUpdateV,
                 title3 ? kHostBinderTarget3 : kHostBinderTargetV);
  BuildTitleData(tables);
}

void HostImage::BuildTitleCode(const TitleTables& tables, uint32_t hostFollowUpdate,
                               uint32_t binderTarget) {
  const SimFunctions& sim = SimFunctionAddresses();
  // Start-up code: the title's signature and the release probe bytes.
  WriteWord(tables.signatureAddress, tables.signatureValue);
  WriteWord(tables.probeAddress, 0xB85548EC);

  EmitSmoothingRoutine(tables.smoothingRoutine, sim.hostSmoothAngle);
  for (int i = 0; i < 4; ++i) EmitEntryStub(tables.padQuery[i], sim.padQuery[i]);
  EmitEntryStub(tables.padOrbitX, sim.padOrbitX);
  EmitEntryStub(tables.padOrbitY, sim.padOrbitY);
  EmitEntryStub(tables.padSteer, sim.padSteer);
  EmitEntryStub(tables.lineOfSight, sim.lineOfSight);
  EmitEntryStub(tables.sphereTest, sim.sphereTest);
  EmitEntryStub(tables.waterLevelAt, sim.waterLevelAt);
  EmitEntryStub(tables.setNearClip, sim.setNearClip);
  EmitEntryStub(tables.notifyTurret, sim.notifyTurret);
  EmitEntryStub(tables.matrixAttach, sim.matrixAttach);
  EmitEntryStub(tables.matrixUpdate, sim.matrixUpdate);
  EmitEntryStub(hostFollowUpdate, sim.hostFollowUpdate);
  EmitEntryStub(binderTarget, sim.binderTarget);
  EmitEntryStub(kForeignBinderTarget, sim.foreignBinderTarget);

  char name[64];
  // One writer places all the site callers one after another from kSimCodeBase, so here()
  // afterwards is the end of the area used.
  CodeWriter routines(kSimCodeBase);
  for (uint32_t site : tables.followCalls) {
    std::snprintf(name, sizeof name, "follow call 0x%06X", site);
    // The final 4 is the number of stack words and must agree with HostFollowUpdate, which takes
    // four besides the object.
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
  // Targets the routine in the image, not its simulated body, so the call runs whatever code
  // stands at that address by then.
  smoothingCaller_ = EmitCaller(routines, "smoothing call", smoothingCall, tables.smoothingRoutine,
                                CallForm::Cdecl, 6);
  // The callers grow up towards the smoothing call, placed 0x100 bytes before the end; reaching it
  // would mean overwritten code, so building stops here.
  if (routines.here() >= smoothingCall) throw std::logic_error("caller routines overflow");
}

void HostImage::BuildTitleData(const TitleTables& tables) {
  WriteFloat(tables.timeStep, 1.0f);
  WriteWord(tables.renderCameraPointer, kRenderCamera);
  // The host finds the camera through the pointer written just above; this is the field
  // SetNearClip overwrites.
  WriteFloat(kRenderCamera + 0x80, 0.9f);
  if (IsTitleV(kind_)) {
    // The host's own zoom distances, before any plug-in rewrites them.
    for (uint32_t i = 0; i < 15; ++i) WriteFloat(kTitleVZoomTable + 4 * i, 0.25f + 0.5f * i);
  }
}

void* LoadPlugin(const std::string& path) {
  return LoadLibraryA(standin::ToWindowsPath(path).c_str());
}

std::string BuiltFileBesideProgram(const std::string& fileName) {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return fileName;
  // readlink adds no terminating zero, so the length has to be passed along.
  std::string path(self, static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/') + 1) + fileName;
}

}  // namespace hostsim
