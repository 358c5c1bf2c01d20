// Start-up of the camera plug-in in each simulated host: what it writes, in
// which order, under which protection, and where it refuses to load.
#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "host_sim/plugin_symbols.h"
#include "tests/camera/host_fixture.h"

namespace camera_test {
namespace {

// The demangled name of the function containing a code address, or "".
std::string FunctionAt(uint32_t address) {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(static_cast<uintptr_t>(address)), &info) == 0 ||
      info.dli_sname == nullptr || info.dli_saddr != reinterpret_cast<void*>(address)) {
    return "";
  }
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status), &std::free);
  std::string text = status == 0 ? name.get() : info.dli_sname;
  return text.substr(0, text.find('('));
}

int32_t Displacement(const std::vector<uint8_t>& bytes, std::size_t at) {
  int32_t value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

// One expected host write: a 5-byte jump, a 4-byte call target, or a float.
struct ExpectedWrite {
  uint32_t address;
  enum { Jump, Call, Float } kind;
  const char* function;  // for jumps and calls
  uint32_t bits;         // for floats
};

std::vector<ExpectedWrite> Title3Writes() {
  return {
      {0x456F40, ExpectedWrite::Jump, "orvane::SmoothAngle", 0},
      {0x459A55, ExpectedWrite::Call, "orvane::EnterFollowTitle3", 0},
      {0x459B37, ExpectedWrite::Call, "orvane::EnterFollowTitle3", 0},
      {0x52260F, ExpectedWrite::Call, "orvane::GuardOrbitAxisY", 0},
      {0x53D629, ExpectedWrite::Call, "orvane::GuardOrbitAxisX", 0},
      {0x5225D3, ExpectedWrite::Call, "orvane::GuardOrbitAxisX", 0},
      {0x48BFB1, ExpectedWrite::Call, "orvane::BindDebugMenu", 0},
  };
}

std::vector<ExpectedWrite> TitleVWrites() {
  std::vector<ExpectedWrite> writes = {
      {0x4864E3, ExpectedWrite::Jump, "orvane::SmoothAngle", 0},
      {0x483B3C, ExpectedWrite::Call, "orvane::EnterFollowTitleV", 0},
      {0x483B7A, ExpectedWrite::Call, "orvane::EnterFollowTitleV", 0},
      {0x483C3D, ExpectedWrite::Call, "orvane::EnterFollowTitleV", 0},
      {0x57ABAF, ExpectedWrite::Call, "orvane::GuardOrbitAxisY", 0},
      {0x57AB73, ExpectedWrite::Call, "orvane::GuardOrbitAxisX", 0},
      {0x5865B9, ExpectedWrite::Call, "orvane::GuardOrbitAxisX", 0},
  };
  const uint32_t zoomBits[15] = {0xBF800000, 0xBE4CCCCD, 0xC04CCCCD, 0x3D4CCCCD, 0xC01A3D71,
                                 0x40000000, 0x400CCCCD, 0x3FD33333, 0x4039999A, 0x40CFAE14,
                                 0x40C00000, 0x40C00000, 0x417E6666, 0x417E6666, 0x41700000};
  for (uint32_t i = 0; i < 15; ++i) {
    writes.push_back({0x68AB70 + 4 * i, ExpectedWrite::Float, nullptr, zoomBits[i]});
  }
  writes.push_back({0x4A4C03, ExpectedWrite::Call, "orvane::BindDebugMenu", 0});
  return writes;
}

struct TitleCase {
  HostKind kind;
  std::vector<ExpectedWrite> writes;
  uint8_t lcsVariant;
};

class StartupWrites : public HostTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(StartupWrites, WritesEachHookInOrderWithItsBytes) {
  const TitleCase& title = GetParam();
  BuildHost(title.kind);
  const std::vector<uint8_t> image(HostImage::At(hostsim::kImageBase),
                                   HostImage::At(hostsim::kImageEnd));
  ASSERT_NE(LoadOrvane(), nullptr);

  const auto& writes = standin::HostWrites();
  ASSERT_EQ(writes.size(), title.writes.size());
  for (std::size_t i = 0; i < writes.size(); ++i) {
    const ExpectedWrite& expected = title.writes[i];
    const standin::HostWrite& write = writes[i];
    SCOPED_TRACE(testing::Message() << "write " << i << " at 0x" << std::hex << write.address);
    ASSERT_EQ(write.address, expected.address);
    const std::size_t size = expected.kind == ExpectedWrite::Jump ? 5 : 4;
    ASSERT_EQ(write.after.size(), size);
    const uint8_t* original = image.data() + (write.address - hostsim::kImageBase);
    EXPECT_EQ(write.before, std::vector<uint8_t>(original, original + size));
    switch (expected.kind) {
      case ExpectedWrite::Jump:
        EXPECT_EQ(write.after[0], 0xE9);
        EXPECT_EQ(FunctionAt(write.address + 5 + Displacement(write.after, 1)), expected.function);
        break;
      case ExpectedWrite::Call:
        EXPECT_EQ(HostImage::Read<uint8_t>(write.address - 1), 0xE8);
        EXPECT_EQ(FunctionAt(write.address + 4 + Displacement(write.after, 0)), expected.function);
        break;
      case ExpectedWrite::Float:
        EXPECT_EQ(static_cast<uint32_t>(Displacement(write.after, 0)), expected.bits);
        break;
    }
  }
  EXPECT_EQ(*PluginGlobal<uint8_t>(module_, hostsim::symbols::kLcsVariant), title.lcsVariant);
}

TEST_P(StartupWrites, RestoresTheProtectionAfterEachWrite) {
  const TitleCase& title = GetParam();
  BuildHost(title.kind);
  std::vector<win::Dword> before;
  for (const ExpectedWrite& write : title.writes) {
    before.push_back(standin::ProtectionAt(write.address));
  }
  ASSERT_NE(LoadOrvane(), nullptr);

  const auto& changes = standin::ProtectionChanges();
  ASSERT_EQ(changes.size(), 2 * title.writes.size());
  for (std::size_t i = 0; i < title.writes.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "write at 0x" << std::hex << title.writes[i].address);
    const standin::ProtectionChange& open = changes[2 * i];
    const standin::ProtectionChange& close = changes[2 * i + 1];
    EXPECT_EQ(open.address, title.writes[i].address);
    EXPECT_EQ(open.requested, win::kPageExecuteReadWrite);
    EXPECT_EQ(open.previous, before[i]);
    EXPECT_EQ(close.address, open.address);
    EXPECT_EQ(close.size, open.size);
    EXPECT_EQ(close.requested, before[i]);
    EXPECT_EQ(standin::ProtectionAt(title.writes[i].address), before[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(Titles, StartupWrites,
                         ::testing::Values(TitleCase{HostKind::Title3, Title3Writes(), 0},
                                           TitleCase{HostKind::TitleV, TitleVWrites(), 0},
                                           TitleCase{HostKind::TitleVLcs, TitleVWrites(), 1}),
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
  bool breakProbe;
};

class RefusedHosts : public HostTest, public ::testing::WithParamInterface<RefusedHost> {};

TEST_P(RefusedHosts, LoadFailsAndNoHostByteChanges) {
  BuildHost(GetParam().kind);
  if (GetParam().breakProbe) HostImage::Poke<uint32_t>(0x5C1E75, 0);
  const std::vector<uint8_t> image(HostImage::At(hostsim::kImageBase),
                                   HostImage::At(hostsim::kImageEnd));

  EXPECT_EQ(LoadOrvane(), nullptr);
  EXPECT_EQ(GetLastError(), win::kErrorDllInitFailed);
  EXPECT_TRUE(standin::HostWrites().empty());
  EXPECT_EQ(std::memcmp(image.data(), HostImage::At(hostsim::kImageBase), image.size()), 0);
  // The plug-in pinned itself before deciding, so it stays with that one reference.
  EXPECT_EQ(standin::ModuleRefCount(standin::FindModule("Orvane.asi")), 1);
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
  EXPECT_EQ(hostsim::LoadPlugin(ORVANE_PATH), nullptr);
  standin::UnloadAll();
}

TEST_F(HostTest, TakesOneExtraReferenceOnItsOwnModule) {
  BuildAndLoad(HostKind::TitleV);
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
    HostImage::Poke<uint32_t>(call + 1, hostsim::kForeignBinderTarget - (call + 5));
  }
  ASSERT_NE(LoadOrvane(), nullptr);

  const hostsim::CallOutcome outcome = Run(image_->binderCaller(), 0, {});
  const hostsim::HostState& host = hostsim::Host();
  if (GetParam().redirectedBefore) {
    EXPECT_EQ(outcome.result, hostsim::kForeignBinderResult);
    EXPECT_EQ(host.foreignBinderCalls, 1);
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
