// The simulated host's system services on Windows (and under Wine): the real ones. The host image
// is memory at its fixed addresses (private, or a mapped program file where it needs copy-on-write
// pages, program_file_mapping.h), the plug-ins are loaded with LoadLibraryA (libraries.cpp), and
// the plug-in's writes are seen through the one KERNEL32 service it makes them with
// (write_watch.h). This file: the program's output, and memory at fixed addresses.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

#include "host_sim/platform/host_platform.h"
#include "host_sim/platform/windows/program_file_mapping.h"
#include "host_sim/platform/windows/windows_support.h"
#include "host_sim/platform/windows/write_watch.h"

namespace hostsim::platform {

namespace {

// The ranges MapFixed gave out, by base: their ends.
std::map<uint32_t, uint32_t>& FixedRanges() {
  static std::map<uint32_t, uint32_t> ranges;
  return ranges;
}

// The MapFixed range that holds the address: {base, end}, or {0, 0}.
std::pair<uint32_t, uint32_t> FixedRangeAt(uint32_t address) {
  for (const auto& [base, end] : FixedRanges()) {
    if (address >= base && address < end) return {base, end};
  }
  return {0, 0};
}

// Maps the image holding [codeBegin, codeEnd) as its program file.
void MapImageAsProgramFile(uint32_t codeBegin, uint32_t codeEnd) {
  const auto [base, end] = FixedRangeAt(codeBegin);
  if (base == 0 || codeBegin < base + kPage || codeEnd > end) {
    throw std::runtime_error("copy-on-write pages outside the host image's range");
  }
  MapAsProgramFile(base, end, codeBegin, codeEnd);
}

}  // namespace

// ---- The program's own output ------------------------------------------------

void UseLineFeedOutput() {
  std::fflush(stdout);
  std::fflush(stderr);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

// ---- Memory at fixed addresses ----------------------------------------------

void MapFixed(uint32_t base, uint32_t size, const char* what) {
  void* mapped = VirtualAlloc(PointerTo(base), size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (mapped == PointerTo(base)) {
    FixedRanges()[base] = base + size;
    return;
  }
  const DWORD error = GetLastError();
  if (mapped != nullptr) VirtualFree(mapped, 0, MEM_RELEASE);
  std::string message = std::string("cannot map ") + what + " at its fixed address " + Hex(base) +
                        ": " + SystemMessage(error);
  if (error == ERROR_INVALID_ADDRESS) {
    message +=
        "; under Wine, start host-sim.exe with WINEPRELOADRESERVE=00400000-00d00000 "
        "(scripts/wine-host-sim.sh does)";
  }
  throw std::runtime_error(message);
}

void UnmapFixed(uint32_t base, uint32_t) {
  FixedRanges().erase(base);
  if (IsProgramFileAt(base)) {
    UnmapProgramFile();
    return;
  }
  VirtualFree(PointerTo(base), 0, MEM_RELEASE);
}

void ProtectImagePages(uint32_t begin, uint32_t end, uint32_t protect) {
  if (end <= begin) return;
  WatchImagePages(begin, end);
  const bool copyOnWrite = protect == PAGE_WRITECOPY || protect == PAGE_EXECUTE_WRITECOPY;
  if (copyOnWrite && !ProgramFileMapped()) MapImageAsProgramFile(begin, end);
  DWORD previous = 0;
  if (!VirtualProtect(PointerTo(begin), end - begin, protect, &previous)) {
    throw std::runtime_error("cannot give the host image " + Hex(begin) + ".." + Hex(end) +
                             " the protection " + Hex(protect) + ": " +
                             SystemMessage(GetLastError()));
  }
}

void ForgetImagePages() {
  ForgetWatchedPages();
}

uint32_t ProtectionAt(uint32_t address) {
  MEMORY_BASIC_INFORMATION info{};
  if (VirtualQuery(PointerTo(address), &info, sizeof info) == 0) return 0;
  return info.State == MEM_COMMIT ? info.Protect : 0;
}

void WriteIgnoringProtection(uint32_t address, const void* bytes, uint32_t size) {
  const uint32_t first = address & ~(kPage - 1);
  const uint32_t end = (address + size + kPage - 1) & ~(kPage - 1);
  DWORD previous = 0;
  VirtualProtect(PointerTo(first), end - first, PAGE_EXECUTE_READWRITE, &previous);
  std::memcpy(PointerTo(address), bytes, size);
  VirtualProtect(PointerTo(first), end - first, previous, &previous);
}

void RunOnStack(uint32_t base, uint32_t size, void (*job)(void*), void* context) {
  // The thread's own record of its stack moves with it, as a fiber switch moves it, so that
  // stack probes and the system's checks agree with where the stack now is.
  NT_TIB* tib = nullptr;
  __asm__("movl %%fs:0x18, %0" : "=r"(tib));
  void* const savedBase = tib->StackBase;
  void* const savedLimit = tib->StackLimit;
  tib->StackBase = PointerTo(base + size);
  tib->StackLimit = PointerTo(base);
  // Where the job starts and what it is, reached through one register (EDI, which the job
  // keeps), since the stack the compiler would reach them through is left behind.
  struct StackCall {
    uint32_t top;
    void (*job)(void*);
    void* context;
  } call{base + size, job, context};
  __asm__ volatile(
      "movl %%esp, %%esi\n\t"
      "movl 0(%[call]), %%esp\n\t"
      "subl $12, %%esp\n\t"
      "pushl 8(%[call])\n\t"
      "call *4(%[call])\n\t"
      "movl %%esi, %%esp\n\t"
      :
      : [call] "D"(&call)
      : "esi", "eax", "ecx", "edx", "memory", "cc");
  tib->StackBase = savedBase;
  tib->StackLimit = savedLimit;
}

}  // namespace hostsim::platform
