#include "host_sim/calls/caller_words.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <vector>

#include "host_sim/calls/function_starts.h"
#include "host_sim/calls/x86_decoding.h"

namespace hostsim {

namespace {

// ---- What an instruction does to the stack -------------------------------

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

// GCC's pc-loading thunk: mov reg, [esp]; ret.
bool IsPcThunk(uint32_t target) {
  const uint8_t* code = reinterpret_cast<const uint8_t*>(target);
  return code[0] == 0x8B && (code[1] & 0xC7) == 0x04 && code[2] == 0x24 && code[3] == 0xC3;
}

// Width of the store an instruction makes to its memory operand, or 0.
int StoreWidth(const Instruction& ins) {
  const int full = ins.operand16 ? 2 : 4;
  const uint8_t op = ins.opcode;
  if (!ins.twoByte) {
    if (op < 0x40 && (op & 7) < 2 && (op & 0x38) != 0x38) return (op & 1) != 0 ? full : 1;
    switch (op) {
      case 0x88:
        return 1;
      case 0x89:
        return full;
      case 0xC6:
        return ins.reg == 0 ? 1 : 0;
      case 0xC7:
        return ins.reg == 0 ? full : 0;
      case 0x80:
      case 0x82:
        return ins.reg != 7 ? 1 : 0;
      case 0x81:
      case 0x83:
        return ins.reg != 7 ? full : 0;
      case 0xD9:
        return ins.reg == 2 || ins.reg == 3 ? 4 : ins.reg == 7 ? 2 : 0;
      case 0xDB:
        return ins.reg >= 1 && ins.reg <= 3 ? 4 : ins.reg == 7 ? 10 : 0;
      case 0xDD:
        return ins.reg >= 1 && ins.reg <= 3 ? 8 : 0;
      case 0xDF:
        return ins.reg == 2 || ins.reg == 3 ? 2 : ins.reg == 7 ? 8 : ins.reg == 6 ? 10 : 0;
      default:
        return 0;
    }
  }
  if (ins.threeByte != 0) {  // pextrb/w/d, extractps
    if (ins.threeByte != 0x3A || op < 0x14 || op > 0x17) return 0;
    return op == 0x14 ? 1 : op == 0x15 ? 2 : 4;
  }
  if (op >= 0x90 && op <= 0x9F) return 1;  // setcc
  switch (op) {
    case 0x11:
      return ins.repeat == 0xF3 ? 4 : ins.repeat == 0xF2 ? 8 : 16;
    case 0x13:
    case 0x17:
      return 8;
    case 0x29:
    case 0x2B:
      return 16;
    case 0x7E:
      return ins.repeat == 0xF3 ? 0 : 4;
    case 0x7F:
      return ins.operand16 || ins.repeat == 0xF3 ? 16 : 8;
    case 0xD6:
      return ins.operand16 ? 8 : 0;
    case 0xC3:
      return 4;
    case 0xE7:
      return ins.operand16 ? 16 : 8;
    case 0xAE:
      return ins.reg == 3 ? 4 : 0;
    default:
      return 0;
  }
}

// Whether an opcode writes a full general register named by its r/m field.
bool WritesRmRegister(const Instruction& ins) {
  const uint8_t op = ins.opcode;
  if (!ins.twoByte) {
    if (op < 0x40 && (op & 7) == 1 && op != 0x39) return true;
    switch (op) {
      case 0x81:
      case 0x83:
        return ins.reg != 7;
      case 0x87:
      case 0x89:
      case 0x8F:
      case 0xC1:
      case 0xC7:
      case 0xD1:
      case 0xD3:
        return true;
      case 0xF7:
        return ins.reg == 2 || ins.reg == 3;
      case 0xFF:
        return ins.reg <= 1;
      default:
        return false;
    }
  }
  switch (op) {
    case 0xA4:
    case 0xA5:
    case 0xAB:
    case 0xAC:
    case 0xAD:
    case 0xB1:
    case 0xB3:
    case 0xBB:
    case 0xC1:
      return true;
    case 0xBA:
      return ins.reg >= 5;
    case 0x7E:
      return ins.repeat != 0xF3;
    default:
      return false;
  }
}

// Whether an opcode writes a full general register named by its reg field.
bool WritesRegRegister(const Instruction& ins) {
  const uint8_t op = ins.opcode;
  if (!ins.twoByte) {
    if (op < 0x40 && (op & 7) == 3 && op != 0x3B) return true;
    return op == 0x69 || op == 0x6B || op == 0x87 || op == 0x8B;
  }
  if (op >= 0x40 && op <= 0x4F) return true;  // cmovcc
  switch (op) {
    case 0xAF:
    case 0xB6:
    case 0xB7:
    case 0xB8:
    case 0xBC:
    case 0xBD:
    case 0xBE:
    case 0xBF:
    case 0x50:
    case 0xD7:
    case 0xC5:
      return true;
    case 0x2C:
    case 0x2D:
      return ins.repeat != 0;
    default:
      return false;
  }
}

// Whether an instruction moves ESP in a way the count does not follow.
bool WritesEsp(const Instruction& ins) {
  if (ins.threeByte != 0) return false;
  if (!ins.twoByte) {
    switch (ins.opcode) {
      case 0x44:
      case 0x4C:
      case 0x5C:
      case 0x94:
      case 0xBC:
      case 0xC8:
      case 0xC9:
        return true;
      default:
        break;
    }
  }
  if (!ins.hasModrm) return false;
  return (ins.mod == 3 && ins.rm == 4 && WritesRmRegister(ins)) ||
         (ins.reg == 4 && WritesRegRegister(ins));
}

// Whether an instruction transfers control, pops or pushes other than a plain word.
bool IsControlOrStackOp(const Instruction& ins) {
  const uint8_t op = ins.opcode;
  if (ins.threeByte != 0) return false;
  if (ins.twoByte) {
    return (op >= 0x80 && op <= 0x8F) || op == 0xA0 || op == 0xA1 || op == 0xA8 || op == 0xA9 ||
           op == 0x05 || op == 0x0B || op == 0x34 || op == 0x35;
  }
  if ((op >= 0x58 && op <= 0x5F) || (op >= 0x70 && op <= 0x7F) || (op >= 0xE0 && op <= 0xE3)) {
    return true;
  }
  switch (op) {
    case 0x06:
    case 0x07:
    case 0x0E:
    case 0x16:
    case 0x17:
    case 0x1E:
    case 0x1F:
    case 0x60:
    case 0x61:
    case 0x8F:
    case 0x9A:
    case 0x9C:
    case 0x9D:
    case 0xC2:
    case 0xC3:
    case 0xCA:
    case 0xCB:
    case 0xCC:
    case 0xCD:
    case 0xCE:
    case 0xCF:
    case 0xE9:
    case 0xEA:
    case 0xEB:
    case 0xF4:
      return true;
    case 0xFF:
      return ins.reg >= 2 && ins.reg <= 5;
    default:
      return false;
  }
}

// A push of one word: push reg, push imm, push r/m.
bool IsPush(const Instruction& ins) {
  if (ins.twoByte) return false;
  const uint8_t op = ins.opcode;
  return (op >= 0x50 && op <= 0x57) || op == 0x68 || op == 0x6A || (op == 0xFF && ins.reg == 6);
}

// A call instruction of any form.
bool IsCall(const Instruction& ins) {
  return !ins.twoByte && (ins.opcode == 0xE8 || ins.opcode == 0x9A ||
                          (ins.opcode == 0xFF && (ins.reg == 2 || ins.reg == 3)));
}

// `sub esp, imm` or `lea esp, [esp - n]`: the bytes reserved, or -1.
int AllocatedBytes(const Instruction& ins) {
  if (ins.twoByte || !ins.hasModrm || ins.operand16) return -1;
  const bool subEsp =
      (ins.opcode == 0x81 || ins.opcode == 0x83) && ins.mod == 3 && ins.reg == 5 && ins.rm == 4;
  if (subEsp) return ins.imm >= 0 ? ins.imm : -1;
  const bool leaEsp = ins.opcode == 0x8D && ins.reg == 4 && ins.mod != 3 && ins.espBased;
  if (leaEsp) return ins.disp <= 0 ? -ins.disp : -1;
  return -1;
}

// What an instruction does to ESP and the words above it.
StackEffect EffectOf(const Instruction& ins) {
  if (!ins.twoByte && ins.opcode == 0xE8 && IsPcThunk(ins.address + ins.length + ins.imm)) {
    return {Effect::Neutral};
  }
  if (IsPush(ins)) return ins.operand16 ? StackEffect{Effect::Barrier} : StackEffect{Effect::Push};
  const int allocated = AllocatedBytes(ins);
  if (allocated >= 0) return {Effect::Allocate, allocated};
  if (IsCall(ins) || IsControlOrStackOp(ins) || WritesEsp(ins)) return {Effect::Barrier};
  if (!ins.twoByte && ins.opcode == 0x8D && ins.reg == 4) return {Effect::Barrier};
  if (ins.hasModrm && ins.mod != 3 && ins.espBased) {
    const int width = StoreWidth(ins);
    if (width > 0) return {Effect::Store, width, ins.disp};
  }
  return {Effect::Neutral};
}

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

bool IsConditionalJump(const Instruction& ins) {
  if (ins.twoByte) return ins.threeByte == 0 && ins.opcode >= 0x80 && ins.opcode <= 0x8F;
  return (ins.opcode >= 0x70 && ins.opcode <= 0x7F) || (ins.opcode >= 0xE0 && ins.opcode <= 0xE3);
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

// Where a relative jump leads, or 0 for any other instruction.
uint32_t JumpTarget(const Instruction& ins) {
  const bool rel8 =
      !ins.twoByte && ((ins.opcode >= 0x70 && ins.opcode <= 0x7F) ||
                       (ins.opcode >= 0xE0 && ins.opcode <= 0xE3) || ins.opcode == 0xEB);
  const bool rel32 =
      (!ins.twoByte && ins.opcode == 0xE9) ||
      (ins.twoByte && ins.threeByte == 0 && ins.opcode >= 0x80 && ins.opcode <= 0x8F);
  if (!rel8 && !rel32) return 0;
  return ins.address + static_cast<uint32_t>(ins.length) + static_cast<uint32_t>(ins.imm);
}

// Whether an instruction belongs to a prologue's register saves and frame
// set-up, stack realignment included (`lea ecx, [esp+4]; and esp, -16;
// push dword [ecx-4]`).
bool IsPrologueStep(const Instruction& ins) {
  if (ins.twoByte) return false;
  const bool movEbpEsp = (ins.opcode == 0x89 && ins.mod == 3 && ins.reg == 4 && ins.rm == 5) ||
                         (ins.opcode == 0x8B && ins.mod == 3 && ins.reg == 5 && ins.rm == 4);
  const bool leaFromEsp = ins.opcode == 0x8D && ins.mod != 3 && ins.espBased;
  const bool alignEsp = ins.opcode == 0x83 && ins.mod == 3 && ins.reg == 4 && ins.rm == 4;
  return IsPush(ins) || movEbpEsp || leaFromEsp || alignEsp;
}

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

// A jump, conditional or not.
bool IsJump(const Instruction& ins) {
  return IsConditionalJump(ins) || (!ins.twoByte && (ins.opcode == 0xE9 || ins.opcode == 0xEB));
}

// `add esp, k` or `lea esp, [esp + k]`: k, or -1.
int ReleasedBytes(const Instruction& ins) {
  if (ins.twoByte || !ins.hasModrm || ins.operand16) return -1;
  if ((ins.opcode == 0x81 || ins.opcode == 0x83) && ins.mod == 3 && ins.reg == 0 && ins.rm == 4) {
    return ins.imm;
  }
  if (ins.opcode == 0x8D && ins.reg == 4 && ins.mod != 3 && ins.espBased) return ins.disp;
  return -1;
}

// A pop into a scratch register (EAX, ECX, EDX), as GCC removes a word or two.
bool IsScratchPop(const Instruction& ins) {
  return !ins.twoByte && ins.opcode >= 0x58 && ins.opcode <= 0x5A;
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

int CallerArgumentWords(uint32_t returnAddress, bool callerCleansUp) {
  return ReadCall(returnAddress, callerCleansUp).words;
}

}  // namespace hostsim
