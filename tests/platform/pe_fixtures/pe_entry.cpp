// The PE twin of fixture_entry: records its static initialisation and each DllMain call in the
// test program's probe (found through GetProcAddress on the program) and answers attach as the
// test asks.
#include "platform/win_api.h"
#include "tests/platform/fixtures/entry_probe.h"

// The image's own base, as the linker places it.
extern "C" char __ImageBase;

namespace {

using ProbeFn = EntryProbe*(CC_CDECL*)();

// The test program's probe, or null when the program offers none.
EntryProbe* Probe() {
  win::Module program = nullptr;
  GetModuleHandleExA(win::kModuleFlagUnchangedRefcount, nullptr, &program);
  const auto probe = reinterpret_cast<ProbeFn>(GetProcAddress(program, "PeFixtureProbe"));
  return probe != nullptr ? probe() : nullptr;
}

// Appends one call to the probe.
void Record(void* module, win::Dword reason) {
  EntryProbe* probe = Probe();
  if (probe == nullptr) return;
  constexpr int kCapacity = sizeof probe->calls / sizeof probe->calls[0];
  if (probe->callCount < kCapacity) {
    probe->calls[probe->callCount] = {kEntryFixture, module, reason, &__ImageBase};
  }
  ++probe->callCount;
}

// Records that static initialisers ran, so a test sees them come before DllMain.
struct InitMark {
  InitMark() { Record(nullptr, kStaticInitMark); }
} initMark;

}  // namespace

extern "C" win::Bool CC_STDCALL DllMain(void* module, win::Dword reason, void* reserved) {
  (void)reserved;
  Record(module, reason);
  EntryProbe* probe = Probe();
  if (reason != win::kDllProcessAttach || probe == nullptr) return win::kTrue;
  if (probe->referenceSelfOnAttach) {
    win::Module self = nullptr;
    GetModuleHandleExW(win::kModuleFlagFromAddress, reinterpret_cast<const win::WChar*>(&DllMain),
                       &self);
    probe->selfLookup = self;
  }
  return probe->attachResult;
}
