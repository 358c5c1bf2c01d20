// How many argument words a caller passed for the host call it is making,
// and who it expects to remove them.
//
// A host free function (cdecl) cannot see how many words its caller passed:
// the caller removes them after the return. GCC at -O2 also pads an argument
// list to 16 bytes (`sub esp, 4` before eleven pushes, `add esp, 0x30` after),
// so the caller's clean-up counts the padding too and cannot tell 11 words
// from 12. The count here therefore reads the caller's own code, decoded from
// the start of its function (function_starts.h) up to the call and then read
// backwards from the call. Compilers lay an argument list down in one of two
// ways, and both read alike:
//
//  - Pushed (GCC for Linux): every `push` is one argument word; a `sub esp, k`
//    (or `lea esp, [esp-k]`) reserves k/4 words, which are arguments when the
//    code stores to them through ESP before the call and padding when it does
//    not. The count is the number of argument words from the first one up to
//    the first word that is not one. After the call the caller releases all it
//    put down when it removes the arguments itself, only the padding when the
//    callee removed them.
//  - Stored (MinGW, whose functions reserve one argument area in the prologue):
//    no pushes; the words the code writes at [esp], [esp+4], ... since the
//    previous call are the arguments. After a callee removed them the caller
//    reserves the area again (`sub esp, 4*words`).
//  - Code without unwind tables (the simulator's own caller routines): for a
//    call whose caller removes the arguments, the clean-up after the return,
//    `add esp, imm` (following one `jmp` first), which those routines emit
//    without padding; for a member call there is no clean-up to read.
//
// Limits: in pushed code the reading stops at any other instruction that
// moves ESP, at any call (except GCC's pc-loading thunks) and at any jump, so
// an argument list built across a branch or around a nested call is not
// counted; stores to argument words through a register other than ESP are not
// seen. Stored code is read back past conditional jumps along their
// fall-through path up to the previous call; a call reached only by a jump
// from elsewhere reads -1. Who removes the words is told only where the code
// after the call shows it; otherwise it is unknown.
#pragma once

#include <cstdint>

namespace hostsim {

// Who a caller's code expects to remove the argument words after the call.
enum class Removal { ByCaller, ByCallee, Unknown };

struct CallReading {
  int words;  // the argument words passed, or -1 when the code cannot be read
  Removal removal;
};

// The call that returns to `returnAddress`. `callerCleansUp`: the function
// called is cdecl (for the simulator's routines, whose code tells no more).
CallReading ReadCall(uint32_t returnAddress, bool callerCleansUp);
// The same for code whose function is known (code without any table):
// [functionStart, functionEnd).
CallReading ReadCallInFunction(uint32_t functionStart, uint32_t functionEnd,
                               uint32_t returnAddress);

}  // namespace hostsim
