#include "tests/platform/platform_test_support.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <fstream>

#include "platform/standin/standin.h"
#include "tests/platform/fixtures/entry_probe.h"

namespace platform_test {

namespace fs = std::filesystem;

fs::path FixtureFile(const std::string& fileName) {
  return fs::path(PLATFORM_FIXTURE_DIR) / fileName;
}

std::string MapsPermissions(uint32_t address) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    uint64_t begin = 0;
    uint64_t end = 0;
    char perms[5] = {};
    if (std::sscanf(line.c_str(), "%" SCNx64 "-%" SCNx64 " %4s", &begin, &end, perms) != 3)
      continue;
    if (address >= begin && address < end) return std::string(perms, 3);
  }
  return {};
}

std::string WindowsFormOf(const fs::path& linuxPath) {
  std::string path = "Z:" + linuxPath.lexically_normal().string();
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::string ProgramFileName() {
  // The name the program was started with; /proc/self/exe may not resolve after a chdir.
  return program_invocation_short_name;
}

void* AddressPointer(uint32_t address) {
  return reinterpret_cast<void*>(uintptr_t{address});
}

win::Module ImageHolding(const void* address) {
  Dl_info info{};
  return dladdr(address, &info) != 0 ? info.dli_fbase : nullptr;
}

void LibraryFolderTest::SetUp() {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  std::replace(name.begin(), name.end(), '/', '_');
  root_ = fs::temp_directory_path() / ("standin-" + std::to_string(getpid())) / name;
  programFolder_ = root_ / "program";
  currentFolder_ = root_ / "current";
  fs::create_directories(programFolder_);
  fs::create_directories(currentFolder_);
  previousCurrentFolder_ = fs::current_path();
  fs::current_path(currentFolder_);
  standin::SetProgramFolder(programFolder_.string());
  ResetEntryProbe();
}

void LibraryFolderTest::TearDown() {
  standin::UnloadAll();
  standin::SetProgramFolder("");
  fs::current_path(previousCurrentFolder_);
  std::error_code ignored;
  fs::remove_all(root_.parent_path(), ignored);
}

fs::path LibraryFolderTest::Place(const std::string& fixtureFile, const fs::path& folder,
                                  const std::string& relativePath) {
  const fs::path target = folder / relativePath;
  fs::create_directories(target.parent_path());
  fs::copy_file(FixtureFile(fixtureFile), target, fs::copy_options::overwrite_existing);
  return target;
}

}  // namespace platform_test
