// GoogleTest hands every failure and skip message to OutputDebugStringA as well, which raises
// the debug-print exception (DBG_PRINTEXCEPTION_C) for a debugger to see. Under Wine an
// occasional test process then dies of a segmentation fault as it ends; with no debugger there
// to read them, the messages are let go here, before the exception is dispatched any further.
#include <cstdint>

#include "platform/win_api.h"

namespace {

constexpr uint32_t kDebugPrintException = 0x40010006;  // DBG_PRINTEXCEPTION_C
constexpr int32_t kContinueExecution = -1;             // EXCEPTION_CONTINUE_EXECUTION
constexpr int32_t kContinueSearch = 0;                 // EXCEPTION_CONTINUE_SEARCH

// EXCEPTION_POINTERS; only the record's first field, the exception code, is read.
struct ExceptionPointers {
  const uint32_t* exceptionRecord;
  void* contextRecord;
};

int32_t CC_STDCALL LetDebugOutputGo(ExceptionPointers* exception) {
  return *exception->exceptionRecord == kDebugPrintException ? kContinueExecution : kContinueSearch;
}

}  // namespace

extern "C" WIN_IMPORT void* CC_STDCALL
AddVectoredExceptionHandler(uint32_t first, int32_t(CC_STDCALL* handler)(ExceptionPointers*));

namespace {
const void* const kDebugOutputHandler = AddVectoredExceptionHandler(1, LetDebugOutputGo);
}  // namespace
