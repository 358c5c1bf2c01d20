// Reading and writing characters, lines and blocks through streams.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/standin/msvcrt/streams.h"

namespace standin::msvcrt {

namespace {

// The stream buffer's size, as msvcrt's.
constexpr size_t kBufferSize = 4096;

// Reads more raw bytes into the read buffer; false at the end of the file or on an error
// (which set the stream's flags).
bool FillReadBuffer(File* stream, Descriptor& descriptor, StreamState& state) {
  state.readBuffer.resize(kBufferSize);
  state.readPosition = 0;
  ssize_t got = 0;
  do {
    got = ::read(descriptor.linuxFd, state.readBuffer.data(), kBufferSize);
  } while (got < 0 && errno == EINTR);
  state.readBuffer.resize(got > 0 ? static_cast<size_t>(got) : 0);
  if (got > 0) return true;
  stream->flag |= got == 0 ? kIoEof : kIoError;
  return false;
}

// The next raw byte without taking it, or -1 at the end (or on an error).
int PeekRawByte(File* stream, Descriptor& descriptor, StreamState& state) {
  if (descriptor.atCtrlZ) return -1;
  if (state.readPosition == state.readBuffer.size() && !FillReadBuffer(stream, descriptor, state)) {
    return -1;
  }
  return static_cast<unsigned char>(state.readBuffer[state.readPosition]);
}

// Gets ready to read: written bytes go out first.
bool StartReading(File* stream, Descriptor** descriptor) {
  *descriptor = DescriptorOfStream(stream);
  if (*descriptor == nullptr || (stream->flag & (kIoRead | kIoReadWrite)) == 0) {
    stream->flag |= kIoError;
    SetErrno(kEbadf);
    return false;
  }
  return FlushStream(stream);
}

// Gets ready to write: bytes read ahead are given back to the file first.
bool StartWriting(File* stream, Descriptor** descriptor) {
  *descriptor = DescriptorOfStream(stream);
  if (*descriptor == nullptr || (stream->flag & (kIoWrite | kIoReadWrite)) == 0) {
    stream->flag |= kIoError;
    SetErrno(kEbadf);
    return false;
  }
  StreamState& state = StateOf(stream);
  const size_t unread = state.readBuffer.size() - state.readPosition;
  if (unread != 0) ::lseek((*descriptor)->linuxFd, -static_cast<off_t>(unread), SEEK_CUR);
  state.readBuffer.clear();
  state.readPosition = 0;
  state.pushedBack = -1;
  return true;
}

}  // namespace

int TakeCharacter(File* stream) {
  Descriptor* descriptor = nullptr;
  if (!StartReading(stream, &descriptor)) return -1;
  StreamState& state = StateOf(stream);
  if (state.pushedBack >= 0) {
    const int c = state.pushedBack;
    state.pushedBack = -1;
    return c;
  }
  const int c = PeekRawByte(stream, *descriptor, state);
  if (c < 0) return -1;
  if (descriptor->text && c == kCtrlZ) {
    // Ctrl-Z ends a text-mode file; it stays unread, and so does all after it.
    descriptor->atCtrlZ = true;
    stream->flag |= kIoEof;
    return -1;
  }
  ++state.readPosition;
  if (descriptor->text && c == '\r' && PeekRawByte(stream, *descriptor, state) == '\n') {
    ++state.readPosition;
    stream->flag &= ~kIoEof;  // the peek may have met the end; the LF is still delivered
    return '\n';
  }
  stream->flag &= ~kIoEof;
  return c;
}

bool PutBytes(File* stream, const char* data, size_t size) {
  Descriptor* descriptor = nullptr;
  if (!StartWriting(stream, &descriptor)) return false;
  StreamState& state = StateOf(stream);
  if (descriptor->text) {
    AppendTextModeBytes(data, size, &state.writeBuffer);
  } else {
    state.writeBuffer.append(data, size);
  }
  if (WritesThrough(stream) || state.writeBuffer.size() >= kBufferSize) return FlushStream(stream);
  return true;
}

int fgetc(File* stream) {
  std::lock_guard<std::recursive_mutex> lock(StreamLock());
  const int c = TakeCharacter(stream);
  return c < 0 ? EOF : c;
}

int ungetc(int c, File* stream) {
  std::lock_guard<std::recursive_mutex> lock(StreamLock());
  StreamState& state = StateOf(stream);
  if (c == EOF || state.pushedBack >= 0) return EOF;
  state.pushedBack = static_cast<unsigned char>(c);
  stream->flag &= ~kIoEof;
  return state.pushedBack;
}

char* fgets(char* buffer, int count, File* stream) {
  if (buffer == nullptr || count <= 0 || stream == nullptr) {
    SetErrno(kEinval);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> lock(StreamLock());
  int stored = 0;
  while (stored < count - 1) {
    const int c = TakeCharacter(stream);
    // The end of the file or an error before anything was read gives null, as in msvcrt;
    // after some characters, the line so far.
    if (c < 0 && stored == 0) return nullptr;
    if (c < 0) break;
    buffer[stored++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[stored] = '\0';
  return buffer;
}

size_t fread(void* buffer, size_t size, size_t count, File* stream) {
  if (size == 0 || count == 0) return 0;
  std::lock_guard<std::recursive_mutex> lock(StreamLock());
  auto* bytes = static_cast<char*>(buffer);
  const size_t total = size * count;
  size_t got = 0;
  while (got < total) {
    const int c = TakeCharacter(stream);
    if (c < 0) break;
    bytes[got++] = static_cast<char>(c);
  }
  return got / size;
}

int fputc(int c, File* stream) {
  std::lock_guard<std::recursive_mutex> lock(StreamLock());
  const char byte = static_cast<char>(c);
  return PutBytes(stream, &byte, 1) ? static_cast<unsigned char>(byte) : EOF;
}

int fputs(const char* text, File* stream) {
  std::lock_guard<std::recursive_mutex> lock(StreamLock());
  // msvcrt answers 0 for success, not a count.
  return PutBytes(stream, text, ::strlen(text)) ? 0 : EOF;
}

int puts(const char* text) {
  std::lock_guard<std::recursive_mutex> lock(StreamLock());
  const bool written = PutBytes(&iob[1], text, ::strlen(text)) && PutBytes(&iob[1], "\n", 1);
  return written ? 0 : EOF;
}

size_t fwrite(const void* buffer, size_t size, size_t count, File* stream) {
  if (size == 0 || count == 0) return 0;
  std::lock_guard<std::recursive_mutex> lock(StreamLock());
  return PutBytes(stream, static_cast<const char*>(buffer), size * count) ? count : 0;
}

int feof(File* stream) {
  return stream->flag & kIoEof;
}

int ferror(File* stream) {
  return stream->flag & kIoError;
}

void clearerr(File* stream) {
  std::lock_guard<std::recursive_mutex> lock(StreamLock());
  stream->flag &= ~(kIoEof | kIoError);
  if (Descriptor* descriptor = DescriptorOfStream(stream)) descriptor->atCtrlZ = false;
}

int _fileno(File* stream) {
  return stream->file;
}

}  // namespace standin::msvcrt
