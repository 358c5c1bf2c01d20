#include "tests/platform/platform_test_support.h"

#include <dlfcn.h>
#include <sys/mman.h>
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

fs::path WindowsBuildFile(const std::string& folder, const std::string& fileName) {
  const fs::path file = fs::path(WINDOWS_BUILD_DIR) / folder / fileName;
  // The failure is not fatal: the path is returned all the same, and the caller goes on with a
  // file that does not exist.
  if (!fs::exists(file)) {
    ADD_FAILURE() << file << " is missing: build the windows preset first "
                  << "(cmake --preset windows && cmake --build --preset windows)";
  }
  return file;
}

fs::path FixtureFile(Build build, const std::string& fileName) {
  if (build == Build::Elf) return FixtureFile(fileName);
  // The PE twins of the ELF fixtures are named after what they stand in for.
  if (fileName == "fixture_entry.dll") return WindowsBuildFile("pe_fixtures", "pe_entry.dll");
  if (fileName == "fixture_plain.dll") return WindowsBuildFile("pe_fixtures", "pe_plain.dll");
  return WindowsBuildFile("pe_fixtures", fileName);
}

bool IsStillMapped(Build build, const fs::path& file, win::Module module) {
  if (build == Build::Pe)
    return MemoryState(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(module))) != win::kMemFree;
  // RTLD_NOLOAD loads nothing and gives a handle only if the file is already loaded. That handle
  // counts as a reference, so it is closed again, or the check itself would keep the library
  // mapped.
  void* stillOpen = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (stillOpen != nullptr) dlclose(stillOpen);
  return stillOpen != nullptr;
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
    // The end address is exclusive. Three characters are kept, so "r-xp" gives "r-x" without the
    // private or shared mark.
    if (address >= begin && address < end) return std::string(perms, 3);
  }
  return {};
}

std::string WindowsFormOf(const fs::path& linuxPath) {
  // For example "/tmp/a/../b.dll" becomes "Z:\tmp\b.dll".
  std::string path = "Z:" + linuxPath.lexically_normal().string();
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::string WhyLoadFailed() {
  return standin::LastLoadError();
}

std::string ProgramFileName() {
  // The name the program was started with; /proc/self/exe may not resolve after a chdir.
  return program_invocation_short_name;
}

win::Module ImageHolding(const void* address) {
  Dl_info info{};
  return dladdr(address, &info) != 0 ? info.dli_fbase : nullptr;
}

AddressBlocker::AddressBlocker(uint32_t address) {
  void* wanted = AddressPointer(address);
  mapping_ =
      mmap(wanted, 0x10000, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  // A kernel that does not know MAP_FIXED_NOREPLACE takes the address as a hint and may map
  // elsewhere, so the result is compared with the wanted address and a stray mapping is released.
  if (mapping_ != wanted) {
    ADD_FAILURE() << "address " << wanted << " is not free to block";
    if (mapping_ != MAP_FAILED) munmap(mapping_, 0x10000);
    mapping_ = nullptr;
  }
}

AddressBlocker::~AddressBlocker() {
  if (mapping_ != nullptr) munmap(mapping_, 0x10000);
}

void LibraryFolderTest::SetUp() {
  MakeFolders(fs::temp_directory_path() / ("standin-" + std::to_string(getpid())));
  standin::SetProgramFolder(programFolder_.string());
}

void LibraryFolderTest::TearDown() {
  // Libraries go first, while their files still exist, and the process leaves the test's current
  // folder before it is deleted. The parent of root_ is this process's "standin-<pid>" folder, so
  // that goes too.
  standin::UnloadAll();
  standin::SetProgramFolder("");
  fs::current_path(previousCurrentFolder_);
  std::error_code ignored;
  fs::remove_all(root_.parent_path(), ignored);
}

fs::path LibraryFolderTest::Place(const std::string& fixtureFile, const fs::path& folder,
                                  const std::string& relativePath) {
  return Place(Build::Elf, fixtureFile, folder, relativePath);
}

}  // namespace platform_test

// The probe the PE entry fixture records into, offered to it through GetProcAddress on the
// program (the link exports this one symbol).
extern "C" __attribute__((visibility("default"), used)) EntryProbe* PeFixtureProbe() {
  return SharedEntryProbe();
}
