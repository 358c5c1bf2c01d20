// The calling thread's last-error code, kept where Windows keeps it: in the thread's
// environment block (fs:[0x34]), so PE code and our code share it.
#include "platform/standin/thread_block.h"
#include "platform/win_api.h"

extern "C" {

// Sets the calling thread's last-error code.
void CC_STDCALL SetLastError(win::Dword error) {
  standin::detail::TebWord(standin::detail::kTebLastError) = error;
}

// The calling thread's last-error code.
win::Dword CC_STDCALL GetLastError() {
  return standin::detail::TebWord(standin::detail::kTebLastError);
}

}  // extern "C"
