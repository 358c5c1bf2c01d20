// The simulated host's system services on Linux i386: our stand-in for the Windows services
// (platform/standin) keeps the host image's protections and the record of the plug-in's
// writes, and loads either build of a library.
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "host_sim/platform/host_platform.h"
#include "pe/pe_symbol_file.h"
#include "platform/standin/standin.h"
#include "platform/win_api.h"

namespace hostsim::platform {

namespace {

constexpr uint32_t kPage = 0x1000;

// Widening to uintptr_t first keeps the cast from number to pointer free of a size mismatch.
void* PointerTo(uint32_t address) {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(address));
}

// The folder of the running program, with its closing slash.
std::string ProgramFolder() {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return "";
  const std::string path(self, static_cast<std::size_t>(length));
  // Keeps the slash: "/a/b/host-sim" gives "/a/b/". When the link cannot be read the folder is
  // empty, and callers end up with a bare file name.
  return path.substr(0, path.rfind('/') + 1);
}

// The job RunOnStack runs, and the context to come back to.
struct StackJob {
  void (*job)(void*);
  void* context;
  ucontext_t caller;
};
// RunStackJob is entered without arguments, so it finds its job here; set only while RunOnStack is
// running.
StackJob* runningJob = nullptr;

void RunStackJob() {
  // Returning from here resumes the context in uc_link, which is how control gets back to
  // RunOnStack.
  runningJob->job(runningJob->context);
}

}  // namespace

// Linux streams do not translate line ends, so there is nothing to switch.
void UseLineFeedOutput() {}

void MapFixed(uint32_t base, uint32_t size, const char* what) {
  void* mapped = mmap(PointerTo(base), size, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (mapped != PointerTo(base)) {
    // A kernel that does not know MAP_FIXED_NOREPLACE treats the address as a hint and may map
    // elsewhere; that mapping is given back before the throw.
    if (mapped != MAP_FAILED) munmap(mapped, size);
    throw std::runtime_error(std::string("cannot map ") + what + " at its fixed address");
  }
}

void UnmapFixed(uint32_t base, uint32_t size) {
  munmap(PointerTo(base), size);
}

void ProtectImagePages(uint32_t begin, uint32_t end, uint32_t protect) {
  if (end <= begin) return;
  if (mprotect(PointerTo(begin), end - begin, standin::LinuxProtectionOf(protect)) != 0) {
    throw std::runtime_error("mprotect of the host image failed");
  }
  standin::RegisterRegion(begin, end - begin, protect);
}

void ForgetImagePages() {
  standin::ForgetRegions();
}

uint32_t ProtectionAt(uint32_t address) {
  return standin::ProtectionAt(address);
}

void WriteIgnoringProtection(uint32_t address, const void* bytes, uint32_t size) {
  // Whole pages again: 4 bytes at 0x401234 give 0x401000 to 0x402000.
  const uint32_t first = address & ~(kPage - 1);
  const uint32_t end = (address + size + kPage - 1) & ~(kPage - 1);
  const win::Dword protect = standin::ProtectionAt(address);
  mprotect(PointerTo(first), end - first, PROT_READ | PROT_WRITE | PROT_EXEC);
  std::memcpy(PointerTo(address), bytes, size);
  mprotect(PointerTo(first), end - first, standin::LinuxProtectionOf(protect));
}

void RunOnStack(uint32_t base, uint32_t size, void (*job)(void*), void* context) {
  StackJob current{job, context, {}};
  runningJob = &current;
  ucontext_t callee;
  // makecontext only alters a context that getcontext has already filled in, so this call must
  // come first.
  getcontext(&callee);
  callee.uc_stack.ss_sp = PointerTo(base);
  callee.uc_stack.ss_size = size;
  // Without this link the thread would end when the job returns.
  callee.uc_link = &current.caller;
  makecontext(&callee, &RunStackJob, 0);
  // Saves this point in current.caller and switches stacks; it returns once the job is done. The
  // StackJob can live in this frame because the frame outlasts the job.
  swapcontext(&current.caller, &callee);
  runningJob = nullptr;
}

void StartWriteRecord() {
  standin::ClearRecords();
}

std::vector<HostWrite> RecordedWrites() {
  std::vector<HostWrite> writes;
  for (const standin::HostWrite& write : standin::HostWrites()) {
    writes.push_back({write.address, write.before, write.after});
  }
  return writes;
}

void* LoadLibraryFile(const std::string& path) {
  return LoadLibraryA(standin::ToWindowsPath(path).c_str());
}

std::string LibraryFileFault() {
  // Reads the last error, so it must be asked right after the failed load, before another system
  // call replaces the code.
  if (GetLastError() == win::kErrorDllInitFailed) return "";
  return standin::LastLoadError();
}

void* FindSymbol(void* module, const char* symbol, uint32_t* size) {
  standin::SymbolInfo info{};
  // On failure size is left unwritten, so callers must test the returned pointer first.
  if (module == nullptr || !standin::FindSymbol(module, symbol, &info)) return nullptr;
  if (size != nullptr) *size = info.size;
  return PointerTo(info.address);
}

std::string MissingSymbolFile(void* module) {
  char path[1024];
  const win::Dword length =
      module == nullptr ? 0
                        : GetModuleFileNameA(static_cast<win::Module>(module), path, sizeof path);
  // A length that fills the buffer means the path was cut off; both cases give an empty answer.
  if (length == 0 || length >= sizeof path) return "";
  return pe::MissingSymbolFile(standin::ToLinuxPath(path));
}

void* FindLoadedLibrary(const char* baseName) {
  return standin::FindModule(baseName);
}

bool FreeLibraryOnce(void* module) {
  // Compared with kFalse because the system answers with an integer, not a bool.
  return FreeLibrary(static_cast<win::Module>(module)) != win::kFalse;
}

void UnloadLibraries() {
  standin::UnloadAll();
}

// UnloadLibraries unloaded every library already, whatever references it held.
void FreeLibrariesIn(const std::string&) {}

void SetLibraryFolder(const std::string& folder) {
  standin::SetProgramFolder(folder);
}

std::string BuiltPlugin(const std::string& fileName) {
  return ProgramFolder() + fileName;
}

std::string BuiltOutsideLibrary(const std::string& fileName) {
  // Plug-ins and outside libraries share the program's folder here; SetLibraryFolder does not
  // affect this path.
  return ProgramFolder() + fileName;
}

}  // namespace hostsim::platform
