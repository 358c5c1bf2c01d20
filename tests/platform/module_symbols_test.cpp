// FindSymbol: a module's functions and globals by their Linux names, in either build, exported
// or not; GetProcAddress keeps to exports.
#include <gtest/gtest.h>

#include <string>

#include "host_sim/plugins/plugin_symbols.h"
#include "platform/standin/module_table.h"
#include "platform/standin/standin.h"
#include "platform/win_api.h"
#include "tests/platform/platform_test_support.h"
#include "tests/test_case_name.h"

namespace {

using test_support::PrintTo;

using namespace platform_test;

// The parameter chooses which build of the fixture is placed, so the same expectations run against
// the ELF and the PE file.
class SymbolLookup : public LibraryFolderTest, public testing::WithParamInterface<Build> {};

INSTANTIATE_TEST_SUITE_P(Builds, SymbolLookup, BothBuilds(), BuildName());

TEST_P(SymbolLookup, FindsAnExportedFunctionWhereGetProcAddressDoes) {
  Place(GetParam(), "fixture_plain.dll", programFolder_, "fixture_plain.dll");
  const win::Module module = LoadLibraryA("fixture_plain");
  ASSERT_NE(module, nullptr) << standin::LastLoadError();
  standin::SymbolInfo symbol{};

  ASSERT_TRUE(standin::FindSymbol(module, "FixturePlainAnswer", &symbol));

  // GetProcAddress serves as the reference: for an exported name both lookups must arrive at the
  // same address.
  EXPECT_EQ(symbol.address,
            standin::detail::AddressOf(GetProcAddress(module, "FixturePlainAnswer")));
  // An ELF symbol table records sizes; a PE file's COFF symbol table does not.
  EXPECT_EQ(symbol.size > 0, GetParam() == Build::Elf);
}

TEST_P(SymbolLookup, FindsNothingForAnUnknownNameOrModule) {
  Place(GetParam(), "fixture_plain.dll", programFolder_, "fixture_plain.dll");
  const win::Module module = LoadLibraryA("fixture_plain");
  ASSERT_NE(module, nullptr) << standin::LastLoadError();
  standin::SymbolInfo symbol{};

  EXPECT_FALSE(standin::FindSymbol(module, "FixtureMissing", &symbol));
  // The name exists in the fixture just loaded, so only the unknown handle can make this lookup
  // fail.
  EXPECT_FALSE(
      standin::FindSymbol(reinterpret_cast<win::Module>(0x1000), "FixturePlainAnswer", &symbol));
}

TEST_F(LibraryFolderTest, ElfSymbolOfADependencyIsNotTheModules) {
  Place("fixture_plain.dll", programFolder_, "fixture_plain.dll");
  const win::Module module = LoadLibraryA("fixture_plain");
  ASSERT_NE(module, nullptr);
  standin::SymbolInfo symbol{};

  // The symbol belongs to a library that fixture_plain.dll depends on. A search through dlsym
  // would reach it, so FindSymbol must keep to the module's own symbols.
  EXPECT_FALSE(standin::FindSymbol(module, "FixtureDepAnswer", &symbol));
}

// A name as the test looks it up, and how the PE fixture's file spells it.
struct PeSymbolCase {
  const char* name;
  const char* lookedUp;
  bool expectFound;
};

class PeSymbolLookup : public LibraryFolderTest,
                       public testing::WithParamInterface<PeSymbolCase> {};

TEST_P(PeSymbolLookup, MatchesTheLinuxSpellingOfEachName) {
  Place(Build::Pe, "pe_runtime.dll", programFolder_, "pe_runtime.dll");
  const win::Module module = LoadLibraryA("pe_runtime");
  ASSERT_NE(module, nullptr) << standin::LastLoadError();
  standin::SymbolInfo symbol{};

  EXPECT_EQ(standin::FindSymbol(module, GetParam().lookedUp, &symbol), GetParam().expectFound);
}

// In 32-bit PE files a C name gets a leading underscore, and a stdcall name also ends in @ and the
// size of its arguments. DllMain takes three arguments of four bytes, hence @12. The lookup
// expects the names without these additions and must reject the decorated ones.
INSTANTIATE_TEST_SUITE_P(
    Names, PeSymbolLookup,
    testing::Values(PeSymbolCase{"CFunctionWithoutItsUnderscore", "RuntimeTebSelf", true},
                    PeSymbolCase{"CVariable", "pointerToGlobal", true},
                    PeSymbolCase{"StdcallFunctionWithoutItsArgumentSize", "DllMain", true},
                    PeSymbolCase{"TheFileSpellingIsNotTheName", "_RuntimeTebSelf", false},
                    PeSymbolCase{"StdcallSpellingIsNotTheName", "DllMain@12", false}),
    platform_test::CaseName());

TEST_F(LibraryFolderTest, PeFileLocalVariableIsFoundAtItsAddress) {
  Place(Build::Pe, "pe_runtime.dll", programFolder_, "pe_runtime.dll");
  const win::Module module = LoadLibraryA("pe_runtime");
  ASSERT_NE(module, nullptr) << standin::LastLoadError();
  // The image itself reports where its variable lies, which gives an address to compare with that
  // does not come from FindSymbol.
  const auto globalAddress =
      reinterpret_cast<void* (*)()>(GetProcAddress(module, "RuntimeGlobalAddress"));
  ASSERT_NE(globalAddress, nullptr);
  standin::SymbolInfo symbol{};
  SetLastError(win::kErrorSuccess);

  ASSERT_TRUE(standin::FindSymbol(module, "global", &symbol));

  EXPECT_EQ(symbol.address, standin::detail::AddressOf(globalAddress()));
  EXPECT_EQ(GetProcAddress(module, "global"), nullptr) << "GetProcAddress finds exports only";
}

TEST_F(LibraryFolderTest, ShippedOrvanesMangledGlobalIsFoundInItsImage) {
  const auto file = WindowsBuildFile("bin", "Orvane.asi");
  // Without a host the plug-in refuses to load, and the library is unloaded as Windows
  // documents: its symbols are read while it leaves.
  win::Module leaving = nullptr;
  bool found = false;
  win::MemoryBasicInformation info{};
  // The callback captures the locals by reference and runs during the LoadLibraryA call below.
  // Symbol and memory have to be queried inside it, while the image is still mapped; afterwards
  // only the copied results remain.
  standin::WatchUnloads([&](win::Module module) {
    standin::SymbolInfo symbol{};
    leaving = module;
    found = standin::FindSymbol(module, hostsim::symbols::kLcsVariant, &symbol);
    VirtualQuery(AddressPointer(symbol.address), &info, sizeof info);
  });
  EXPECT_EQ(LoadLibraryA(WindowsFormOf(file).c_str()), nullptr);
  // Removed before the test ends, because the callback refers to local variables that a later
  // unload would find gone.
  standin::WatchUnloads(nullptr);

  // Still null if the callback never ran, for example because the load failed before there was a
  // module to unload.
  ASSERT_NE(leaving, nullptr) << standin::LastLoadError();
  EXPECT_TRUE(found);
  // For a mapped image the allocation base is the module handle, so equality shows that the
  // symbol's address lies in this image.
  EXPECT_EQ(info.allocationBase, leaving);
}

}  // namespace
