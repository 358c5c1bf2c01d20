// The platform tests' helpers that use only Windows services and the standard library, so both
// builds of the tests share them: on Linux they reach the stand-in, on Windows the real DLLs.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/fixtures/entry_probe.h"
#include "tests/platform/platform_test_support.h"

namespace platform_test {

namespace fs = std::filesystem;

const char* NameOf(Build build) {
  return build == Build::Elf ? "Elf" : "Pe";
}

std::string WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  // Truncation drops the old contents, so a shorter image written over a longer one leaves no
  // tail.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

void* AddressPointer(uint32_t address) {
  // Widening to uintptr_t first fills the upper half with zeros where pointers have 64 bits.
  return reinterpret_cast<void*>(uintptr_t{address});
}

std::vector<win::Module> ListModules() {
  const auto enumerate = reinterpret_cast<win::EnumProcessModulesFn>(
      GetProcAddress(LoadLibraryA("psapi"), "EnumProcessModules"));
  std::vector<win::Module> modules(256);
  win::Dword needed = 0;
  if (enumerate == nullptr ||
      !enumerate(GetCurrentProcess(), modules.data(),
                 static_cast<win::Dword>(modules.size() * sizeof(win::Module)), &needed)) {
    ADD_FAILURE() << "EnumProcessModules failed";
    return {};
  }
  // The call reports its size in bytes, not modules: with 4-byte handles, 12 means three entries,
  // and the unused rest of the 256 is cut off.
  modules.resize(needed / sizeof(win::Module));
  return modules;
}

win::Dword MemoryState(uint32_t address) {
  win::MemoryBasicInformation info{};
  // VirtualQuery returns the number of bytes it filled in. Anything but the full structure gives
  // 0, which is none of the MEM_ states.
  if (VirtualQuery(AddressPointer(address), &info, sizeof info) != sizeof info) return 0;
  return info.state;
}

fs::path LibraryFolderTest::Place(Build build, const std::string& fixtureFile,
                                  const fs::path& folder, const std::string& relativePath) {
  const fs::path target = folder / relativePath;
  fs::create_directories(target.parent_path());
  std::error_code error;
  fs::copy_file(FixtureFile(build, fixtureFile), target, fs::copy_options::overwrite_existing,
                error);
  return target;
}

void LibraryFolderTest::MakeFolders(const fs::path& base) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  // Parameterised tests have slashes in their names, as in "Cases/SymbolFileFit.Name/0". Left in,
  // they would nest folders, and root_'s parent, which TearDown removes, would no longer be
  // `base`.
  std::replace(name.begin(), name.end(), '/', '_');
  root_ = base / name;
  programFolder_ = root_ / "program";
  currentFolder_ = root_ / "current";
  fs::create_directories(programFolder_);
  fs::create_directories(currentFolder_);
  // Saved before the change below, because TearDown returns to it; a second call within one test
  // would save the test's own folder instead.
  previousCurrentFolder_ = fs::current_path();
  fs::current_path(currentFolder_);
  ResetEntryProbe();
}

}  // namespace platform_test
