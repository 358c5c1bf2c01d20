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
WIN_IMPORT win::Dword CC_STDCALL GetCurrentProcessId();
WIN_IMPORT win::Handle CC_STDCALL OpenProcess(win::Dword access, win::Bool inherit, win::Dword id);
WIN_IMPORT win::Bool CC_STDCALL GetExitCodeProcess(win::Handle process, win::Dword* code);
WIN_IMPORT win::Bool CC_STDCALL CloseHandle(win::Handle handle);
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

// Whether a path lies below a folder, without regard to case, as Windows compares paths.
bool LiesBelow(const std::string& path, const std::string& folder) {
  const auto same = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  };
  return path.size() > folder.size() && path[folder.size()] == '\\' &&
         std::equal(folder.begin(), folder.end(), path.begin(), same);
}

// Gives back the references a test left on libraries from its folders: Windows keeps the file
// of a mapped library from being deleted. A pinned library stays mapped, and its file with it.
void FreeLibrariesBelow(const fs::path& folder) {
  const std::string prefix = WindowsFormOf(folder);
  for (int round = 0; round < 16; ++round) {
    bool freed = false;
    for (const win::Module module : ListModules()) {
      char path[1024] = {};
      const win::Dword length = GetModuleFileNameA(module, path, sizeof path);
      if (LiesBelow(std::string(path, length), prefix)) freed |= FreeLibrary(module) != 0;
    }
    if (!freed) return;
  }
}

constexpr char kFoldersPrefix[] = "platform-tests-";

// The folder of this test program's process: one each, so that processes running side by side
// never remove each other's files.
fs::path ProcessFolder() {
  return fs::temp_directory_path() / (kFoldersPrefix + std::to_string(GetCurrentProcessId()));
}

// Whether the process with this id is still running.
bool IsRunning(win::Dword id) {
  constexpr win::Dword kQueryLimitedInformation = 0x1000;
  constexpr win::Dword kStillActive = 259;
  const win::Handle process = OpenProcess(kQueryLimitedInformation, win::kFalse, id);
  if (process == nullptr) return false;
  win::Dword code = 0;
  const bool running = GetExitCodeProcess(process, &code) != 0 && code == kStillActive;
  CloseHandle(process);
  return running;
}

// Removes a folder and all it holds, read-only files too (which Windows will not delete).
void RemoveFolder(const fs::path& folder) {
  std::error_code ignored;
  for (auto entry = fs::recursive_directory_iterator(folder, ignored);
       entry != fs::recursive_directory_iterator(); entry.increment(ignored)) {
    fs::permissions(entry->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
  }
  fs::remove_all(folder, ignored);
}

// Removes the folders of test processes that have ended: a library a test pinned keeps its
// file until its process ends, so only a later process can remove it.
void RemoveFoldersOfEndedProcesses() {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(), ignored)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(kFoldersPrefix)) continue;
    const std::string id = name.substr(sizeof kFoldersPrefix - 1);
    if (id.empty() || !std::all_of(id.begin(), id.end(), ::isdigit)) continue;
    if (!IsRunning(static_cast<win::Dword>(std::stoul(id)))) RemoveFolder(entry.path());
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
  RemoveFoldersOfEndedProcesses();
  MakeFolders(ProcessFolder());
  SetDllDirectoryA(programFolder_.string().c_str());
}

void LibraryFolderTest::TearDown() {
  SetDllDirectoryA(nullptr);
  fs::current_path(previousCurrentFolder_);
  FreeLibrariesBelow(root_);
  RemoveFolder(root_.parent_path());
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
