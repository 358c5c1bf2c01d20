// What the stream functions share: each FILE's buffers, and reading and writing through them.
//
// A stream reads the file's raw bytes into its buffer and turns CR LF into LF as the program
// takes them, so ftell can always name the file position of the next byte. Writes are turned
// into CR LF (text mode) as they enter the buffer. stdout and stderr write through at once.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

#include "platform/standin/msvcrt/lowio.h"
#include "platform/standin/msvcrt/msvcrt.h"

namespace standin::msvcrt {

// The buffers of one stream.
struct StreamState {
  std::string readBuffer;   // raw bytes of the file, read ahead
  size_t readPosition = 0;  // the next of them the program takes
  std::string writeBuffer;  // bytes for the file, already in their on-disk form
  int pushedBack = -1;      // a character ungetc gave back, or -1
};

// The lock every stream operation holds (msvcrt locks each stream; one lock is enough here).
std::recursive_mutex& StreamLock();

// The state of a stream (an _iob entry or one fopen made).
StreamState& StateOf(File* stream);

// The descriptor behind a stream, or null when it is closed.
Descriptor* DescriptorOfStream(File* stream);

// Writes out what the write buffer holds; false (and the error flag set) when that fails.
bool FlushStream(File* stream);

// Takes the next character as the program sees it, or -1 at the end or on an error (which set
// the stream's flags).
int TakeCharacter(File* stream);

// Adds bytes the program writes (text mode turns LF into CR LF); false on an error.
bool PutBytes(File* stream, const char* data, size_t size);

// Whether a stream is stdout or stderr, which write through.
bool WritesThrough(File* stream);

}  // namespace standin::msvcrt
