#include "host_sim/calls/stack_effects.h"

namespace hostsim {

namespace {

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

}  // namespace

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

bool IsConditionalJump(const Instruction& ins) {
  if (ins.twoByte) return ins.threeByte == 0 && ins.opcode >= 0x80 && ins.opcode <= 0x8F;
  return (ins.opcode >= 0x70 && ins.opcode <= 0x7F) || (ins.opcode >= 0xE0 && ins.opcode <= 0xE3);
}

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

}  // namespace hostsim
