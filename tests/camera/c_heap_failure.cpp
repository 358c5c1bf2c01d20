// malloc and realloc, failing once on request and otherwise handing over to
// the C library's own. This file must not include <cstdlib>: it defines what
// that header declares, with C linkage and without its exception markings.
#include "tests/camera/c_heap_failure.h"

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
}

namespace camera_test {
namespace {

bool armed = false;
std::size_t failingSize = 0;
bool failed = false;

// Whether this request is the one to refuse; disarms when it is.
bool Refuses(std::size_t size) {
  if (!armed || size != failingSize) return false;
  armed = false;
  failed = true;
  return true;
}

}  // namespace

void FailNextAllocationOf(std::size_t bytes) {
  armed = true;
  failingSize = bytes;
  failed = false;
}

void LiftAllocationFailure() {
  armed = false;
}

bool AllocationFailed() {
  return failed;
}

}  // namespace camera_test

extern "C" {

void* malloc(std::size_t size) {
  return camera_test::Refuses(size) ? nullptr : __libc_malloc(size);
}

void* realloc(void* pointer, std::size_t size) {
  return camera_test::Refuses(size) ? nullptr : __libc_realloc(pointer, size);
}

}  // extern "C"
