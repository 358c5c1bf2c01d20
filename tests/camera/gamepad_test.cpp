// The gamepad binding: which loaded module's pad the camera uses, the
// do-nothing pad, the pad's set-up, and calls through each slot the camera
// uses on the stand-in library's own table of operations.
//
// The plug-in's own declaration of the pad layout (camera_plugin/gamepad.h)
// is used here only to call through, so a wrong slot or call form in it shows
// against the stand-in, which is laid out independently.
#include <filesystem>
#include <string>
#include <vector>

#include "camera_plugin/gamepad.h"
#include "host_sim/plugins/plugin_symbols.h"
#include "outside_libs/ginput/ginput_standin.h"
#include "tests/camera/c_heap_failure.h"
#include "tests/camera/host_fixture.h"
#include "tests/test_case_name.h"

namespace camera_test {
namespace {

using test_support::PrintTo;

namespace fs = std::filesystem;
using orvane::GInputSettingsRecord;
using orvane::IGInputPad;

// The two states the set-up can leave behind in these tests: 1 when the do-nothing pad is bound, 2
// when an outside pad was found. State 2 also holds when that pad refuses the requests, so it does
// not promise a filled settings record.
constexpr int32_t kSetupNotInUse = 1;
constexpr int32_t kSetupConfigured = 2;
constexpr int32_t kRequestSettings = 7;
constexpr int32_t kHandlerSettingsChanged = 2;
constexpr uint32_t kRecordSize = 40;
constexpr int32_t kStandinFilled = 40;  // what the stand-in answers an accepted request
// Planted with SetLastError just before a call, so that "left as it was" can be told from "reset
// to zero". It must differ from every error code the cases expect.
constexpr win::Dword kLastErrorSentinel = 0x5EED;

// The plug-in's gamepad functions and globals, reached by their symbols.
struct PluginGamepad {
  // Returns true only when an outside pad was bound; on false, `*pad` holds the same pointer that
  // `safeMode` returns. The first answer stands for the rest of the process.
  bool (*bind)();
  IGInputPad* (*safeMode)();
  void (*setUp)();
  bool (*isPadActive)();
  bool (*invertsVertical)();
  // Takes a writable buffer, so a caller must pass a copy it can afford to have changed.
  const char16_t* (*baseName)(char16_t* path);
  int (*compareNoCase)(const char16_t* a, const char16_t* b, std::size_t count);
  void* refreshHandler;
  // This and the members below point into the loaded plug-in's own globals, so each dereference
  // reads the present value and no refresh of this struct is needed after `bind` or `setUp`.
  IGInputPad** pad;
  win::Module* module;
  int32_t* setupState;
  GInputSettingsRecord* settings;
};

// Needs a plug-in that is already loaded. The results are addresses inside that one module, so
// they have to be looked up again if the plug-in is loaded anew.
PluginGamepad BindPluginGamepad(void* plugin) {
  return PluginGamepad{
      .bind = PluginFunction<bool (*)()>(plugin, hostsim::symbols::kBindGInputPad),
      .safeMode = PluginFunction<IGInputPad* (*)()>(plugin, hostsim::symbols::kGInputSafeMode),
      .setUp = PluginFunction<void (*)()>(plugin, hostsim::symbols::kSetUpGInputPadOnce),
      .isPadActive = PluginFunction<bool (*)()>(plugin, hostsim::symbols::kIsPadActiveInput),
      .invertsVertical = PluginFunction<bool (*)()>(plugin, hostsim::symbols::kPadInvertsVertical),
      .baseName = PluginFunction<const char16_t* (*)(char16_t*)>(
          plugin, hostsim::symbols::kBaseNameInPlace),
      .compareNoCase = PluginFunction<int (*)(const char16_t*, const char16_t*, std::size_t)>(
          plugin, hostsim::symbols::kCompareWideNoCase),
      .refreshHandler = PluginFunction<void*>(plugin, hostsim::symbols::kRefreshGInputSettings),
      .pad = PluginGlobal<IGInputPad*>(plugin, hostsim::symbols::kGInputPad),
      .module = PluginGlobal<win::Module>(plugin, hostsim::symbols::kGInputModule),
      .setupState = PluginGlobal<int32_t>(plugin, hostsim::symbols::kGInputSetupState),
      .settings = PluginGlobal<GInputSettingsRecord>(plugin, hostsim::symbols::kGInputSettings),
  };
}

// The modules a test can load; all but NoGetter are stand-in pad libraries.
enum class Variant { ByName, ByOrdinal, NullPad, MixedCase, ShortName, NoGetter };

// A loaded module and, for the stand-in pad libraries, its controls.
struct LoadedModule {
  win::Module module = nullptr;
  bool controlled = false;
  GInputStandinApi api;
};

class GamepadTest : public HostTest {
 protected:
  // Loads the plug-in but calls neither `bind` nor `setUp`. Each test can therefore arrange
  // modules, exports and answers first, which matters because the choice of pad is made once.
  void SetUp() override {
    BuildAndLoad(HostKind::TitleV);
    gamepad_ = BindPluginGamepad(module_);
  }

  // Loads a library from a Linux path through the stand-in's LoadLibraryA.
  static LoadedModule LoadModule(const fs::path& path) {
    LoadedModule loaded;
    loaded.module = LoadLibraryA(standin::ToWindowsPath(path.string()).c_str());
    // EXPECT rather than ASSERT, since ASSERT can only be used in a function returning void. A
    // failed load therefore carries on, and the null check below keeps the control look-up from
    // being tried on it.
    EXPECT_NE(loaded.module, nullptr) << path;
    const win::Module module = loaded.module;
    loaded.controlled =
        loaded.module != nullptr &&
        BindGInputStandin([module](const char* name) { return GetProcAddress(module, name); },
                          loaded.api);
    return loaded;
  }

  // Loads one of the built variants; the module without getter is a copy of
  // another library under a candidate's name.
  LoadedModule Load(Variant variant) {
    // The file names matter as much as the contents: the search looks at the first six letters of
    // the base name, so "gINPUTcase" is a candidate and the five-letter "GInpu" is not.
    switch (variant) {
      case Variant::ByName:
        return LoadModule(BuildFolder() / "GInputByName.asi");
      case Variant::ByOrdinal:
        return LoadModule(BuildFolder() / "GInputByOrdinal.asi");
      case Variant::NullPad:
        return LoadModule(BuildFolder() / "GInputNullPad.asi");
      case Variant::MixedCase:
        return LoadModule(BuildFolder() / "gINPUTcase.asi");
      case Variant::ShortName:
        return LoadModule(BuildFolder() / "GInpu.asi");
      case Variant::NoGetter:
        break;
    }
    // The name passes the candidate check while the library behind it offers no pad getter, so
    // only the getter look-up can reject it. `copy_file` fails if the target exists, so a test can
    // load this variant only once.
    const fs::path copy = scratch_.path() / "GInputNoGetter.asi";
    fs::copy_file(BuildFolder() / "debugmenu.dll", copy);
    return LoadModule(copy);
  }

  // The modules the stand-in's enumeration reports now, in its order.
  static std::vector<win::Module> EnumeratedModules() {
    const win::Module kernel = LoadLibraryW(u"kernel32");
    const auto enumerate = reinterpret_cast<win::EnumProcessModulesFn>(
        GetProcAddress(kernel, "K32EnumProcessModules"));
    std::vector<win::Module> modules(EnumeratedModuleCount());
    win::Dword needed = 0;
    EXPECT_TRUE(enumerate(GetCurrentProcess(), modules.data(),
                          static_cast<win::Dword>(modules.size() * sizeof(win::Module)), &needed));
    FreeLibrary(kernel);
    return modules;
  }

  // The modules asked for a pad getter ("GetGInputInterface", then ordinal 1) since the last
  // ClearModuleQueries, once each, in order.
  static std::vector<win::Module> ModulesAskedForAGetter() {
    std::vector<win::Module> modules;
    for (const standin::ExportLookup& lookup : standin::ExportLookups()) {
      const bool getter =
          lookup.name == "GetGInputInterface" || (lookup.name.empty() && lookup.ordinal == 1);
      if (getter && (modules.empty() || modules.back() != lookup.module)) {
        modules.push_back(lookup.module);
      }
    }
    return modules;
  }

  // The number of modules the stand-in's enumeration reports now.
  static uint32_t EnumeratedModuleCount() {
    // Asks with no buffer and a size of zero, so only the needed byte count comes back. Dividing
    // by the handle size gives the count: with 4-byte handles, 1204 bytes mean 301 modules.
    const win::Module kernel = LoadLibraryW(u"kernel32");
    const auto enumerate = reinterpret_cast<win::EnumProcessModulesFn>(
        GetProcAddress(kernel, "K32EnumProcessModules"));
    win::Dword needed = 0;
    EXPECT_TRUE(enumerate(GetCurrentProcess(), nullptr, 0, &needed));
    return needed / sizeof(win::Module);
  }

  PluginGamepad gamepad_{};
  ScratchFolder scratch_;
};

// ---- Which module becomes the pad --------------------------------------------

struct SelectionCase {
  const char* name;
  std::vector<Variant> loaded;   // in load (and enumeration) order
  int winner;                    // index into `loaded`, or -1 for the do-nothing pad
  std::vector<int> getterCalls;  // per loaded module; ignored for NoGetter
};

class Selection : public GamepadTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(Selection, BindsTheFirstUsableCandidateOnceAndHoldsItsModule) {
  const SelectionCase& c = GetParam();
  std::vector<LoadedModule> loaded;
  for (Variant variant : c.loaded) loaded.push_back(Load(variant));
  const std::vector<win::Module> enumerated = EnumeratedModules();
  standin::ClearModuleQueries();

  const bool bound = gamepad_.bind();
  EXPECT_EQ(bound, c.winner >= 0);
  // Every listed module's path is read, once (no path here is cut), in enumeration order.
  EXPECT_EQ(standin::ModuleFileNameQueries(), enumerated);
  IGInputPad* expectedPad =
      c.winner >= 0 ? static_cast<IGInputPad*>(loaded[c.winner].api.pad()) : gamepad_.safeMode();
  EXPECT_EQ(*gamepad_.pad, expectedPad);
  if (c.winner >= 0) {
    EXPECT_EQ(*gamepad_.module, loaded[c.winner].module);
  }
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    SCOPED_TRACE("module " + std::to_string(i));
    EXPECT_EQ(standin::ModuleRefCount(loaded[i].module), static_cast<int>(i) == c.winner ? 2 : 1);
    if (!loaded[i].controlled) continue;
    EXPECT_EQ(loaded[i].api.getterCalls(), c.getterCalls[i]);
    EXPECT_EQ(loaded[i].api.callCount(), 0) << "binding alone calls no pad operation";
  }

  // Bound once per process: asking again looks at no module.
  EXPECT_EQ(gamepad_.bind(), bound);
  EXPECT_EQ(*gamepad_.pad, expectedPad);
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    if (loaded[i].controlled) {
      EXPECT_EQ(loaded[i].api.getterCalls(), c.getterCalls[i]);
    }
  }
}

// The getter counts show how far the search went. In NullPadPassedOver the first getter is asked
// once and gives null, so the search goes on and the second pad wins: {1, 1}. In FirstInOrderWins
// the first answer is usable, so the second library is never asked: {1, 0}. A short name is
// dropped before its getter is looked at, hence the 0 in {0, 1}.
INSTANTIATE_TEST_SUITE_P(
    Candidates, Selection,
    ::testing::Values(
        SelectionCase{"ExportedByName", {Variant::ByName}, 0, {1}},
        SelectionCase{"OnlyByOrdinal1", {Variant::ByOrdinal}, 0, {1}},
        SelectionCase{"NameInOtherLetterCase", {Variant::MixedCase}, 0, {1}},
        SelectionCase{"NameShorterThanSixNeverAsked", {Variant::ShortName}, -1, {0}},
        SelectionCase{"NullPadPassedOver", {Variant::NullPad, Variant::ByName}, 1, {1, 1}},
        SelectionCase{"NoGetterPassedOver", {Variant::NoGetter, Variant::ByOrdinal}, 1, {0, 1}},
        SelectionCase{"FirstInOrderWins", {Variant::ByOrdinal, Variant::ByName}, 0, {1, 0}},
        SelectionCase{
            "FirstInOrderWinsEitherWay", {Variant::ByName, Variant::ByOrdinal}, 0, {1, 0}},
        SelectionCase{
            "ShortNameSkippedForTheNext", {Variant::ShortName, Variant::MixedCase}, 1, {0, 1}},
        SelectionCase{"OnlyANullPad", {Variant::NullPad}, -1, {1}},
        SelectionCase{"NoCandidateLoaded", {}, -1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Where the module list comes from ------------------------------------------

struct EnumeratorCase {
  const char* name;
  bool kernelExport;
  bool psapiExport;
  bool bound;
  bool kernelLoads = true;  // whether LoadLibraryW("kernel32") succeeds
  bool psapiLoads = true;   // whether LoadLibraryW("psapi") succeeds
};

class Enumerator : public GamepadTest, public ::testing::WithParamInterface<EnumeratorCase> {};

TEST_P(Enumerator, UsesKernel32ThenPsapiElseTheDoNothingPad) {
  const EnumeratorCase& c = GetParam();
  const LoadedModule pad = Load(Variant::ByName);
  const std::vector<win::Module> enumerated = EnumeratedModules();
  standin::SetSystemExportEnabled("K32EnumProcessModules", c.kernelExport);
  standin::SetSystemExportEnabled("EnumProcessModules", c.psapiExport);
  standin::SetSystemModuleLoadable("kernel32", c.kernelLoads);
  standin::SetSystemModuleLoadable("psapi", c.psapiLoads);
  standin::ClearModuleQueries();
  const int kernelHeld = standin::SystemModuleReferences("kernel32");
  const int psapiHeld = standin::SystemModuleReferences("psapi");

  EXPECT_EQ(gamepad_.bind(), c.bound);
  EXPECT_EQ(*gamepad_.pad, c.bound ? static_cast<IGInputPad*>(pad.api.pad()) : gamepad_.safeMode());
  EXPECT_EQ(pad.api.getterCalls(), c.bound ? 1 : 0);
  // Without an enumeration no module is looked at.
  EXPECT_EQ(standin::ModuleFileNameQueries(), c.bound ? enumerated : std::vector<win::Module>{});
  // Whichever library the enumeration came from, or failed to come from, is released again.
  EXPECT_EQ(standin::SystemModuleReferences("kernel32"), kernelHeld);
  EXPECT_EQ(standin::SystemModuleReferences("psapi"), psapiHeld);
}

INSTANTIATE_TEST_SUITE_P(
    Exports, Enumerator,
    ::testing::Values(EnumeratorCase{"Both", true, true, true},
                      EnumeratorCase{"OnlyKernel32", true, false, true},
                      EnumeratorCase{"OnlyPsapi", false, true, true},
                      EnumeratorCase{"Neither", false, false, false},
                      EnumeratorCase{"Kernel32MissingPsapiThere", true, true, true, false, true},
                      EnumeratorCase{"PsapiMissingKernel32There", true, true, true, true, false},
                      EnumeratorCase{"Kernel32WithoutExportPsapiMissing", false, true, false, true,
                                     false},
                      EnumeratorCase{"BothLibrariesMissing", true, true, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Buffers that cannot get memory ------------------------------------------------

struct NoMemoryCase {
  const char* name;
  std::size_t refusedBytes;   // the one malloc or realloc request that fails
  uint32_t totalModules;      // what the enumeration reports, the pad included
  uint32_t beforePad;         // modules listed before the pad
  std::size_t padPathLength;  // 0: the pad's own build path
  bool bound;
};

class NoMemory : public GamepadTest, public ::testing::WithParamInterface<NoMemoryCase> {
 protected:
  void TearDown() override {
    LiftAllocationFailure();
    GamepadTest::TearDown();
  }

  LoadedModule LoadPad(std::size_t pathLength) {
    if (pathLength == 0) return Load(Variant::ByName);
    const std::string fileName = "GInputByName.asi";
    const fs::path folder =
        MakeFolderOfWindowsLength(scratch_.path(), pathLength - fileName.size() - 1);
    fs::copy_file(BuildFolder() / fileName, folder / fileName);
    return LoadModule(folder / fileName);
  }

  static void AddModulesUpTo(uint32_t total) {
    for (uint32_t i = EnumeratedModuleCount(); i < total; ++i) {
      ASSERT_NE(standin::AddListedModule("Z:\\game\\extras\\Extra" + std::to_string(i) + ".dll"),
                nullptr);
    }
  }
};

// The binding asks for 256 handles (1024 bytes), a path of 260 wide characters (520 bytes),
// doubled while a path is cut (1040 bytes), and, when more than 256 modules are loaded, room
// for all of them (4 bytes each).
TEST_P(NoMemory, FallsBackAsTheBindingLaysDown) {
  const NoMemoryCase& c = GetParam();
  AddModulesUpTo(c.beforePad);
  const LoadedModule pad = LoadPad(c.padPathLength);
  ASSERT_TRUE(pad.controlled);
  ASSERT_EQ(EnumeratedModules().at(c.beforePad), pad.module);
  AddModulesUpTo(c.totalModules);
  ASSERT_EQ(EnumeratedModuleCount(), c.totalModules);

  standin::ClearModuleQueries();
  FailNextAllocationOf(c.refusedBytes);
  const bool bound = gamepad_.bind();
  EXPECT_TRUE(AllocationFailed()) << "no request of " << c.refusedBytes << " bytes was made";
  // Only a module that made it into the list of candidates is asked for its getter.
  EXPECT_EQ(ModulesAskedForAGetter(),
            c.bound ? std::vector<win::Module>{pad.module} : std::vector<win::Module>{});

  EXPECT_EQ(bound, c.bound);
  EXPECT_EQ(*gamepad_.pad, c.bound ? static_cast<IGInputPad*>(pad.api.pad()) : gamepad_.safeMode());
  EXPECT_EQ(pad.api.getterCalls(), c.bound ? 1 : 0);
  EXPECT_EQ(standin::ModuleRefCount(pad.module), c.bound ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, NoMemory,
    ::testing::Values(
        // No handle buffer: no candidates at all.
        NoMemoryCase{"NoHandleBuffer", 1024, 10, 5, 0, false},
        // The buffer cannot grow: the 256 handles of the first call are listed.
        NoMemoryCase{"NoRoomToGrowPadAmongTheFirst256", 1200, 300, 200, 0, true},
        NoMemoryCase{"NoRoomToGrowPadLastOfTheFirst256", 1200, 300, 255, 0, true},
        NoMemoryCase{"NoRoomToGrowPadBeyondTheFirst256", 1200, 300, 256, 0, false},
        // No path buffer: nothing is listed.
        NoMemoryCase{"NoPathBuffer", 520, 10, 5, 0, false},
        // A cut path that cannot be read whole leaves its module out, even where the cut
        // (259 characters and the terminator) still holds a name beginning with "GInput".
        NoMemoryCase{"NoRoomToDoubleALongPath", 1040, 10, 5, 265, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- More than 256 modules ----------------------------------------------------------

struct ManyModulesCase {
  const char* name;
  uint32_t totalModules;  // what the enumeration reports, the candidate included
};

class ManyModules : public GamepadTest, public ::testing::WithParamInterface<ManyModulesCase> {};

// Listed modules have no code, so the one candidate among them can only show
// that it was examined: asking it for its getter fails with ERROR_PROC_NOT_FOUND.
TEST_P(ManyModules, ExaminesTheLastModuleOfTheList) {
  // The host and the plug-in already account for some entries, so the filler count is worked out
  // from the present total. With 5 modules present and 256 wanted, `i` runs from 6 to 255 and adds
  // 250; the candidate makes 256.
  const uint32_t already = EnumeratedModuleCount();
  // Leaves room for at least one filler and the candidate. If the host already had too many
  // modules, the loop would add nothing and the total would be wrong.
  ASSERT_LT(already + 1, GetParam().totalModules);
  for (uint32_t i = already + 1; i < GetParam().totalModules; ++i) {
    ASSERT_NE(standin::AddListedModule("Z:\\game\\extras\\Extra" + std::to_string(i) + ".dll"),
              nullptr);
  }
  // Added last on purpose: a search that stopped at the 256 entries of the first buffer would miss
  // it once there are 257.
  ASSERT_NE(standin::AddListedModule("Z:\\game\\GInputLast.dll"), nullptr);
  ASSERT_EQ(EnumeratedModuleCount(), GetParam().totalModules);

  // Cleared after all the set-up calls, so the error read below comes from `bind` and not from
  // adding modules.
  SetLastError(win::kErrorSuccess);
  // False even though the candidate is found, because it has no getter to give a pad. The last
  // error is what tells "examined and rejected" from "never seen".
  EXPECT_FALSE(gamepad_.bind());
  EXPECT_EQ(GetLastError(), win::kErrorProcNotFound);
  EXPECT_EQ(*gamepad_.pad, gamepad_.safeMode());
}

// The counterpart of the test above: with 600 modules and no candidate the last error stays clear.
// This shows that growing the list does not itself set an error, so the one seen above can be put
// down to the candidate.
TEST_F(GamepadTest, ManyModulesWithoutCandidateLeaveTheLastErrorAlone) {
  for (uint32_t i = EnumeratedModuleCount(); i < 600; ++i) {
    ASSERT_NE(standin::AddListedModule("Z:\\game\\extras\\Extra" + std::to_string(i) + ".dll"),
              nullptr);
  }
  SetLastError(win::kErrorSuccess);
  EXPECT_FALSE(gamepad_.bind());
  EXPECT_EQ(GetLastError(), win::kErrorSuccess);
}

// A real pad library that comes after more modules than the first buffer holds.
TEST_F(GamepadTest, BindsAPadLoadedAfterThreeHundredModules) {
  // Fills up to exactly 300 entries. The pad library loaded afterwards is entry 301, beyond the
  // 256 that the first buffer holds, and unlike a listed module it has code that can really be
  // bound.
  for (uint32_t i = EnumeratedModuleCount(); i < 300; ++i) {
    ASSERT_NE(standin::AddListedModule("Z:\\game\\extras\\Extra" + std::to_string(i) + ".dll"),
              nullptr);
  }
  const LoadedModule pad = Load(Variant::ByName);
  ASSERT_EQ(EnumeratedModuleCount(), 301u);

  EXPECT_TRUE(gamepad_.bind());
  EXPECT_EQ(*gamepad_.pad, static_cast<IGInputPad*>(pad.api.pad()));
  EXPECT_EQ(pad.api.getterCalls(), 1);
}

// A list that exactly fills the first buffer is complete after one enumeration: a second
// call, which would fail here, is never made, and the pad among the 256 is bound.
TEST_F(GamepadTest, ExactlyTheFirstBufferIsListedFromOneEnumeration) {
  for (uint32_t i = EnumeratedModuleCount(); i < 255; ++i) {
    ASSERT_NE(standin::AddListedModule("Z:\\game\\extras\\Extra" + std::to_string(i) + ".dll"),
              nullptr);
  }
  const LoadedModule pad = Load(Variant::ByName);
  ASSERT_EQ(EnumeratedModuleCount(), 256u);
  standin::FailModuleEnumeration(2);

  EXPECT_TRUE(gamepad_.bind());
  EXPECT_EQ(*gamepad_.pad, static_cast<IGInputPad*>(pad.api.pad()));
  EXPECT_EQ(pad.api.getterCalls(), 1);
}

// 256 fills the first buffer exactly, 257 is the smallest count that needs a larger one, and 600
// is more than twice 256, so a single doubling would still fall short.
INSTANTIATE_TEST_SUITE_P(Counts, ManyModules,
                         ::testing::Values(ManyModulesCase{"ExactlyTheFirstBuffer", 256},
                                           ManyModulesCase{"OneMoreThanTheFirstBuffer", 257},
                                           ManyModulesCase{"SixHundred", 600}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FailedEnumerationCase {
  const char* name;
  int failingCall;  // which enumeration call fails: 1 the first, 2 the one after growing
  uint32_t totalModules;
};

class FailedEnumeration : public GamepadTest,
                          public ::testing::WithParamInterface<FailedEnumerationCase> {};

// A failed enumeration lists nothing, even when the first call of two had delivered handles.
TEST_P(FailedEnumeration, ListsNoModuleAndLeavesTheDoNothingPad) {
  const FailedEnumerationCase& c = GetParam();
  const LoadedModule pad = Load(Variant::ByName);
  for (uint32_t i = EnumeratedModuleCount(); i < c.totalModules; ++i) {
    ASSERT_NE(standin::AddListedModule("Z:\\game\\extras\\Extra" + std::to_string(i) + ".dll"),
              nullptr);
  }
  standin::ClearModuleQueries();
  standin::FailModuleEnumeration(c.failingCall);

  EXPECT_FALSE(gamepad_.bind());
  EXPECT_TRUE(standin::ModuleFileNameQueries().empty());
  EXPECT_EQ(pad.api.getterCalls(), 0);
  EXPECT_EQ(*gamepad_.pad, gamepad_.safeMode());
}

INSTANTIATE_TEST_SUITE_P(Calls, FailedEnumeration,
                         ::testing::Values(FailedEnumerationCase{"FirstCall", 1, 10},
                                           FailedEnumerationCase{"FirstOfTwoCalls", 1, 300},
                                           FailedEnumerationCase{"CallAfterGrowing", 2, 300}),
                         [](const auto& info) { return std::string(info.param.name); });

// A candidate whose getter answers but whose module takes no reference is passed over.
TEST_F(GamepadTest, APadWhoseModuleTakesNoReferenceIsPassedOver) {
  const LoadedModule refusing = Load(Variant::ByName);
  standin::RefuseModuleHandles(refusing.module);
  const LoadedModule next = Load(Variant::ByOrdinal);

  EXPECT_TRUE(gamepad_.bind());
  EXPECT_EQ(refusing.api.getterCalls(), 1);
  EXPECT_EQ(*gamepad_.pad, static_cast<IGInputPad*>(next.api.pad()));
  EXPECT_EQ(*gamepad_.module, next.module);
  EXPECT_EQ(standin::ModuleRefCount(refusing.module), 1);
}

TEST_F(GamepadTest, TheOnlyPadWhoseModuleTakesNoReferenceLeavesTheDoNothingPad) {
  const LoadedModule refusing = Load(Variant::ByName);
  standin::RefuseModuleHandles(refusing.module);

  EXPECT_FALSE(gamepad_.bind());
  EXPECT_EQ(refusing.api.getterCalls(), 1);
  EXPECT_EQ(*gamepad_.pad, gamepad_.safeMode());
  gamepad_.setUp();
  EXPECT_EQ(*gamepad_.setupState, kSetupNotInUse);
  EXPECT_EQ(refusing.api.callCount(), 0) << "the refused pad is never configured";
}

// A module whose path cannot be read (GetModuleFileNameW answers 0) is left out of the list,
// whatever the path buffer still holds from the module before it.
TEST_F(GamepadTest, AModuleWhosePathCannotBeReadIsLeftOut) {
  const LoadedModule nullPad = Load(Variant::NullPad);
  const win::Module unreadable = standin::AddListedModule("");
  ASSERT_NE(unreadable, nullptr);
  win::WChar path[260];
  ASSERT_EQ(GetModuleFileNameW(unreadable, path, 260), 0u);
  standin::ClearModuleQueries();

  EXPECT_FALSE(gamepad_.bind());
  EXPECT_EQ(ModulesAskedForAGetter(), std::vector<win::Module>{nullPad.module});
  EXPECT_EQ(*gamepad_.pad, gamepad_.safeMode());
}

// ---- Long module paths -------------------------------------------------------------

class LongPath : public GamepadTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(LongPath, ReadsTheWholePathAndBindsThePad) {
  const std::string fileName = "GInputByName.asi";
  // Length of the whole Windows path without its terminator. 259 characters and the terminator
  // just fit a buffer of 260; at 260 there is no room left for the terminator.
  const std::size_t pathLength = GetParam();
  // The folder gets what the file name and one backslash leave over. For a path of 260, the 16
  // characters of the name and the separator leave 243, and 243 + 1 + 16 = 260.
  const fs::path folder =
      MakeFolderOfWindowsLength(scratch_.path(), pathLength - fileName.size() - 1);
  fs::copy_file(BuildFolder() / fileName, folder / fileName);
  const LoadedModule pad = LoadModule(folder / fileName);
  ASSERT_TRUE(pad.controlled);
  // Far larger than the longest case of 1100, so the call reports the true length. The check makes
  // sure the path really has the length the case is about before the plug-in reads it.
  char reported[4096] = {};
  ASSERT_EQ(GetModuleFileNameA(pad.module, reported, sizeof reported), pathLength);

  EXPECT_TRUE(gamepad_.bind());
  EXPECT_EQ(*gamepad_.pad, static_cast<IGInputPad*>(pad.api.pad()));
  EXPECT_EQ(*gamepad_.module, pad.module);
}

// 260 characters fill the first buffer; the cut at 520 and 1040 needs one and
// two doublings; beyond 276 the cut falls before the file name.
INSTANTIATE_TEST_SUITE_P(Lengths, LongPath,
                         ::testing::Values(std::size_t{259}, std::size_t{260}, std::size_t{300},
                                           std::size_t{520}, std::size_t{521}, std::size_t{1100}),
                         [](const auto& info) {
                           return "PathOf" + std::to_string(info.param) + "Characters";
                         });

// ---- Base names and the name comparison ------------------------------------------

struct BaseNameCase {
  const char* name;
  std::u16string path;
  std::u16string baseName;
};

class BaseName : public GamepadTest, public ::testing::WithParamInterface<BaseNameCase> {};

TEST_P(BaseName, IsTheFileNameWithoutFolderAndLastExtension) {
  // A copy, because the function takes a writable path while the test parameter is constant.
  std::u16string path = GetParam().path;
  EXPECT_EQ(std::u16string(gamepad_.baseName(path.data())), GetParam().baseName);
}

// The dot only counts after the last backslash: in "Z:\game.v2\GInputPad" the one dot belongs to
// the folder, so the name stays whole. Of two dots in the file name only the last one cuts, giving
// "GInput.pad". A path that ends in a backslash gives an empty name, not the folder's.
INSTANTIATE_TEST_SUITE_P(
    Paths, BaseName,
    ::testing::Values(BaseNameCase{"FolderAndExtension", u"Z:\\game\\GInput.asi", u"GInput"},
                      BaseNameCase{"DotInFolderOnly", u"Z:\\game.v2\\GInputPad", u"GInputPad"},
                      BaseNameCase{"TwoDots", u"Z:\\game\\GInput.pad.asi", u"GInput.pad"},
                      BaseNameCase{"NoBackslash", u"GInput.asi", u"GInput"},
                      BaseNameCase{"NoBackslashNoDot", u"GInputPad", u"GInputPad"},
                      BaseNameCase{"EndsInBackslash", u"Z:\\game\\", u""}),
    [](const auto& info) { return std::string(info.param.name); });

struct CompareCase {
  const char* name;
  std::u16string text;
  std::size_t count;
  bool equal;
};

class CompareNoCase : public GamepadTest, public ::testing::WithParamInterface<CompareCase> {};

TEST_P(CompareNoCase, ComparesAtMostCountCharactersIgnoringLetterCase) {
  const CompareCase& c = GetParam();
  // Only equal or not equal is checked; the sign of a non-zero result is not part of what these
  // cases pin down.
  EXPECT_EQ(gamepad_.compareNoCase(c.text.c_str(), u"GInput", c.count) == 0, c.equal);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CompareNoCase,
    ::testing::Values(CompareCase{"SameCase", u"GInput", 6, true},
                      CompareCase{"LowerCase", u"ginput", 6, true},
                      CompareCase{"LongerText", u"GINPUTPad", 6, true},
                      CompareCase{"ShorterText", u"GInpu", 6, false},
                      CompareCase{"ShorterTextWithinCount", u"GInpu", 5, true},
                      CompareCase{"DifferentLetter", u"GOnput", 6, false},
                      CompareCase{"DifferentFirstLetter", u"XInput", 6, false},
                      CompareCase{"EqualTextShorterThanCount", u"GInput", 10, true},
                      CompareCase{"NotFoldedBeyondAscii", u"G\u0130nput", 6, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The do-nothing pad ----------------------------------------------------------

struct DummyCase {
  const char* name;
  int slot;
  int32_t result;
  win::Dword lastError;  // kLastErrorSentinel: left as it was
};

// Calls one of slots 1-5 of a pad through the plug-in's declaration.
int32_t CallSlot(IGInputPad* pad, int slot) {
  // Ten 32-bit words, the 40 bytes of a settings record. Slot 4 gets the same address as its
  // handler; that is enough for the do-nothing pad, which refuses to register it.
  int32_t record[10] = {};
  switch (slot) {
    case 1:
      return pad->ops->query1(pad);
    case 2:
      return pad->ops->isPadActiveInput(pad);
    case 3:
      return pad->ops->query3(pad);
    case 4:
      return pad->ops->registerHandler(pad, kHandlerSettingsChanged, record);
    default:
      return pad->ops->requestData(pad, kRequestSettings, record);
  }
}

class DummyPad : public GamepadTest, public ::testing::WithParamInterface<DummyCase> {};

TEST_P(DummyPad, AnswersNoAndRefusesRequests) {
  const DummyCase& c = GetParam();
  // Taken straight from the plug-in without `bind`, so these cases need no module search.
  IGInputPad* pad = gamepad_.safeMode();
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(gamepad_.safeMode(), pad) << "one instance for the process";
  // Set after both `safeMode` calls, so that only the slot call can change it.
  SetLastError(kLastErrorSentinel);
  EXPECT_EQ(CallSlot(pad, c.slot), c.result);
  EXPECT_EQ(GetLastError(), c.lastError);
}

// Slots 1 to 3 answer without touching the last error, though slot 3 answers -1 and not 0. Only
// the two requests, slots 4 and 5, also report that they are not supported, so a result of -1
// alone does not mean that an error was set.
INSTANTIATE_TEST_SUITE_P(
    Slots, DummyPad,
    ::testing::Values(DummyCase{"Slot1", 1, 0, kLastErrorSentinel},
                      DummyCase{"Slot2IsPadActiveInput", 2, 0, kLastErrorSentinel},
                      DummyCase{"Slot3", 3, -1, kLastErrorSentinel},
                      DummyCase{"Slot4RegisterHandler", 4, -1, win::kErrorNotSupported},
                      DummyCase{"Slot5RequestData", 5, -1, win::kErrorNotSupported}),
    [](const auto& info) { return std::string(info.param.name); });

// The same instance is handed out by `safeMode` and stored in the plug-in's pad global when
// nothing else is found. Destroying it must therefore return the object without freeing it, or
// those pointers would be left dangling.
TEST_F(GamepadTest, DeletingTheSharedDummyPadKeepsItUsable) {
  IGInputPad* pad = gamepad_.safeMode();
  EXPECT_EQ(pad->ops->destroy(pad, 1), pad);
  EXPECT_EQ(gamepad_.safeMode(), pad);
  EXPECT_EQ(pad->ops->isPadActiveInput(pad), 0);
}

// ---- Each slot the camera uses, on the stand-in's own table ---------------------

struct SlotCall {
  int32_t result;
  int32_t kind;
  uint32_t argument;
};

class PadSlot : public GamepadTest, public ::testing::WithParamInterface<int> {};

TEST_P(PadSlot, ReachesTheStandinOperationWithObjectAndArguments) {
  const LoadedModule loaded = Load(Variant::ByName);
  ASSERT_TRUE(loaded.controlled);
  auto* pad = static_cast<IGInputPad*>(loaded.api.pad());
  // Both answers are set to 1, so that a call that reached nothing, and gave zero, could not pass
  // for a right one.
  loaded.api.setAnswers(1, 1);
  GInputSettingsRecord record{};
  // Filled in before the request because the record tells the pad its own size; the plug-in's
  // set-up sends the same size word.
  record.recordSize = kRecordSize;
  int handlerStandIn = 0;

  const int slot = GetParam();
  SlotCall expected{};
  int32_t result = 0;
  switch (slot) {
    case 2:
      result = pad->IsPadActiveInput() ? 1 : 0;
      // Slot 2 takes nothing but the object, so kind and argument are expected as zero.
      expected = {1, 0, 0};
      break;
    case 4:
      result = pad->RegisterHandler(kHandlerSettingsChanged, &handlerStandIn);
      expected = {0, kHandlerSettingsChanged, Arg(&handlerStandIn)};
      break;
    default:
      result = pad->RequestData(kRequestSettings, &record);
      expected = {kStandinFilled, kRequestSettings, Arg(&record)};
      // The pad's vertical-invert setting: bit 1 (mask 0x02) of the record's byte 5.
      EXPECT_EQ(reinterpret_cast<const uint8_t*>(&record)[5] & 0x02, 0x02);
      break;
  }
  EXPECT_EQ(result, expected.result);
  // Exactly one call, which rules out a second operation being reached and makes reading entry 0
  // valid.
  ASSERT_EQ(loaded.api.callCount(), 1);
  const GInputStandinCall& call = *loaded.api.callAt(0);
  EXPECT_EQ(call.slot, slot);
  // The object has to arrive as well as the arguments. With a wrong call form the slot could be
  // reached while the pad pointer or the arguments are misplaced.
  EXPECT_EQ(call.self, Arg(pad));
  EXPECT_EQ(call.kind, expected.kind);
  EXPECT_EQ(call.argument, expected.argument);
}

INSTANTIATE_TEST_SUITE_P(UsedSlots, PadSlot, ::testing::Values(2, 4, 5),
                         [](const auto& info) { return "Slot" + std::to_string(info.param); });

// Slot 2's answer is the low byte only: the stand-in leaves the rest set.
TEST_F(GamepadTest, PadActiveAnswerIsTheLowByteOfTheResult) {
  const LoadedModule loaded = Load(Variant::ByName);
  auto* pad = static_cast<IGInputPad*>(loaded.api.pad());
  // With an idle answer the low byte is 0 while higher bits are still set. Testing the whole
  // result against zero would report an active pad here.
  loaded.api.setAnswers(0, 0);
  EXPECT_FALSE(pad->IsPadActiveInput());
  loaded.api.setAnswers(1, 0);
  EXPECT_TRUE(pad->IsPadActiveInput());
}

// ---- The camera's set-up and per-frame questions -----------------------------------

struct SetUpCase {
  const char* name;
  std::vector<Variant> loaded;
  bool refuseRequests;
  int32_t padActive;  // what the stand-in answers
  int32_t invert;     // the invert bit the stand-in reports
  int32_t state;
  bool active;  // what the camera is told
  bool inverted;
};

class PadSetUp : public GamepadTest, public ::testing::WithParamInterface<SetUpCase> {};

TEST_P(PadSetUp, ConfiguresAnOutsidePadOnceAndAnswersEachFrame) {
  const SetUpCase& c = GetParam();
  std::vector<LoadedModule> loaded;
  for (Variant variant : c.loaded) {
    loaded.push_back(Load(variant));
    loaded.back().api.setAnswers(c.padActive, c.invert);
    loaded.back().api.setRefuseRequests(c.refuseRequests ? 1 : 0);
  }

  // The first call does the work. The loop calls it again in each frame, as the camera would, and
  // the call count further down shows that the repeats ask the pad for nothing.
  gamepad_.setUp();
  EXPECT_EQ(*gamepad_.setupState, c.state);
  for (int frame = 1; frame <= 2; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    gamepad_.setUp();
    EXPECT_EQ(*gamepad_.setupState, c.state);
    EXPECT_EQ(gamepad_.isPadActive(), c.active);
    EXPECT_EQ(gamepad_.invertsVertical(), c.inverted);
  }
  // The remaining checks read the first loaded library, and without a configured pad the list may
  // be empty.
  if (c.state != kSetupConfigured) return;

  // The set-up's own calls: the settings request with the size word, then the handler.
  const GInputStandinApi& api = loaded.front().api;
  // One settings request, one handler registration and one active question in each of the two
  // frames. The vertical-invert question adds no call, since it is answered from the stored
  // record.
  ASSERT_EQ(api.callCount(), 4);
  const GInputStandinCall& request = *api.callAt(0);
  EXPECT_EQ(request.slot, 5);
  EXPECT_EQ(request.kind, kRequestSettings);
  // The pad is given the address of the plug-in's own global record and fills it in place.
  EXPECT_EQ(request.argument, Arg(gamepad_.settings));
  EXPECT_EQ(request.sizeWord, kRecordSize);
  const GInputStandinCall& handler = *api.callAt(1);
  EXPECT_EQ(handler.slot, 4);
  EXPECT_EQ(handler.kind, kHandlerSettingsChanged);
  EXPECT_EQ(handler.argument, Arg(gamepad_.refreshHandler));
  // Then one question per frame.
  EXPECT_EQ(api.callAt(2)->slot, 2);
  EXPECT_EQ(api.callAt(3)->slot, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Pads, PadSetUp,
    ::testing::Values(
        SetUpCase{
            "ActiveAndInverted", {Variant::ByName}, false, 1, 1, kSetupConfigured, true, true},
        SetUpCase{"IdleAndUpright", {Variant::ByName}, false, 0, 0, kSetupConfigured, false, false},
        SetUpCase{"RefusingRequestsLeavesInvertClear",
                  {Variant::ByName},
                  true,
                  1,
                  1,
                  kSetupConfigured,
                  true,
                  false},
        SetUpCase{"OnlyANullPad", {Variant::NullPad}, false, 1, 1, kSetupNotInUse, false, false},
        SetUpCase{"NoOutsideLibrary", {}, false, 1, 1, kSetupNotInUse, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GamepadTest, TheRegisteredHandlerRefillsTheRecord) {
  const LoadedModule loaded = Load(Variant::ByName);
  loaded.api.setAnswers(1, 0);
  gamepad_.setUp();
  ASSERT_FALSE(gamepad_.invertsVertical());

  loaded.api.setAnswers(1, 1);
  gamepad_.settings->recordSize = 0;  // the refresh writes the size word itself
  // Returns what the plug-in's handler returned, which is the pad's own answer to the new request:
  // 40 when it was accepted.
  EXPECT_EQ(loaded.api.fireHandler(), kStandinFilled);
  EXPECT_TRUE(gamepad_.invertsVertical());
  // The refresh is the last entry, as the set-up's request and registration were recorded before
  // it.
  const GInputStandinCall& refresh = *loaded.api.callAt(loaded.api.callCount() - 1);
  EXPECT_EQ(refresh.slot, 5);
  EXPECT_EQ(refresh.sizeWord, kRecordSize);
}

// The choice made without any library is final. A pad that appears later must be neither asked for
// its getter nor called, even though it would answer as active and inverted.
TEST_F(GamepadTest, AModuleLoadedAfterTheFirstSetUpIsNeverUsed) {
  gamepad_.setUp();
  ASSERT_EQ(*gamepad_.setupState, kSetupNotInUse);
  const LoadedModule late = Load(Variant::ByName);
  late.api.setAnswers(1, 1);

  gamepad_.setUp();
  EXPECT_FALSE(gamepad_.bind());
  EXPECT_EQ(*gamepad_.setupState, kSetupNotInUse);
  EXPECT_EQ(*gamepad_.pad, gamepad_.safeMode());
  EXPECT_FALSE(gamepad_.isPadActive());
  EXPECT_EQ(late.api.getterCalls(), 0);
  EXPECT_EQ(late.api.callCount(), 0);
}

}  // namespace
}  // namespace camera_test
