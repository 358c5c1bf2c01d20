/* What the loader and the runtime services must get right for compiled mingw code: base
   relocations, imports by ordinal, the thread block through FS, the last error, msvcrt's files,
   ftell, errno and exit lists. Each export does one such thing for the tests to look at. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#define EXPORT __declspec(dllexport)

/* Imported by ordinal through kernel32_ordinals.def and msvcrt_ordinals.def. */
__declspec(dllimport) void __stdcall OrdinalSetLastError(unsigned long code);
__declspec(dllimport) size_t __cdecl OrdinalStrlen(const char* text);

/* msvcrt's own _onexit, not the DLL-local one mingw's start-up code offers as _onexit. */
typedef int(__cdecl* ExitFunction)(void);
extern ExitFunction(__cdecl* _imp___onexit)(ExitFunction function);

static int global = 5;
/* A stored address: the loader must relocate it when the image moves. */
int* pointerToGlobal = &global;

EXPORT void* RuntimeGlobalAddress(void) {
  return &global;
}

EXPORT void* RuntimePointerToGlobal(void) {
  return pointerToGlobal;
}

/* SetLastError and strlen reached by ordinal: sets the error, returns strlen(text). */
EXPORT int RuntimeThroughOrdinals(unsigned long error, const char* text) {
  OrdinalSetLastError(error);
  return (int)OrdinalStrlen(text);
}

EXPORT void RuntimeSetLastError(unsigned long error) {
  SetLastError(error);
}

EXPORT unsigned long RuntimeGetLastError(void) {
  return GetLastError();
}

/* fs:[0x18]: the thread block's own address. */
EXPORT unsigned long RuntimeTebSelf(void) {
  unsigned long self;
  __asm__ volatile("movl %%fs:0x18, %0" : "=r"(self));
  return self;
}

/* The last error where Windows keeps it: the thread block's word at 0x34. */
EXPORT unsigned long RuntimeLastErrorInTeb(void) {
  return *(volatile unsigned long*)(RuntimeTebSelf() + 0x34);
}

/* The thread id where Windows keeps it: the thread block's word at 0x24. */
EXPORT unsigned long RuntimeThreadIdInTeb(void) {
  return *(volatile unsigned long*)(RuntimeTebSelf() + 0x24);
}

EXPORT unsigned long RuntimeGetCurrentThreadId(void) {
  return GetCurrentThreadId();
}

/* Writes text to a file opened with the mode; 0 when all went well. */
EXPORT int RuntimeWriteFile(const char* path, const char* mode, const char* text) {
  FILE* file = fopen(path, mode);
  if (file == NULL) return -1;
  const int written = fputs(text, file);
  if (fclose(file) != 0) return -2;
  return written < 0 ? -3 : 0;
}

/* Reads up to size bytes with fread; the count, or -1 when the file does not open. */
EXPORT int RuntimeReadFile(const char* path, const char* mode, char* out, int size) {
  FILE* file = fopen(path, mode);
  if (file == NULL) return -1;
  const size_t got = fread(out, 1, (size_t)size, file);
  fclose(file);
  return (int)got;
}

/* Reads every line with fgets, each followed by "|"; the text's length, or -1. */
EXPORT int RuntimeReadLines(const char* path, const char* mode, char* out, int size) {
  FILE* file = fopen(path, mode);
  if (file == NULL) return -1;
  char line[256];
  int used = 0;
  out[0] = '\0';
  while (fgets(line, sizeof line, file) != NULL) {
    used += snprintf(out + used, (size_t)(size - used), "%s|", line);
  }
  fclose(file);
  return used;
}

/* ftell right after fopen. */
EXPORT long RuntimeTellAfterOpen(const char* path, const char* mode) {
  FILE* file = fopen(path, mode);
  if (file == NULL) return -100;
  const long position = ftell(file);
  fclose(file);
  return position;
}

/* ftell after writing text to a freshly opened file. */
EXPORT long RuntimeTellAfterWrite(const char* path, const char* mode, const char* text) {
  FILE* file = fopen(path, mode);
  if (file == NULL) return -100;
  fputs(text, file);
  const long position = ftell(file);
  fclose(file);
  return position;
}

/* errno after fopen failed to open the path for reading (0 if it opened). */
EXPORT int RuntimeErrnoOfOpening(const char* path) {
  errno = 0;
  FILE* file = fopen(path, "r");
  if (file != NULL) fclose(file);
  return file != NULL ? 0 : errno;
}

/* Registers a function with atexit, which mingw's start-up code runs as this DLL detaches. */
EXPORT int RuntimeRegisterAtexit(void (*function)(void)) {
  return atexit(function);
}

/* Registers a function with msvcrt's own _onexit list. */
EXPORT int RuntimeRegisterWithMsvcrt(ExitFunction function) {
  return _imp___onexit(function) == function ? 0 : -1;
}
