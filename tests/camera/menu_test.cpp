// The debug-menu binder behind the host's chained call: where it finds the
// menu library, what it registers there, and that the host's former target
// runs exactly once per call whatever happens.
#include <cctype>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "host_sim/plugins/plugin_loading.h"
#include "host_sim/plugins/plugin_symbols.h"
#include "outside_libs/debugmenu/debugmenu_standin.h"
#include "tests/camera/host_fixture.h"
#include "tests/test_case_name.h"

namespace camera_test {
namespace {

using test_support::PrintTo;

namespace fs = std::filesystem;

constexpr int32_t kBinderNotFound = 1;
constexpr int32_t kBinderRegistered = 2;
constexpr char kMenuFile[] = "debugmenu.dll";
// The menu library's exports the binder binds, in the order it binds them.
const std::vector<std::string> kMenuExportNames = {
    "DebugMenuAddInt8",         "DebugMenuAddInt16",       "DebugMenuAddInt32",
    "DebugMenuAddInt64",        "DebugMenuAddUInt8",       "DebugMenuAddUInt16",
    "DebugMenuAddUInt32",       "DebugMenuAddUInt64",      "DebugMenuAddFloat32",
    "DebugMenuAddFloat64",      "DebugMenuAddCmd",         "DebugMenuEntrySetWrap",
    "DebugMenuEntrySetStrings", "DebugMenuEntrySetAddress"};
constexpr char kCategory[] = "Orvane";
constexpr char kNotice[] = "You're using r6-LCS version, which has hardcoded LCS features.";

// One setting as the menu must offer it.
struct SettingEntry {
  const char* label;
  const char* symbol;  // the plug-in variable the entry edits
  uint8_t defaultValue;
};
constexpr SettingEntry kSettingEntries[] = {
    {"Zoom on widescreen", hostsim::symbols::kZoomOnWidescreen, 1},
    {"SA bikes cam raise with passenger", hostsim::symbols::kBikeRaiseWithPassenger, 0},
    {"Use LCS alpha angles", hostsim::symbols::kUseLcsAlphaAngles, 1},
    {"Fix Camera clipping through the model bug", hostsim::symbols::kFixClippingThroughModel, 1},
    {"Don't keep camera over water", hostsim::symbols::kDontKeepOverWater, 0},
};
constexpr int32_t kSettingCount = 5;

// A test-name part for a supported title.
std::string TitleName(HostKind kind) {
  return kind == HostKind::Title3 ? "Title3" : "TitleV";
}

// The name the menu shows for an on/off value.
const char* OffOn(int64_t value) {
  return value != 0 ? "On" : "Off";
}

// A host with a copy of the plug-in in a folder of its own, a separate game
// (program) folder and current folder, so that each test decides which of the
// three holds the menu library.
class MenuTest : public HostTest {
 protected:
  void SetUp() override {
    original_ = fs::current_path();
    for (const fs::path* folder : {&game_, &current_, &plugins_}) fs::create_directories(*folder);
    standin::SetProgramFolder(game_.string());
    fs::current_path(current_);
  }

  void TearDown() override {
    HostTest::TearDown();
    standin::SetProgramFolder("");
    fs::current_path(original_);
  }

  // Puts a copy of a built file (a path below the build folder) into a folder.
  static void PlaceBuilt(const fs::path& built, const fs::path& folder, const std::string& name) {
    fs::copy_file(BuildFolder() / built, folder / name);
  }

  // Builds the host and loads a copy of the plug-in placed in `folder`.
  void LoadPluginFrom(HostKind kind, const fs::path& folder, const std::string& name) {
    BuildHost(kind);
    fs::copy_file(ORVANE_PATH, folder / name);
    module_ = hostsim::LoadPlugin((folder / name).string());
    ASSERT_NE(module_, nullptr);
  }

  int32_t BinderState() const {
    return *PluginGlobal<int32_t>(module_, hostsim::symbols::kBinderState);
  }

  // Runs the host's chained call once and checks it went on to the former target.
  void RunBinderCall() {
    const int targetCallsBefore = hostsim::Host().binderTargetCalls;
    const hostsim::CallOutcome outcome = Run(image_->binderCaller(), 0, {});
    EXPECT_EQ(outcome.result, hostsim::kBinderTargetResult);
    EXPECT_EQ(hostsim::Host().binderTargetCalls, targetCallsBefore + 1);
  }

  // The inspection functions of a loaded menu library.
  static DebugMenuStandinApi MenuOf(win::Module menu) {
    DebugMenuStandinApi api;
    EXPECT_TRUE(
        BindDebugMenuStandin([menu](const char* name) { return GetProcAddress(menu, name); }, api));
    return api;
  }

  // Where the stand-in loaded a module from, as a Linux path.
  static std::string LoadedFrom(win::Module module) {
    char path[4096] = {};
    GetModuleFileNameA(module, path, sizeof path);
    return standin::ToLinuxPath(path);
  }

  // Checks the notice and the five settings, in order, under our category.
  void ExpectOrvaneEntries(const DebugMenuStandinApi& menu) const {
    ASSERT_EQ(menu.entryCount(), 1 + kSettingCount);
    const DebugMenuStandinEntry& notice = *menu.entryAt(0);
    EXPECT_EQ(notice.kind, kDebugMenuStandinCommand);
    EXPECT_STREQ(notice.category, kCategory);
    EXPECT_STREQ(notice.label, kNotice);
    EXPECT_EQ(notice.callback, nullptr);
    for (int32_t i = 0; i < kSettingCount; ++i) {
      const SettingEntry& expected = kSettingEntries[i];
      SCOPED_TRACE(expected.label);
      const DebugMenuStandinEntry& entry = *menu.entryAt(1 + i);
      EXPECT_EQ(entry.kind, kDebugMenuStandinInt8);
      EXPECT_STREQ(entry.category, kCategory);
      EXPECT_STREQ(entry.label, expected.label);
      EXPECT_EQ(entry.variable, PluginGlobal<uint8_t>(module_, expected.symbol));
      EXPECT_EQ(entry.callback, nullptr);
      EXPECT_EQ(entry.step, 1);
      EXPECT_EQ(entry.lowest, 0);
      EXPECT_EQ(entry.highest, 1);
      ASSERT_NE(entry.valueNames, nullptr);
      EXPECT_STREQ(entry.valueNames[0], "Off");
      EXPECT_STREQ(entry.valueNames[1], "On");
      EXPECT_EQ(entry.wraps, 1);
    }
  }

  // The names GetProcAddress was asked for on a module so far, in order (before the test asks
  // any itself, the plug-in's alone).
  std::vector<std::string> ExportsAskedOf(win::Module module) const {
    std::vector<std::string> names;
    for (const standin::ExportLookup& lookup : standin::ExportLookups()) {
      if (lookup.module != module) continue;
      names.push_back(lookup.name.empty() ? "#" + std::to_string(lookup.ordinal) : lookup.name);
    }
    return names;
  }

  // How many times any module was asked for a menu export so far.
  static int MenuExportLookups() {
    int count = 0;
    for (const standin::ExportLookup& lookup : standin::ExportLookups()) {
      count += lookup.name.rfind("DebugMenu", 0) == 0 ? 1 : 0;
    }
    return count;
  }

  ScratchFolder scratch_;
  fs::path game_ = scratch_.path() / "game";
  fs::path current_ = scratch_.path() / "current";
  fs::path plugins_ = scratch_.path() / "plugins";
  fs::path original_;
};

// ---- Found: by its bare name, or beside the plug-in ---------------------------

enum class MenuPlace { ProgramFolder, CurrentFolder, PluginFolder };

struct FoundCase {
  const char* name;
  MenuPlace place;
};

class MenuFound : public MenuTest,
                  public ::testing::WithParamInterface<std::tuple<HostKind, FoundCase>> {
 protected:
  const fs::path& FolderOf(MenuPlace place) const {
    switch (place) {
      case MenuPlace::ProgramFolder:
        return game_;
      case MenuPlace::CurrentFolder:
        return current_;
      case MenuPlace::PluginFolder:
        break;
    }
    return plugins_;
  }
};

TEST_P(MenuFound, RegistersTheNoticeAndTheSettingsOnceAndAlwaysContinues) {
  const auto& [kind, c] = GetParam();
  const fs::path& menuFolder = FolderOf(c.place);
  PlaceBuilt(kMenuFile, menuFolder, kMenuFile);
  LoadPluginFrom(kind, plugins_, "Orvane.asi");

  for (int call = 1; call <= 3; ++call) {
    SCOPED_TRACE("host call " + std::to_string(call));
    RunBinderCall();
    EXPECT_EQ(BinderState(), kBinderRegistered);
  }
  const win::Module menu = standin::FindModule(kMenuFile);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(ExportsAskedOf(menu), kMenuExportNames) << "the fourteen exports, once, in order";
  EXPECT_EQ(fs::path(LoadedFrom(menu)), menuFolder / kMenuFile);
  ExpectOrvaneEntries(MenuOf(menu));
}

INSTANTIATE_TEST_SUITE_P(
    Places, MenuFound,
    ::testing::Combine(
        ::testing::Values(HostKind::Title3, HostKind::TitleV),
        ::testing::Values(FoundCase{"BareNameInProgramFolder", MenuPlace::ProgramFolder},
                          FoundCase{"BareNameInCurrentFolder", MenuPlace::CurrentFolder},
                          FoundCase{"BesideThePlugin", MenuPlace::PluginFolder})),
    [](const auto& info) {
      return TitleName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
    });

// ---- Not found: final, with the defaults ----------------------------------------

class MenuNowhere : public MenuTest, public ::testing::WithParamInterface<HostKind> {};

TEST_P(MenuNowhere, KeepsTheDefaultsAndNeverSearchesAgain) {
  LoadPluginFrom(GetParam(), plugins_, "Orvane.asi");
  RunBinderCall();
  EXPECT_EQ(BinderState(), kBinderNotFound);
  EXPECT_EQ(standin::FindModule(kMenuFile), nullptr);
  for (const SettingEntry& setting : kSettingEntries) {
    EXPECT_EQ(*PluginGlobal<uint8_t>(module_, setting.symbol), setting.defaultValue)
        << setting.label;
  }

  // A menu library that turns up later is not looked for.
  PlaceBuilt(kMenuFile, game_, kMenuFile);
  PlaceBuilt(kMenuFile, plugins_, kMenuFile);
  RunBinderCall();
  RunBinderCall();
  EXPECT_EQ(BinderState(), kBinderNotFound);
  EXPECT_EQ(standin::FindModule(kMenuFile), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Titles, MenuNowhere, ::testing::Values(HostKind::Title3, HostKind::TitleV),
                         [](const auto& info) { return TitleName(info.param); });

// ---- A library of that name without the calls we make ---------------------------

class MenuWithoutExport : public MenuTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MenuWithoutExport, IsTreatedAsNotFoundAndReleased) {
  const std::string variant = std::string("debugmenu-without-") + GetParam();
  PlaceBuilt(fs::path(variant) / kMenuFile, game_, kMenuFile);
  LoadPluginFrom(HostKind::TitleV, plugins_, "Orvane.asi");
  // Our own reference keeps the library inspectable after the binder lets it go.
  const win::Module menu =
      LoadLibraryA(standin::ToWindowsPath((game_ / kMenuFile).string()).c_str());
  ASSERT_NE(menu, nullptr);

  RunBinderCall();
  EXPECT_EQ(BinderState(), kBinderNotFound);
  EXPECT_EQ(standin::ModuleRefCount(menu), 1);
  EXPECT_EQ(MenuOf(menu).entryCount(), 0);
  RunBinderCall();
  EXPECT_EQ(standin::ModuleRefCount(menu), 1);
}

INSTANTIATE_TEST_SUITE_P(MissingExports, MenuWithoutExport,
                         ::testing::Values("DebugMenuAddCmd", "DebugMenuAddInt8",
                                           "DebugMenuEntrySetWrap"),
                         [](const auto& info) { return std::string(info.param); });

// ---- The path beside the plug-in and its 260-character buffer ---------------------

struct PathCase {
  const char* name;
  std::size_t windowsFolderLength;  // the plug-in's folder, without the last backslash
  std::string pluginName;
  bool found;
  // Also a copy of the menu library named as the cut plug-in path would name it: the
  // 259 characters GetModuleFileNameA leaves, with LoadLibrary's default ".dll".
  bool menuAtTheCut = false;
};

class MenuBesideLongPath : public MenuTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(MenuBesideLongPath, LoadsOnlyWhatFitsTheBuffer) {
  const PathCase& c = GetParam();
  const fs::path folder = MakeFolderOfWindowsLength(plugins_, c.windowsFolderLength);
  PlaceBuilt(kMenuFile, folder, kMenuFile);
  if (c.menuAtTheCut) {
    const std::size_t nameKept = 259 - (c.windowsFolderLength + 1);
    PlaceBuilt(kMenuFile, folder, c.pluginName.substr(0, nameKept) + ".dll");
  }
  LoadPluginFrom(HostKind::TitleV, folder, c.pluginName);
  standin::ClearModuleQueries();

  RunBinderCall();
  EXPECT_EQ(BinderState(), c.found ? kBinderRegistered : kBinderNotFound);
  const win::Module menu = standin::FindModule(kMenuFile);
  EXPECT_EQ(menu != nullptr, c.found);
  if (!c.found) {
    EXPECT_EQ(MenuExportLookups(), 0) << "no library was taken for the menu";
  }
  if (menu != nullptr) {
    ExpectOrvaneEntries(MenuOf(menu));
  }
}

// "<folder>\debugmenu" and its terminator take folder + 11 characters. A short
// plug-in name keeps the plug-in's own path whole where the folder allows; a
// long one is cut inside the file name, its folder intact but unknown to us.
INSTANTIATE_TEST_SUITE_P(Lengths, MenuBesideLongPath,
                         ::testing::Values(PathCase{"FillsTheBufferExactly", 249, "O.asi", true},
                                           PathCase{"OneCharacterTooLong", 250, "O.asi", false},
                                           PathCase{"PluginFileNameCut", 200,
                                                    "O" + std::string(100, 'x') + ".asi", false},
                                           PathCase{"FarBeyondTheBuffer", 700, "O.asi", false},
                                           PathCase{"PluginFileNameCutBesideALibraryAtTheCut", 200,
                                                    "O" + std::string(100, 'x') + ".asi", false,
                                                    true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Flipping a setting as the menu does -------------------------------------

class MenuFlip : public MenuTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(MenuFlip, WritesThePluginVariableAndWrapsBetweenOffAndOn) {
  PlaceBuilt(kMenuFile, game_, kMenuFile);
  LoadPluginFrom(HostKind::TitleV, plugins_, "Orvane.asi");
  RunBinderCall();
  const DebugMenuStandinApi menu = MenuOf(standin::FindModule(kMenuFile));
  ASSERT_EQ(menu.entryCount(), 1 + kSettingCount);

  const int32_t flipped = GetParam();
  const int32_t index = 1 + flipped;
  const SettingEntry& setting = kSettingEntries[flipped];
  uint8_t* variable = PluginGlobal<uint8_t>(module_, setting.symbol);
  EXPECT_STREQ(menu.valueText(index), OffOn(setting.defaultValue));
  for (int step = 1; step <= 2; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const int64_t expected = (setting.defaultValue + step) % 2;
    EXPECT_EQ(menu.flip(index), expected);
    EXPECT_EQ(*variable, expected);
    EXPECT_STREQ(menu.valueText(index), OffOn(expected));
    for (int32_t other = 0; other < kSettingCount; ++other) {
      if (other == flipped) continue;
      EXPECT_EQ(*PluginGlobal<uint8_t>(module_, kSettingEntries[other].symbol),
                kSettingEntries[other].defaultValue)
          << kSettingEntries[other].label;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, MenuFlip, ::testing::Range(0, kSettingCount),
                         [](const auto& info) {
                           std::string name;
                           for (const char* c = kSettingEntries[info.param].label; *c; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

}  // namespace
}  // namespace camera_test
