// Streams: _iob, fopen and fclose, flushing, and the file position (fseek, ftell).
#include "platform/standin/msvcrt/streams.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <set>

namespace standin::msvcrt {

namespace {

// A stream fopen made: msvcrt's FILE first, so the FILE pointer is the stream's address.
struct OpenedStream {
  File file{};
  StreamState state;
};
// StateOf and fclose cast a File pointer straight back to OpenedStream, which works only while
// file sits at offset 0.
static_assert(offsetof(OpenedStream, file) == 0);

// The open streams fopen made, and the state of the _iob entries.
struct StreamTable {
  // One lock for all streams. It is recursive because rewind calls fseek and FlushAndCloseStreams
  // calls fclose while already holding it.
  std::recursive_mutex lock;
  std::set<OpenedStream*> opened;
  StreamState iobStates[kIobEntries];
};

// Made on first use and never deleted, so streams still work for code that runs while the
// process's static objects are being destroyed.
StreamTable& Streams() {
  static StreamTable* table = new StreamTable;
  return *table;
}

// A fresh FILE for a descriptor, with the access flags the mode gave it.
File FileFor(int fd, int32_t flags) {
  return File{nullptr, 0, nullptr, flags, fd, 0, 0, nullptr};
}

// The standard streams as msvcrt starts them.
void ResetStandardStreams() {
  iob[0] = FileFor(0, kIoRead);
  iob[1] = FileFor(1, kIoWrite);
  iob[2] = FileFor(2, kIoWrite);
  ReopenStandardDescriptors();
  // Drops buffered bytes without writing them, so the caller has to flush the entries first.
  for (StreamState& state : Streams().iobStates) state = StreamState{};
}

// Whether a stream pointer is one of the _iob entries.
bool IsIobEntry(File* stream) {
  return stream >= iob && stream < iob + kIobEntries;
}

// What fopen's mode gives: _open's flags and the stream's access flags. False for a mode
// msvcrt refuses.
bool ParseMode(const char* mode, int* openFlags, int32_t* streamFlags) {
  static constexpr struct {
    char letter;
    int flags;
    int32_t access;
  } kFirst[] = {{'r', kOpenReadOnly, kIoRead},
                {'w', kOpenWriteOnly | kOpenCreate | kOpenTruncate, kIoWrite},
                {'a', kOpenWriteOnly | kOpenCreate | kOpenAppend, kIoWrite}};
  if (mode == nullptr) return false;
  const auto* first = std::find_if(std::begin(kFirst), std::end(kFirst),
                                   [mode](const auto& entry) { return entry.letter == mode[0]; });
  if (first == std::end(kFirst)) return false;
  *openFlags = first->flags;
  *streamFlags = first->access;
  bool plus = false;
  bool translation = false;
  // '+' and the translation letter may each appear once, in either order: "r+b" and "rb+" give the
  // same flags, while "r++" and "rbt" are refused because the second one falls through to the hint
  // letters. '+' replaces only the low two access bits, so "w+" still creates and truncates.
  for (const char* c = mode + 1; *c != '\0'; ++c) {
    if (*c == '+' && !plus) {
      plus = true;
      *openFlags = (*openFlags & ~3) | kOpenReadWrite;
      *streamFlags = kIoReadWrite;
    } else if ((*c == 'b' || *c == 't') && !translation) {
      translation = true;
      *openFlags |= *c == 'b' ? kOpenBinary : kOpenText;
    } else if (std::strchr("cnSRTD", *c) == nullptr) {
      // Commit, caching and temporary-file hints are accepted and have no effect here.
      return false;
    }
  }
  return true;
}

// The file position of the next character the program takes or writes; -1 on a failure.
long CurrentPosition(File* stream) {
  Descriptor* descriptor = DescriptorOfStream(stream);
  if (descriptor == nullptr || !FlushStream(stream)) return -1;
  const off_t position = ::lseek(descriptor->linuxFd, 0, SEEK_CUR);
  if (position < 0) return -1;
  const StreamState& state = StateOf(stream);
  const size_t unread = state.readBuffer.size() - state.readPosition;
  // The descriptor runs ahead of the program by what was read but not yet taken. After 10 bytes of
  // a full 4096-byte buffer, lseek says 4096, 4086 are unread, and the answer is 10; a pushed-back
  // character makes it 9.
  return static_cast<long>(position) - static_cast<long>(unread) - (state.pushedBack >= 0 ? 1 : 0);
}

}  // namespace

File iob[kIobEntries] = {FileFor(0, kIoRead), FileFor(1, kIoWrite), FileFor(2, kIoWrite)};

std::recursive_mutex& StreamLock() {
  return Streams().lock;
}

// The pointer must be an _iob entry or a stream from fopen that is not yet closed; anything else
// is taken for an OpenedStream.
StreamState& StateOf(File* stream) {
  if (IsIobEntry(stream)) return Streams().iobStates[stream - iob];
  return reinterpret_cast<OpenedStream*>(stream)->state;
}

// Null also marks a closed _iob entry, whose access flags fclose sets to 0.
Descriptor* DescriptorOfStream(File* stream) {
  const int32_t access = kIoRead | kIoWrite | kIoReadWrite;
  return (stream->flag & access) != 0 ? FindDescriptor(stream->file) : nullptr;
}

// Standard output and standard error are flushed by PutBytes after each write instead of waiting
// for a full buffer.
bool WritesThrough(File* stream) {
  return stream == &iob[1] || stream == &iob[2];
}

bool FlushStream(File* stream) {
  StreamState& state = StateOf(stream);
  if (state.writeBuffer.empty()) return true;
  Descriptor* descriptor = DescriptorOfStream(stream);
  const bool written =
      descriptor != nullptr &&
      WriteAllBytes(descriptor->linuxFd, state.writeBuffer.data(), state.writeBuffer.size());
  // Cleared even when the write failed: those bytes are not tried again, and the error flag is
  // what remains of the failure.
  state.writeBuffer.clear();
  if (!written) stream->flag |= kIoError;
  return written;
}

File* __iob_func() {
  return iob;
}

File* fopen(const char* path, const char* mode) {
  int openFlags = 0;
  int32_t streamFlags = 0;
  if (path == nullptr || !ParseMode(mode, &openFlags, &streamFlags)) {
    SetErrno(kEinval);
    return nullptr;
  }
  // The mode is checked before this, so a refused mode never creates or truncates the file.
  const int fd = OpenDescriptor(path, openFlags, kPermissionRead | kPermissionWrite);
  if (fd < 0) return nullptr;
  auto* stream = new OpenedStream;
  stream->file = FileFor(fd, streamFlags);
  std::lock_guard<std::recursive_mutex> lock(StreamLock());
  Streams().opened.insert(stream);
  return &stream->file;
}

int fclose(File* stream) {
  std::lock_guard<std::recursive_mutex> lock(StreamLock());
  if (DescriptorOfStream(stream) == nullptr) {
    SetErrno(kEinval);
    return EOF;
  }
  // Flushing needs the descriptor, so it comes before _close. A failure in either gives EOF, but
  // the stream is released all the same and must not be used again.
  const bool flushed = FlushStream(stream);
  const bool closed = _close(stream->file) == 0;
  if (IsIobEntry(stream)) {
    *stream = FileFor(-1, 0);
    StateOf(stream) = StreamState{};
  } else {
    auto* opened = reinterpret_cast<OpenedStream*>(stream);
    Streams().opened.erase(opened);
    delete opened;
  }
  return flushed && closed ? 0 : EOF;
}

int fflush(File* stream) {
  std::lock_guard<std::recursive_mutex> lock(StreamLock());
  if (stream != nullptr) return FlushStream(stream) ? 0 : EOF;
  bool flushed = true;
  // The flush stands left of &&, so one failing stream does not keep the rest from being flushed.
  for (File& entry : iob) flushed = FlushStream(&entry) && flushed;
  for (OpenedStream* opened : Streams().opened) flushed = FlushStream(&opened->file) && flushed;
  return flushed ? 0 : EOF;
}

long ftell(File* stream) {
  std::lock_guard<std::recursive_mutex> lock(StreamLock());
  const long position = CurrentPosition(stream);
  if (position < 0) SetErrno(DescriptorOfStream(stream) == nullptr ? kEbadf : kEinval);
  return position;
}

int fseek(File* stream, long offset, int origin) {
  std::lock_guard<std::recursive_mutex> lock(StreamLock());
  if (DescriptorOfStream(stream) == nullptr || origin < SEEK_SET || origin > SEEK_END) {
    SetErrno(kEinval);
    return -1;
  }
  // The descriptor's own position includes bytes read ahead, so a relative seek is turned into an
  // absolute one. With 10 bytes taken from a full buffer, an offset of 5 becomes 15, not 4101.
  if (origin == SEEK_CUR) {
    const long here = CurrentPosition(stream);
    if (here < 0) return -1;
    offset += here;
    origin = SEEK_SET;
  }
  if (!FlushStream(stream)) return -1;
  // Forgets read-ahead and any pushed-back character, which belong to the old position. It has to
  // follow the position calculation and the flush, since both use this state.
  StateOf(stream) = StreamState{};
  stream->flag &= ~kIoEof;
  return _lseek(stream->file, offset, origin) < 0 ? -1 : 0;
}

// Unlike fseek, this clears the error flag too, and reports no failure.
void rewind(File* stream) {
  std::lock_guard<std::recursive_mutex> lock(StreamLock());
  fseek(stream, 0, SEEK_SET);
  stream->flag &= ~(kIoEof | kIoError);
}

void FlushAndCloseStreams() {
  std::lock_guard<std::recursive_mutex> lock(StreamLock());
  // The _iob entries are flushed but not closed here; this must precede the reset below, which
  // discards their buffers.
  for (File& entry : iob) FlushStream(&entry);
  while (!Streams().opened.empty()) fclose(&(*Streams().opened.begin())->file);
  ResetStandardStreams();
}

}  // namespace standin::msvcrt
