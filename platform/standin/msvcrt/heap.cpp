// msvcrt's heap functions, on the Linux allocator; a failure sets msvcrt's ENOMEM.
#include <cstdlib>

#include "platform/standin/msvcrt/msvcrt.h"

namespace standin::msvcrt {

namespace {

// Passes an allocation on, noting ENOMEM when it failed though memory was asked for.
void* Checked(void* block, size_t asked) {
  if (block == nullptr && asked != 0) SetErrno(kEnomem);
  return block;
}

}  // namespace

void* malloc(size_t size) {
  return Checked(::malloc(size), 1);
}

void* calloc(size_t count, size_t size) {
  return Checked(::calloc(count, size), 1);
}

void* realloc(void* block, size_t size) {
  // realloc(block, 0) frees the block and returns null, as msvcrt documents.
  if (block != nullptr && size == 0) {
    ::free(block);
    return nullptr;
  }
  return Checked(::realloc(block, size), size);
}

void free(void* block) {
  ::free(block);
}

}  // namespace standin::msvcrt
