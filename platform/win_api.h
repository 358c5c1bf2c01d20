// The Windows services the plug-ins use, declared once for both builds.
//
// On Windows these resolve to KERNEL32 imports. On Linux i386 they resolve to
// our stand-in (platform/standin), which behaves as Windows documents them.
// Wide strings are 16-bit on both builds, so they use char16_t, never wchar_t.
#pragma once

#include <cstddef>
#include <cstdint>

// Call forms of the host and of Windows, written out so both compilers agree.
#define CC_THISCALL __attribute__((thiscall))
#define CC_CDECL __attribute__((cdecl))
#define CC_STDCALL __attribute__((stdcall))

#if defined(_WIN32)
#define WIN_IMPORT __declspec(dllimport)
#else
#define WIN_IMPORT
#endif

namespace win {
using Bool = int32_t;
using Dword = uint32_t;
using Module = void*;
using Handle = void*;
using WChar = char16_t;
using FarProc = void*;

constexpr Bool kTrue = 1;
constexpr Bool kFalse = 0;

// Page protections. A copy-on-write page (a loaded program's writable
// section) reads as PAGE_WRITECOPY / PAGE_EXECUTE_WRITECOPY until it is first
// written, and as PAGE_READWRITE / PAGE_EXECUTE_READWRITE from then on.
constexpr Dword kPageNoAccess = 0x01;
constexpr Dword kPageReadOnly = 0x02;
constexpr Dword kPageReadWrite = 0x04;
constexpr Dword kPageWriteCopy = 0x08;
constexpr Dword kPageExecute = 0x10;
constexpr Dword kPageExecuteRead = 0x20;
constexpr Dword kPageExecuteReadWrite = 0x40;
constexpr Dword kPageExecuteWriteCopy = 0x80;
// Modifier: a guard page faults on its first access, whatever its protection.
constexpr Dword kPageGuard = 0x100;

// Memory states reported by VirtualQuery.
constexpr Dword kMemCommit = 0x1000;
constexpr Dword kMemReserve = 0x2000;
constexpr Dword kMemFree = 0x10000;
constexpr Dword kMemImage = 0x1000000;
constexpr Dword kMemPrivate = 0x20000;

// GetModuleHandleEx flags.
constexpr Dword kModuleFlagPin = 0x1;
constexpr Dword kModuleFlagUnchangedRefcount = 0x2;
constexpr Dword kModuleFlagFromAddress = 0x4;

// DllMain notifications.
constexpr Dword kDllProcessDetach = 0;
constexpr Dword kDllProcessAttach = 1;
constexpr Dword kDllThreadAttach = 2;
constexpr Dword kDllThreadDetach = 3;

// Last-error codes.
constexpr Dword kErrorSuccess = 0;
constexpr Dword kErrorFileNotFound = 2;
constexpr Dword kErrorAccessDenied = 5;
constexpr Dword kErrorInvalidHandle = 6;
constexpr Dword kErrorNotEnoughMemory = 8;
constexpr Dword kErrorNotSupported = 50;
constexpr Dword kErrorInvalidParameter = 87;
constexpr Dword kErrorInsufficientBuffer = 122;
constexpr Dword kErrorModNotFound = 126;
constexpr Dword kErrorProcNotFound = 127;
constexpr Dword kErrorBadExeFormat = 193;
constexpr Dword kErrorInvalidAddress = 487;
constexpr Dword kErrorNoAccess = 998;
constexpr Dword kErrorDllInitFailed = 1114;

// MEMORY_BASIC_INFORMATION of a 32-bit process.
struct MemoryBasicInformation {
  void* baseAddress;
  void* allocationBase;
  Dword allocationProtect;
  uint32_t regionSize;
  Dword state;
  Dword protect;
  Dword type;
};
static_assert(sizeof(MemoryBasicInformation) == 28, "32-bit layout");

// K32EnumProcessModules / psapi EnumProcessModules, reached through GetProcAddress.
using EnumProcessModulesFn = Bool(CC_STDCALL*)(Handle process, Module* modules, Dword bytes,
                                               Dword* bytesNeeded);
}  // namespace win

extern "C" {
WIN_IMPORT win::Bool CC_STDCALL VirtualProtect(void* address, uint32_t size, win::Dword newProtect,
                                               win::Dword* oldProtect);
WIN_IMPORT uint32_t CC_STDCALL VirtualQuery(const void* address, win::MemoryBasicInformation* info,
                                            uint32_t length);
WIN_IMPORT win::Bool CC_STDCALL GetModuleHandleExA(win::Dword flags, const char* name,
                                                   win::Module* module);
WIN_IMPORT win::Bool CC_STDCALL GetModuleHandleExW(win::Dword flags, const win::WChar* name,
                                                   win::Module* module);
WIN_IMPORT win::Dword CC_STDCALL GetModuleFileNameA(win::Module module, char* path,
                                                    win::Dword size);
WIN_IMPORT win::Dword CC_STDCALL GetModuleFileNameW(win::Module module, win::WChar* path,
                                                    win::Dword size);
WIN_IMPORT win::Module CC_STDCALL LoadLibraryA(const char* name);
WIN_IMPORT win::Module CC_STDCALL LoadLibraryW(const win::WChar* name);
WIN_IMPORT win::FarProc CC_STDCALL GetProcAddress(win::Module module, const char* name);
WIN_IMPORT win::Bool CC_STDCALL FreeLibrary(win::Module module);
WIN_IMPORT win::Handle CC_STDCALL GetCurrentProcess();
WIN_IMPORT void CC_STDCALL SetLastError(win::Dword error);
WIN_IMPORT win::Dword CC_STDCALL GetLastError();
}

// The plug-ins' entry point, as the loader calls it.
#define PLUGIN_DLLMAIN                                                            \
  extern "C" __attribute__((visibility("default"))) win::Bool CC_STDCALL DllMain( \
      void* module, win::Dword reason, void* reserved)
