// LoadLibrary's search and extension rules, DllMain, and module reference counts.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/win_api.h"
#include "tests/platform/services.h"
#include "tests/platform/wine_differences.h"
#if !defined(_WIN32)
#include <dlfcn.h>

#include "platform/standin/standin.h"
#endif
#include "tests/platform/fixtures/entry_probe.h"
#include "tests/platform/fixtures/fixture_values.h"
#include "tests/platform/platform_test_support.h"
#include "tests/test_case_name.h"

namespace {

using test_support::PrintTo;

namespace fs = std::filesystem;
using platform_test::BothBuilds;

using platform_test::Build;
using platform_test::BuildCaseName;
using platform_test::BuildName;
using platform_test::IsStillMapped;
using platform_test::LibraryFolderTest;
using platform_test::WindowsFormOf;

// The fixture builds at hand: the ELF and the PE one through the stand-in, the PE one alone on
// Windows.
auto TheBuilds() {
#if defined(_WIN32)
  return testing::Values(Build::Pe);
#else
  return BothBuilds();
#endif
}

// The Windows path GetModuleFileNameA reports for a module.
std::string FileNameOf(win::Module module) {
  char path[1024] = {};
  const win::Dword length = GetModuleFileNameA(module, path, sizeof path);
  return std::string(path, length);
}

// The stand-in's search of its program and current folders (a Windows program's folder is its
// own).
#if !defined(_WIN32)
// LoadLibraryA or LoadLibraryW of a UTF-8 (here: ASCII) name.
win::Module Load(const std::string& name, bool wide) {
  if (!wide) return LoadLibraryA(name.c_str());
  const std::u16string wideName(name.begin(), name.end());
  return LoadLibraryW(wideName.c_str());
}

// ---- Where a name leads ----------------------------------------------------------------

enum class Folder { Program, Current, None };

struct SearchCase {
  const char* name;
  std::vector<const char*> programFiles;  // copies of the plain fixture, relative paths
  std::vector<const char*> currentFiles;
  std::string request;  // "{program}" / "{current}" stand for the folders' Windows paths
  // None means that the load must fail; expectedFile is then not looked at.
  Folder expectedFolder;
  const char* expectedFile;
};

class LibrarySearch : public LibraryFolderTest,
                      public testing::WithParamInterface<std::tuple<SearchCase, bool>> {
 protected:
  // The request with the folder placeholders filled in.
  std::string Request(std::string request) const {
    // Replaces the first occurrence of each mark, so "{current}\\PLAIN.dll" becomes an absolute
    // Windows path. A request without marks comes back unchanged.
    for (const auto& [mark, folder] :
         {std::pair{"{program}", programFolder_}, std::pair{"{current}", currentFolder_}}) {
      const size_t at = request.find(mark);
      if (at != std::string::npos)
        request.replace(at, std::string(mark).size(), WindowsFormOf(folder));
    }
    return request;
  }
};

TEST_P(LibrarySearch, FindsTheFileWindowsWould) {
  const auto& [c, wide] = GetParam();
  // The files have to be in place before the load, as the search looks at the folders as they are
  // at that moment. Each is a copy of one fixture, so their contents cannot tell them apart.
  for (const char* file : c.programFiles) Place("fixture_plain.dll", programFolder_, file);
  for (const char* file : c.currentFiles) Place("fixture_plain.dll", currentFolder_, file);
  // Cleared so that the not-found code in the failing cases must come from this load.
  SetLastError(win::kErrorSuccess);

  const win::Module module = Load(Request(c.request), wide);

  if (c.expectedFolder == Folder::None) {
    EXPECT_EQ(module, nullptr);
    EXPECT_EQ(GetLastError(), win::kErrorModNotFound);
    return;
  }
  ASSERT_NE(module, nullptr);
  const fs::path folder = c.expectedFolder == Folder::Program ? programFolder_ : currentFolder_;
  // The path is what shows which copy was loaded. It must also carry the file's spelling on disk,
  // not the request's: "PLAIN" finds and reports "Plain.DLL".
  EXPECT_EQ(FileNameOf(module), WindowsFormOf(folder / c.expectedFile));
  // A count of 1 shows that this was a first load and not one more reference to a module already
  // there.
  EXPECT_EQ(standin::ModuleRefCount(module), 1);
}

// The extension cases turn on the dot: "plain" becomes "plain.dll" and so misses a file called
// "plain", "plain." finds exactly that file, and in "v1.2\\plain" the dot belongs to the folder,
// so ".dll" is still added. Each case runs through both the narrow and the wide function.
INSTANTIATE_TEST_SUITE_P(
    Names, LibrarySearch,
    testing::Combine(
        testing::Values(
            SearchCase{"ProgramFolderBeforeCurrentFolder",
                       {"plain.dll"},
                       {"plain.dll"},
                       "plain",
                       Folder::Program,
                       "plain.dll"},
            SearchCase{"CurrentFolderWhenProgramFolderLacksIt",
                       {},
                       {"plain.dll"},
                       "plain",
                       Folder::Current,
                       "plain.dll"},
            SearchCase{"NameInOtherCase", {"Plain.DLL"}, {}, "PLAIN", Folder::Program, "Plain.DLL"},
            SearchCase{"CaseVariantInProgramFolderBeforeExactNameInCurrent",
                       {"PLAIN.DLL"},
                       {"plain.dll"},
                       "plain",
                       Folder::Program,
                       "PLAIN.DLL"},
            SearchCase{"ExactNameBeforeCaseVariant",
                       {"Plain.dll", "plain.dll"},
                       {},
                       "plain",
                       Folder::Program,
                       "plain.dll"},
            SearchCase{"DllAddedWithoutExtension", {"plain"}, {}, "plain", Folder::None, ""},
            SearchCase{
                "TrailingDotMeansNoExtension", {"plain"}, {}, "plain.", Folder::Program, "plain"},
            SearchCase{
                "OtherExtensionKept", {"plain.asi"}, {}, "plain.asi", Folder::Program, "plain.asi"},
            SearchCase{"RelativePathFromCurrentFolder",
                       {"sub/plain.dll"},
                       {"sub/plain.dll"},
                       ".\\sub\\plain",
                       Folder::Current,
                       "sub/plain.dll"},
            SearchCase{"DotInFolderNameIsNoExtension",
                       {},
                       {"v1.2/plain.dll"},
                       "v1.2\\plain",
                       Folder::Current,
                       "v1.2/plain.dll"},
            SearchCase{"WindowsAbsolutePath",
                       {"plain.dll"},
                       {"plain.dll"},
                       "{current}\\PLAIN.dll",
                       Folder::Current,
                       "plain.dll"},
            SearchCase{
                "NotFoundAnywhere", {"plain.dll"}, {"plain.dll"}, "missing", Folder::None, ""}),
        testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<SearchCase, bool>>& info) {
      // The suffix keeps the two runs of a case apart, since test names within a suite must be
      // unique.
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_W" : "_A");
    });

TEST_F(LibraryFolderTest, LoadedLibraryIsReturnedForItsBareNameWithoutSearching) {
  Place("fixture_plain.dll", currentFolder_, "plain.dll");
  const win::Module first = LoadLibraryA("plain");
  ASSERT_NE(first, nullptr);
  // A file of that name in the program folder now would win a search; Windows uses the loaded one.
  Place("fixture_plain.dll", programFolder_, "plain.dll");

  EXPECT_EQ(LoadLibraryA("PLAIN.DLL"), first);
  EXPECT_EQ(standin::ModuleRefCount(first), 2);
}

#endif

// ---- Built-in system modules -----------------------------------------------------------

struct SystemNameCase {
  // Kept apart from the request, because a request such as "KERNEL32.DLL" has a dot, which a test
  // name may not contain.
  const char* name;
  const char* request;
  const char* canonical;  // a spelling of the same module
};

class SystemModuleName : public LibraryFolderTest,
                         public testing::WithParamInterface<SystemNameCase> {};

TEST_P(SystemModuleName, AnySpellingGivesTheSameModule) {
  SKIP_WHERE_WINE_DIFFERS();
  const win::Module module = LoadLibraryA(GetParam().request);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module, LoadLibraryA(GetParam().canonical));
  const std::string path = FileNameOf(module);
  const std::string expectedEnd = std::string("\\") + GetParam().canonical;
  ASSERT_GE(path.size(), expectedEnd.size());
  EXPECT_EQ(path.substr(path.size() - expectedEnd.size()), expectedEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, SystemModuleName,
    testing::Values(SystemNameCase{"kernel32_bare", "kernel32", "kernel32.dll"},
                    SystemNameCase{"kernel32_upper_case", "KERNEL32.DLL", "kernel32.dll"},
                    SystemNameCase{"kernel32_mixed_case", "Kernel32", "kernel32.dll"},
                    SystemNameCase{"psapi_bare", "psapi", "psapi.dll"},
                    SystemNameCase{"psapi_mixed_case", "PSAPI.dll", "psapi.dll"}),
    platform_test::CaseName());

TEST_F(LibraryFolderTest, SystemModulesAreDistinctAndNeedNoFile) {
  // Nothing is placed in either folder before these loads, so the modules cannot come from a file
  // put there by the test.
  const win::Module kernel = LoadLibraryW(u"kernel32");
  const win::Module psapi = LoadLibraryW(u"psapi");
  ASSERT_NE(kernel, nullptr);
  ASSERT_NE(psapi, nullptr);
  EXPECT_NE(kernel, psapi);
  EXPECT_TRUE(FreeLibrary(kernel));
  // Giving back a reference does not end a system module's identity: the next load yields the same
  // handle.
  EXPECT_EQ(LoadLibraryW(u"kernel32"), kernel);
}

// ---- DllMain ---------------------------------------------------------------------------

struct EntryCase {
  const char* name;
  // What the fixture's DllMain returns when it is told of the attach.
  win::Bool attachResult;
  // Makes the fixture take a reference to itself while it is being attached, before the loader
  // knows the result.
  bool referenceSelf;
  // Separate from the count below, because a load can fail and yet leave the library in the
  // process when something else holds a reference.
  bool expectLoaded;     // LoadLibrary returns the module
  int expectedRefCount;  // of the module afterwards (0: unloaded)
  std::vector<win::Dword> expectedReasons;
  // Where the PE build differs: mingw's DLL start-up code (like Microsoft's) itself calls
  // DllMain with process detach when DllMain refuses attach, whether or not the loader then
  // unloads the library. Empty: as expectedReasons.
  std::vector<win::Dword> expectedPeReasons = {};
};

// The reasons the entry fixture recorded, in order.
std::vector<win::Dword> RecordedReasons() {
  const EntryProbe* probe = SharedEntryProbe();
  std::vector<win::Dword> reasons;
  // Reads just the calls recorded so far, oldest first; the order matters to the comparisons made
  // with the result.
  for (int i = 0; i < probe->callCount; ++i) reasons.push_back(probe->calls[i].reason);
  return reasons;
}

class EntryNotification : public LibraryFolderTest,
                          public testing::WithParamInterface<std::tuple<EntryCase, Build>> {};

TEST_P(EntryNotification, AttachResultDecidesTheLoad) {
  const auto& [c, build] = GetParam();
  const fs::path path = Place(build, "fixture_entry.dll", programFolder_, "fixture_entry.dll");
  SharedEntryProbe()->attachResult = c.attachResult;
  SharedEntryProbe()->referenceSelfOnAttach = c.referenceSelf;
  SetLastError(win::kErrorSuccess);

  const win::Module module = LoadLibraryA("fixture_entry");

  EXPECT_EQ(module != nullptr, c.expectLoaded);
  if (!c.expectLoaded) {
    EXPECT_EQ(GetLastError(), win::kErrorDllInitFailed);
  }
  const bool peDiffers = build == Build::Pe && !c.expectedPeReasons.empty();
  EXPECT_EQ(RecordedReasons(), peDiffers ? c.expectedPeReasons : c.expectedReasons);
  ASSERT_GE(SharedEntryProbe()->callCount, 2);
  // DllMain is given the library's own handle: its load base.
  const win::Module attachedAs = SharedEntryProbe()->calls[1].module;
  EXPECT_EQ(attachedAs, SharedEntryProbe()->calls[1].image);
  if (c.expectLoaded) {
    EXPECT_EQ(attachedAs, module);
  }
  if (c.referenceSelf) {
    EXPECT_EQ(SharedEntryProbe()->selfLookup, attachedAs);
  }
  // Up to here Wine answers as Windows documents; a refused library it keeps mapped.
  SKIP_WHERE_WINE_DIFFERS();
  EXPECT_EQ(services::kernel32::GetModuleHandleA("fixture_entry.dll") != nullptr,
            c.expectedRefCount > 0);
#if !defined(_WIN32)
  EXPECT_EQ(standin::ModuleRefCount(attachedAs), c.expectedRefCount);
  EXPECT_EQ(standin::FindModule("fixture_entry.dll") != nullptr, c.expectedRefCount > 0);
  // Only a library still loaded stays mapped in the process.
  EXPECT_EQ(IsStillMapped(build, path, attachedAs), c.expectedRefCount > 0);
#else
  (void)path;
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Results, EntryNotification,
    testing::Combine(testing::Values(EntryCase{"AttachSucceeds",
                                               win::kTrue,
                                               false,
                                               true,
                                               1,
                                               {kStaticInitMark, win::kDllProcessAttach}},
                                     EntryCase{"AttachSucceedsWithSelfReference",
                                               win::kTrue,
                                               true,
                                               true,
                                               2,
                                               {kStaticInitMark, win::kDllProcessAttach}},
                                     EntryCase{"AttachFailsAndLibraryIsUnloaded",
                                               win::kFalse,
                                               false,
                                               false,
                                               0,
                                               {kStaticInitMark, win::kDllProcessAttach,
                                                win::kDllProcessDetach}},
                                     // Windows documents that a library whose DllMain
                                     // refused attach is told of detach and unloaded, whatever
                                     // reference it took on itself; Wine 8.0 keeps it mapped.
                                     EntryCase{"AttachFailsAfterSelfReferenceAndLibraryIsUnloaded",
                                               win::kFalse,
                                               true,
                                               false,
                                               0,
                                               {kStaticInitMark, win::kDllProcessAttach,
                                                win::kDllProcessDetach}}),
                     TheBuilds()),
    BuildCaseName());

// Tests that run on the ELF and the PE build of a fixture alike.
class EachBuild : public LibraryFolderTest, public testing::WithParamInterface<Build> {};

INSTANTIATE_TEST_SUITE_P(Builds, EachBuild, TheBuilds(), BuildName());

TEST_P(EachBuild, SecondLoadAddsReferenceWithoutAttachingAgain) {
  Place(GetParam(), "fixture_entry.dll", programFolder_, "fixture_entry.dll");
  const win::Module first = LoadLibraryA("fixture_entry");
  const win::Module second = LoadLibraryA("fixture_entry.dll");

  ASSERT_NE(first, nullptr);
  EXPECT_EQ(second, first);
#if !defined(_WIN32)
  EXPECT_EQ(standin::ModuleRefCount(first), 2);
#endif
  EXPECT_EQ(RecordedReasons(), (std::vector<win::Dword>{kStaticInitMark, win::kDllProcessAttach}));
  // Two references: the library stays for the first FreeLibrary and goes with the second.
  ASSERT_TRUE(FreeLibrary(first));
  EXPECT_EQ(RecordedReasons().size(), 2u);
  ASSERT_TRUE(FreeLibrary(first));
  EXPECT_EQ(RecordedReasons().back(), win::kDllProcessDetach);
}

TEST_P(EachBuild, LastFreeLibraryDetachesAndUnloads) {
  const fs::path path = Place(GetParam(), "fixture_entry.dll", programFolder_, "fixture_entry.dll");
  const win::Module module = LoadLibraryA("fixture_entry");
  ASSERT_NE(module, nullptr);

  EXPECT_TRUE(FreeLibrary(module));

  EXPECT_EQ(RecordedReasons(), (std::vector<win::Dword>{kStaticInitMark, win::kDllProcessAttach,
                                                        win::kDllProcessDetach}));
  EXPECT_EQ(SharedEntryProbe()->calls[2].module, module);
  EXPECT_EQ(services::kernel32::GetModuleHandleA("fixture_entry.dll"), nullptr);
#if !defined(_WIN32)
  EXPECT_EQ(standin::ModuleRefCount(module), 0);
  EXPECT_FALSE(IsStillMapped(GetParam(), path, module));
#else
  (void)path;
#endif
  SetLastError(win::kErrorSuccess);
  EXPECT_FALSE(FreeLibrary(module));
  EXPECT_EQ(GetLastError(), win::kErrorModNotFound) << "the handle names no loaded module";
}

// GET_MODULE_HANDLE_EX_FLAG_PIN: "The module stays loaded until the process is terminated, no
// matter how many times FreeLibrary is called"; each of those calls still succeeds.
TEST_P(EachBuild, PinnedLibraryOutlastsEveryFreeLibrary) {
#if defined(_WIN32)
  // Nothing unloads a pinned library before its process ends.
  if (platform_test::RanInAProcessOfItsOwn()) return;
#endif
  Place(GetParam(), "fixture_entry.dll", programFolder_, "fixture_entry.dll");
  const win::Module module = LoadLibraryA("fixture_entry");
  ASSERT_NE(module, nullptr);
  win::Module pinned = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(win::kModuleFlagPin | win::kModuleFlagFromAddress,
                                 static_cast<const win::WChar*>(module), &pinned));
  EXPECT_EQ(pinned, module);

  constexpr win::Dword kSentinel = 0x4242;
  SetLastError(kSentinel);
  for (int free = 1; free <= 3; ++free) EXPECT_TRUE(FreeLibrary(module)) << "free " << free;

  EXPECT_EQ(GetLastError(), kSentinel) << "a FreeLibrary that succeeds leaves the last error";
  EXPECT_EQ(RecordedReasons(), (std::vector<win::Dword>{kStaticInitMark, win::kDllProcessAttach}));
  EXPECT_EQ(services::kernel32::GetModuleHandleA("fixture_entry.dll"), module);
}

// The ELF fixtures' dependency, UnloadAll and the stand-in's reference counts.
#if !defined(_WIN32)
TEST_F(LibraryFolderTest, DependencysDllMainIsNotTheLibrarysOwn) {
  Place("fixture_plain.dll", programFolder_, "fixture_plain.dll");
  ASSERT_NE(LoadLibraryA("fixture_plain"), nullptr);
  EXPECT_EQ(SharedEntryProbe()->callCount, 0);
}

TEST_P(EachBuild, UnloadAllUnloadsWhateverTheCount) {
  const fs::path path = Place(GetParam(), "fixture_entry.dll", programFolder_, "fixture_entry.dll");
  const win::Module module = LoadLibraryA("fixture_entry");
  ASSERT_NE(module, nullptr);
  win::Module pinned = nullptr;
  // A pinned library withstands any number of FreeLibrary calls, which makes it the hard case for
  // UnloadAll.
  ASSERT_TRUE(GetModuleHandleExA(win::kModuleFlagPin, "fixture_entry", &pinned));

  standin::UnloadAll();

  EXPECT_EQ(standin::ModuleRefCount(module), 0);
  // Unloading this way still has to tell the library, so the newest entry must be the detach.
  EXPECT_EQ(RecordedReasons().back(), win::kDllProcessDetach);
  EXPECT_FALSE(IsStillMapped(GetParam(), path, module));
}

// ---- Reference counts ------------------------------------------------------------------

enum class Op { Load, Free, HandleByName, HandleByAddress };

// One call and the count it must leave behind. The steps of a case build on each other, so their
// order is part of the case.
struct RefStep {
  Op op;
  win::Dword flags;      // for the GetModuleHandleEx steps
  int expectedRefCount;  // after the step
};

struct RefCountCase {
  const char* name;
  std::vector<RefStep> steps;
};

class ReferenceCount : public LibraryFolderTest,
                       public testing::WithParamInterface<std::tuple<RefCountCase, Build>> {
 protected:
  // Runs one step on the plain fixture; false if its call failed.
  bool Run(const RefStep& step, win::Module module) {
    win::Module found = nullptr;
    switch (step.op) {
      case Op::Load:
        // A further load counts as successful only if it gives back the handle of the first.
        return LoadLibraryA("fixture_plain") == module;
      case Op::Free:
        return FreeLibrary(module) != win::kFalse;
      case Op::HandleByName:
        // The name is in the other case and without its extension, so the lookup has to apply the
        // same name rules as a load.
        return GetModuleHandleExA(step.flags, "FIXTURE_PLAIN", &found) && found == module;
      case Op::HandleByAddress: {
        // Any address inside the module will do, and an exported function supplies one. The
        // library must therefore still be loaded when this step runs.
        const void* inside =
            reinterpret_cast<const void*>(GetProcAddress(module, "FixturePlainAnswer"));
        // With the from-address flag the name parameter carries an address, hence the cast to a
        // character pointer that is not meant to be read as text.
        return GetModuleHandleExW(step.flags | win::kModuleFlagFromAddress,
                                  static_cast<const win::WChar*>(inside), &found) &&
               found == module;
      }
    }
    // Each Op returns from its own case, so only a value outside the enum gets here, and it counts
    // as a failed step.
    return false;
  }
};

TEST_P(ReferenceCount, FollowsLoadsHandlesAndFrees) {
  const auto& [c, build] = GetParam();
  Place(build, "fixture_plain.dll", programFolder_, "fixture_plain.dll");
  const win::Module module = LoadLibraryA("fixture_plain");
  ASSERT_NE(module, nullptr);
  // The load above supplies the first reference, so the counts in the steps go on from 1. With any
  // other start they would all be off, and the test ends here.
  ASSERT_EQ(standin::ModuleRefCount(module), 1);

  // Numbers the failure messages from 1, since a case may repeat the same step, as the frees of a
  // pinned library do.
  int stepNumber = 0;
  for (const RefStep& step : c.steps) {
    ++stepNumber;
    EXPECT_TRUE(Run(step, module)) << "step " << stepNumber;
    // After the last free the handle no longer stands for a module, and asking for its count has
    // to give 0.
    EXPECT_EQ(standin::ModuleRefCount(module), step.expectedRefCount) << "step " << stepNumber;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, ReferenceCount,
    testing::Combine(
        testing::Values(RefCountCase{"LoadTwiceFreeTwice",
                                     {{Op::Load, 0, 2}, {Op::Free, 0, 1}, {Op::Free, 0, 0}}},
                        RefCountCase{"HandleExAddsReference",
                                     {{Op::HandleByName, 0, 2},
                                      {Op::HandleByAddress, 0, 3},
                                      {Op::Free, 0, 2},
                                      {Op::Free, 0, 1},
                                      {Op::Free, 0, 0}}},
                        RefCountCase{"UnchangedRefcountAddsNone",
                                     {{Op::HandleByName, win::kModuleFlagUnchangedRefcount, 1},
                                      {Op::HandleByAddress, win::kModuleFlagUnchangedRefcount, 1},
                                      {Op::Free, 0, 0}}},
                        RefCountCase{"PinKeepsTheLibraryLoaded",
                                     {{Op::HandleByName, win::kModuleFlagPin, 2},
                                      {Op::Free, 0, 2},
                                      {Op::Free, 0, 2},
                                      {Op::Free, 0, 2}}}),
        BothBuilds()),
    BuildCaseName());

#endif

}  // namespace
