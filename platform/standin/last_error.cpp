// The calling thread's last-error code.
#include "platform/win_api.h"

namespace {

// One code per thread, as Windows keeps it in the thread's own block.
thread_local win::Dword lastError = win::kErrorSuccess;

}  // namespace

extern "C" {

// Sets the calling thread's last-error code.
void CC_STDCALL SetLastError(win::Dword error) {
  lastError = error;
}

// The calling thread's last-error code.
win::Dword CC_STDCALL GetLastError() {
  return lastError;
}

}  // extern "C"
