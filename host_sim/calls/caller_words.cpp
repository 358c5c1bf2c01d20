#include "host_sim/calls/caller_words.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <vector>

#include "host_sim/calls/function_starts.h"
#include "host_sim/calls/stack_effects.h"
#include "host_sim/calls/x86_decoding.h"

namespace hostsim {

namespace {

// ---- Counting -------------------------------------------------------------

constexpr int kMaxWords = 32;
constexpr std::size_t kInstructionsKept = 160;

// Which words above ESP at the call the instructions before it reserved and wrote.
struct ArgumentArea {
  std::array<bool, kMaxWords> reserved{};  // by a push or an argument `sub esp`
  std::array<bool, kMaxWords> written{};
  int above = 0;  // bytes between ESP before the instruction read last and ESP at the call
};

// Marks the words the bytes [from, from + bytes) above the call's ESP fall in.
void MarkWritten(ArgumentArea& area, int from, int bytes) {
  for (int byte = std::max(from, 0); byte < from + bytes && byte < 4 * kMaxWords; ++byte) {
    area.written[byte / 4] = true;
  }
}

// Takes in a reserved block [above, above + bytes); false when it is the frame's own.
bool Reserve(ArgumentArea& area, int bytes) {
  const int first = area.above / 4;
  const int end = std::min((area.above + bytes) / 4, kMaxWords);
  bool allWritten = true;
  for (int word = first; word < end; ++word) allWritten = allWritten && area.written[word];
  if (bytes > 12 && !allWritten) return false;  // more than alignment padding: locals
  for (int word = first; word < end; ++word) area.reserved[word] = true;
  area.above += bytes;
  return true;
}

// Whether the nearest instruction before index `i` that touches the stack is
// a call: an allocation there re-reserves the argument area a callee removed.
bool FollowsCall(const std::deque<Instruction>& code, std::size_t i) {
  while (i-- > 0) {
    if (EffectOf(code[i]).effect != Effect::Neutral) return IsCall(code[i]);
  }
  return false;
}

// Whether another path joins the code between the instruction at `earliest`
// and the call (a jump lands after the first and up to the call): the
// arguments read along one path need not be the ones another path lays down.
bool JoinedWithin(const std::deque<Instruction>& code, std::size_t earliest,
                  const std::vector<uint32_t>& jumpTargets) {
  const uint32_t first = code[earliest].address;
  const uint32_t call = code.back().address;
  return std::any_of(jumpTargets.begin(), jumpTargets.end(),
                     [&](uint32_t target) { return target > first && target <= call; });
}

// What the instructions before a call put on the stack for it.
struct ArgumentReading {
  int words = 0;
  int putDown = 0;      // bytes: the argument words and the padding above them
  bool pushed = false;  // by pushes or an allocation of their own
};

// Pushed arguments: reads the instructions before the call backwards.
ArgumentReading ReadPushedArguments(const std::deque<Instruction>& code,
                                    const std::vector<uint32_t>& jumpTargets) {
  ArgumentArea area;
  ArgumentReading reading;
  std::size_t earliest = code.size() - 1;
  for (std::size_t i = code.size() - 1; i-- > 0;) {
    const StackEffect effect = EffectOf(code[i]);
    if (effect.effect == Effect::Barrier || area.above >= 4 * kMaxWords) break;
    if (effect.effect == Effect::Store) MarkWritten(area, area.above + effect.offset, effect.bytes);
    if (effect.effect == Effect::Push) {
      MarkWritten(area, area.above, 4);
      if (!Reserve(area, 4)) break;
      reading.pushed = true;
      earliest = i;
    }
    if (effect.effect == Effect::Allocate) {
      if (effect.bytes % 4 != 0) return {-1, 0, true};
      if (FollowsCall(code, i) || !Reserve(area, effect.bytes)) break;
      reading.pushed = true;
      earliest = i;
    }
  }
  while (reading.words < kMaxWords && area.reserved[reading.words] && area.written[reading.words]) {
    ++reading.words;
  }
  int end = reading.words;
  while (end < kMaxWords && area.reserved[end] && !area.written[end]) ++end;
  reading.putDown = 4 * end;
  if (JoinedWithin(code, earliest, jumpTargets)) reading.words = -1;
  return reading;
}

// Stored arguments, in an area the function's prologue reserved once: the
// words written at [esp + k] since the previous call (a callee may change its
// argument words, so a caller writes all of them again). A conditional jump
// is read past along its fall-through path; any other way into the call
// gives -1.
int ReadStoredArguments(const std::deque<Instruction>& code, bool wholeFunction,
                        const std::vector<uint32_t>& jumpTargets) {
  ArgumentArea area;
  bool followedBack = wholeFunction;
  std::size_t earliest = code.size() - 1;
  for (std::size_t i = code.size() - 1; i-- > 0;) {
    const StackEffect effect = EffectOf(code[i]);
    if (effect.effect == Effect::Store) {
      MarkWritten(area, effect.offset, effect.bytes);
      earliest = i;
      continue;
    }
    if (effect.effect == Effect::Neutral || IsConditionalJump(code[i])) continue;
    followedBack = IsCall(code[i]) || effect.effect == Effect::Allocate;
    break;
  }
  if (!followedBack || JoinedWithin(code, earliest, jumpTargets)) return -1;
  int words = 0;
  while (words < kMaxWords && area.written[words]) ++words;
  return words;
}

// The caller's code from its function's start up to the call.
struct CallingCode {
  std::deque<Instruction> code;       // the last instructions, ending with the call
  bool wholeFunction = true;          // the instructions kept reach back to the function's start
  bool pushesArguments = false;       // a push after the prologue's register saves
  std::vector<uint32_t> jumpTargets;  // of the relative jumps decoded
};

// Gathers the jumps of the function's code after the call.
void GatherLaterJumps(uint32_t from, uint32_t end, CallingCode& calling) {
  for (uint32_t at = from; at < end;) {
    Instruction ins;
    if (!Decode(at, ins)) return;
    if (const uint32_t target = JumpTarget(ins); target != 0) calling.jumpTargets.push_back(target);
    at += ins.length;
  }
}

// Decodes from `start` up to the return address, and the jumps of the rest
// of the function up to `end`; false when that fails.
bool DecodeCallingCode(uint32_t start, uint32_t end, uint32_t returnAddress, CallingCode& calling) {
  bool inPrologue = true;
  for (uint32_t at = start; at < returnAddress;) {
    Instruction ins;
    if (!Decode(at, ins)) return false;
    inPrologue = inPrologue && IsPrologueStep(ins);
    if (!inPrologue && IsPush(ins)) calling.pushesArguments = true;
    if (const uint32_t target = JumpTarget(ins); target != 0) calling.jumpTargets.push_back(target);
    calling.code.push_back(ins);
    if (calling.code.size() > kInstructionsKept) {
      calling.code.pop_front();
      calling.wholeFunction = false;
    }
    at += ins.length;
    if (at == returnAddress) {
      GatherLaterJumps(returnAddress, end, calling);
      return IsCall(calling.code.back());
    }
  }
  return false;
}

constexpr int kInstructionsAfterCall = 8;

// Who a caller that pushed its arguments expects to remove them: it releases
// the words and their padding when it removes them itself, only the padding
// when the callee removed the words.
Removal RemovalAfterPushes(uint32_t returnAddress, int words, int putDown) {
  int released = 0;
  uint32_t at = returnAddress;
  for (int n = 0; n < kInstructionsAfterCall; ++n) {
    Instruction ins;
    if (!Decode(at, ins)) return Removal::Unknown;
    at += ins.length;
    if (IsScratchPop(ins)) {
      released += 4;
      continue;
    }
    if (released > 0) break;
    const int bytes = ReleasedBytes(ins);
    if (bytes > 0) {
      released = bytes;
      break;
    }
    // GCC settles pending stack adjustments before any jump: a caller that
    // reaches one having released nothing took the stack as clean.
    if (IsJump(ins)) return putDown == 4 * words ? Removal::ByCallee : Removal::Unknown;
    if (EffectOf(ins).effect != Effect::Neutral) break;
  }
  // GCC keeps ESP 16-byte aligned at calls and may have reserved the padding
  // with the function's locals, so what it releases is the words and the
  // padding (a multiple of 16), or the padding alone (less than 16).
  const int argumentBytes = 4 * words;
  if (released >= argumentBytes && released >= putDown && released % 16 == 0) {
    return Removal::ByCaller;
  }
  if (released > 0 && released < 16 && (released + argumentBytes) % 16 == 0) {
    return Removal::ByCallee;
  }
  return Removal::Unknown;
}

// Who a caller that stores its arguments expects to remove them: after a
// callee removed them it reserves the area again (`sub esp, 4*words`); a
// caller that goes on using the area as it was removes them itself.
Removal RemovalAfterStores(uint32_t returnAddress, int words) {
  uint32_t at = returnAddress;
  for (int n = 0; n < kInstructionsAfterCall; ++n) {
    Instruction ins;
    if (!Decode(at, ins)) return Removal::Unknown;
    at += ins.length;
    const StackEffect effect = EffectOf(ins);
    if (effect.effect == Effect::Neutral) continue;
    if (effect.effect == Effect::Allocate) {
      return effect.bytes == 4 * words ? Removal::ByCallee : Removal::Unknown;
    }
    if (effect.effect == Effect::Store || IsCall(ins)) return Removal::ByCaller;
    return Removal::Unknown;
  }
  return Removal::Unknown;
}

// The words a caller routine without unwind tables removes after the call.
int CleanedUpWords(uint32_t returnAddress) {
  const uint8_t* at = reinterpret_cast<const uint8_t*>(returnAddress);
  if (at[0] == 0xE9) at += 5 + ReadSigned(at + 1, 4);
  if (at[0] == 0xEB) at += 2 + ReadSigned(at + 1, 1);
  if (at[0] == 0x83 && at[1] == 0xC4) return static_cast<uint8_t>(at[2]) / 4;
  if (at[0] == 0x81 && at[1] == 0xC4) return ReadSigned(at + 2, 4) / 4;
  return 0;
}

// A caller routine of the simulator's own (no unwind tables): its clean-up
// tells both the words and the form.
CallReading ReadRoutineCall(uint32_t returnAddress, bool callerCleansUp) {
  const int cleaned = CleanedUpWords(returnAddress);
  if (!callerCleansUp) return {-1, cleaned > 0 ? Removal::ByCaller : Removal::Unknown};
  return {cleaned, cleaned > 0 ? Removal::ByCaller : Removal::Unknown};
}

}  // namespace

CallReading ReadCallInFunction(uint32_t functionStart, uint32_t functionEnd,
                               uint32_t returnAddress) {
  CallingCode calling;
  if (!DecodeCallingCode(functionStart, functionEnd, returnAddress, calling)) {
    return {-1, Removal::Unknown};
  }
  const ArgumentReading pushed = ReadPushedArguments(calling.code, calling.jumpTargets);
  if (pushed.pushed || calling.pushesArguments) {
    if (pushed.words <= 0) return {pushed.words, Removal::Unknown};
    return {pushed.words, RemovalAfterPushes(returnAddress, pushed.words, pushed.putDown)};
  }
  const int stored = ReadStoredArguments(calling.code, calling.wholeFunction, calling.jumpTargets);
  if (stored <= 0) return {stored, Removal::Unknown};
  return {stored, RemovalAfterStores(returnAddress, stored)};
}

CallReading ReadCall(uint32_t returnAddress, bool callerCleansUp) {
  const FunctionRange function = FunctionAt(returnAddress - 1);
  if (function.start == 0) return ReadRoutineCall(returnAddress, callerCleansUp);
  return ReadCallInFunction(function.start, function.end, returnAddress);
}

}  // namespace hostsim
