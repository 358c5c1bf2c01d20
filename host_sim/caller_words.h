// How many argument words a caller pushed for the host call it is making.
//
// A host free function (cdecl) cannot see how many words its caller passed:
// the caller removes them after the return. GCC at -O2 also pads an argument
// list to 16 bytes (`sub esp, 4` before eleven pushes, `add esp, 0x30` after),
// so the caller's clean-up counts the padding too and cannot tell 11 words
// from 12. The count here therefore reads the caller's own code:
//
//  - Compiled code (the plug-ins, the tests): the unwind tables give the start
//    of the function holding the call; its instructions are decoded from there
//    up to the call, then read backwards from the call. Every `push` is one
//    argument word; a `sub esp, k` (or `lea esp, [esp-k]`) reserves k/4 words,
//    which are arguments when the code stores to them through ESP before the
//    call and padding when it does not. The count is the number of argument
//    words from the first one up to the first word that is not one.
//  - Code without unwind tables (the simulator's own caller routines): for a
//    call whose caller removes the arguments, the clean-up after the return,
//    `add esp, imm` (following one `jmp` first), which those routines emit
//    without padding; for a member call there is no clean-up to read.
//
// Limits: the reading stops at any other instruction that moves ESP, at any
// call (except GCC's pc-loading thunks) and at any jump, so an argument list
// built across a branch or around a nested call is not counted; stores to
// argument words through a register other than ESP are not seen. Such code
// gives a wrong count or none; the tests show what GCC emits for our calls.
#pragma once

#include <cstdint>

namespace hostsim {

// The number of argument words the caller whose call returns to
// `returnAddress` pushed, or -1 when its code cannot be read.
// `callerCleansUp`: the call is cdecl (the caller removes the arguments).
int CallerArgumentWords(uint32_t returnAddress, bool callerCleansUp);

// The length of the x86 (32-bit) instruction at `code`, or 0 when it is not
// one this reader knows.
int InstructionLength(const uint8_t* code);

}  // namespace hostsim
