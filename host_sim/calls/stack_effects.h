// What one x86 instruction does to the stack and where it leads, as the count of a caller's
// argument words (caller_words.h) reads its code: a push, a reservation or release of stack
// space, a store above ESP, a call, a jump, or anything else that moves ESP (a barrier to the
// reading).
#pragma once

#include <cstdint>

#include "host_sim/calls/x86_decoding.h"

namespace hostsim {

enum class Effect {
  Neutral,   // leaves ESP and the argument words alone
  Push,      // one word pushed
  Allocate,  // `bytes` reserved below ESP
  Store,     // `bytes` written at [esp + offset]
  Barrier,   // anything else that moves ESP, or a transfer of control
};

struct StackEffect {
  Effect effect;
  int bytes = 0;
  int offset = 0;
};

// What an instruction does to ESP and the words above it.
StackEffect EffectOf(const Instruction& ins);

// A push of one word: push reg, push imm, push r/m.
bool IsPush(const Instruction& ins);
// A call instruction of any form.
bool IsCall(const Instruction& ins);
// `sub esp, imm` or `lea esp, [esp - n]`: the bytes reserved, or -1.
int AllocatedBytes(const Instruction& ins);
// `add esp, k` or `lea esp, [esp + k]`: k, or -1.
int ReleasedBytes(const Instruction& ins);
// A pop into a scratch register (EAX, ECX, EDX), as GCC removes a word or two.
bool IsScratchPop(const Instruction& ins);
// Whether an instruction belongs to a prologue's register saves and frame
// set-up, stack realignment included (`lea ecx, [esp+4]; and esp, -16;
// push dword [ecx-4]`).
bool IsPrologueStep(const Instruction& ins);

bool IsConditionalJump(const Instruction& ins);
// A jump, conditional or not.
bool IsJump(const Instruction& ins);
// Where a relative jump leads, or 0 for any other instruction.
uint32_t JumpTarget(const Instruction& ins);

}  // namespace hostsim
