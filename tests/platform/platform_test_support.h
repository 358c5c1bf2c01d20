// Helpers of the platform tests: scratch folders with fixture copies, and an
// independent view of the process's mappings and paths to check the stand-in against.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win_api.h"

namespace platform_test {

// A fixture library as the build produced it.
std::filesystem::path FixtureFile(const std::string& fileName);

// The two builds of a fixture library: the ELF shared object, and the PE DLL mingw-w64 built in
// the windows preset (pe_fixtures), which behave the same through the stand-in.
enum class Build { Elf, Pe };

// Both builds, for instantiating a test on each.
inline auto BothBuilds() {
  return testing::Values(Build::Elf, Build::Pe);
}

// "Elf" or "Pe".
const char* NameOf(Build build);

// Shows the build by name in test listings.
inline void PrintTo(Build build, std::ostream* out) {
  *out << NameOf(build);
}

// A fixture library ("fixture_entry.dll", "fixture_plain.dll") in one build; in the PE build
// also the PE-only fixtures ("pe_runtime.dll"). A missing PE file fails the test with a note to
// build the windows preset first.
std::filesystem::path FixtureFile(Build build, const std::string& fileName);

// A file of the windows preset's build (its bin folder or its PE fixtures), or a failure that
// says to build that preset first.
std::filesystem::path WindowsBuildFile(const std::string& folder, const std::string& fileName);

// Whether the image a library was loaded from is still mapped: as dlopen sees the ELF file, or
// as VirtualQuery sees the PE module's base.
bool IsStillMapped(Build build, const std::filesystem::path& file, win::Module module);

// Permissions ("r-x") of the mapping that holds the address, read from /proc/self/maps;
// empty when the address is not mapped.
std::string MapsPermissions(uint32_t address);

// "Z:" and the path with backslashes, written out here rather than asked of the stand-in (on
// Windows: the path with backslashes).
std::string WindowsFormOf(const std::filesystem::path& linuxPath);

// Why the calling thread's last LoadLibrary failed: the stand-in's message naming the fault, or
// on Windows the last-error code.
std::string WhyLoadFailed();

// The running test program's file name.
std::string ProgramFileName();

// A pointer to a 32-bit address of this process.
void* AddressPointer(uint32_t address);

// Base of the image that holds an address, as the dynamic linker sees it.
win::Module ImageHolding(const void* address);

// Writes bytes to a file (folders made as needed); the file's path.
std::string WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// The modules the process lists, in order, through psapi's EnumProcessModules.
std::vector<win::Module> ListModules();

// The state VirtualQuery reports for the page holding an address (MEM_FREE when unmapped).
win::Dword MemoryState(uint32_t address);

// Keeps 64 KiB at an address mapped (inaccessible) while it lives, so nothing else can load
// there; fails the test if the address is not free.
class AddressBlocker {
 public:
  explicit AddressBlocker(uint32_t address);
  ~AddressBlocker();
  AddressBlocker(const AddressBlocker&) = delete;
  AddressBlocker& operator=(const AddressBlocker&) = delete;

 private:
  void* mapping_ = nullptr;
};

#if defined(_WIN32)
// For a test that leaves its process changed for good (a pinned library stays loaded until the
// process ends): true where this process only started the test program again for the running
// test alone and took its result, so the test's body is not to run here as well.
bool RanInAProcessOfItsOwn();
#endif

// Names a parameterised test after the "name" field of its case.
struct CaseName {
  template <typename Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};

// Names a test parameterised by the build alone.
struct BuildName {
  std::string operator()(const testing::TestParamInfo<Build>& info) const {
    return NameOf(info.param);
  }
};

// Names a test parameterised by a case and a build: "CaseName_Elf".
struct BuildCaseName {
  template <typename Case>
  std::string operator()(const testing::TestParamInfo<std::tuple<Case, Build>>& info) const {
    return std::string(std::get<0>(info.param).name) + "_" + NameOf(std::get<1>(info.param));
  }
};

// Each test gets an empty program folder and an empty current folder of its own, set as
// the stand-in's program folder and as the process's current folder; everything the test
// loaded is unloaded afterwards. On Windows, whose program folder is the test program's own,
// the test's program folder is searched right after it (SetDllDirectory), and afterwards every
// library loaded from the test's folders is freed until it is gone, so the tests run alike one
// per process and all in one.
class LibraryFolderTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Makes the test's two empty folders below `base` and enters the current one; both builds'
  // SetUp start with it, then tell their loader about the program folder.
  void MakeFolders(const std::filesystem::path& base);

  // Places a copy of a fixture library at a path relative to a folder (folders made as needed).
  std::filesystem::path Place(const std::string& fixtureFile, const std::filesystem::path& folder,
                              const std::string& relativePath);
  // The same with the fixture of one build.
  std::filesystem::path Place(Build build, const std::string& fixtureFile,
                              const std::filesystem::path& folder, const std::string& relativePath);

  std::filesystem::path root_;
  std::filesystem::path programFolder_;
  std::filesystem::path currentFolder_;
  std::filesystem::path previousCurrentFolder_;
};

}  // namespace platform_test
