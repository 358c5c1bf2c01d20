// What the simulated host needs from the system it runs on, and nothing else.
//
// The host itself (image, code writer, world, host functions, caller routines, the commands) is
// the same on both builds; only these services differ. linux.cpp provides them on Linux i386
// through our stand-in for the Windows services (platform/standin), windows/ on Windows (and
// under Wine) through the real ones. Addresses are 32-bit numbers: both builds are 32-bit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hostsim::platform {

// ---- The program's own output ------------------------------------------------

// Makes the standard output and error streams end their lines in LF alone, as on Linux, so the
// output of either build compares byte for byte (a Windows console program's text mode would
// write CR LF).
void UseLineFeedOutput();

// ---- Memory at fixed addresses ----------------------------------------------

// Reserves and commits [base, base + size) read-write and zeroed, at exactly that address;
// throws std::runtime_error naming `what` when the range is taken.
void MapFixed(uint32_t base, uint32_t size, const char* what);
// Gives a range from MapFixed back.
void UnmapFixed(uint32_t base, uint32_t size);
// Gives whole pages of the host image the protection the game's loader leaves them with, as
// VirtualQuery then reports it. The copy-on-write protections read as written only after the
// plug-in's first write.
void ProtectImagePages(uint32_t begin, uint32_t end, uint32_t protect);
// Forgets the image's protections (before its pages are given back).
void ForgetImagePages();
// The protection VirtualQuery reports for the page holding the address.
uint32_t ProtectionAt(uint32_t address);
// Writes bytes into the host image as the host itself would, whatever the pages' protection,
// and leaves the protection as it was.
void WriteIgnoringProtection(uint32_t address, const void* bytes, uint32_t size);
// Runs job(context) on the stack [base, base + size) from MapFixed; returns when it is done.
// The job must not let an exception escape.
void RunOnStack(uint32_t base, uint32_t size, void (*job)(void*), void* context);

// ---- What the plug-in wrote --------------------------------------------------

// One write into the host image: the bytes of a range when the plug-in made it writable, and
// when it changed the range's protection back (one protection bracket per write).
struct HostWrite {
  uint32_t address;
  std::vector<uint8_t> before;
  std::vector<uint8_t> after;
};
// Forgets the writes seen so far; the record starts afresh.
void StartWriteRecord();
// The writes into the host image since StartWriteRecord, in the order their brackets closed.
std::vector<HostWrite> RecordedWrites();

// ---- Libraries ----------------------------------------------------------------

// Loads a plug-in or outside library file as the game's loader does (LoadLibraryA: static
// initialisation, then DllMain with process attach). Null when it cannot be loaded or its
// DllMain refused.
void* LoadLibraryFile(const std::string& path);
// After LoadLibraryFile gave null: why the file itself could not be loaded; empty when its
// DllMain answered FALSE (the plug-in's own verdict).
std::string LibraryFileFault();
// Where a loaded plug-in keeps a function or global, found by the name the Linux build gives it
// whether or not it is exported; null when it has none of that name. `size`, when given, gets
// the size the file records for it (0 where it records none: a PE file never does).
void* FindSymbol(void* module, const char* symbol, uint32_t* size = nullptr);
// Why a loaded PE plug-in's symbols cannot be had: its symbol file is missing, and where it was
// looked for; empty when the plug-in has its symbols (an ELF plug-in always does).
std::string MissingSymbolFile(void* module);
// A loaded library by its file's base name ("debugmenu.dll", any case), or null.
void* FindLoadedLibrary(const char* baseName);
// Gives back one reference to a loaded library (FreeLibrary), as a loader or another plug-in
// that loaded it may; false when the system refused.
bool FreeLibraryOnce(void* module);
// Unloads what LoadLibraryFile loaded, so the next load starts from fresh globals where the
// system allows it.
void UnloadLibraries();

// Gives back every reference held on the libraries loaded from a folder, so its files can be
// removed: a plug-in that took a reference on itself outlives UnloadLibraries on Windows, which
// keeps a mapped library's file from being deleted.
void FreeLibrariesIn(const std::string& folder);

// The folder a library named without a path is found in first, as the game's own folder is
// found by its loader; an empty string restores the default, the folder of the outside
// libraries that were built with host-sim.
void SetLibraryFolder(const std::string& folder);
// A plug-in built with host-sim ("Orvane.asi"): the file beside the running program.
std::string BuiltPlugin(const std::string& fileName);
// A stand-in outside library built with host-sim ("debugmenu.dll", "GInputByName.asi").
std::string BuiltOutsideLibrary(const std::string& fileName);

}  // namespace hostsim::platform
