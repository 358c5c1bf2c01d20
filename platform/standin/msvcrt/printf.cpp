// The printf family: formatted text to streams and to buffers.
#include <cstring>

#include "platform/standin/msvcrt/format.h"
#include "platform/standin/msvcrt/streams.h"

namespace standin::msvcrt {

// Formats the whole text first and then hands it to PutBytes in one piece. The result is the
// length of the formatted text, before any text-mode translation, so "a\n" counts as 2 whatever
// reaches the file.
int vfprintf(File* stream, const char* format, va_list arguments) {
  if (stream == nullptr || format == nullptr) {
    SetErrno(kEinval);
    return -1;
  }
  const std::string text = FormatText(format, arguments);
  // PutBytes takes no lock itself, so it is held here; formatting is already done by now and does
  // not keep other streams waiting.
  std::lock_guard<std::recursive_mutex> lock(StreamLock());
  return PutBytes(stream, text.data(), text.size()) ? static_cast<int>(text.size()) : -1;
}

int fprintf(File* stream, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = vfprintf(stream, format, arguments);
  va_end(arguments);
  return result;
}

// iob[1] is the standard output entry, which writes through, so a failed write shows in this
// call's result.
int vprintf(const char* format, va_list arguments) {
  return vfprintf(&iob[1], format, arguments);
}

int printf(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = vfprintf(&iob[1], format, arguments);
  va_end(arguments);
  return result;
}

// The buffer's size is unknown here: the caller must provide room for the full text and its
// terminator.
int vsprintf(char* buffer, const char* format, va_list arguments) {
  if (buffer == nullptr || format == nullptr) {
    SetErrno(kEinval);
    return -1;
  }
  const std::string text = FormatText(format, arguments);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size());
}

int sprintf(char* buffer, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = vsprintf(buffer, format, arguments);
  va_end(arguments);
  return result;
}

// With count 4, "abc" is stored with its terminator and gives 3, "abcd" fills the buffer without a
// terminator and gives 4, and "abcde" stores "abcd" and gives -1. A null buffer is accepted only
// with count 0.
int _vsnprintf(char* buffer, size_t count, const char* format, va_list arguments) {
  if (format == nullptr || (buffer == nullptr && count != 0)) {
    SetErrno(kEinval);
    return -1;
  }
  const std::string text = FormatText(format, arguments);
  // Unlike C's snprintf: the terminator only when it fits, and -1 when the text did not.
  if (text.size() < count) {
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
  }
  if (count != 0) std::memcpy(buffer, text.data(), count);
  // The exact fit counts as success although no terminator was stored, so a result equal to count
  // tells the caller to add one before using the buffer as a string.
  return text.size() == count ? static_cast<int>(count) : -1;
}

int _snprintf(char* buffer, size_t count, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = _vsnprintf(buffer, count, format, arguments);
  va_end(arguments);
  return result;
}

}  // namespace standin::msvcrt
