// GetProcAddress, GetModuleHandleEx, GetModuleFileName and the module enumeration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win_api.h"
#if !defined(_WIN32)
#include <dlfcn.h>

#include "platform/standin/standin.h"
#endif
#include "tests/platform/fixtures/fixture_values.h"
#include "tests/platform/platform_test_support.h"
#include "tests/platform/wine_differences.h"
#include "tests/test_case_name.h"

namespace {

using test_support::PrintTo;

namespace fs = std::filesystem;
using platform_test::FixtureFile;
using platform_test::ImageHolding;
using platform_test::LibraryFolderTest;
using platform_test::WindowsFormOf;

using AnswerFn = int (*)();

// A function of the test program itself, to look its module up by address.
[[gnu::noinline]] int ProgramFunction() {
  // The tests use this function only through its address; noinline keeps it a real function inside
  // the program's image.
  return 0;
}

// The ELF fixtures, and what dlsym would find in them.
#if !defined(_WIN32)
// The export name GetProcAddress takes for an ordinal.
const char* Ordinal(uintptr_t ordinal) {
  // The ordinal travels in the pointer value itself, so Ordinal(7) is the pointer 0x7 and must
  // never be read as text. GetProcAddress takes a value that fits in the low 16 bits as an ordinal
  // and anything larger as a name.
  return reinterpret_cast<const char*>(ordinal);
}

// Loads a fixture from the build by its Linux path (a path, so no search is involved).
win::Module LoadFixture(const std::string& fileName) {
  return LoadLibraryA(FixtureFile(fileName).c_str());
}

#endif

// ---- GetProcAddress ---------------------------------------------------------------------

#if !defined(_WIN32)
struct ExportCase {
  const char* name;
  const char* fixture;
  const char* symbol;  // a name, or an ordinal made with Ordinal()
  // Zero doubles as the not-found marker, so an export used in a found case has to return
  // something other than 0.
  int expectedAnswer;  // what the export returns; 0: not found
  bool inDependency;   // the symbol is reachable through dlsym of the fixture all the same
};

class ExportLookup : public LibraryFolderTest, public testing::WithParamInterface<ExportCase> {};

// The lookup has to stay within the module's own exports. dlsym on a library handle also searches
// that library's dependencies, so an implementation that merely passed the name on to dlsym would
// satisfy the plain cases and fail those with inDependency set.
TEST_P(ExportLookup, FindsOnlyTheModulesOwnExports) {
  const ExportCase& c = GetParam();
  const win::Module module = LoadFixture(c.fixture);
  ASSERT_NE(module, nullptr);
  if (c.inDependency) {
    // RTLD_NOLOAD returns a handle only if the library is already in memory, so this also confirms
    // that LoadFixture mapped this very file. It still takes a reference, which the dlclose below
    // gives back.
    void* raw = dlopen(FixtureFile(c.fixture).c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(raw, nullptr);
    EXPECT_NE(dlsym(raw, c.symbol), nullptr) << "the case needs a symbol dlsym would find";
    dlclose(raw);
  }
  // Reset after the load and the dlsym probe, so that the error checked below can only come from
  // GetProcAddress.
  SetLastError(win::kErrorSuccess);

  const win::FarProc found = GetProcAddress(module, c.symbol);

  if (c.expectedAnswer == 0) {
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(GetLastError(), win::kErrorProcNotFound);
    return;
  }
  ASSERT_NE(found, nullptr);
  // Calling the export shows that the address belongs to the right function; a non-null pointer
  // alone would not.
  EXPECT_EQ(reinterpret_cast<AnswerFn>(found)(), c.expectedAnswer);
  // Ties the address to the module that was asked, so a function of another image with the same
  // answer would not pass.
  EXPECT_EQ(ImageHolding(found), module);
}

// FixtureDepAnswer appears twice on purpose: asked of fixture_plain.dll it must be missing, asked
// of fixture_dep.dll it must return kDepAnswer. The failure therefore depends on the module asked
// and not on the name.
INSTANTIATE_TEST_SUITE_P(
    Exports, ExportLookup,
    testing::Values(
        ExportCase{"ByName", "fixture_plain.dll", "FixturePlainAnswer", kPlainAnswer, false},
        ExportCase{"ByOrdinal", "fixture_plain.dll", Ordinal(1), kPlainOrdinalOneAnswer, false},
        ExportCase{"MissingOrdinal", "fixture_plain.dll", Ordinal(2), 0, false},
        ExportCase{"DependencysExport", "fixture_plain.dll", "FixtureDepAnswer", 0, true},
        ExportCase{"DependencysDependencyExport", "fixture_plain.dll", "RecordEntryCall", 0, true},
        ExportCase{"StandInsExportSeenThroughLinkedLibrary", "fixture_entry.dll",
                   "GetModuleHandleExW", 0, true},
        ExportCase{"MissingName", "fixture_plain.dll", "FixtureMissing", 0, false},
        ExportCase{"DependencyItselfLoaded", "fixture_dep.dll", "FixtureDepAnswer", kDepAnswer,
                   false}),
    platform_test::CaseName());

#endif

TEST_F(LibraryFolderTest, GetProcAddressOfUnknownModuleFails) {
  SetLastError(win::kErrorSuccess);
  // No load returned 0x1000, so the error must blame the module (kErrorModNotFound) and not the
  // export (kErrorProcNotFound).
  EXPECT_EQ(GetProcAddress(reinterpret_cast<win::Module>(0x1000), "DllMain"), nullptr);
  EXPECT_EQ(GetLastError(), win::kErrorModNotFound);
}

// ---- GetModuleHandleEx -------------------------------------------------------------------

enum class Expected { Plain, Program, Kernel32 };

struct HandleCase {
  const char* name;
  win::Dword flags;
  // When byAddress is false, an empty text makes the test pass a null name.
  std::string moduleName;  // "{plain}" stands for the plain fixture's Windows path
  // The expected field picks the address: Plain takes the fixture's export and the other values
  // take ProgramFunction, so a by-address case for Kernel32 would need its own branch in the test.
  bool byAddress;          // look up the address of ProgramFunction or of the plain export
  Expected expected;
};

class HandleLookup : public LibraryFolderTest, public testing::WithParamInterface<HandleCase> {
 protected:
  void SetUp() override {
    LibraryFolderTest::SetUp();
    // The copy must be in the program folder before the next line loads it by bare name. The
    // returned path is kept for the case that looks the module up by its full Windows path.
    plainPath_ = Place("fixture_plain.dll", programFolder_, "fixture_plain.dll");
    plain_ = LoadLibraryA("fixture_plain");
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the cases can rely on
    // plain_ being set.
    ASSERT_NE(plain_, nullptr);
  }

  // The module a case expects, found independently of GetModuleHandleEx.
  win::Module ExpectedModule(Expected expected) const {
    switch (expected) {
      case Expected::Plain:
        return plain_;
      case Expected::Program:
        return ImageHolding(reinterpret_cast<const void*>(&ProgramFunction));
      case Expected::Kernel32:
        // Loads the library once more and relies on repeated loads giving the same handle.
        return LoadLibraryA("kernel32");
    }
    return nullptr;
  }

  fs::path plainPath_;
  win::Module plain_ = nullptr;
};

TEST_P(HandleLookup, FindsTheModule) {
  const HandleCase& c = GetParam();
  // Untyped because the name parameter carries either text or, with kModuleFlagFromAddress, an
  // address inside a module.
  const void* name = nullptr;
  // This copy has to live until the call returns, since name may point into its buffer.
  std::string text = c.moduleName;
  if (text == "{plain}") text = WindowsFormOf(plainPath_);
  if (c.byAddress) {
    name = c.expected == Expected::Plain
               ? reinterpret_cast<const void*>(GetProcAddress(plain_, "FixturePlainAnswer"))
               : reinterpret_cast<const void*>(&ProgramFunction);
  } else if (!text.empty()) {
    // Skipped for an empty text, so name stays null and the call asks for the program itself.
    name = text.c_str();
  }

  win::Module found = nullptr;
  ASSERT_TRUE(GetModuleHandleExA(c.flags, static_cast<const char*>(name), &found));
  EXPECT_EQ(found, ExpectedModule(c.expected));
}

// The two by-address cases pass the same flags and text and differ only in the expected module,
// which decides the address that is looked up.
INSTANTIATE_TEST_SUITE_P(
    Names, HandleLookup,
    testing::Values(
        HandleCase{"BareNameWithDefaultExtension", 0, "fixture_plain", false, Expected::Plain},
        HandleCase{"NameInOtherCase", 0, "FIXTURE_PLAIN.DLL", false, Expected::Plain},
        HandleCase{"WindowsPath", 0, "{plain}", false, Expected::Plain},
        HandleCase{"NullIsTheProgram", 0, "", false, Expected::Program},
        HandleCase{"SystemModule", win::kModuleFlagUnchangedRefcount, "KERNEL32", false,
                   Expected::Kernel32},
        HandleCase{"AddressInLibrary", win::kModuleFlagFromAddress, "", true, Expected::Plain},
        HandleCase{"AddressInProgram", win::kModuleFlagFromAddress, "", true, Expected::Program}),
    platform_test::CaseName());

struct BadHandleCallCase {
  const char* name;
  win::Dword flags;
  // Null makes the test pass the address of one of its own local variables instead of a name.
  const char* moduleName;
  bool passOut;
  win::Dword expectedError;
};

class HandleLookupFailure : public LibraryFolderTest,
                            public testing::WithParamInterface<BadHandleCallCase> {};

TEST_P(HandleLookupFailure, FailsWithNullModuleAndLastError) {
  const BadHandleCallCase& c = GetParam();
  // A variable on the stack lies in no module's image, so a lookup by its address has nothing to
  // find.
  int local = 0;
  const char* name = c.moduleName != nullptr ? c.moduleName : reinterpret_cast<const char*>(&local);
  // Starts non-null, because only then does the null check below show that the failing call itself
  // cleared the result.
  win::Module found = reinterpret_cast<win::Module>(0x1234);
  SetLastError(win::kErrorSuccess);

  EXPECT_FALSE(GetModuleHandleExA(c.flags, name, c.passOut ? &found : nullptr));

  EXPECT_EQ(GetLastError(), c.expectedError);
  // Without an out pointer the call never sees found, which then still holds 0x1234.
  if (c.passOut) {
    EXPECT_EQ(found, nullptr);
  }
}

// The first three cases name kernel32, a module that exists, and still expect
// kErrorInvalidParameter: bad flags or a null out pointer are reported as such, whatever the name.
// Pinning a module while leaving its reference count unchanged is a contradiction, so that pair of
// flags is refused.
INSTANTIATE_TEST_SUITE_P(
    Calls, HandleLookupFailure,
    testing::Values(
        BadHandleCallCase{"PinWithUnchangedRefcount",
                          win::kModuleFlagPin | win::kModuleFlagUnchangedRefcount, "kernel32", true,
                          win::kErrorInvalidParameter},
        BadHandleCallCase{"UnknownFlag", 0x8, "kernel32", true, win::kErrorInvalidParameter},
        BadHandleCallCase{"NullOutPointer", 0, "kernel32", false, win::kErrorInvalidParameter},
        BadHandleCallCase{"UnknownName", 0, "missing", true, win::kErrorModNotFound},
        BadHandleCallCase{"AddressOutsideEveryModule", win::kModuleFlagFromAddress, nullptr, true,
                          win::kErrorModNotFound}),
    platform_test::CaseName());

// ---- GetModuleFileName -------------------------------------------------------------------

// Modules the stand-in lists without files, and its program folder.
#if !defined(_WIN32)
constexpr char kShortPath[] = "Z:\\x\\ab.dll";  // 11 characters

struct TruncationCase {
  const char* name;
  win::Dword size;
  win::Dword expectedResult;
  std::string expectedText;  // the buffer up to its terminator; "#" : left untouched
  bool expectInsufficientBuffer;
};

// Each size runs through both functions: the bool is true for GetModuleFileNameW and false for
// GetModuleFileNameA.
class FileNameTruncation : public LibraryFolderTest,
                           public testing::WithParamInterface<std::tuple<TruncationCase, bool>> {};

// The size includes the terminator. For the 11-character path a size of 12 fits and returns 11. A
// size of 11 keeps 10 characters plus the terminator and also returns 11, so the return value
// cannot tell the two apart; only the last error can.
TEST_P(FileNameTruncation, CutsAsWindowsVistaDoes) {
  const auto& [c, wide] = GetParam();
  const win::Module module = standin::AddListedModule(kShortPath);
  // Set as the last error beforehand, so the fitting cases also check that a successful call
  // leaves the last error alone.
  constexpr win::Dword kSentinel = 0x4242;
  SetLastError(kSentinel);

  std::string text;
  win::Dword result = 0;
  if (wide) {
    // The real buffer is 32 characters whatever size the call is told, and its '#' filling shows
    // which part was written.
    std::u16string buffer(32, u'#');
    result = GetModuleFileNameW(module, buffer.data(), c.size);
    // Keeps the characters before the first terminator and narrows them one by one, which is
    // enough for this ASCII path.
    text.assign(buffer.begin(),
                buffer.begin() + std::char_traits<char16_t>::length(buffer.c_str()));
  } else {
    std::string buffer(32, '#');
    result = GetModuleFileNameA(module, buffer.data(), c.size);
    text = buffer.c_str();
  }

  EXPECT_EQ(result, c.expectedResult);
  // With size 0 nothing is written and text is the whole run of '#' characters, so only its first
  // character is compared. In the other cases substr takes the full text, which would reveal
  // characters left after a missing terminator.
  EXPECT_EQ(text.substr(0, c.expectedText == "#" ? 1 : std::string::npos), c.expectedText);
  EXPECT_EQ(GetLastError(), c.expectInsufficientBuffer ? win::kErrorInsufficientBuffer : kSentinel);
}

// Combine pairs the six sizes with both widths, which makes twelve tests.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FileNameTruncation,
    testing::Combine(testing::Values(TruncationCase{"Roomy", 32, 11, kShortPath, false},
                                     TruncationCase{"ExactFit", 12, 11, kShortPath, false},
                                     TruncationCase{"OneShort", 11, 11, "Z:\\x\\ab.dl", true},
                                     TruncationCase{"TwoCharacters", 2, 2, "Z", true},
                                     TruncationCase{"TerminatorOnly", 1, 1, "", true},
                                     TruncationCase{"NoRoom", 0, 0, "#", true}),
                     testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<TruncationCase, bool>>& info) {
      // GoogleTest requires unique names within a suite, so the suffix separates the two runs of
      // one size, as in OneShort_A and OneShort_W.
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_W" : "_A");
    });

TEST_F(LibraryFolderTest, LongPathIsReturnedWholeWhenTheBufferHoldsIt) {
  std::string longPath = "Z:\\mods";
  while (longPath.size() < 600) longPath += "\\a_rather_long_folder_name";
  // The loop stops at 605 characters (7 for the start and 23 folders of 26), and this file name
  // brings the path to 619. That is well over the 260 of the classic buffer and within the 1024 of
  // the roomy one.
  longPath += "\\GInputIII.asi";
  const win::Module module = standin::AddListedModule(longPath);

  std::u16string roomy(1024, u'\0');
  std::u16string classic(260, u'\0');
  // The call that fits comes first, so the last error read at the end belongs to the cut one.
  const win::Dword whole = GetModuleFileNameW(module, roomy.data(), 1024);
  const win::Dword cut = GetModuleFileNameW(module, classic.data(), 260);

  EXPECT_EQ(whole, longPath.size());
  EXPECT_EQ(roomy.substr(0, whole), std::u16string(longPath.begin(), longPath.end()));
  EXPECT_EQ(cut, 260u);
  EXPECT_EQ(GetLastError(), win::kErrorInsufficientBuffer);
}

TEST_F(LibraryFolderTest, ProgramIsNamedInsideTheProgramFolder) {
  // The expected result shows the mapping: the Linux root becomes drive Z: and the slashes turn,
  // so /games/title reads as Z:\games\title.
  standin::SetProgramFolder("/games/title");
  char path[512] = {};
  const win::Dword length = GetModuleFileNameA(nullptr, path, sizeof path);
  // Building the string from the returned length checks that length together with the text: a
  // wrong count would add or drop characters.
  EXPECT_EQ(std::string(path, length), "Z:\\games\\title\\" + platform_test::ProgramFileName());
}

#endif

// GetModuleFileName of a loaded library's own path into buffers of sizes around its length: a
// name that does not fit is cut and terminated, answering the size and ERROR_INSUFFICIENT_BUFFER,
// as Windows does since Vista.
struct FitCase {
  const char* name;
  int sizeFromLength;  // the buffer's size less the name's length; below -100: an exact size
};

class LoadedFileNameFit : public LibraryFolderTest, public testing::WithParamInterface<FitCase> {};

TEST_P(LoadedFileNameFit, IsWholeOrCutAndTerminated) {
  SKIP_WHERE_WINE_DIFFERS();
  // Placed under a different name than the fixture has in the build, so the answer has to follow
  // the file that was loaded.
  Place(platform_test::Build::Pe, "fixture_plain.dll", programFolder_, "fit.dll");
  const win::Module module = LoadLibraryA("fit");
  ASSERT_NE(module, nullptr) << platform_test::WhyLoadFailed();
  const std::string whole = WindowsFormOf(programFolder_ / "fit.dll");
  const auto length = static_cast<int>(whole.size());
  const int offset = GetParam().sizeFromLength;
  // An offset of -102 gives a size of 2 and -101 a size of 1, however long the path is. Offsets 0
  // and 1 are added to the length: 0 leaves no place for the terminator and 1 fits exactly.
  const auto size = static_cast<win::Dword>(offset < -100 ? -offset - 100 : length + offset);
  // Eight spare characters keep the largest size passed, the length plus 1, inside both buffers.
  std::string narrow(whole.size() + 8, '#');
  std::u16string wide(whole.size() + 8, u'#');

  SetLastError(win::kErrorSuccess);
  const win::Dword narrowResult = GetModuleFileNameA(module, narrow.data(), size);
  // Saved at once, because the next SetLastError overwrites it.
  const win::Dword narrowError = GetLastError();
  SetLastError(win::kErrorSuccess);
  const win::Dword wideResult = GetModuleFileNameW(module, wide.data(), size);
  const win::Dword wideError = GetLastError();

  // Strictly greater, since the terminator needs a place too: a size equal to the length already
  // cuts the name.
  const bool fits = static_cast<int>(size) > length;
  // A cut name keeps size - 1 characters, so size 2 leaves one and size 1 leaves an empty string.
  // The size is unsigned and must not be 0 here, or the subtraction would wrap around; the cases
  // below never produce 0.
  const std::string text = whole.substr(0, fits ? whole.size() : size - 1);
  EXPECT_EQ(narrowResult, fits ? whole.size() : size);
  EXPECT_EQ(wideResult, fits ? whole.size() : size);
  EXPECT_EQ(std::string(narrow.c_str()), text);
  EXPECT_EQ(std::u16string(wide.c_str()), std::u16string(text.begin(), text.end()));
  // Windows documents the last error of a cut name only.
  if (!fits) {
    EXPECT_EQ(narrowError, win::kErrorInsufficientBuffer);
    EXPECT_EQ(wideError, win::kErrorInsufficientBuffer);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, LoadedFileNameFit,
                         testing::Values(FitCase{"RoomForTheTerminator", 1}, FitCase{"OneShort", 0},
                                         FitCase{"TwoCharacters", -102},
                                         FitCase{"TerminatorOnly", -101}),
                         platform_test::CaseName());

TEST_F(LibraryFolderTest, FileNameOfUnknownModuleFails) {
  char path[64] = {};
  SetLastError(win::kErrorSuccess);
  // Zero means failure, whereas a name that was cut returns the buffer size.
  EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<win::Module>(0x1000), path, sizeof path), 0u);
  EXPECT_EQ(GetLastError(), win::kErrorModNotFound);
}

// The stand-in's listed modules and switchable system exports.
#if !defined(_WIN32)
// ---- Module enumeration and the system exports ----------------------------------------

struct EnumerationSource {
  // Given to LoadLibraryW without an extension.
  const char16_t* module;
  const char* name;  // the export looked up
};

class ModuleEnumeration : public LibraryFolderTest,
                          public testing::WithParamInterface<EnumerationSource> {
 protected:
  // The enumeration function, as a plug-in finds it.
  win::EnumProcessModulesFn Enumerator() const {
    // Nothing is checked here; the tests assert that the resulting function pointer is not null
    // before they call it.
    const win::Module system = LoadLibraryW(GetParam().module);
    return reinterpret_cast<win::EnumProcessModulesFn>(GetProcAddress(system, GetParam().name));
  }
};

// The expected order is the program, then the libraries as they were loaded, then the listed
// modules as they were added, 303 handles in all. The system library that Enumerator loads is not
// among them.
TEST_P(ModuleEnumeration, ListsProgramLibrariesThenListedModulesBeyond256) {
  const win::EnumProcessModulesFn enumerate = Enumerator();
  ASSERT_NE(enumerate, nullptr);
  // A braced list is evaluated from left to right, so the fixtures are loaded in the same order in
  // which the vector holds them.
  std::vector<win::Module> expected{ImageHolding(reinterpret_cast<const void*>(&ProgramFunction)),
                                    LoadFixture("fixture_plain.dll"),
                                    LoadFixture("fixture_dep.dll")};
  for (int i = 0; i < 300; ++i) {
    expected.push_back(standin::AddListedModule("Z:\\listed\\module" + std::to_string(i) + ".dll"));
  }
  const win::Dword expectedBytes = static_cast<win::Dword>(expected.size() * sizeof(win::Module));

  std::vector<win::Module> first(256, nullptr);
  win::Dword needed = 0;
  // The size is in bytes: 1024 holds 256 handles of four bytes, so the test counts on 32-bit
  // pointers. A buffer that is too small is no failure. The call fills what fits, and needed
  // reports the full 303 * 4 = 1212 bytes and not the amount copied.
  ASSERT_TRUE(enumerate(GetCurrentProcess(), first.data(), 1024, &needed));
  EXPECT_EQ(needed, expectedBytes);
  EXPECT_EQ(first, std::vector<win::Module>(expected.begin(), expected.begin() + 256));

  std::vector<win::Module> all(needed / sizeof(win::Module), nullptr);
  // needed goes in by value as the buffer size and by pointer as the result; the value is read
  // before the call can write to it.
  ASSERT_TRUE(enumerate(GetCurrentProcess(), all.data(), needed, &needed));
  EXPECT_EQ(all, expected);
}

TEST_P(ModuleEnumeration, OnlyTheCurrentProcessCanBeEnumerated) {
  const win::EnumProcessModulesFn enumerate = Enumerator();
  ASSERT_NE(enumerate, nullptr);
  win::Module modules[4] = {};
  win::Dword needed = 0;
  SetLastError(win::kErrorSuccess);
  // Any handle other than the one from GetCurrentProcess has to be refused, even though the array
  // and the size are valid.
  EXPECT_FALSE(enumerate(reinterpret_cast<win::Handle>(0x44), modules, sizeof modules, &needed));
  EXPECT_EQ(GetLastError(), win::kErrorInvalidHandle);
}

// Both libraries offer the enumeration, each under its own export name, and both tests above run
// against each of them.
INSTANTIATE_TEST_SUITE_P(Sources, ModuleEnumeration,
                         testing::Values(EnumerationSource{u"kernel32", "K32EnumProcessModules"},
                                         EnumerationSource{u"psapi", "EnumProcessModules"}),
                         [](const testing::TestParamInfo<EnumerationSource>& info) {
                           // The two export names differ and contain only letters and digits, so
                           // they can serve as test names unchanged.
                           return std::string(info.param.name);
                         });

struct SystemExportCase {
  const char* name;
  const char* disabled;  // the export switched off first, or null
  const char* module;
  const char* exportName;
  bool expectFound;
};

class SystemExportSwitch : public LibraryFolderTest,
                           public testing::WithParamInterface<SystemExportCase> {};

TEST_P(SystemExportSwitch, OffersOnlyEnabledOwnExports) {
  const SystemExportCase& c = GetParam();
  // The switch takes an export name without a module. That is enough to address one library,
  // because kernel32 and psapi spell the function differently.
  if (c.disabled != nullptr) standin::SetSystemExportEnabled(c.disabled, false);
  const win::Module module = LoadLibraryA(c.module);
  ASSERT_NE(module, nullptr);
  SetLastError(win::kErrorSuccess);

  const win::FarProc found = GetProcAddress(module, c.exportName);

  EXPECT_EQ(found != nullptr, c.expectFound);
  if (!c.expectFound) {
    EXPECT_EQ(GetLastError(), win::kErrorProcNotFound);
  }
}

// Switching off the kernel32 spelling must leave the psapi one available, and kernel32 must not
// answer to the psapi spelling even with nothing switched off. The last case expects system
// modules to offer no exports by ordinal.
INSTANTIATE_TEST_SUITE_P(
    Switches, SystemExportSwitch,
    testing::Values(
        SystemExportCase{"KernelExportByDefault", nullptr, "kernel32", "K32EnumProcessModules",
                         true},
        SystemExportCase{"PsapiExportByDefault", nullptr, "psapi", "EnumProcessModules", true},
        SystemExportCase{"KernelExportOff", "K32EnumProcessModules", "kernel32",
                         "K32EnumProcessModules", false},
        SystemExportCase{"PsapiUnaffectedByKernelSwitch", "K32EnumProcessModules", "psapi",
                         "EnumProcessModules", true},
        SystemExportCase{"PsapiExportOff", "EnumProcessModules", "psapi", "EnumProcessModules",
                         false},
        SystemExportCase{"KernelHasNoPsapiName", nullptr, "kernel32", "EnumProcessModules", false},
        SystemExportCase{"NoOrdinals", nullptr, "kernel32", Ordinal(1), false}),
    platform_test::CaseName());

struct MissingSystemLibraryCase {
  const char* name;
  const char* missing;  // the system library made unloadable, as the test names it
  const char* loaded;   // the name LoadLibraryA is given
  bool expectLoaded;
};

class MissingSystemLibrary : public LibraryFolderTest,
                             public testing::WithParamInterface<MissingSystemLibraryCase> {};

TEST_P(MissingSystemLibrary, FailsToLoadWithModuleNotFoundAndLeavesTheOtherLoadable) {
  const MissingSystemLibraryCase& c = GetParam();
  standin::SetSystemModuleLoadable(c.missing, false);
  SetLastError(win::kErrorSuccess);

  const win::Module module = LoadLibraryA(c.loaded);

  EXPECT_EQ(module != nullptr, c.expectLoaded);
  if (!c.expectLoaded) {
    EXPECT_EQ(GetLastError(), win::kErrorModNotFound);
    // The message has to contain the name as the caller wrote it. The search is case-sensitive, so
    // a load of PSAPI.DLL must be reported in capitals even though the switch was given psapi.dll.
    EXPECT_NE(standin::LastLoadError().find(c.loaded), std::string::npos)
        << standin::LastLoadError();
  }
}

// The case with the extension shows that case does not matter when a load is matched against the
// switch: psapi.dll made unloadable also stops PSAPI.DLL. The last two cases check that one
// missing library does not take the other with it.
INSTANTIATE_TEST_SUITE_P(
    Libraries, MissingSystemLibrary,
    testing::Values(
        MissingSystemLibraryCase{"PsapiMissing", "psapi", "psapi", false},
        MissingSystemLibraryCase{"PsapiMissingNamedWithExtension", "psapi.dll", "PSAPI.DLL", false},
        MissingSystemLibraryCase{"Kernel32Missing", "kernel32", "kernel32", false},
        MissingSystemLibraryCase{"KernelStaysWithPsapiMissing", "psapi", "kernel32", true},
        MissingSystemLibraryCase{"PsapiStaysWithKernelMissing", "kernel32", "psapi", true}),
    platform_test::CaseName());

TEST_F(LibraryFolderTest, AMissingSystemLibraryLoadsAgainOnceSwitchedBack) {
  standin::SetSystemModuleLoadable("psapi", false);
  // Proves that the switch took effect; without this the successful load below would say nothing
  // about switching back.
  ASSERT_EQ(LoadLibraryA("psapi"), nullptr);
  standin::SetSystemModuleLoadable("psapi", true);
  EXPECT_NE(LoadLibraryA("psapi"), nullptr);
}

TEST_F(LibraryFolderTest, SystemModuleReferencesCountLoadsNotYetFreed) {
  // The later counts are compared with this value, so the test does not depend on references that
  // already exist.
  const int before = standin::SystemModuleReferences("psapi");
  const win::Module psapi = LoadLibraryA("psapi");
  // Another spelling through the wide function still counts as a second load of the same module,
  // hence before + 2 below.
  ASSERT_NE(LoadLibraryW(u"PSAPI.DLL"), nullptr);
  EXPECT_EQ(standin::SystemModuleReferences("psapi"), before + 2);
  EXPECT_TRUE(FreeLibrary(psapi));
  EXPECT_EQ(standin::SystemModuleReferences("psapi.dll"), before + 1);
  EXPECT_TRUE(FreeLibrary(psapi));
  EXPECT_EQ(standin::SystemModuleReferences("psapi"), before);
  // More releases than loads change nothing: the module stays, as kernel32 does.
  EXPECT_TRUE(FreeLibrary(psapi));
  EXPECT_EQ(standin::SystemModuleReferences("psapi"), before);
  EXPECT_NE(GetProcAddress(psapi, "EnumProcessModules"), nullptr);
}

TEST_F(LibraryFolderTest, AListedModuleWithoutPathFailsFileNameQueriesAndLeavesTheBuffer) {
  const win::Module listed = standin::AddListedModule("");
  ASSERT_NE(listed, nullptr);
  char path[16] = "untouched";
  win::WChar widePath[16] = {u'u', 0};
  SetLastError(win::kErrorSuccess);
  // The module has a valid handle but no file name to give, and the query answers with the same
  // error as for an unknown handle. Neither the narrow nor the wide buffer may be written.
  EXPECT_EQ(GetModuleFileNameA(listed, path, sizeof path), 0u);
  EXPECT_EQ(GetLastError(), win::kErrorModNotFound);
  EXPECT_STREQ(path, "untouched");
  EXPECT_EQ(GetModuleFileNameW(listed, widePath, 16), 0u);
  EXPECT_EQ(widePath[0], u'u');
}

TEST_F(LibraryFolderTest, RefusedModuleHandlesFailByAddressAndByNameWithoutAReference) {
  const win::Module library = LoadFixture("fixture_plain.dll");
  ASSERT_NE(library, nullptr);
  standin::RefuseModuleHandles(library);
  // Starts as a real handle, so the null check below shows that the refused call cleared it.
  win::Module found = library;
  SetLastError(win::kErrorSuccess);

  EXPECT_FALSE(GetModuleHandleExA(0, "fixture_plain.dll", &found));
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(GetLastError(), win::kErrorModNotFound);
  // The handle itself is passed as the address to look up.
  EXPECT_FALSE(GetModuleHandleExW(win::kModuleFlagFromAddress,
                                  reinterpret_cast<const win::WChar*>(library), &found));
  // Still the single reference from LoadFixture. Both calls left out kModuleFlagUnchangedRefcount,
  // so a successful lookup would have added one.
  EXPECT_EQ(standin::ModuleRefCount(library), 1);
}

TEST_F(LibraryFolderTest, AnEnumerationSetToFailFailsOnceWithPartialCopy) {
  const auto enumerate = reinterpret_cast<win::EnumProcessModulesFn>(
      GetProcAddress(LoadLibraryA("psapi"), "EnumProcessModules"));
  win::Module modules[4] = {};
  win::Dword needed = 0;
  // The argument counts calls: with 2 the first enumeration succeeds, the second fails, and the
  // third succeeds again without any reset.
  standin::FailModuleEnumeration(2);
  EXPECT_TRUE(enumerate(GetCurrentProcess(), modules, sizeof modules, &needed));
  SetLastError(win::kErrorSuccess);
  EXPECT_FALSE(enumerate(GetCurrentProcess(), modules, sizeof modules, &needed));
  // 299 is the Windows code ERROR_PARTIAL_COPY.
  EXPECT_EQ(GetLastError(), 299u);
  EXPECT_TRUE(enumerate(GetCurrentProcess(), modules, sizeof modules, &needed));
}

TEST_F(LibraryFolderTest, ModuleQueriesRecordEveryCallInOrder) {
  const win::Module kernel = LoadLibraryA("kernel32");
  const win::Module listed = standin::AddListedModule("Z:\\listed\\Some.dll");
  // Clearing after the preparation makes the records start with the calls below.
  standin::ClearModuleQueries();
  GetProcAddress(kernel, "K32EnumProcessModules");
  GetProcAddress(kernel, Ordinal(7));
  // A lookup with a null module is recorded like the others, with the null handle kept as it was
  // passed.
  GetProcAddress(nullptr, "NoSuchExport");
  char path[8];
  win::WChar widePath[8];
  GetModuleFileNameA(listed, path, sizeof path);
  GetModuleFileNameW(kernel, widePath, 8);
  GetModuleFileNameA(reinterpret_cast<win::Module>(uintptr_t{0x10}), path, sizeof path);

  // The narrow and wide functions share one record in call order, and it keeps the handle as
  // passed, even 0x10, which belongs to no module.
  EXPECT_EQ(
      standin::ModuleFileNameQueries(),
      (std::vector<win::Module>{listed, kernel, reinterpret_cast<win::Module>(uintptr_t{0x10})}));

  const std::vector<standin::ExportLookup> lookups = standin::ExportLookups();
  ASSERT_EQ(lookups.size(), 3u);
  EXPECT_EQ(lookups[0].module, kernel);
  EXPECT_EQ(lookups[0].name, "K32EnumProcessModules");
  // A lookup by ordinal leaves the name empty and stores the number in the ordinal field.
  EXPECT_EQ(lookups[1].name, "");
  EXPECT_EQ(lookups[1].ordinal, 7u);
  EXPECT_EQ(lookups[2].module, nullptr);
  EXPECT_EQ(lookups[2].name, "NoSuchExport");
  standin::ClearModuleQueries();
  EXPECT_TRUE(standin::ExportLookups().empty());
  EXPECT_TRUE(standin::ModuleFileNameQueries().empty());
}

TEST_F(LibraryFolderTest, UnloadAllSwitchesSystemExportsBackOnAndForgetsListedModules) {
  standin::SetSystemExportEnabled("K32EnumProcessModules", false);
  standin::SetSystemExportEnabled("EnumProcessModules", false);
  standin::SetSystemModuleLoadable("kernel32", false);
  standin::SetSystemModuleLoadable("psapi", false);
  const win::Module listed = standin::AddListedModule("Z:\\listed\\GInput.asi");

  // Has to undo all four switches at once. Each lookup below succeeds only if its library is
  // loadable again and its export is back on.
  standin::UnloadAll();

  EXPECT_NE(GetProcAddress(LoadLibraryA("kernel32"), "K32EnumProcessModules"), nullptr);
  EXPECT_NE(GetProcAddress(LoadLibraryA("psapi"), "EnumProcessModules"), nullptr);
  // The old handle serves only as a key here; a count of 0 shows that the module is no longer
  // known.
  EXPECT_EQ(standin::ModuleRefCount(listed), 0);
  EXPECT_EQ(standin::FindModule("GInput.asi"), nullptr);
}

#endif

}  // namespace
