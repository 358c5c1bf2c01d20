// The stand-in's list of modules: the program, the libraries LoadLibrary loaded, the listed
// modules and the built-in system modules, all found by their handle (their load base).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/standin/standin.h"
#include "platform/win_api.h"

namespace standin::detail {

struct PeModule;

enum class ModuleKind { Program, Library, Listed, System };

// One module. Only libraries count references; the other kinds stay for the whole process.
struct ModuleRecord {
  ModuleKind kind = ModuleKind::Library;
  uint32_t base = 0;                 // the module handle
  std::string windowsPath;           // what GetModuleFileName reports
  void* library = nullptr;           // dlopen handle (ELF libraries and the program)
  std::shared_ptr<PeModule> pe;      // PE libraries: the mapped image
  int refCount = 1;                  // libraries only
  bool pinned = false;               // libraries only: never unloaded by FreeLibrary
  const char* exportName = nullptr;  // system modules: their one export
  void* exportFunction = nullptr;    // system modules: what GetProcAddress gives for it
  uint64_t arrival = 0;              // libraries and listed modules: when it joined the list
  bool exportEnabled = true;         // system modules: whether the export is offered
  bool loadable = true;              // system modules: whether LoadLibrary gives them out
  int heldReferences = 0;            // system modules: references taken and not given back
  bool handlesRefused = false;       // GetModuleHandleEx fails for it
};

// All modules of the process, behind the loader lock.
struct ModuleTable {
  // Held across DllMain like Windows's loader lock; recursive so DllMain may call back in.
  std::recursive_mutex loaderLock;
  ModuleRecord program;
  std::string programFileName;
  std::string programFolder;
  std::string defaultProgramFolder;
  std::vector<std::unique_ptr<ModuleRecord>> libraries;  // in load order
  std::vector<std::unique_ptr<ModuleRecord>> listed;     // in the order they were added
  std::vector<std::unique_ptr<ModuleRecord>> system;     // kernel32, psapi
  uint64_t arrivals = 0;                                 // the last arrival number given out
  std::vector<ExportLookup> exportLookups;               // every GetProcAddress call
  std::vector<win::Module> fileNameQueries;              // every GetModuleFileName call
  int enumerationsUntilFailure = 0;                      // 0: none fails; 1: the next
  std::function<void(win::Module)> unloadWatcher;        // standin::WatchUnloads
};

// The one module table of the process, created on first use and never destroyed.
ModuleTable& Modules();

// The handle Windows code sees for a module.
win::Module HandleOf(const ModuleRecord& record);

// A pointer as the 32-bit number it is in an i386 process.
uint32_t AddressOf(const void* pointer);

// The module with this handle, or null.
ModuleRecord* FindByHandle(ModuleTable& table, win::Module handle);

// The module a name (extension rule applied) refers to: a path compared whole, a bare name
// compared with each module's file name; without regard to case. Null when none.
ModuleRecord* FindByName(ModuleTable& table, const std::string& fileName);

// The module whose image holds the address, or null. PE libraries are not looked at: the
// loader, which maps them, finds those.
ModuleRecord* FindByAddress(ModuleTable& table, const void* address);

// A symbol that an ELF module itself exports (not one of its dependencies), or null.
void* OwnExport(const ModuleRecord& record, const char* symbol);

// Whether a system module's export by that name has been switched off.
bool IsSystemExportSwitchedOff(const char* name);

// Load base of a dlopen'ed object: its handle as a module.
uint32_t ImageBase(void* library);

// The modules in enumeration order: the program, then libraries and listed modules in the
// order they joined, as Windows lists modules in load order.
std::vector<const ModuleRecord*> EnumerationOrder(const ModuleTable& table);

// The enumeration export of the built-in kernel32 and of psapi.
win::Bool CC_STDCALL KernelEnumProcessModules(win::Handle process, win::Module* modules,
                                              win::Dword bytes, win::Dword* bytesNeeded);
win::Bool CC_STDCALL PsapiEnumProcessModules(win::Handle process, win::Module* modules,
                                             win::Dword bytes, win::Dword* bytesNeeded);

}  // namespace standin::detail
