// Start-up of the camera plug-in in each simulated host: what it writes, in
// which order, under which protection, and where it refuses to load.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "host_sim/plugins/plugin_loading.h"
#include "host_sim/plugins/plugin_symbols.h"
#include "tests/camera/host_fixture.h"
#include "tests/rules/camera_writes.h"

namespace camera_test {
namespace {

// Each title's write list is checked byte by byte, on both builds, in
// tests/e2e/startup_writes_test.cpp; here, the protection around each write.
struct TitleCase {
  // BuildHost takes this to choose which simulated host to map. TitleV and TitleVLcs share one
  // write list, so the kind is the only difference between those two cases.
  HostKind kind;
  // The order matters: entry i is matched with the protection changes recorded at positions 2i and
  // 2i + 1, so the list has to follow the order in which the plug-in writes.
  std::vector<rules::CameraWrite> writes;
};

class StartupWrites : public HostTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(StartupWrites, RestoresTheProtectionAfterEachWrite) {
  const TitleCase& title = GetParam();
  BuildHost(title.kind);
  std::vector<win::Dword> before;
  // The protections are sampled after the host is built and before the plug-in loads. Taken later,
  // they would show what the plug-in left behind and the comparison would prove nothing.
  for (const rules::CameraWrite& write : title.writes) {
    before.push_back(standin::ProtectionAt(write.address));
  }
  ASSERT_NE(LoadOrvane(), nullptr);

  const auto& changes = standin::ProtectionChanges();
  // One change opens the page and one closes it, so three writes would need six records. ASSERT
  // stops here on a mismatch, because the loop below indexes changes by position.
  ASSERT_EQ(changes.size(), 2 * title.writes.size());
  for (std::size_t i = 0; i < title.writes.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "write at 0x" << std::hex << title.writes[i].address);
    // Records come in neighbouring pairs: write 0 owns changes 0 and 1, write 1 owns changes 2 and
    // 3. A plug-in that opened several pages first and closed them later would fail here even if
    // the final state were right.
    const standin::ProtectionChange& open = changes[2 * i];
    const standin::ProtectionChange& close = changes[2 * i + 1];
    EXPECT_EQ(open.address, title.writes[i].address);
    EXPECT_EQ(open.requested, win::kPageExecuteReadWrite);
    // The protection reported on opening has to equal the sampled one. This also shows that an
    // earlier write in the list did not leave the page open.
    EXPECT_EQ(open.previous, before[i]);
    EXPECT_EQ(close.address, open.address);
    EXPECT_EQ(close.size, open.size);
    EXPECT_EQ(close.requested, before[i]);
    // Reads the final state itself, since the records above only show what was requested.
    EXPECT_EQ(standin::ProtectionAt(title.writes[i].address), before[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(Titles, StartupWrites,
                         ::testing::Values(TitleCase{HostKind::Title3, rules::Title3Writes()},
                                           TitleCase{HostKind::TitleV, rules::TitleVWrites()},
                                           TitleCase{HostKind::TitleVLcs, rules::TitleVWrites()}),
                         [](const auto& info) {
                           return std::string(info.param.kind == HostKind::Title3   ? "Title3"
                                              : info.param.kind == HostKind::TitleV ? "TitleV"
                                                                                    : "TitleVLcs");
                         });

// Hosts the plug-in must leave alone: other releases, an unknown game, and a
// title-3 image whose start-up code matches the entry test but not the probe.
struct RefusedHost {
  const char* name;
  HostKind kind;
  // When set, the test overwrites a probed value in the built image before loading, so that a host
  // of a supported kind is still refused.
  bool breakProbe;
};

class RefusedHosts : public HostTest, public ::testing::WithParamInterface<RefusedHost> {};

TEST_P(RefusedHosts, LoadFailsAndNoHostByteChanges) {
  BuildHost(GetParam().kind);
  // Has to come before the snapshot below; otherwise the test's own change would count as a
  // difference.
  if (GetParam().breakProbe) HostImage::Poke<uint32_t>(0x5C1E75, 0);
  const std::vector<uint8_t> image(HostImage::At(hostsim::kImageBase),
                                   HostImage::At(hostsim::kImageEnd));

  EXPECT_EQ(LoadOrvane(), nullptr);
  // Read straight after the failed load, since a later API call could replace the thread's last
  // error.
  EXPECT_EQ(GetLastError(), win::kErrorDllInitFailed);
  EXPECT_TRUE(standin::HostWrites().empty());
  // Compares the whole image with the snapshot, so it does not depend on a write having been
  // recorded. The record check above covers the opposite case, a write that leaves the same bytes
  // in place.
  EXPECT_EQ(std::memcmp(image.data(), HostImage::At(hostsim::kImageBase), image.size()), 0);
  // The plug-in took a reference on itself before deciding; Windows unloads a library whose
  // DllMain refused attach all the same, as Microsoft documents for DllMain. (Wine 8.0 keeps
  // it mapped while that reference stands.)
  EXPECT_EQ(standin::FindModule("Orvane.asi"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Hosts, RefusedHosts,
                         ::testing::Values(RefusedHost{"release2", HostKind::Release2, false},
                                           RefusedHost{"release3", HostKind::Release3, false},
                                           RefusedHost{"release5", HostKind::Release5, false},
                                           RefusedHost{"release6", HostKind::Release6, false},
                                           RefusedHost{"unknown", HostKind::Unknown, false},
                                           RefusedHost{"title3_probe_disagrees", HostKind::Title3,
                                                       true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StartupWithoutHost, RefusesToLoadWhenNothingIsMappedAtTheProbeAddresses) {
  // No BuildHost precedes this, so the probe has to cope with unmapped addresses and the load has
  // to fail without crashing the test.
  EXPECT_EQ(hostsim::LoadPlugin(ORVANE_PATH), nullptr);
  standin::UnloadAll();
}

TEST_F(HostTest, TakesOneExtraReferenceOnItsOwnModule) {
  BuildAndLoad(HostKind::TitleV);
  // One reference comes from the load and one from the plug-in itself, giving 2; the single
  // FreeLibrary below brings it to 1, which still keeps the module mapped.
  EXPECT_EQ(standin::ModuleRefCount(module_), 2);
  EXPECT_EQ(FreeLibrary(static_cast<win::Module>(module_)), win::kTrue);
  EXPECT_EQ(standin::ModuleRefCount(module_), 1) << "one release must not unload the hooks";
}

TEST_F(HostTest, OtherNotificationsReturnTrueAndChangeNothing) {
  BuildAndLoad(HostKind::Title3);
  using DllMainFn = win::Bool(CC_STDCALL*)(void*, win::Dword, void*);
  auto dllMain =
      reinterpret_cast<DllMainFn>(GetProcAddress(static_cast<win::Module>(module_), "DllMain"));
  ASSERT_NE(dllMain, nullptr);
  // The load has already recorded its own protection changes. Without clearing them the emptiness
  // check at the end would fail for reasons unrelated to these notifications.
  standin::ClearRecords();
  for (win::Dword reason : {win::kDllThreadAttach, win::kDllThreadDetach, win::kDllProcessDetach}) {
    EXPECT_EQ(dllMain(module_, reason, nullptr), win::kTrue) << "reason " << reason;
  }
  EXPECT_TRUE(standin::ProtectionChanges().empty());
}

// The binder call keeps the target it had when the plug-in attached.
struct ChainCase {
  const char* name;
  HostKind kind;
  bool redirectedBefore;
};

class BinderChain : public HostTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(BinderChain, CallsTheTargetTheHostCallHadAtAttach) {
  BuildHost(GetParam().kind);
  const uint32_t call = tables().binderCall;
  if (GetParam().redirectedBefore) {
    // A near call is one opcode byte and a 32-bit displacement counted from the next instruction,
    // hence call + 1 for the operand and call + 5 for the base. With the call at 0x1000 and a
    // target of 0x2000, the stored value is 0xFFB. A target below the call wraps modulo 2^32,
    // which the processor undoes. This must happen before the load, as the plug-in picks up the
    // target when it attaches.
    HostImage::Poke<uint32_t>(call + 1, hostsim::kForeignBinderTarget - (call + 5));
  }
  ASSERT_NE(LoadOrvane(), nullptr);

  // Runs the host code containing the hooked call, so control passes through the plug-in's
  // replacement and on to the saved target.
  const hostsim::CallOutcome outcome = Run(image_->binderCaller(), 0, {});
  const hostsim::HostState& host = hostsim::Host();
  if (GetParam().redirectedBefore) {
    EXPECT_EQ(outcome.result, hostsim::kForeignBinderResult);
    EXPECT_EQ(host.foreignBinderCalls, 1);
    // The result alone would not reveal a hook that called both targets, so the host's usual one
    // must have stayed at zero calls.
    EXPECT_EQ(host.binderTargetCalls, 0);
  } else {
    EXPECT_EQ(outcome.result, hostsim::kBinderTargetResult);
    EXPECT_EQ(host.binderTargetCalls, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Chains, BinderChain,
                         ::testing::Values(ChainCase{"title3", HostKind::Title3, false},
                                           ChainCase{"titleV", HostKind::TitleV, false},
                                           ChainCase{"title3_redirected", HostKind::Title3, true},
                                           ChainCase{"titleV_redirected", HostKind::TitleV, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace camera_test
