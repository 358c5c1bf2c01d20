// malloc and realloc, failing once on request and otherwise handing over to
// the C library's own (or AddressSanitizer's, where it runs). This file must not include <cstdlib>:
// it defines what that header declares, with C linkage and without its exception markings.
#include "tests/camera/c_heap_failure.h"

// In the sanitizers' build AddressSanitizer's allocator stands behind malloc, and the plug-in's
// frees go to it: the blocks handed over must be its own. (This file itself is not instrumented:
// it runs before AddressSanitizer is set up.)
#if defined(SANITIZE_PLUGINS)
#define NEXT_MALLOC __interceptor_malloc
#define NEXT_REALLOC __interceptor_realloc
#else
#define NEXT_MALLOC __libc_malloc
#define NEXT_REALLOC __libc_realloc
#endif

extern "C" {
void* NEXT_MALLOC(std::size_t size);
void* NEXT_REALLOC(void* pointer, std::size_t size);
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
  return camera_test::Refuses(size) ? nullptr : NEXT_MALLOC(size);
}

void* realloc(void* pointer, std::size_t size) {
  return camera_test::Refuses(size) ? nullptr : NEXT_REALLOC(pointer, size);
}

}  // extern "C"
