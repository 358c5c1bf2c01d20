// The parts of the platform tests' helpers that the Windows build of the shared tests needs:
// scratch folders, the PE fixtures of the windows preset's build, paths and files.
#include <process.h>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/fixtures/entry_probe.h"
#include "tests/platform/platform_test_support.h"

extern "C" {
WIN_IMPORT win::Bool CC_STDCALL SetDllDirectoryA(const char* folder);
WIN_IMPORT void* CC_STDCALL VirtualAlloc(void* address, uint32_t size, win::Dword type,
                                         win::Dword protect);
WIN_IMPORT win::Bool CC_STDCALL VirtualFree(void* address, uint32_t size, win::Dword type);
}

namespace platform_test {

namespace fs = std::filesystem;

namespace {

// The folder of the running test program.
fs::path ProgramFolder() {
  char path[1024] = {};
  const win::Dword length = GetModuleFileNameA(nullptr, path, sizeof path);
  return fs::path(std::string(path, length)).parent_path();
}

// The file a module was loaded from, with backslashes.
std::string FileOf(win::Module module) {
  char path[1024] = {};
  const win::Dword length = GetModuleFileNameA(module, path, sizeof path);
  return std::string(path, length);
}

// Whether a path lies in a folder, both with backslashes, whatever their case.
bool LiesIn(const std::string& path, const std::string& folder) {
  if (path.size() <= folder.size() || path[folder.size()] != '\\') return false;
  return std::equal(folder.begin(), folder.end(), path.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

// Unloads every library the test loaded from its own folders, however many references it
// holds, as the stand-in's build does after each test: the next test of the same process then
// finds the libraries' names and base addresses free again.
void UnloadLibrariesLoadedFrom(const fs::path& root) {
  const std::string folder = WindowsFormOf(root);
  for (const win::Module module : ListModules()) {
    if (!LiesIn(FileOf(module), folder)) continue;
    for (int reference = 0; reference < 64 && FreeLibrary(module); ++reference) {
      const std::vector<win::Module> now = ListModules();
      if (std::find(now.begin(), now.end(), module) == now.end()) break;
    }
  }
}

}  // namespace

// This program lies in the windows preset's build, in platform_tests/; the PE fixtures beside.
fs::path WindowsBuildFile(const std::string& folder, const std::string& fileName) {
  const fs::path file = ProgramFolder().parent_path() / folder / fileName;
  if (!fs::exists(file)) ADD_FAILURE() << file << " is missing: build the windows preset";
  return file;
}

fs::path FixtureFile(Build build, const std::string& fileName) {
  if (build == Build::Elf) ADD_FAILURE() << "the Windows build has only the PE fixtures";
  if (fileName == "fixture_entry.dll") return WindowsBuildFile("pe_fixtures", "pe_entry.dll");
  if (fileName == "fixture_plain.dll") return WindowsBuildFile("pe_fixtures", "pe_plain.dll");
  return WindowsBuildFile("pe_fixtures", fileName);
}

std::string WindowsFormOf(const fs::path& path) {
  return fs::path(path).make_preferred().string();
}

std::string WhyLoadFailed() {
  return "LoadLibrary failed with error " + std::to_string(GetLastError());
}

// The allocation that holds the address, which for an image is the module.
win::Module ImageHolding(const void* address) {
  win::MemoryBasicInformation info{};
  if (VirtualQuery(address, &info, sizeof info) != sizeof info) return nullptr;
  return info.allocationBase;
}

// MEM_RESERVE of PAGE_NOACCESS pages: nothing can be mapped there while it is kept.
AddressBlocker::AddressBlocker(uint32_t address) {
  constexpr win::Dword kReserve = 0x2000;
  mapping_ = VirtualAlloc(AddressPointer(address), 0x10000, kReserve, win::kPageNoAccess);
  if (mapping_ != AddressPointer(address)) {
    ADD_FAILURE() << "address 0x" << std::hex << address << " is not free to block";
    if (mapping_ != nullptr) VirtualFree(mapping_, 0, 0x8000);
    mapping_ = nullptr;
  }
}

AddressBlocker::~AddressBlocker() {
  if (mapping_ != nullptr) VirtualFree(mapping_, 0, 0x8000);  // MEM_RELEASE
}

// Names the test a child process runs on its own, so it does not start another in turn.
constexpr char kOwnProcessVariable[] = "PLATFORM_TESTS_OWN_PROCESS";

bool RanInAProcessOfItsOwn() {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(test->test_suite_name()) + "." + test->name();
  const char* running = std::getenv(kOwnProcessVariable);
  if (running != nullptr && name == running) return false;

  char program[1024] = {};
  const win::Dword length = GetModuleFileNameA(nullptr, program, sizeof program);
  std::string quoted(1, '"');
  quoted.append(program, length).push_back('"');
  const std::string filter = "--gtest_filter=" + name;
  _putenv_s(kOwnProcessVariable, name.c_str());
  const intptr_t status = _spawnl(_P_WAIT, program, quoted.c_str(), filter.c_str(), nullptr);
  _putenv_s(kOwnProcessVariable, "");
  EXPECT_EQ(status, 0) << name << " failed in a process of its own (its output is above)";
  return true;
}

void LibraryFolderTest::SetUp() {
  MakeFolders(fs::temp_directory_path() / "platform-tests");
  SetDllDirectoryA(programFolder_.string().c_str());
}

void LibraryFolderTest::TearDown() {
  UnloadLibrariesLoadedFrom(root_);
  SetDllDirectoryA(nullptr);
  fs::current_path(previousCurrentFolder_);
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

// The Windows build has the PE fixtures only.
fs::path LibraryFolderTest::Place(const std::string& fixtureFile, const fs::path& folder,
                                  const std::string& relativePath) {
  return Place(Build::Pe, fixtureFile, folder, relativePath);
}

}  // namespace platform_test

// The probe the PE entry fixture records into, offered to it through GetProcAddress on the
// program, which exports this one function.
extern "C" __declspec(dllexport) EntryProbe* PeFixtureProbe() {
  return SharedEntryProbe();
}
