// Our KERNEL32 services beyond those platform/win_api.h declares for the Linux build: what PE
// images import (through the table in kernel32_exports.cpp), each as Windows documents it.
// Declared here so the tests can call them directly too.
#pragma once

#include <cstdint>

#include "platform/standin/builtin_dlls.h"
#include "platform/win_api.h"

namespace standin::kernel32 {

// More last-error codes these services set.
constexpr win::Dword kErrorInvalidFlags = 1004;
constexpr win::Dword kErrorNoUnicodeTranslation = 1113;
constexpr win::Dword kErrorAlreadyExists = 183;
constexpr win::Dword kErrorTooManyPosts = 298;
constexpr win::Dword kErrorNoMoreItems = 259;

// Wait results.
constexpr win::Dword kWaitObject0 = 0;
constexpr win::Dword kWaitTimeout = 258;
constexpr win::Dword kWaitFailed = 0xFFFFFFFF;
constexpr win::Dword kInfinite = 0xFFFFFFFF;

// TlsAlloc's answer when every slot is taken.
constexpr win::Dword kTlsOutOfIndexes = 0xFFFFFFFF;

// Code pages and conversion flags.
constexpr uint32_t kCodePageAnsi = 0;      // CP_ACP
constexpr uint32_t kCodePageOem = 1;       // CP_OEMCP
constexpr uint32_t kCodePageThread = 3;    // CP_THREAD_ACP
constexpr uint32_t kCodePageUtf8 = 65001;  // CP_UTF8, also our ANSI and OEM code page
constexpr win::Dword kMbErrInvalidChars = 0x8;
constexpr win::Dword kWcErrInvalidChars = 0x80;

// CRITICAL_SECTION of a 32-bit process.
struct CriticalSection {
  void* debugInfo;
  int32_t lockCount;
  int32_t recursionCount;
  void* owningThread;   // the owner's thread id, as Windows keeps it
  void* lockSemaphore;  // ours: the lock behind it
  uint32_t spinCount;
};
static_assert(sizeof(CriticalSection) == 24, "32-bit layout");

// LARGE_INTEGER as the performance counter functions fill it.
using LargeInteger = int64_t;

// ---- Critical sections (critical_sections.cpp) ----
STANDIN_WINAPI void InitializeCriticalSection(CriticalSection* section);
STANDIN_WINAPI win::Bool InitializeCriticalSectionAndSpinCount(CriticalSection* section,
                                                               win::Dword spinCount);
STANDIN_WINAPI void EnterCriticalSection(CriticalSection* section);
STANDIN_WINAPI win::Bool TryEnterCriticalSection(CriticalSection* section);
STANDIN_WINAPI void LeaveCriticalSection(CriticalSection* section);
STANDIN_WINAPI void DeleteCriticalSection(CriticalSection* section);

// ---- Kernel objects: semaphores, handles, waiting (kernel_objects.cpp) ----
STANDIN_WINAPI win::Handle CreateSemaphoreW(void* attributes, int32_t initialCount,
                                            int32_t maximumCount, const win::WChar* name);
STANDIN_WINAPI win::Bool ReleaseSemaphore(win::Handle semaphore, int32_t releaseCount,
                                          int32_t* previousCount);
STANDIN_WINAPI win::Dword WaitForSingleObject(win::Handle object, win::Dword milliseconds);
STANDIN_WINAPI win::Bool CloseHandle(win::Handle object);
STANDIN_WINAPI void Sleep(win::Dword milliseconds);

// ---- Thread-local slots (tls_slots.cpp) ----
STANDIN_WINAPI win::Dword TlsAlloc();
STANDIN_WINAPI win::Bool TlsFree(win::Dword index);
STANDIN_WINAPI void* TlsGetValue(win::Dword index);
STANDIN_WINAPI win::Bool TlsSetValue(win::Dword index, void* value);

// ---- Code pages (code_pages.cpp) ----
STANDIN_WINAPI uint32_t GetACP();
STANDIN_WINAPI win::Bool IsDBCSLeadByteEx(uint32_t codePage, uint8_t byte);
STANDIN_WINAPI int32_t MultiByteToWideChar(uint32_t codePage, win::Dword flags, const char* text,
                                           int32_t length, win::WChar* wide, int32_t wideLength);
STANDIN_WINAPI int32_t WideCharToMultiByte(uint32_t codePage, win::Dword flags,
                                           const win::WChar* wide, int32_t wideLength, char* text,
                                           int32_t length, const char* defaultChar,
                                           win::Bool* usedDefaultChar);

// ---- Process, thread and module facts (process_facts.cpp) ----
STANDIN_WINAPI win::Dword GetCurrentThreadId();
STANDIN_WINAPI win::Dword GetCurrentProcessId();
STANDIN_WINAPI win::Dword GetTickCount();
STANDIN_WINAPI win::Bool QueryPerformanceCounter(LargeInteger* count);
STANDIN_WINAPI win::Bool QueryPerformanceFrequency(LargeInteger* frequency);
STANDIN_WINAPI win::Module GetModuleHandleA(const char* name);
STANDIN_WINAPI win::Module GetModuleHandleW(const win::WChar* name);

}  // namespace standin::kernel32
