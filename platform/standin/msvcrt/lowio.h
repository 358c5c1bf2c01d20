// msvcrt's low-level I/O descriptors, as the streams share them.
#pragma once

#include <cstddef>
#include <string>

namespace standin::msvcrt {

// Ctrl-Z: in a text-mode file it ends what can be read.
constexpr char kCtrlZ = 0x1A;

// One open descriptor: its Linux descriptor and msvcrt's flags for it.
struct Descriptor {
  int linuxFd = -1;
  bool text = true;
  bool readable = true;
  bool writable = true;
  bool atCtrlZ = false;  // a text-mode read met Ctrl-Z: reads give nothing until a seek
};

// The open descriptor with this number, or null.
Descriptor* FindDescriptor(int fd);

// Makes descriptors 0, 1 and 2 stdin, stdout and stderr in text mode again, as msvcrt starts.
void ReopenStandardDescriptors();

// Opens a file by a Windows or Linux path with _open's flags; the descriptor number, or -1
// with errno set.
int OpenDescriptor(const char* path, int flags, int permission);

// Appends bytes as text mode writes them: each LF as CR LF.
void AppendTextModeBytes(const char* data, size_t size, std::string* out);

// Writes every byte to a Linux descriptor; false with errno set when it could not.
bool WriteAllBytes(int linuxFd, const char* data, size_t size);

}  // namespace standin::msvcrt
