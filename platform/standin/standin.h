// Control and inspection of the Linux stand-in for the Windows services.
//
// Only the simulated host and the tests include this header; the plug-ins see
// nothing but platform/win_api.h. Addresses are 32-bit numbers: the stand-in
// runs in i386 processes only.
//
// How the Windows services map onto Linux:
// - A module handle is the module's load base, as on Windows where it is the
//   image base. Modules are the program, the libraries loaded through
//   LoadLibrary, the listed modules and the built-in "kernel32" and "psapi".
// - LoadLibrary tells a library file by its contents: an ELF shared object is
//   opened with dlopen; a PE32 image (an "MZ" file: the shipped .asi files) is
//   mapped by our own loader (platform/standin/pe_loader) at its preferred base when
//   that is free, else elsewhere with its base relocations applied. Its pages
//   get the protections Windows gives an image (code PAGE_EXECUTE_READ,
//   read-only data PAGE_READONLY, writable data PAGE_WRITECOPY until written),
//   its imports are bound to our KERNEL32.dll (stdcall) and msvcrt.dll (cdecl)
//   by name or by ordinal, any DLL-name case; an import we do not provide, or a
//   bad file, fails the load with LastLoadError naming it. Both kinds are then
//   the same to every service: handles, reference counts, module list order,
//   GetModuleHandle*, GetModuleFileName*, FreeLibrary.
// - GetProcAddress finds only a library's own exports: for a PE image its
//   export table, by name or ordinal (forwarded exports are not followed); for
//   an ELF library its exported C symbols, where an ordinal N (a name pointer
//   below 0x10000) names the C symbol `_win_ordinal_N`, e.g.
//   `extern "C" int _win_ordinal_1()` is the export with ordinal 1.
//   FindSymbol finds any named function or global of either kind.
// - Entry notifications: an ELF library's own exported `DllMain` (stdcall:
//   module, reason, reserved), a PE image's TLS callbacks and then its entry
//   point, are called with process attach on the first load (a FALSE answer
//   fails the load with ERROR_DLL_INIT_FAILED, sends process detach and unloads
//   it whatever references it took on itself, as Microsoft documents) and with
//   process detach when the last reference goes, as the Windows loader calls them.
//   Threads are not created through the stand-in, so no thread notifications
//   are sent.
// - Each thread has an environment block selected into FS (fs:[0x18] is its
//   own address; the last error at 0x34, TlsAlloc's slots at 0xE10, the static
//   TLS array at 0x2C), so PE code and our code share the last error. A thread
//   gets its block on its first call into the stand-in.
// - Our KERNEL32 (platform/standin/kernel32) offers what the shipped files
//   import and a little more; our msvcrt (platform/standin/msvcrt) behaves as
//   Microsoft documents msvcrt where glibc differs visibly: text-mode files
//   (LF written as CR LF, CR LF read as LF, Ctrl-Z ends a read), ftell on a
//   fresh append stream (0), errno numbers and messages, printf's forms,
//   strtod's syntax, only the "C" locale, _onexit/atexit lists run when the
//   last PE image using msvcrt unloads. Math functions forward to the Linux C
//   library (their results may differ from msvcrt's in the last bit); domain
//   errors go through the handler __setusermatherr installed.
// - ANSI strings are UTF-8 (the ANSI and OEM code page is 65001); wide strings
//   are UTF-16.
// - Paths: drive Z: is the Linux root; other drives have no Linux counterpart.
//   msvcrt's files are found whatever the case of their names, as on Windows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win_api.h"

namespace standin {

// ---- Memory -------------------------------------------------------------

// Announce a region that the simulated host mapped (page aligned), with its
// Windows protection. The pages get the Linux equivalent at once, so the host
// writes its image before announcing it. VirtualProtect and VirtualQuery answer
// from this record for these pages; other addresses are looked up in the
// process's own maps (under qemu-user those are exact only for a mapping whose
// pages all share one protection). A region replaces any it overlaps; an
// invalid protection registers nothing.
//
// Registered pages stand for a loaded program's image, so they may be
// copy-on-write, as Windows reports a program's writable sections:
// - A page registered (or later set) as PAGE_WRITECOPY or
//   PAGE_EXECUTE_WRITECOPY is shared until it is first written. Once written it
//   is private and reads as PAGE_READWRITE / PAGE_EXECUTE_READWRITE from then
//   on, also after VirtualProtect gives it a copy-on-write protection again.
// - How the stand-in knows a page was written: it keeps the bytes a shared page
//   had when it became writable, and the page counts as written once its bytes
//   differ from those. It looks whenever a service is asked about the page
//   (VirtualQuery, VirtualProtect, ProtectionAt), so writes by the host, the
//   plug-ins or the tests all count. A write that leaves every byte as it was
//   goes unseen (on Windows it would make the page private all the same).
// - A page registered PAGE_READWRITE or PAGE_EXECUTE_READWRITE counts as
//   already private; a page registered with any other protection starts shared.
// - PAGE_GUARD combines with any protection but PAGE_NOACCESS and is reported
//   with it. Linux has no one-shot guard, so a guard page faults on every
//   access until its protection changes (Windows clears the modifier at the
//   first access).
// - Outside registered regions VirtualProtect refuses a copy-on-write
//   protection (ERROR_INVALID_PARAMETER, as Windows does for private memory)
//   and the guard modifier (ERROR_NOT_SUPPORTED: the stand-in cannot keep it
//   there).
void RegisterRegion(uint32_t base, uint32_t size, win::Dword protect);
// Forget every region the host registered (the host unmapped its image), and
// any write still waiting for its protection to be restored. The pages of
// loaded PE images stay registered until those images unload.
void ForgetRegions();
// Make the registered pages of a range refuse every protection change from now
// on: VirtualProtect of a range touching them fails with ERROR_ACCESS_DENIED
// and changes nothing, as for pages another party keeps from being changed.
// Registering the region again lifts it.
void RefuseProtectionChanges(uint32_t base, uint32_t size);
// The Linux mprotect flags the stand-in gives pages of a Windows protection.
int LinuxProtectionOf(win::Dword protect);

// One VirtualProtect call as it was made, failed calls included.
struct ProtectionChange {
  uint32_t address;
  uint32_t size;
  win::Dword requested;
  win::Dword previous;  // as reported to the caller
  bool succeeded;
};
// One write into a registered region, found by comparing the bytes of a range
// when it is made writable with the bytes when its protection is changed back.
//
// A successful VirtualProtect that makes a range lying wholly in registered
// regions writable (PAGE_READWRITE, PAGE_EXECUTE_READWRITE or one of the two
// copy-on-write protections) takes a snapshot of
// its bytes. The next successful VirtualProtect of exactly that address and
// size (whatever protection it asks for) compares the bytes with the snapshot
// and, if they differ, appends a HostWrite of the whole range. Writes are thus
// recorded in the order their protection brackets close: the order in which a
// plug-in makes them, one bracket per write.
struct HostWrite {
  uint32_t address;
  std::vector<uint8_t> before;
  std::vector<uint8_t> after;
};
// Every VirtualProtect call since the last ClearRecords, in call order.
const std::vector<ProtectionChange>& ProtectionChanges();
// Every host write since the last ClearRecords, in the order they were made.
const std::vector<HostWrite>& HostWrites();
// Forget the calls, the writes and any snapshot still open.
void ClearRecords();

// The Windows protection of the page holding the address, as VirtualQuery
// would report it (0 when the page is not mapped): a written copy-on-write
// page reads as its writable counterpart.
win::Dword ProtectionAt(uint32_t address);

// ---- Modules ------------------------------------------------------------

// The folder of the host program: LoadLibrary searches it first, then the
// current folder, and GetModuleFileName(NULL) names the program inside it. A
// Linux path; defaults to the folder of the running program, and an empty
// string restores that default.
void SetProgramFolder(const std::string& linuxFolder);

// Windows-style path of a Linux path ("/a/b" -> "Z:\a\b") and back. A relative
// Linux path is taken from the current folder; a relative Windows path stays
// relative, and one on a drive other than Z: has no Linux path ("").
std::string ToWindowsPath(const std::string& linuxPath);
std::string ToLinuxPath(const std::string& windowsPath);

// Why the calling thread's last LoadLibrary call failed, naming the file and what is wrong with
// it ("...Bad.asi: machine type 0x8664 is not i386 (0x14c)", "...: imports what the stand-in
// does not provide: KERNEL32.dll!CreateFileA"); empty when that call succeeded.
std::string LastLoadError();

// A symbol of a loaded module's own file.
struct SymbolInfo {
  uint32_t address;  // where it lies in the loaded image
  uint32_t size;     // bytes; 0 when the file does not record sizes (a PE file never does)
};
// Finds a function or variable of a loaded module by the name the Linux build gives it (C names
// plain, C++ names mangled, e.g. "_ZN6orvane10lcsVariantE"), whether or not the module exports
// it: for an ELF library from its dynamic symbol table; for a PE image from the COFF symbol
// table its file keeps or, for a stripped file, from the symbol file its link wrote
// (pe/pe_symbol_file.h says where that lies), the i386 leading "_" and a stdcall "@N" suffix
// matched for the caller; else from its exports. False when the module is unknown or has no
// such symbol. GetProcAddress still finds exports only, as on Windows.
bool FindSymbol(win::Module module, const std::string& name, SymbolInfo* out);

// The stand-in's reference count of a module (0 when it is not loaded). Only
// libraries count references; the program, the system modules and the listed
// modules stay for the whole process and report 1.
int ModuleRefCount(win::Module module);
// Handle of a loaded module by its file's base name ("Orvane.asi", any case), or null.
win::Module FindModule(const std::string& baseName);

// Calls `watcher` with each library's handle after the library was told of process detach and
// before it is unmapped (its last reference gone, UnloadAll, or its DllMain refusing attach), so
// a test can read what it left in its globals through FindSymbol; an empty watcher stops it.
void WatchUnloads(std::function<void(win::Module)> watcher);

// Switch an export of the built-in "kernel32" / "psapi" modules on or off
// ("K32EnumProcessModules", "EnumProcessModules"); both are on by default.
void SetSystemExportEnabled(const std::string& name, bool enabled);
// Make LoadLibrary of a built-in system module ("kernel32", "psapi", any case, with or without
// ".dll") fail with ERROR_MOD_NOT_FOUND, or load it again, as on a system where that library
// is missing. Both load by default.
void SetSystemModuleLoadable(const std::string& fileName, bool loadable);

// References that LoadLibrary and GetModuleHandleEx took on a built-in system
// module ("kernel32", "psapi") and FreeLibrary has not yet given back. The
// module stays loaded whatever the count, as kernel32 does on Windows.
int SystemModuleReferences(const std::string& fileName);

// Make the nth module enumeration from now (1: the next, 0: none) fail with
// ERROR_PARTIAL_COPY, as one does when the module list changes while it is
// read; only that one, through kernel32's or psapi's export alike.
void FailModuleEnumeration(int nth);

// Make GetModuleHandleEx fail for a loaded module from now on, by name or by an
// address inside it (ERROR_MOD_NOT_FOUND, no reference taken), as for a module
// that is being unloaded. It lasts until the module unloads.
void RefuseModuleHandles(win::Module module);

// One GetProcAddress call: the module handle it was given and the export asked
// for, by name, or by ordinal (a name pointer below 0x10000; `name` empty).
struct ExportLookup {
  win::Module module;
  std::string name;
  uint32_t ordinal;
};
// Every GetProcAddress call since the last ClearModuleQueries (or UnloadAll), in call order.
std::vector<ExportLookup> ExportLookups();
// The module handle of every GetModuleFileNameA and GetModuleFileNameW call since the last
// ClearModuleQueries (or UnloadAll), in call order, failed calls included.
std::vector<win::Module> ModuleFileNameQueries();
// Forgets the export look-ups and the file-name queries.
void ClearModuleQueries();

// Add a module that is listed by the module enumeration and answers
// GetModuleFileName, but has no code behind it (no exports). For tests of
// long module lists and long paths; an empty path makes GetModuleFileName
// fail for it (ERROR_MOD_NOT_FOUND, the buffer untouched), as for a module
// whose path cannot be read. Returns its handle.
win::Module AddListedModule(const std::string& windowsPath);

// Unload every library loaded through LoadLibrary, whatever its count or pin
// (latest first, each told of process detach), forget the listed modules and
// make the system modules loadable with their exports on and no references
// held, no enumeration set to fail, and forget the export look-ups and
// file-name queries, so the next load starts from fresh
// globals.
void UnloadAll();

}  // namespace standin
