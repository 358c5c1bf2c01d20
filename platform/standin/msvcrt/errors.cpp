// errno as msvcrt numbers and names it: one value per thread, msvcrt's codes, msvcrt's messages.
#include <cerrno>
#include <cstdio>

#include "platform/standin/msvcrt/msvcrt.h"

namespace standin::msvcrt {

namespace {

thread_local int threadErrno = 0;

// The messages of msvcrt's _sys_errlist, by msvcrt errno value.
const char* const kMessages[] = {
    "No error",                             // 0
    "Operation not permitted",              // 1  EPERM
    "No such file or directory",            // 2  ENOENT
    "No such process",                      // 3  ESRCH
    "Interrupted function call",            // 4  EINTR
    "Input/output error",                   // 5  EIO
    "No such device or address",            // 6  ENXIO
    "Arg list too long",                    // 7  E2BIG
    "Exec format error",                    // 8  ENOEXEC
    "Bad file descriptor",                  // 9  EBADF
    "No child processes",                   // 10 ECHILD
    "Resource temporarily unavailable",     // 11 EAGAIN
    "Not enough space",                     // 12 ENOMEM
    "Permission denied",                    // 13 EACCES
    "Bad address",                          // 14 EFAULT
    "Unknown error",                        // 15
    "Resource device",                      // 16 EBUSY
    "File exists",                          // 17 EEXIST
    "Improper link",                        // 18 EXDEV
    "No such device",                       // 19 ENODEV
    "Not a directory",                      // 20 ENOTDIR
    "Is a directory",                       // 21 EISDIR
    "Invalid argument",                     // 22 EINVAL
    "Too many open files in system",        // 23 ENFILE
    "Too many open files",                  // 24 EMFILE
    "Inappropriate I/O control operation",  // 25 ENOTTY
    "Unknown error",                        // 26
    "File too large",                       // 27 EFBIG
    "No space left on device",              // 28 ENOSPC
    "Invalid seek",                         // 29 ESPIPE
    "Read-only file system",                // 30 EROFS
    "Too many links",                       // 31 EMLINK
    "Broken pipe",                          // 32 EPIPE
    "Domain error",                         // 33 EDOM
    "Result too large",                     // 34 ERANGE
    "Unknown error",                        // 35
    "Resource deadlock avoided",            // 36 EDEADLK
    "Unknown error",                        // 37
    "Filename too long",                    // 38 ENAMETOOLONG
    "No locks available",                   // 39 ENOLCK
    "Function not implemented",             // 40 ENOSYS
    "Directory not empty",                  // 41 ENOTEMPTY
    "Illegal byte sequence",                // 42 EILSEQ
};
constexpr int kMessageCount = sizeof kMessages / sizeof kMessages[0];

// Linux errno values whose msvcrt number differs, and the ones msvcrt has no number for.
constexpr struct {
  int linuxValue;
  int msvcrtValue;
} kRenumbered[] = {
    {EDEADLK, 36},      {ENAMETOOLONG, 38},   {ENOLCK, 39},     {ENOSYS, 40},
    {ENOTEMPTY, 41},    {EILSEQ, kEilseq},    {ELOOP, kEnoent}, {ETXTBSY, kEacces},
    {ENOTBLK, kEinval}, {EOVERFLOW, kEinval},
};

}  // namespace

int ErrnoFromLinux(int linuxError) {
  for (const auto& entry : kRenumbered) {
    if (entry.linuxValue == linuxError) return entry.msvcrtValue;
  }
  // 1..34 mean the same on both; anything else Linux-only reads as an invalid argument.
  return linuxError >= 0 && linuxError <= kErange ? linuxError : kEinval;
}

void SetErrno(int error) {
  threadErrno = error;
}

int* _errno() {
  return &threadErrno;
}

char* strerror(int error) {
  // msvcrt answers from its table, "Unknown error" beyond it, in one buffer per thread.
  thread_local char message[96];
  const char* text = error >= 0 && error < kMessageCount ? kMessages[error] : "Unknown error";
  std::snprintf(message, sizeof message, "%s", text);
  return message;
}

}  // namespace standin::msvcrt
