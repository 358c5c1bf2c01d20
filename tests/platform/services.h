// The Windows services the platform tests check, by their Windows names, so one test source
// checks both: built for Linux it calls our stand-in's KERNEL32 and msvcrt; built for Windows it
// calls the real ones (run under Wine, or on Windows itself).
//
//   services::kernel32::CreateSemaphoreW(...), services::msvcrt::strtod(...)
//
// The functions keep the stand-in's declarations (platform/standin/kernel32/kernel32.h,
// platform/standin/msvcrt/msvcrt.h), which are written as the Windows DLLs export them. On
// Windows each is looked up by name in the real DLL when the program starts: the mingw headers
// put their own printf, strtod and friends in msvcrt's place, which is not what a plug-in
// imports. The types and constants of those headers are the same in both builds.
//
// Functions outside the two DLLs (the stand-in's own controls, e.g. RunExitProcessing) are not
// here: a test that needs them is a test of the stand-in and stays in the Linux build.
#pragma once

#include <cstdio>

#include "platform/standin/kernel32/kernel32.h"
#include "platform/win_api.h"
// mingw's stdio.h makes macros of msvcrt's stream table names; the stand-in's own are meant.
#pragma push_macro("iob")
#pragma push_macro("__iob_func")
#undef iob
#undef __iob_func
#include "platform/standin/msvcrt/msvcrt.h"
#pragma pop_macro("__iob_func")
#pragma pop_macro("iob")

#if !defined(_WIN32)

namespace services {
namespace kernel32 = standin::kernel32;
namespace msvcrt = standin::msvcrt;
}  // namespace services

#else

namespace services::detail {
// The address of a DLL's export, or a failure of the whole program that names it.
void* ExportOf(const char* dll, const char* name);

template <typename Function>
Function Export(const char* dll, const char* name) {
  return reinterpret_cast<Function>(ExportOf(dll, name));
}
}  // namespace services::detail

// A name declared here hides the stand-in's of the same name (qualified lookup looks at a
// namespace's own members before those its using-directive brings in).
// The export's name is spelled out where the macro is used, before mingw's headers can rename
// it (__setusermatherr is a macro there).
#define SERVICES_EXPORT(dll, space, name, text) \
  inline const auto name = ::services::detail::Export<decltype(&::standin::space::name)>(dll, text)

namespace services::kernel32 {
using namespace ::standin::kernel32;
#define KERNEL32_EXPORT(name) SERVICES_EXPORT("kernel32.dll", kernel32, name, #name)
KERNEL32_EXPORT(InitializeCriticalSection);
KERNEL32_EXPORT(InitializeCriticalSectionAndSpinCount);
KERNEL32_EXPORT(EnterCriticalSection);
KERNEL32_EXPORT(TryEnterCriticalSection);
KERNEL32_EXPORT(LeaveCriticalSection);
KERNEL32_EXPORT(DeleteCriticalSection);
KERNEL32_EXPORT(CreateSemaphoreW);
KERNEL32_EXPORT(ReleaseSemaphore);
KERNEL32_EXPORT(WaitForSingleObject);
KERNEL32_EXPORT(CloseHandle);
KERNEL32_EXPORT(Sleep);
KERNEL32_EXPORT(TlsAlloc);
KERNEL32_EXPORT(TlsFree);
KERNEL32_EXPORT(TlsGetValue);
KERNEL32_EXPORT(TlsSetValue);
KERNEL32_EXPORT(GetACP);
KERNEL32_EXPORT(IsDBCSLeadByteEx);
KERNEL32_EXPORT(MultiByteToWideChar);
KERNEL32_EXPORT(WideCharToMultiByte);
KERNEL32_EXPORT(GetCurrentThreadId);
KERNEL32_EXPORT(GetCurrentProcessId);
KERNEL32_EXPORT(GetTickCount);
KERNEL32_EXPORT(QueryPerformanceCounter);
KERNEL32_EXPORT(QueryPerformanceFrequency);
KERNEL32_EXPORT(GetModuleHandleA);
KERNEL32_EXPORT(GetModuleHandleW);
#undef KERNEL32_EXPORT
}  // namespace services::kernel32

namespace services::msvcrt {
using namespace ::standin::msvcrt;
#define MSVCRT_EXPORT(name) SERVICES_EXPORT("msvcrt.dll", msvcrt, name, #name)
MSVCRT_EXPORT(_errno);
MSVCRT_EXPORT(strerror);
MSVCRT_EXPORT(_initterm);
MSVCRT_EXPORT(_onexit);
MSVCRT_EXPORT(atexit);
MSVCRT_EXPORT(_lock);
MSVCRT_EXPORT(_unlock);
MSVCRT_EXPORT(__setusermatherr);
MSVCRT_EXPORT(malloc);
MSVCRT_EXPORT(calloc);
MSVCRT_EXPORT(realloc);
MSVCRT_EXPORT(free);
MSVCRT_EXPORT(___mb_cur_max_func);
MSVCRT_EXPORT(setlocale);
MSVCRT_EXPORT(localeconv);
MSVCRT_EXPORT(_open);
MSVCRT_EXPORT(_read);
MSVCRT_EXPORT(_write);
MSVCRT_EXPORT(_lseek);
MSVCRT_EXPORT(_close);
MSVCRT_EXPORT(_setmode);
MSVCRT_EXPORT(fopen);
MSVCRT_EXPORT(fclose);
MSVCRT_EXPORT(fflush);
MSVCRT_EXPORT(fgetc);
MSVCRT_EXPORT(ungetc);
MSVCRT_EXPORT(fgets);
MSVCRT_EXPORT(fread);
MSVCRT_EXPORT(fputc);
MSVCRT_EXPORT(fputs);
MSVCRT_EXPORT(puts);
MSVCRT_EXPORT(fwrite);
MSVCRT_EXPORT(fseek);
MSVCRT_EXPORT(ftell);
MSVCRT_EXPORT(rewind);
MSVCRT_EXPORT(feof);
MSVCRT_EXPORT(ferror);
MSVCRT_EXPORT(clearerr);
MSVCRT_EXPORT(_fileno);
MSVCRT_EXPORT(vfprintf);
MSVCRT_EXPORT(fprintf);
MSVCRT_EXPORT(printf);
MSVCRT_EXPORT(vprintf);
MSVCRT_EXPORT(sprintf);
MSVCRT_EXPORT(vsprintf);
MSVCRT_EXPORT(_snprintf);
MSVCRT_EXPORT(_vsnprintf);
MSVCRT_EXPORT(memcpy);
MSVCRT_EXPORT(memmove);
MSVCRT_EXPORT(memset);
MSVCRT_EXPORT(memcmp);
MSVCRT_EXPORT(memchr);
MSVCRT_EXPORT(strlen);
MSVCRT_EXPORT(strcmp);
MSVCRT_EXPORT(strncmp);
MSVCRT_EXPORT(_stricmp);
MSVCRT_EXPORT(_strnicmp);
MSVCRT_EXPORT(strchr);
MSVCRT_EXPORT(strrchr);
MSVCRT_EXPORT(strstr);
MSVCRT_EXPORT(strspn);
MSVCRT_EXPORT(strcspn);
MSVCRT_EXPORT(strpbrk);
MSVCRT_EXPORT(strcpy);
MSVCRT_EXPORT(strncpy);
MSVCRT_EXPORT(strcat);
MSVCRT_EXPORT(strncat);
MSVCRT_EXPORT(_strdup);
MSVCRT_EXPORT(wcslen);
MSVCRT_EXPORT(wcscmp);
MSVCRT_EXPORT(wcsncmp);
MSVCRT_EXPORT(wcscpy);
MSVCRT_EXPORT(wcschr);
MSVCRT_EXPORT(atoi);
MSVCRT_EXPORT(atol);
MSVCRT_EXPORT(strtol);
MSVCRT_EXPORT(strtoul);
MSVCRT_EXPORT(strtod);
MSVCRT_EXPORT(atof);
MSVCRT_EXPORT(isspace);
MSVCRT_EXPORT(isdigit);
MSVCRT_EXPORT(isalpha);
MSVCRT_EXPORT(isalnum);
MSVCRT_EXPORT(isupper);
MSVCRT_EXPORT(islower);
MSVCRT_EXPORT(isxdigit);
MSVCRT_EXPORT(toupper);
MSVCRT_EXPORT(tolower);
MSVCRT_EXPORT(asin);
MSVCRT_EXPORT(acos);
MSVCRT_EXPORT(atan);
MSVCRT_EXPORT(atan2);
MSVCRT_EXPORT(sin);
MSVCRT_EXPORT(cos);
MSVCRT_EXPORT(tan);
MSVCRT_EXPORT(sqrt);
MSVCRT_EXPORT(floor);
MSVCRT_EXPORT(ceil);
MSVCRT_EXPORT(fabs);
#undef MSVCRT_EXPORT
}  // namespace services::msvcrt

#undef SERVICES_EXPORT

#endif
