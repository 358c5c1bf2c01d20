// Our msvcrt.dll: the C runtime PE images import, behaving as Microsoft documents msvcrt where
// it differs from glibc in ways a program can see (text-mode files, ftell on append streams,
// errno values and messages, printf's forms, strtod's syntax, the "C" locale's tables).
// Math functions forward to the Linux C library (results may differ from msvcrt's in the last
// bit); their domain errors go through the handler __setusermatherr installed, as msvcrt's do.
//
// Declared here so the tests can call them directly; PE images reach them through the table
// in msvcrt_exports.cpp.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "platform/standin/builtin_dlls.h"
#include "platform/win_api.h"

namespace standin::msvcrt {

// msvcrt's FILE, as its headers lay it out; _iob is an array of them.
struct File {
  char* ptr;
  int32_t cnt;
  char* base;
  int32_t flag;
  int32_t file;  // the low-level descriptor
  int32_t charbuf;
  int32_t bufsiz;
  char* tmpfname;
};
static_assert(sizeof(File) == 32, "msvcrt layout");

// FILE._flag bits.
constexpr int32_t kIoRead = 0x0001;
constexpr int32_t kIoWrite = 0x0002;
constexpr int32_t kIoEof = 0x0010;
constexpr int32_t kIoError = 0x0020;
constexpr int32_t kIoReadWrite = 0x0080;

// Entries of _iob: stdin, stdout, stderr and room for more, as msvcrt's _IOB_ENTRIES.
constexpr int kIobEntries = 20;

// _open flags and permission bits.
constexpr int32_t kOpenReadOnly = 0x0000;
constexpr int32_t kOpenWriteOnly = 0x0001;
constexpr int32_t kOpenReadWrite = 0x0002;
constexpr int32_t kOpenAppend = 0x0008;
constexpr int32_t kOpenCreate = 0x0100;
constexpr int32_t kOpenTruncate = 0x0200;
constexpr int32_t kOpenExclusive = 0x0400;
constexpr int32_t kOpenText = 0x4000;
constexpr int32_t kOpenBinary = 0x8000;
constexpr int32_t kPermissionWrite = 0x0080;  // _S_IWRITE
constexpr int32_t kPermissionRead = 0x0100;   // _S_IREAD

// errno values of msvcrt (where they differ from Linux's, the table in errors.cpp maps them).
constexpr int kEnoent = 2;
constexpr int kEbadf = 9;
constexpr int kEnomem = 12;
constexpr int kEacces = 13;
constexpr int kEexist = 17;
constexpr int kEinval = 22;
constexpr int kEmfile = 24;
constexpr int kEdom = 33;
constexpr int kErange = 34;
constexpr int kEilseq = 42;

// _matherr's record: what went wrong in which math function (the doubles 8-byte aligned, as
// msvcrt lays it out).
struct MathException {
  int32_t type;
  const char* name;
  double arg1;
  double arg2;
  double retval;
};
constexpr int32_t kMathDomain = 1;
constexpr int32_t kMathSingularity = 2;
using MathErrorHandler = int(CC_CDECL*)(MathException* exception);

// localeconv's record, as msvcrt lays it out.
struct LocaleConventions {
  char* decimalPoint;
  char* thousandsSep;
  char* grouping;
  char* intCurrSymbol;
  char* currencySymbol;
  char* monDecimalPoint;
  char* monThousandsSep;
  char* monGrouping;
  char* positiveSign;
  char* negativeSign;
  char intFracDigits;
  char fracDigits;
  char pCsPrecedes;
  char pSepBySpace;
  char nCsPrecedes;
  char nSepBySpace;
  char pSignPosn;
  char nSignPosn;
};
static_assert(sizeof(LocaleConventions) == 48, "msvcrt layout");

// msvcrt's locale categories.
constexpr int kLcAll = 0;
constexpr int kLcMax = 5;

using Function = void(CC_CDECL*)();
using ExitFunction = int(CC_CDECL*)();

// ---- Runtime: errno, start-up and exit lists, locks (runtime.cpp, errors.cpp) ----
STANDIN_CRTAPI int* _errno();
STANDIN_CRTAPI char* strerror(int error);
STANDIN_CRTAPI void _initterm(Function* begin, Function* end);
STANDIN_CRTAPI ExitFunction _onexit(ExitFunction function);
STANDIN_CRTAPI int atexit(Function function);
STANDIN_CRTAPI void _lock(int lock);
STANDIN_CRTAPI void _unlock(int lock);
STANDIN_CRTAPI void _amsg_exit(int error);
STANDIN_CRTAPI void abort();
STANDIN_CRTAPI void __setusermatherr(MathErrorHandler handler);
// The msvcrt errno of a Linux errno value.
int ErrnoFromLinux(int linuxError);
// Sets the calling thread's msvcrt errno.
void SetErrno(int error);

// ---- Memory (memory.cpp) ----
STANDIN_CRTAPI void* malloc(size_t size);
STANDIN_CRTAPI void* calloc(size_t count, size_t size);
STANDIN_CRTAPI void* realloc(void* block, size_t size);
STANDIN_CRTAPI void free(void* block);

// ---- Locale (locale.cpp): only the "C" locale exists ----
extern int mbCurMax;  // __mb_cur_max
STANDIN_CRTAPI int* ___mb_cur_max_func();
STANDIN_CRTAPI char* setlocale(int category, const char* locale);
STANDIN_CRTAPI LocaleConventions* localeconv();

// ---- Low-level I/O (lowio.cpp) ----
STANDIN_CRTAPI int _open(const char* path, int flags, ...);
STANDIN_CRTAPI int _read(int fd, void* buffer, unsigned count);
STANDIN_CRTAPI int _write(int fd, const void* buffer, unsigned count);
STANDIN_CRTAPI long _lseek(int fd, long offset, int origin);
STANDIN_CRTAPI int _close(int fd);
STANDIN_CRTAPI int _setmode(int fd, int mode);

// ---- Streams (streams.cpp, stream_io.cpp) ----
extern File iob[kIobEntries];  // _iob
STANDIN_CRTAPI File* __iob_func();
STANDIN_CRTAPI File* fopen(const char* path, const char* mode);
STANDIN_CRTAPI int fclose(File* stream);
STANDIN_CRTAPI int fflush(File* stream);
STANDIN_CRTAPI int fgetc(File* stream);
STANDIN_CRTAPI int ungetc(int c, File* stream);
STANDIN_CRTAPI char* fgets(char* buffer, int count, File* stream);
STANDIN_CRTAPI size_t fread(void* buffer, size_t size, size_t count, File* stream);
STANDIN_CRTAPI int fputc(int c, File* stream);
STANDIN_CRTAPI int fputs(const char* text, File* stream);
STANDIN_CRTAPI int puts(const char* text);
STANDIN_CRTAPI size_t fwrite(const void* buffer, size_t size, size_t count, File* stream);
STANDIN_CRTAPI int fseek(File* stream, long offset, int origin);
STANDIN_CRTAPI long ftell(File* stream);
STANDIN_CRTAPI void rewind(File* stream);
STANDIN_CRTAPI int feof(File* stream);
STANDIN_CRTAPI int ferror(File* stream);
STANDIN_CRTAPI void clearerr(File* stream);
STANDIN_CRTAPI int _fileno(File* stream);

// ---- Formatted output (format.cpp, printf.cpp) ----
STANDIN_CRTAPI int vfprintf(File* stream, const char* format, va_list arguments);
STANDIN_CRTAPI int fprintf(File* stream, const char* format, ...);
STANDIN_CRTAPI int printf(const char* format, ...);
STANDIN_CRTAPI int vprintf(const char* format, va_list arguments);
STANDIN_CRTAPI int sprintf(char* buffer, const char* format, ...);
STANDIN_CRTAPI int vsprintf(char* buffer, const char* format, va_list arguments);
STANDIN_CRTAPI int _snprintf(char* buffer, size_t count, const char* format, ...);
STANDIN_CRTAPI int _vsnprintf(char* buffer, size_t count, const char* format, va_list arguments);

// ---- Strings and numbers (strings.cpp, wide_strings.cpp, numbers.cpp, ctype.cpp) ----
STANDIN_CRTAPI void* memcpy(void* target, const void* source, size_t count);
STANDIN_CRTAPI void* memmove(void* target, const void* source, size_t count);
STANDIN_CRTAPI void* memset(void* target, int value, size_t count);
STANDIN_CRTAPI int memcmp(const void* a, const void* b, size_t count);
STANDIN_CRTAPI void* memchr(const void* block, int value, size_t count);
STANDIN_CRTAPI size_t strlen(const char* text);
STANDIN_CRTAPI int strcmp(const char* a, const char* b);
STANDIN_CRTAPI int strncmp(const char* a, const char* b, size_t count);
STANDIN_CRTAPI int _stricmp(const char* a, const char* b);
STANDIN_CRTAPI int _strnicmp(const char* a, const char* b, size_t count);
STANDIN_CRTAPI char* strchr(const char* text, int c);
STANDIN_CRTAPI char* strrchr(const char* text, int c);
STANDIN_CRTAPI char* strstr(const char* text, const char* part);
STANDIN_CRTAPI size_t strspn(const char* text, const char* set);
STANDIN_CRTAPI size_t strcspn(const char* text, const char* set);
STANDIN_CRTAPI char* strpbrk(const char* text, const char* set);
STANDIN_CRTAPI char* strcpy(char* target, const char* source);
STANDIN_CRTAPI char* strncpy(char* target, const char* source, size_t count);
STANDIN_CRTAPI char* strcat(char* target, const char* source);
STANDIN_CRTAPI char* strncat(char* target, const char* source, size_t count);
STANDIN_CRTAPI char* _strdup(const char* text);
STANDIN_CRTAPI size_t wcslen(const win::WChar* text);
STANDIN_CRTAPI int wcscmp(const win::WChar* a, const win::WChar* b);
STANDIN_CRTAPI int wcsncmp(const win::WChar* a, const win::WChar* b, size_t count);
STANDIN_CRTAPI win::WChar* wcscpy(win::WChar* target, const win::WChar* source);
STANDIN_CRTAPI win::WChar* wcschr(const win::WChar* text, win::WChar c);
STANDIN_CRTAPI int atoi(const char* text);
STANDIN_CRTAPI long atol(const char* text);
STANDIN_CRTAPI long strtol(const char* text, char** end, int base);
STANDIN_CRTAPI unsigned long strtoul(const char* text, char** end, int base);
STANDIN_CRTAPI double strtod(const char* text, char** end);
STANDIN_CRTAPI double atof(const char* text);
STANDIN_CRTAPI int isspace(int c);
STANDIN_CRTAPI int isdigit(int c);
STANDIN_CRTAPI int isalpha(int c);
STANDIN_CRTAPI int isalnum(int c);
STANDIN_CRTAPI int isupper(int c);
STANDIN_CRTAPI int islower(int c);
STANDIN_CRTAPI int isxdigit(int c);
STANDIN_CRTAPI int toupper(int c);
STANDIN_CRTAPI int tolower(int c);

// ---- Math (math.cpp) ----
STANDIN_CRTAPI double asin(double x);
STANDIN_CRTAPI double acos(double x);
STANDIN_CRTAPI double atan(double x);
STANDIN_CRTAPI double atan2(double y, double x);
STANDIN_CRTAPI double sin(double x);
STANDIN_CRTAPI double cos(double x);
STANDIN_CRTAPI double tan(double x);
STANDIN_CRTAPI double sqrt(double x);
STANDIN_CRTAPI double floor(double x);
STANDIN_CRTAPI double ceil(double x);
STANDIN_CRTAPI double fabs(double x);

// ---- Life of msvcrt in the process (runtime.cpp) ----
// Runs the exit list (latest first) and flushes and closes the streams, as msvcrt does when
// it is unloaded; then forgets them, so the next load starts afresh.
void RunExitProcessing();
// Flushes every stream, then closes all but stdin, stdout and stderr (streams.cpp).
void FlushAndCloseStreams();

}  // namespace standin::msvcrt
