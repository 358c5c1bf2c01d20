// Our KERNEL32.dll and msvcrt.dll as a PE image sees them: tables of the functions (and, for
// msvcrt, the data) they export, by name and by ordinal.
//
// Every function in these tables is called by PE code: KERNEL32's in the stdcall form, msvcrt's
// in the cdecl form, on a stack mingw keeps only 4-byte aligned. Each is declared with
// STANDIN_WINAPI or STANDIN_CRTAPI, which realign the stack for our SSE code.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#define STANDIN_WINAPI __attribute__((stdcall, force_align_arg_pointer))
#define STANDIN_CRTAPI __attribute__((cdecl, force_align_arg_pointer))

namespace standin::detail {

// One export of a built-in DLL. Ordinals are our own (Windows does not keep KERNEL32's or
// msvcrt's the same between releases); once given, an ordinal never changes.
struct BuiltinExport {
  const char* name;
  uint16_t ordinal;
  const void* address;
};

// A built-in DLL: its file name and its exports.
struct BuiltinDll {
  const char* fileName;
  std::span<const BuiltinExport> exports;
};

const BuiltinDll& Kernel32Dll();
const BuiltinDll& MsvcrtDll();

// The built-in DLL an import names ("KERNEL32.dll", "kernel32", any case), or null.
const BuiltinDll* FindBuiltinDll(const std::string& importName);

// An export of a built-in DLL by name or by ordinal, or null.
const BuiltinExport* FindBuiltinExport(const BuiltinDll& dll, const std::string& name);
const BuiltinExport* FindBuiltinExport(const BuiltinDll& dll, uint16_t ordinal);

}  // namespace standin::detail
