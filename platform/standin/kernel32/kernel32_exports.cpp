// Our KERNEL32.dll as PE images see it: every function it exports, with its ordinal.
//
// The services declared in platform/win_api.h (VirtualProtect, LoadLibraryA, ...) are the very
// functions the Linux build calls; the others live in this folder (kernel32.h). Windows has
// many more; an image importing one we lack fails to load, naming it.
#include <algorithm>

#include "platform/standin/builtin_dlls.h"
#include "platform/standin/kernel32/kernel32.h"
#include "platform/standin/module_table.h"
#include "platform/standin/paths.h"
#include "platform/standin/text.h"

namespace standin::detail {

namespace {

// In name order; each row keeps its ordinal for good, new rows take the next free one.
const BuiltinExport kKernel32Exports[] = {
    {"CloseHandle", 1, reinterpret_cast<const void*>(&kernel32::CloseHandle)},
    {"CreateSemaphoreW", 2, reinterpret_cast<const void*>(&kernel32::CreateSemaphoreW)},
    {"DeleteCriticalSection", 3, reinterpret_cast<const void*>(&kernel32::DeleteCriticalSection)},
    {"EnterCriticalSection", 4, reinterpret_cast<const void*>(&kernel32::EnterCriticalSection)},
    {"FreeLibrary", 5, reinterpret_cast<const void*>(&::FreeLibrary)},
    {"GetACP", 6, reinterpret_cast<const void*>(&kernel32::GetACP)},
    {"GetCurrentProcess", 7, reinterpret_cast<const void*>(&::GetCurrentProcess)},
    {"GetCurrentProcessId", 8, reinterpret_cast<const void*>(&kernel32::GetCurrentProcessId)},
    {"GetCurrentThreadId", 9, reinterpret_cast<const void*>(&kernel32::GetCurrentThreadId)},
    {"GetLastError", 10, reinterpret_cast<const void*>(&::GetLastError)},
    {"GetModuleFileNameA", 11, reinterpret_cast<const void*>(&::GetModuleFileNameA)},
    {"GetModuleFileNameW", 12, reinterpret_cast<const void*>(&::GetModuleFileNameW)},
    {"GetModuleHandleA", 13, reinterpret_cast<const void*>(&kernel32::GetModuleHandleA)},
    {"GetModuleHandleExA", 14, reinterpret_cast<const void*>(&::GetModuleHandleExA)},
    {"GetModuleHandleExW", 15, reinterpret_cast<const void*>(&::GetModuleHandleExW)},
    {"GetModuleHandleW", 16, reinterpret_cast<const void*>(&kernel32::GetModuleHandleW)},
    {"GetProcAddress", 17, reinterpret_cast<const void*>(&::GetProcAddress)},
    {"GetTickCount", 18, reinterpret_cast<const void*>(&kernel32::GetTickCount)},
    {"InitializeCriticalSection", 19,
     reinterpret_cast<const void*>(&kernel32::InitializeCriticalSection)},
    {"InitializeCriticalSectionAndSpinCount", 20,
     reinterpret_cast<const void*>(&kernel32::InitializeCriticalSectionAndSpinCount)},
    {"IsDBCSLeadByteEx", 21, reinterpret_cast<const void*>(&kernel32::IsDBCSLeadByteEx)},
    {"K32EnumProcessModules", 22, reinterpret_cast<const void*>(&detail::KernelEnumProcessModules)},
    {"LeaveCriticalSection", 23, reinterpret_cast<const void*>(&kernel32::LeaveCriticalSection)},
    {"LoadLibraryA", 24, reinterpret_cast<const void*>(&::LoadLibraryA)},
    {"LoadLibraryW", 25, reinterpret_cast<const void*>(&::LoadLibraryW)},
    {"MultiByteToWideChar", 26, reinterpret_cast<const void*>(&kernel32::MultiByteToWideChar)},
    {"QueryPerformanceCounter", 27,
     reinterpret_cast<const void*>(&kernel32::QueryPerformanceCounter)},
    {"QueryPerformanceFrequency", 28,
     reinterpret_cast<const void*>(&kernel32::QueryPerformanceFrequency)},
    {"ReleaseSemaphore", 29, reinterpret_cast<const void*>(&kernel32::ReleaseSemaphore)},
    {"SetLastError", 30, reinterpret_cast<const void*>(&::SetLastError)},
    {"Sleep", 31, reinterpret_cast<const void*>(&kernel32::Sleep)},
    {"TlsAlloc", 32, reinterpret_cast<const void*>(&kernel32::TlsAlloc)},
    {"TlsFree", 33, reinterpret_cast<const void*>(&kernel32::TlsFree)},
    {"TlsGetValue", 34, reinterpret_cast<const void*>(&kernel32::TlsGetValue)},
    {"TlsSetValue", 35, reinterpret_cast<const void*>(&kernel32::TlsSetValue)},
    {"TryEnterCriticalSection", 36,
     reinterpret_cast<const void*>(&kernel32::TryEnterCriticalSection)},
    {"VirtualProtect", 37, reinterpret_cast<const void*>(&::VirtualProtect)},
    {"VirtualQuery", 38, reinterpret_cast<const void*>(&::VirtualQuery)},
    {"WaitForSingleObject", 39, reinterpret_cast<const void*>(&kernel32::WaitForSingleObject)},
    {"WideCharToMultiByte", 40, reinterpret_cast<const void*>(&kernel32::WideCharToMultiByte)},
};

}  // namespace

// Hands out one object for the life of the process. The static is built on the first call, which
// C++ makes safe when several threads arrive together, and later calls return the same reference,
// so callers may keep pointers to it.
const BuiltinDll& Kernel32Dll() {
  // The span only points at the table and takes its length from the array, so a new row is
  // exported with no count to update. The table has static storage and outlives each use of the
  // span.
  static const BuiltinDll dll{"KERNEL32.dll", kKernel32Exports};
  return dll;
}

// Settles the spelling first, then compares with each built-in file name. "kernel32" gains its
// extension and then matches "KERNEL32.dll" despite the difference in case.
const BuiltinDll* FindBuiltinDll(const std::string& importName) {
  const std::string fileName = WithDefaultExtension(importName);
  // Both functions run before the first comparison, because the list is built whole. The list
  // holds pointers, so no DLL record is copied.
  for (const BuiltinDll* dll : {&Kernel32Dll(), &MsvcrtDll()}) {
    // Returns the DLL's own address, not that of a list element, so the result stays valid once
    // the temporary list is gone.
    if (EqualsIgnoringCase(fileName, dll->fileName)) return dll;
  }
  // No last error is set here; null is the only sign that the name is not built in.
  return nullptr;
}

// Walks the rows in turn and compares characters, not pointers. The scan does not rely on name
// order, so a misplaced row is still found; if a name appeared twice, the first row would win.
// Every row needs a non-null name.
const BuiltinExport* FindBuiltinExport(const BuiltinDll& dll, const std::string& name) {
  // Export names are matched exactly, case included, as Windows matches them.
  auto found = std::find_if(dll.exports.begin(), dll.exports.end(),
                            [&name](const BuiltinExport& entry) { return name == entry.name; });
  // The end test must come first, since the end iterator may not be dereferenced. The result
  // points into the DLL's own table, so the caller must not free it.
  return found != dll.exports.end() ? &*found : nullptr;
}

const BuiltinExport* FindBuiltinExport(const BuiltinDll& dll, uint16_t ordinal) {
  // Searches the ordinal field instead of indexing with ordinal - 1. A row 41 added after
  // GetTickCount would take index 18 and push InitializeCriticalSection to index 19, yet its
  // ordinal 19 would still find it.
  auto found =
      std::find_if(dll.exports.begin(), dll.exports.end(),
                   [ordinal](const BuiltinExport& entry) { return entry.ordinal == ordinal; });
  // An ordinal no row carries, such as 0 or 41 in the KERNEL32 table, gives null.
  return found != dll.exports.end() ? &*found : nullptr;
}

}  // namespace standin::detail
