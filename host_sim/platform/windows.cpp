// The simulated host's system services on Windows (and under Wine): the real ones. The host image
// is memory at its fixed addresses (private, or a mapped program file where it needs copy-on-write
// pages), the plug-ins are loaded with LoadLibraryA, and the plug-in's writes are seen through
// the one KERNEL32 service it makes them with.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>

#include "host_sim/platform/host_platform.h"
#include "pe/pe_headers.h"
#include "pe/pe_symbol_file.h"
#include "pe/pe_symbols.h"

namespace hostsim::platform {

namespace {

constexpr uint32_t kPage = 0x1000;

void* PointerTo(uint32_t address) {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(address));
}

uint32_t AddressOf(const void* pointer) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// ---- The plug-in's protection brackets ----------------------------------------

using VirtualProtectFn = BOOL(WINAPI*)(void*, SIZE_T, DWORD, DWORD*);

// The bytes of a range taken when the plug-in made it writable, kept until it changes the
// range's protection again.
struct Snapshot {
  uint32_t address;
  uint32_t size;
  std::vector<uint8_t> bytes;
};

// What the watch over VirtualProtect keeps: the host image's range, the open snapshots, the
// writes seen.
struct WriteWatch {
  VirtualProtectFn realVirtualProtect = nullptr;
  uint32_t imageBase = 0;
  uint32_t imageEnd = 0;
  std::vector<Snapshot> snapshots;
  std::vector<HostWrite> writes;
};

WriteWatch& Watch() {
  static WriteWatch watch;
  return watch;
}

bool MakesWritable(DWORD protect) {
  switch (protect & 0xFF) {
    case PAGE_READWRITE:
    case PAGE_WRITECOPY:
    case PAGE_EXECUTE_READWRITE:
    case PAGE_EXECUTE_WRITECOPY:
      return true;
    default:
      return false;
  }
}

// Closes the snapshot of exactly this range, recording a write when its bytes changed.
void CloseSnapshot(WriteWatch& watch, uint32_t address, uint32_t size) {
  for (auto open = watch.snapshots.begin(); open != watch.snapshots.end(); ++open) {
    if (open->address != address || open->size != size) continue;
    const auto* now = static_cast<const uint8_t*>(PointerTo(address));
    if (std::memcmp(now, open->bytes.data(), size) != 0) {
      watch.writes.push_back({address, open->bytes, std::vector<uint8_t>(now, now + size)});
    }
    watch.snapshots.erase(open);
    return;
  }
}

// What a loaded library reaches as KERNEL32's VirtualProtect: the real service, and around it
// the record of each write into the host image, taken as the stand-in takes it on Linux (a range
// made writable, then its protection changed back).
BOOL WINAPI WatchedVirtualProtect(void* address, SIZE_T size, DWORD protect, DWORD* previous) {
  WriteWatch& watch = Watch();
  const BOOL done = watch.realVirtualProtect(address, size, protect, previous);
  const DWORD error = GetLastError();
  const uint32_t begin = AddressOf(address);
  const bool inImage =
      begin >= watch.imageBase && begin < watch.imageEnd && size <= watch.imageEnd - begin;
  if (done && inImage && size != 0) {
    CloseSnapshot(watch, begin, static_cast<uint32_t>(size));
    if (MakesWritable(protect)) {
      const auto* bytes = static_cast<const uint8_t*>(address);
      watch.snapshots.push_back(
          {begin, static_cast<uint32_t>(size), std::vector<uint8_t>(bytes, bytes + size)});
    }
  }
  SetLastError(error);
  return done;
}

// The slot of KERNEL32's export table that gives VirtualProtect's address.
DWORD* VirtualProtectExportSlot(HMODULE kernel32) {
  auto* base = reinterpret_cast<uint8_t*>(kernel32);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  const auto* exports =
      reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
  const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  const auto* ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
  auto* functions = reinterpret_cast<DWORD*>(base + exports->AddressOfFunctions);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    if (std::strcmp(reinterpret_cast<const char*>(base + names[i]), "VirtualProtect") == 0) {
      return &functions[ordinals[i]];
    }
  }
  return nullptr;
}

// Points KERNEL32's export of VirtualProtect at the watch, once, so that every library loaded
// from now on binds its import to it; host-sim's own calls, bound at its start, stay direct.
void WatchVirtualProtect() {
  WriteWatch& watch = Watch();
  if (watch.realVirtualProtect != nullptr) return;
  HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
  DWORD* slot = kernel32 != nullptr ? VirtualProtectExportSlot(kernel32) : nullptr;
  if (slot == nullptr) throw std::runtime_error("KERNEL32 exports no VirtualProtect");
  auto* base = reinterpret_cast<uint8_t*>(kernel32);
  watch.realVirtualProtect = reinterpret_cast<VirtualProtectFn>(base + *slot);
  DWORD previous = 0;
  if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &previous)) {
    throw std::runtime_error(
        "cannot watch VirtualProtect: KERNEL32's export table stays read-only");
  }
  // An export gives its address relative to the module: the 32-bit difference wraps as the
  // loader's addition does.
  *slot = static_cast<DWORD>(AddressOf(reinterpret_cast<const void*>(&WatchedVirtualProtect)) -
                             AddressOf(base));
  VirtualProtect(slot, sizeof *slot, previous, &previous);
}

// ---- Libraries ----------------------------------------------------------------

// The folder of the running program, with its closing backslash.
std::string ProgramFolder() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return "";
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of("\\/") + 1);
}

// Where the stand-in outside libraries are built: a folder of their own beside the program,
// since Windows searches the program's folder before any other and a game folder without the
// menu library must stay without it.
std::string OutsideFolder() {
  return ProgramFolder() + "outside";
}

struct LoadedLibraries {
  std::vector<HMODULE> loaded;  // in load order
  std::map<HMODULE, std::vector<pe::CoffSymbol>> symbols;
  bool folderSet = false;
  std::string lastFault;
};

LoadedLibraries& Libraries() {
  static LoadedLibraries libraries;
  return libraries;
}

void SetDefaultLibraryFolder() {
  LoadedLibraries& libraries = Libraries();
  if (libraries.folderSet) return;
  SetDllDirectoryA(OutsideFolder().c_str());
  libraries.folderSet = true;
}

// The system's message for an error code.
std::string SystemMessage(DWORD error) {
  char text[512] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, error, 0, text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  // Messages such as 193's name the file as an insert, which nothing fills in here.
  for (std::size_t at = message.find("%1"); at != std::string::npos; at = message.find("%1")) {
    message.replace(at, 2, "the file");
  }
  return "error " + std::to_string(error) + (message.empty() ? "" : " (" + message + ")");
}

// The COFF symbols of the module's file, or of the symbol file its link wrote when the file is
// stripped, read once (none when neither can be read).
const std::vector<pe::CoffSymbol>& SymbolsOf(HMODULE module) {
  LoadedLibraries& libraries = Libraries();
  auto found = libraries.symbols.find(module);
  if (found != libraries.symbols.end()) return found->second;
  std::vector<pe::CoffSymbol>& symbols = libraries.symbols[module];
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return symbols;
  symbols = pe::ReadSymbolsOf(path);
  return symbols;
}

// ---- A host laid out as a mapped program file ---------------------------------------

// Windows gives copy-on-write pages (PAGE_WRITECOPY, PAGE_EXECUTE_WRITECOPY) only to a view of
// a mapped file, not to private memory; a program whose sections carry the write flag gets them
// from the loader's image mapping. So a host that asks for them is written out as such a
// program file, with the bytes built so far, and mapped in place of its private memory.
struct ProgramFileImage {
  bool mapped = false;
  uint32_t base = 0;
  uint32_t end = 0;
  HANDLE file = INVALID_HANDLE_VALUE;
  HANDLE section = nullptr;
  std::string path;
};

ProgramFileImage& ProgramFile() {
  static ProgramFileImage image;
  return image;
}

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

IMAGE_SECTION_HEADER SectionHeader(const char* name, uint32_t base, uint32_t begin, uint32_t end,
                                   DWORD characteristics) {
  IMAGE_SECTION_HEADER section{};
  std::memcpy(section.Name, name, std::strlen(name));
  section.Misc.VirtualSize = end - begin;
  section.VirtualAddress = begin - base;
  section.SizeOfRawData = end - begin;
  section.PointerToRawData = begin - base;  // file offsets match addresses: one alignment
  section.Characteristics = characteristics;
  return section;
}

// The program file of an image at [base, end): headers in the first page, then one code section
// [codeBegin, codeEnd) and one data section up to the end, each carrying the write flag, with
// the bytes the image holds now.
std::vector<uint8_t> ProgramFileBytes(uint32_t base, uint32_t codeBegin, uint32_t codeEnd,
                                      uint32_t end) {
  std::vector<uint8_t> file(static_cast<const uint8_t*>(PointerTo(base)),
                            static_cast<const uint8_t*>(PointerTo(end)));
  std::fill(file.begin(), file.begin() + (codeBegin - base), 0);
  IMAGE_DOS_HEADER dos{};
  dos.e_magic = IMAGE_DOS_SIGNATURE;
  dos.e_lfanew = sizeof dos;
  IMAGE_NT_HEADERS32 nt{};
  nt.Signature = IMAGE_NT_SIGNATURE;
  nt.FileHeader.Machine = IMAGE_FILE_MACHINE_I386;
  nt.FileHeader.NumberOfSections = 2;
  nt.FileHeader.SizeOfOptionalHeader = sizeof nt.OptionalHeader;
  nt.FileHeader.Characteristics =
      IMAGE_FILE_EXECUTABLE_IMAGE | IMAGE_FILE_32BIT_MACHINE | IMAGE_FILE_RELOCS_STRIPPED;
  IMAGE_OPTIONAL_HEADER32& optional = nt.OptionalHeader;
  optional.Magic = IMAGE_NT_OPTIONAL_HDR32_MAGIC;
  optional.ImageBase = base;
  optional.SectionAlignment = kPage;
  optional.FileAlignment = kPage;
  optional.MajorOperatingSystemVersion = 4;
  optional.MajorSubsystemVersion = 4;
  optional.SizeOfImage = end - base;
  optional.SizeOfHeaders = codeBegin - base;
  optional.BaseOfCode = codeBegin - base;
  optional.SizeOfCode = codeEnd - codeBegin;
  optional.Subsystem = IMAGE_SUBSYSTEM_WINDOWS_CUI;
  optional.SizeOfStackReserve = 0x100000;
  optional.SizeOfStackCommit = kPage;
  optional.SizeOfHeapReserve = 0x100000;
  optional.SizeOfHeapCommit = kPage;
  optional.NumberOfRvaAndSizes = IMAGE_NUMBEROF_DIRECTORY_ENTRIES;
  const IMAGE_SECTION_HEADER sections[2] = {
      SectionHeader(
          ".text", base, codeBegin, codeEnd,
          IMAGE_SCN_CNT_CODE | IMAGE_SCN_MEM_EXECUTE | IMAGE_SCN_MEM_READ | IMAGE_SCN_MEM_WRITE),
      SectionHeader(".data", base, codeEnd, end,
                    IMAGE_SCN_CNT_INITIALIZED_DATA | IMAGE_SCN_MEM_READ | IMAGE_SCN_MEM_WRITE)};
  std::memcpy(file.data(), &dos, sizeof dos);
  std::memcpy(file.data() + sizeof dos, &nt, sizeof nt);
  std::memcpy(file.data() + sizeof dos + sizeof nt, sections, sizeof sections);
  return file;
}

// A file of its own in the temporary folder.
std::string TemporaryFileName() {
  char folder[MAX_PATH];
  char path[MAX_PATH];
  if (GetTempPathA(MAX_PATH, folder) == 0 || GetTempFileNameA(folder, "hst", 0, path) == 0) {
    throw std::runtime_error("cannot make a temporary file for the host's program file: " +
                             SystemMessage(GetLastError()));
  }
  return path;
}

// Replaces the private memory of the image holding [codeBegin, codeEnd) by a view of its
// program file, at the same addresses and with the same bytes.
void MapAsProgramFile(uint32_t codeBegin, uint32_t codeEnd) {
  ProgramFileImage& image = ProgramFile();
  const auto [base, end] = FixedRangeAt(codeBegin);
  if (base == 0 || codeBegin < base + kPage || codeEnd > end) {
    throw std::runtime_error("copy-on-write pages outside the host image's range");
  }
  const std::vector<uint8_t> bytes = ProgramFileBytes(base, codeBegin, codeEnd, end);
  image.path = TemporaryFileName();
  image.file =
      CreateFileA(image.path.c_str(), GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE, 0, nullptr,
                  CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  DWORD written = 0;
  if (image.file == INVALID_HANDLE_VALUE ||
      !WriteFile(image.file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size()) {
    throw std::runtime_error("cannot write the host's program file " + image.path + ": " +
                             SystemMessage(GetLastError()));
  }
  image.section =
      CreateFileMappingA(image.file, nullptr, PAGE_EXECUTE_READ | SEC_IMAGE, 0, 0, nullptr);
  if (image.section == nullptr) {
    throw std::runtime_error("cannot map the host's program file as an image: " +
                             SystemMessage(GetLastError()));
  }
  VirtualFree(PointerTo(base), 0, MEM_RELEASE);
  void* view =
      MapViewOfFileEx(image.section, FILE_MAP_READ | FILE_MAP_EXECUTE, 0, 0, 0, PointerTo(base));
  if (view != PointerTo(base)) {
    throw std::runtime_error("cannot map the host's program file at " + Hex(base) + ": " +
                             SystemMessage(GetLastError()));
  }
  image.mapped = true;
  image.base = base;
  image.end = end;
}

// Gives the program file's view back, with the file.
void UnmapProgramFile() {
  ProgramFileImage& image = ProgramFile();
  if (!image.mapped) return;
  UnmapViewOfFile(PointerTo(image.base));
  CloseHandle(image.section);
  CloseHandle(image.file);  // deletes it
  image = ProgramFileImage{};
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
  if (ProgramFile().mapped && ProgramFile().base == base) {
    UnmapProgramFile();
    return;
  }
  VirtualFree(PointerTo(base), 0, MEM_RELEASE);
}

void ProtectImagePages(uint32_t begin, uint32_t end, uint32_t protect) {
  if (end <= begin) return;
  // The writes watched are those into the pages given an image protection.
  WriteWatch& watch = Watch();
  const bool first = watch.imageEnd == 0;
  watch.imageBase = first ? begin : std::min(watch.imageBase, begin);
  watch.imageEnd = first ? end : std::max(watch.imageEnd, end);
  const bool copyOnWrite = protect == PAGE_WRITECOPY || protect == PAGE_EXECUTE_WRITECOPY;
  if (copyOnWrite && !ProgramFile().mapped) MapAsProgramFile(begin, end);
  DWORD previous = 0;
  if (!VirtualProtect(PointerTo(begin), end - begin, protect, &previous)) {
    throw std::runtime_error("cannot give the host image " + Hex(begin) + ".." + Hex(end) +
                             " the protection " + Hex(protect) + ": " +
                             SystemMessage(GetLastError()));
  }
}

void ForgetImagePages() {
  WriteWatch& watch = Watch();
  watch.imageBase = watch.imageEnd = 0;
  watch.snapshots.clear();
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

// ---- What the plug-in wrote --------------------------------------------------

void StartWriteRecord() {
  WatchVirtualProtect();
  Watch().writes.clear();
  Watch().snapshots.clear();
}

std::vector<HostWrite> RecordedWrites() {
  return Watch().writes;
}

// ---- Libraries ----------------------------------------------------------------

void* LoadLibraryFile(const std::string& path) {
  WatchVirtualProtect();
  SetDefaultLibraryFolder();
  LoadedLibraries& libraries = Libraries();
  SetLastError(ERROR_SUCCESS);
  HMODULE module = LoadLibraryA(path.c_str());
  const DWORD error = GetLastError();
  libraries.lastFault.clear();
  if (module == nullptr) {
    if (error != ERROR_DLL_INIT_FAILED) libraries.lastFault = SystemMessage(error);
    SetLastError(error);
    return nullptr;
  }
  libraries.loaded.push_back(module);
  return module;
}

std::string LibraryFileFault() {
  return Libraries().lastFault;
}

void* FindSymbol(void* module, const char* symbol, uint32_t* size) {
  if (size != nullptr) *size = 0;
  if (module == nullptr) return nullptr;
  auto* base = static_cast<uint8_t*>(module);
  const pe::CoffSymbol* local = nullptr;
  for (const pe::CoffSymbol& entry : SymbolsOf(static_cast<HMODULE>(module))) {
    if (pe::LinuxSpelling(entry.name) != symbol) continue;
    if (entry.external) return base + entry.rva;
    if (local == nullptr) local = &entry;
  }
  if (local != nullptr) return base + local->rva;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), symbol));
}

std::string MissingSymbolFile(void* module) {
  if (module == nullptr || !SymbolsOf(static_cast<HMODULE>(module)).empty()) return "";
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(static_cast<HMODULE>(module), path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return "";
  return pe::MissingSymbolFile(path);
}

void* FindLoadedLibrary(const char* baseName) {
  return GetModuleHandleA(baseName);
}

bool FreeLibraryOnce(void* module) {
  return FreeLibrary(static_cast<HMODULE>(module)) != FALSE;
}

void UnloadLibraries() {
  LoadedLibraries& libraries = Libraries();
  for (auto module = libraries.loaded.rbegin(); module != libraries.loaded.rend(); ++module) {
    libraries.symbols.erase(*module);
    FreeLibrary(*module);
  }
  libraries.loaded.clear();
}

void FreeLibrariesIn(const std::string& folder) {
  const std::string prefix = folder + "\\";
  for (int round = 0; round < 16; ++round) {
    HMODULE modules[256];
    DWORD needed = 0;
    if (!K32EnumProcessModules(GetCurrentProcess(), modules, sizeof modules, &needed)) return;
    bool freed = false;
    for (DWORD i = 0; i < std::min<DWORD>(needed / sizeof(HMODULE), 256); ++i) {
      char path[MAX_PATH];
      const DWORD length = GetModuleFileNameA(modules[i], path, MAX_PATH);
      if (length > prefix.size() && _strnicmp(path, prefix.c_str(), prefix.size()) == 0) {
        freed |= FreeLibrary(modules[i]) != 0;
      }
    }
    if (!freed) return;
  }
}

void SetLibraryFolder(const std::string& folder) {
  SetDllDirectoryA(folder.empty() ? OutsideFolder().c_str() : folder.c_str());
  Libraries().folderSet = true;
}

std::string BuiltPlugin(const std::string& fileName) {
  return ProgramFolder() + fileName;
}

std::string BuiltOutsideLibrary(const std::string& fileName) {
  return OutsideFolder() + "\\" + fileName;
}

}  // namespace hostsim::platform
