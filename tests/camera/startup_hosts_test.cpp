// Start-up of the camera plug-in across every simulated host: the release the probe names, the
// address table it fills and the verdict of the entry, also on hosts laid out with copy-on-write
// sections; probe locations that both match; a hook page that will not open; and the other
// notifications before and after attach.
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "host_sim/plugins/plugin_symbols.h"
#include "tests/camera/host_fixture.h"
#include "tests/test_case_name.h"

namespace camera_test {
namespace {

using test_support::PrintTo;

constexpr uint32_t kProbeBytes = 0xB85548EC;  // EC 48 55 B8

// Every host address-table entry, by its title-3 and title-V address.
struct TableRow {
  const char* entry;
  uint32_t title3;
  uint32_t titleV;
};
constexpr TableRow kTableRows[] = {
    {"HostPadButtonQuery1", 0x4932F0, 0x4AAC30},
    {"HostPadButtonQuery2", 0x493320, 0x4AAC00},
    {"HostPadButtonQuery3", 0x493290, 0x4AAC90},
    {"HostPadButtonQuery4", 0x4932C0, 0x4AAC60},
    {"HostPadOrbitAxisX", 0x4930C0, 0x4AAEB0},
    {"HostPadOrbitAxisY", 0x493070, 0x4AAF00},
    {"HostPadSteerAxis", 0x492FF0, 0x4AAF50},
    {"HostLineOfSight", 0x4AF970, 0x4D92D0},
    {"HostSphereTest", 0x4B4710, 0x4D3F40},
    {"HostWaterLevelAt", 0x555440, 0x5C2BE0},
    {"HostSetCameraNearClip", 0x5A5070, 0x64A860},
    {"HostNotifyTurretTurn", 0x57C840, 0x5F9DA0},
    {"HostMatrixAttach", 0x4B8DD0, 0x4DFA40},
    {"HostMatrixUpdate", 0x4B8EC0, 0x4DF8F0},
    {"HostPad", 0x6F0360, 0x7DBCB0},
    {"HostTimeStep", 0x8E2CB4, 0x975424},
    {"HostMouseState", 0x8809F0, 0x94D788},
    {"HostMouseActiveFlag", 0x60252C, 0x69C610},
    {"HostMouseCameraFlag", 0x5F03D8, 0xA10B4C},
    {"HostRenderCamera", 0x72676C, 0x8100BC},
    {"HostTurretNotifyTarget", 0x95CDBE, 0xA10B8A},
    {"HostStampSource", 0x885B48, 0x974B2C},
    {"HostModelInfoTable", 0x83D408, 0x92D4C8},
    {"HostLineOfSightIgnore", 0x8F6494, 0x9B6E58},
    {"HostSphereHitPoint", 0x6E64C0, 0x7D18C0},
    {"HostBinderCallSite", 0x48BFB0, 0x4A4C02},
};
constexpr std::size_t kTableEntries = std::size(kTableRows);

enum class Column { Title3, TitleV, Zero };

// The address-table words the loaded plug-in holds, found by the table's symbol and size.
std::vector<uint32_t> TableWords(void* module) {
  const void* table = PluginGlobal<const void>(module, hostsim::symbols::kHostAddressTable);
  Dl_info info{};
  void* entry = nullptr;
  if (table == nullptr || dladdr1(table, &info, &entry, RTLD_DL_SYMENT) == 0 || entry == nullptr) {
    return {};
  }
  const auto* symbol = static_cast<const ElfW(Sym)*>(entry);
  std::vector<uint32_t> words(symbol->st_size / sizeof(uint32_t));
  std::memcpy(words.data(), table, words.size() * sizeof(uint32_t));
  return words;
}

// The words a table of the column holds, in ascending order (the order of entries is the
// plug-in's own business).
std::vector<uint32_t> ExpectedWords(Column column) {
  std::vector<uint32_t> words;
  for (const TableRow& row : kTableRows) {
    words.push_back(column == Column::Title3   ? row.title3
                    : column == Column::TitleV ? row.titleV
                                               : 0);
  }
  std::sort(words.begin(), words.end());
  return words;
}

// What the plug-in's start-up left in its globals: the release its probe named, its address
// table and, on title V, its variant flag.
struct StartupResults {
  int32_t release = -1;
  std::vector<uint32_t> words;
  int lcsVariant = -1;
};

StartupResults ReadStartupResults(void* module) {
  StartupResults results;
  if (const auto* release = PluginGlobal<int32_t>(module, hostsim::symbols::kHostTitleRelease)) {
    results.release = *release;
  }
  results.words = TableWords(module);
  std::sort(results.words.begin(), results.words.end());
  if (const auto* flag = PluginGlobal<uint8_t>(module, hostsim::symbols::kLcsVariant)) {
    results.lcsVariant = *flag;
  }
  return results;
}

// A host test that reads the start-up results of the plug-in it loads.
class StartupTest : public HostTest {
 protected:
  // Loads Orvane and reads what its start-up left: from the loaded module, or, when it refused
  // the host, from the library as it leaves, since Windows unloads a library whose DllMain
  // refused attach (whatever reference it took on itself). `loaded` tells which.
  std::optional<StartupResults> LoadAndReadStartup(bool* loaded) {
    std::optional<StartupResults> leaving;
    standin::WatchUnloads([&leaving](win::Module module) {
      if (!leaving && module == standin::FindModule("Orvane.asi")) {
        leaving = ReadStartupResults(module);
      }
    });
    void* module = LoadOrvane();
    standin::WatchUnloads(nullptr);
    *loaded = module != nullptr;
    if (module != nullptr) return ReadStartupResults(module);
    EXPECT_EQ(standin::FindModule("Orvane.asi"), nullptr) << "a refused library stays mapped";
    return leaving;
  }
};

// Loads Orvane without the loader's attach notification, so a test can send the notifications
// itself; the probe and the table are filled by static initialisation all the same.
class UnattachedPlugin {
 public:
  UnattachedPlugin() : handle_(dlopen(ORVANE_PATH, RTLD_NOW | RTLD_LOCAL)) {}
  ~UnattachedPlugin() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  UnattachedPlugin(const UnattachedPlugin&) = delete;
  UnattachedPlugin& operator=(const UnattachedPlugin&) = delete;

  win::Bool Notify(win::Dword reason) {
    using DllMainFn = win::Bool(CC_STDCALL*)(void*, win::Dword, void*);
    auto dllMain = reinterpret_cast<DllMainFn>(dlsym(handle_, "DllMain"));
    return dllMain != nullptr ? dllMain(handle_, reason, nullptr) : -1;
  }
  template <class T>
  T Global(const char* symbol) const {
    return *static_cast<const T*>(dlsym(handle_, symbol));
  }
  bool loaded() const { return handle_ != nullptr; }

 private:
  void* handle_;
};

// ---- The release, the table and the verdict on every host -----------------------------------

struct HostCase {
  const char* name;
  HostKind kind;
  int32_t release;
  Column column;
  bool loads;
  int lcsVariant;  // -1: not a title-V host
};

class StartupOnEveryHost : public StartupTest, public ::testing::WithParamInterface<HostCase> {};

TEST_P(StartupOnEveryHost, NamesTheReleaseFillsTheTableAndDecides) {
  const HostCase& c = GetParam();
  BuildHost(c.kind);
  bool loaded = false;
  const std::optional<StartupResults> results = LoadAndReadStartup(&loaded);
  EXPECT_EQ(loaded, c.loads);
  ASSERT_TRUE(results.has_value()) << "the plug-in left no globals to read";

  EXPECT_EQ(results->release, c.release);
  ASSERT_EQ(results->words.size(), kTableEntries) << "one 32-bit word per entry";
  EXPECT_EQ(results->words, ExpectedWords(c.column));
  if (c.lcsVariant >= 0) {
    EXPECT_EQ(results->lcsVariant, c.lcsVariant);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, StartupOnEveryHost,
    ::testing::Values(
        HostCase{"title3", HostKind::Title3, 1, Column::Title3, true, -1},
        HostCase{"titleV", HostKind::TitleV, 4, Column::TitleV, true, 0},
        HostCase{"titleV_lcs", HostKind::TitleVLcs, 4, Column::TitleV, true, 1},
        HostCase{"release2", HostKind::Release2, 2, Column::Zero, false, -1},
        HostCase{"release3", HostKind::Release3, 3, Column::Zero, false, -1},
        HostCase{"release5", HostKind::Release5, 5, Column::Zero, false, -1},
        HostCase{"release6", HostKind::Release6, 6, Column::Zero, false, -1},
        HostCase{"unknown", HostKind::Unknown, 0, Column::Zero, false, -1},
        HostCase{"title3_protected", HostKind::Title3Protected, 1, Column::Title3, true, -1},
        HostCase{"titleV_protected", HostKind::TitleVProtected, 4, Column::TitleV, true, 0},
        HostCase{"titleV_lcs_protected", HostKind::TitleVLcsProtected, 4, Column::TitleV, true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Copy-on-write hosts: as Windows lays out such a program, and the same writes ------------

struct ProtectedCase {
  const char* name;
  HostKind plain;
  HostKind protectedKind;
};

class CopyOnWriteHost : public HostTest, public ::testing::WithParamInterface<ProtectedCase> {
 protected:
  // Every host write of one load: address, bytes before and after.
  std::vector<std::string> WritesOnLoad(HostKind kind) {
    BuildHost(kind);
    EXPECT_NE(LoadOrvane(), nullptr) << hostsim::HostKindName(kind);
    std::vector<std::string> writes;
    for (const standin::HostWrite& write : standin::HostWrites()) {
      std::ostringstream line;
      line << std::hex << write.address;
      for (uint8_t byte : write.before) line << ' ' << int(byte);
      line << " ->";
      for (uint8_t byte : write.after) line << ' ' << int(byte);
      writes.push_back(line.str());
    }
    TearDown();
    return writes;
  }
};

TEST_P(CopyOnWriteHost, CodeAndDataPagesReadAsCopyOnWriteBeforeTheLoad) {
  BuildHost(GetParam().protectedKind);
  const hostsim::TitleTables& title = tables();
  EXPECT_EQ(standin::ProtectionAt(title.probeAddress), win::kPageExecuteWriteCopy);
  EXPECT_EQ(standin::ProtectionAt(title.smoothingRoutine), win::kPageExecuteWriteCopy);
  EXPECT_EQ(standin::ProtectionAt(title.timeStep), win::kPageWriteCopy);
  EXPECT_EQ(standin::ProtectionAt(title.codeEnd), win::kPageWriteCopy);
  EXPECT_EQ(standin::ProtectionAt(hostsim::kImageBase), win::kPageReadOnly) << "the headers";
}

TEST_P(CopyOnWriteHost, HookPagesAreWrittenAndReadAsPrivateAfterTheLoad) {
  BuildHost(GetParam().protectedKind);
  ASSERT_NE(LoadOrvane(), nullptr);
  for (uint32_t site : tables().followCalls) {
    EXPECT_EQ(standin::ProtectionAt(site + 1), win::kPageExecuteReadWrite) << std::hex << site;
  }
  EXPECT_EQ(standin::ProtectionAt(tables().smoothingRoutine), win::kPageExecuteReadWrite);
  EXPECT_EQ(standin::ProtectionAt(tables().pad), win::kPageWriteCopy)
      << "a data page nobody wrote stays shared";
}

TEST_P(CopyOnWriteHost, GetsExactlyThePlainHostsWrites) {
  const std::vector<std::string> plain = WritesOnLoad(GetParam().plain);
  const std::vector<std::string> copyOnWrite = WritesOnLoad(GetParam().protectedKind);
  EXPECT_FALSE(plain.empty());
  EXPECT_EQ(copyOnWrite, plain);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, CopyOnWriteHost,
    ::testing::Values(ProtectedCase{"title3", HostKind::Title3, HostKind::Title3Protected},
                      ProtectedCase{"titleV", HostKind::TitleV, HostKind::TitleVProtected},
                      ProtectedCase{"titleV_lcs", HostKind::TitleVLcs,
                                    HostKind::TitleVLcsProtected}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostTest, TitleVZoomTablePageReadsAsPrivateOnceWritten) {
  BuildHost(HostKind::TitleVProtected);
  EXPECT_EQ(standin::ProtectionAt(hostsim::kTitleVZoomTable), win::kPageWriteCopy);
  ASSERT_NE(LoadOrvane(), nullptr);
  EXPECT_EQ(standin::ProtectionAt(hostsim::kTitleVZoomTable), win::kPageReadWrite);
}

// ---- Two probe locations that both match --------------------------------------------------------

struct TwoProbesCase {
  const char* name;
  HostKind kind;
  uint32_t extraProbe;  // a second location given the probe bytes
  int32_t release;
  bool loads;
};

class TwoProbesMatch : public StartupTest, public ::testing::WithParamInterface<TwoProbesCase> {};

TEST_P(TwoProbesMatch, TheFirstInTableOrderWins) {
  const TwoProbesCase& c = GetParam();
  BuildHost(c.kind);
  HostImage::Poke<uint32_t>(c.extraProbe, kProbeBytes);
  bool loaded = false;
  const std::optional<StartupResults> results = LoadAndReadStartup(&loaded);
  EXPECT_EQ(loaded, c.loads);
  ASSERT_TRUE(results.has_value()) << "the plug-in left no globals to read";
  EXPECT_EQ(results->release, c.release);
  if (!c.loads) {
    EXPECT_TRUE(standin::HostWrites().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Images, TwoProbesMatch,
    ::testing::Values(
        // Release 2's location comes before title V's: the table stays empty and the load fails.
        TwoProbesCase{"titleV_with_release2_bytes", HostKind::TitleV, 0x5C2135, 2, false},
        // Title V's own location comes after title 3's: title 3 is named and installs.
        TwoProbesCase{"title3_with_titleV_bytes", HostKind::Title3, 0x667BF5, 1, true},
        TwoProbesCase{"release5_with_release6_bytes", HostKind::Release5, 0x666BA5, 5, false},
        TwoProbesCase{"release6_with_release3_bytes", HostKind::Release6, 0x5C6FD5, 3, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A hook page that refuses the protection change --------------------------------------------

// Every host write of a title's attach, in order: title 3's hooks and binder call; title V's
// hooks, its 15 zoom floats and binder call.
std::vector<uint32_t> AttachWrites(HostKind kind) {
  if (kind == HostKind::Title3) {
    return {0x456F40, 0x459A55, 0x459B37, 0x52260F, 0x53D629, 0x5225D3, 0x48BFB1};
  }
  std::vector<uint32_t> writes = {0x4864E3, 0x483B3C, 0x483B7A, 0x483C3D,
                                  0x57ABAF, 0x57AB73, 0x5865B9};
  for (uint32_t i = 0; i < 15; ++i) writes.push_back(0x68AB70 + 4 * i);
  writes.push_back(0x4A4C03);
  return writes;
}

struct RefusingSiteCase {
  const char* name;
  HostKind kind;
  uint32_t field;  // the call-target field whose page refuses (alone on its page)
  std::size_t orbitXCaller;
};

class RefusingHookPage : public HostTest, public ::testing::WithParamInterface<RefusingSiteCase> {};

TEST_P(RefusingHookPage, SkipsThatSiteAndMakesEveryOtherWrite) {
  const RefusingSiteCase& c = GetParam();
  BuildHost(c.kind);
  const std::vector<uint8_t> before(HostImage::At(c.field), HostImage::At(c.field) + 4);
  standin::RefuseProtectionChanges(c.field, 4);
  std::vector<uint32_t> expected = AttachWrites(c.kind);
  ASSERT_EQ(std::count(expected.begin(), expected.end(), c.field), 1);
  expected.erase(std::find(expected.begin(), expected.end(), c.field));

  ASSERT_NE(LoadOrvane(), nullptr) << "attach returns TRUE";

  std::vector<uint32_t> written;
  for (const standin::HostWrite& write : standin::HostWrites()) written.push_back(write.address);
  EXPECT_EQ(written, expected);
  EXPECT_EQ(std::vector<uint8_t>(HostImage::At(c.field), HostImage::At(c.field) + 4), before)
      << "nothing written through the refused page";
  int attempts = 0;
  for (const standin::ProtectionChange& change : standin::ProtectionChanges()) {
    if (change.address != c.field) continue;
    ++attempts;
    EXPECT_FALSE(change.succeeded);
  }
  EXPECT_EQ(attempts, 1) << "one attempt, and no restore of a change that never happened";
  // The host's call there still reaches its own axis query, even in the follow mode.
  hostsim::Host().orbitX = 1234;
  SetActiveMode(2, 18);
  EXPECT_EQ(static_cast<int16_t>(
                Run(image_->orbitXCallers().at(c.orbitXCaller), tables().pad, {}).result & 0xFFFF),
            1234);
}

INSTANTIATE_TEST_SUITE_P(Sites, RefusingHookPage,
                         ::testing::Values(RefusingSiteCase{"title3_first_orbit_x_call",
                                                            HostKind::Title3, 0x53D629, 0},
                                           RefusingSiteCase{"titleV_second_orbit_x_call",
                                                            HostKind::TitleV, 0x5865B9, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The other notifications, before and after attach ----------------------------------------

struct NotifiedHost {
  const char* name;
  HostKind kind;
};

class OtherNotifications : public HostTest, public ::testing::WithParamInterface<NotifiedHost> {};

TEST_P(OtherNotifications, ReturnTrueAndChangeNothingBeforeAndAfterAttach) {
  BuildHost(GetParam().kind);
  const std::vector<uint8_t> image(HostImage::At(hostsim::kImageBase),
                                   HostImage::At(hostsim::kImageEnd));
  UnattachedPlugin plugin;
  ASSERT_TRUE(plugin.loaded()) << dlerror();
  const win::Dword others[] = {win::kDllThreadAttach, win::kDllThreadDetach,
                               win::kDllProcessDetach};

  for (win::Dword reason : others) EXPECT_EQ(plugin.Notify(reason), win::kTrue) << reason;
  EXPECT_TRUE(standin::ProtectionChanges().empty()) << "before attach";
  EXPECT_EQ(std::memcmp(image.data(), HostImage::At(hostsim::kImageBase), image.size()), 0);
  EXPECT_EQ(plugin.Global<uint8_t>(hostsim::symbols::kLcsVariant), 0);

  ASSERT_EQ(plugin.Notify(win::kDllProcessAttach), win::kTrue);
  const std::size_t changesAtAttach = standin::ProtectionChanges().size();
  const std::vector<uint8_t> attached(HostImage::At(hostsim::kImageBase),
                                      HostImage::At(hostsim::kImageEnd));
  EXPECT_GT(changesAtAttach, 0u);
  EXPECT_NE(attached, image);

  for (win::Dword reason : others) EXPECT_EQ(plugin.Notify(reason), win::kTrue) << reason;
  EXPECT_EQ(standin::ProtectionChanges().size(), changesAtAttach) << "after attach";
  EXPECT_EQ(std::memcmp(attached.data(), HostImage::At(hostsim::kImageBase), attached.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(Hosts, OtherNotifications,
                         ::testing::Values(NotifiedHost{"title3", HostKind::Title3},
                                           NotifiedHost{"titleV_lcs", HostKind::TitleVLcs}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace camera_test
