// msvcrt's low-level I/O: numbered descriptors over Linux ones, in text mode (CR LF on disk, LF
// in the program, Ctrl-Z as the end) unless opened binary.
#include "platform/standin/msvcrt/lowio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <mutex>
#include <vector>

#include "platform/standin/msvcrt/msvcrt.h"
#include "platform/standin/paths.h"
#include "platform/standin/standin.h"

namespace standin::msvcrt {

namespace {

// msvcrt's limit on descriptors.
constexpr int kMaxDescriptors = 2048;

// The descriptors, with stdin, stdout and stderr open in text mode from the start.
struct DescriptorTable {
  std::mutex lock;
  std::vector<Descriptor> entries = std::vector<Descriptor>(kMaxDescriptors);
};

DescriptorTable& Descriptors() {
  static DescriptorTable* table = [] {
    auto* made = new DescriptorTable;
    made->entries[0] = {0, true, true, false, false};
    made->entries[1] = {1, true, false, true, false};
    made->entries[2] = {2, true, false, true, false};
    return made;
  }();
  return *table;
}

// Notes a failed Linux call as msvcrt's errno; a folder that cannot be opened is EACCES.
int FailWith(int linuxError) {
  SetErrno(linuxError == EISDIR ? kEacces : ErrnoFromLinux(linuxError));
  return -1;
}

// The Linux open flags of _open's flags; false for an access mode msvcrt does not know.
bool LinuxOpenFlags(int flags, int* linuxFlags) {
  static constexpr int kAccess[] = {O_RDONLY, O_WRONLY, O_RDWR};
  if ((flags & 3) == 3) return false;
  *linuxFlags = kAccess[flags & 3] | O_CLOEXEC;
  if ((flags & kOpenAppend) != 0) *linuxFlags |= O_APPEND;
  if ((flags & kOpenCreate) != 0) *linuxFlags |= O_CREAT;
  if ((flags & kOpenTruncate) != 0) *linuxFlags |= O_TRUNC;
  if ((flags & kOpenExclusive) != 0) *linuxFlags |= O_EXCL;
  return true;
}

// Removes a Ctrl-Z that ends a file opened for reading and appending in text mode, as msvcrt
// does, so appended text is not hidden behind it.
void DropTrailingCtrlZ(int linuxFd) {
  const off_t size = ::lseek(linuxFd, 0, SEEK_END);
  char last = 0;
  if (size > 0 && ::pread(linuxFd, &last, 1, size - 1) == 1 && last == kCtrlZ) {
    if (::ftruncate(linuxFd, size - 1) != 0) return;
  }
  ::lseek(linuxFd, 0, SEEK_SET);
}

// Reads up to count bytes in text mode: CR LF becomes LF, and Ctrl-Z ends the file.
int ReadText(Descriptor& descriptor, char* buffer, unsigned count) {
  if (descriptor.atCtrlZ) return 0;
  const ssize_t got = ::read(descriptor.linuxFd, buffer, count);
  if (got < 0) return FailWith(errno);
  size_t out = 0;
  for (ssize_t in = 0; in < got; ++in) {
    const char c = buffer[in];
    if (c == kCtrlZ) {
      descriptor.atCtrlZ = true;
      break;
    }
    if (c != '\r') {
      buffer[out++] = c;
      continue;
    }
    // A CR: dropped before an LF. At the end of what was read, the next byte decides.
    if (in + 1 < got) {
      if (buffer[in + 1] != '\n') buffer[out++] = '\r';
      continue;
    }
    char next = 0;
    const ssize_t peeked = ::read(descriptor.linuxFd, &next, 1);
    if (peeked == 1 && next == '\n') {
      buffer[out++] = '\n';
      continue;
    }
    buffer[out++] = '\r';
    if (peeked == 1) ::lseek(descriptor.linuxFd, -1, SEEK_CUR);
  }
  return static_cast<int>(out);
}

}  // namespace

void ReopenStandardDescriptors() {
  DescriptorTable& table = Descriptors();
  std::lock_guard<std::mutex> lock(table.lock);
  table.entries[0] = {0, true, true, false, false};
  table.entries[1] = {1, true, false, true, false};
  table.entries[2] = {2, true, false, true, false};
}

Descriptor* FindDescriptor(int fd) {
  DescriptorTable& table = Descriptors();
  if (fd < 0 || fd >= kMaxDescriptors || table.entries[fd].linuxFd < 0) return nullptr;
  return &table.entries[fd];
}

int OpenDescriptor(const char* path, int flags, int permission) {
  int linuxFlags = 0;
  if (path == nullptr || !LinuxOpenFlags(flags, &linuxFlags)) {
    SetErrno(kEinval);
    return -1;
  }
  const std::string linuxPath = ToLinuxPath(path);
  if (linuxPath.empty()) {
    SetErrno(kEnoent);
    return -1;
  }
  const mode_t mode = (permission & kPermissionWrite) != 0 ? 0666 : 0444;
  const int linuxFd = ::open(detail::FindPathIgnoringCase(linuxPath).c_str(), linuxFlags, mode);
  if (linuxFd < 0) return FailWith(errno);
  // Linux opens a folder for reading; msvcrt refuses it.
  struct stat status {};
  if (::fstat(linuxFd, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(linuxFd);
    return FailWith(EISDIR);
  }
  const bool text = (flags & kOpenBinary) == 0;
  const int access = flags & 3;
  if (text && access == kOpenReadWrite && (flags & kOpenAppend) != 0) DropTrailingCtrlZ(linuxFd);
  DescriptorTable& table = Descriptors();
  std::lock_guard<std::mutex> lock(table.lock);
  for (int fd = 0; fd < kMaxDescriptors; ++fd) {
    if (table.entries[fd].linuxFd >= 0) continue;
    table.entries[fd] = {linuxFd, text, access != kOpenWriteOnly, access != kOpenReadOnly, false};
    return fd;
  }
  ::close(linuxFd);
  SetErrno(kEmfile);
  return -1;
}

void AppendTextModeBytes(const char* data, size_t size, std::string* out) {
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') *out += '\r';
    *out += data[i];
  }
}

bool WriteAllBytes(int linuxFd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(linuxFd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

int _open(const char* path, int flags, ...) {
  int permission = 0;
  if ((flags & kOpenCreate) != 0) {
    va_list arguments;
    va_start(arguments, flags);
    permission = va_arg(arguments, int);
    va_end(arguments);
  }
  return OpenDescriptor(path, flags, permission);
}

int _read(int fd, void* buffer, unsigned count) {
  Descriptor* descriptor = FindDescriptor(fd);
  if (descriptor == nullptr || !descriptor->readable) {
    SetErrno(kEbadf);
    return -1;
  }
  if (count == 0) return 0;
  auto* bytes = static_cast<char*>(buffer);
  if (descriptor->text) return ReadText(*descriptor, bytes, count);
  const ssize_t got = ::read(descriptor->linuxFd, bytes, count);
  return got < 0 ? FailWith(errno) : static_cast<int>(got);
}

int _write(int fd, const void* buffer, unsigned count) {
  Descriptor* descriptor = FindDescriptor(fd);
  if (descriptor == nullptr || !descriptor->writable) {
    SetErrno(kEbadf);
    return -1;
  }
  const auto* bytes = static_cast<const char*>(buffer);
  std::string translated;
  if (descriptor->text) AppendTextModeBytes(bytes, count, &translated);
  const bool written =
      descriptor->text ? WriteAllBytes(descriptor->linuxFd, translated.data(), translated.size())
                       : WriteAllBytes(descriptor->linuxFd, bytes, count);
  // The count is of the caller's bytes, not of the CRs text mode added.
  return written ? static_cast<int>(count) : FailWith(errno);
}

long _lseek(int fd, long offset, int origin) {
  Descriptor* descriptor = FindDescriptor(fd);
  if (descriptor == nullptr) {
    SetErrno(kEbadf);
    return -1;
  }
  if (origin < SEEK_SET || origin > SEEK_END) {
    SetErrno(kEinval);
    return -1;
  }
  const off_t position = ::lseek(descriptor->linuxFd, offset, origin);
  if (position < 0) return FailWith(errno);
  descriptor->atCtrlZ = false;
  return static_cast<long>(position);
}

int _close(int fd) {
  Descriptor* descriptor = FindDescriptor(fd);
  if (descriptor == nullptr) {
    SetErrno(kEbadf);
    return -1;
  }
  const int linuxFd = descriptor->linuxFd;
  *descriptor = Descriptor{};
  // The standard descriptors stay open for the process's own use.
  if (linuxFd > 2 && ::close(linuxFd) != 0) return FailWith(errno);
  return 0;
}

int _setmode(int fd, int mode) {
  Descriptor* descriptor = FindDescriptor(fd);
  if (descriptor == nullptr) {
    SetErrno(kEbadf);
    return -1;
  }
  if (mode != kOpenText && mode != kOpenBinary) {
    SetErrno(kEinval);
    return -1;
  }
  const int previous = descriptor->text ? kOpenText : kOpenBinary;
  descriptor->text = mode == kOpenText;
  return previous;
}

}  // namespace standin::msvcrt
