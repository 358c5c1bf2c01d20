#include "host_sim/calls/x86_decoding.h"

#include <cstring>

namespace hostsim {

namespace {

// The immediate an opcode carries.
enum class Imm : uint8_t {
  None,
  Byte,    // ib
  Full,    // iz: 4 bytes, 2 with an operand-size prefix
  Word,    // iw
  Enter,   // iw, ib
  Far,     // a far pointer: 6 bytes, 4 with an operand-size prefix
  Offset,  // a 32-bit address (moffs)
};

// What follows an opcode byte.
struct Form {
  bool valid;
  bool modrm;
  Imm imm;
};

// The opcode maps, one letter per opcode:
//   .  nothing follows        m  ModRM              x  not an opcode (prefix, escape, unused)
//   b  imm8                   B  ModRM, imm8        w  imm16
//   z  imm16/32               Z  ModRM, imm16/32    e  imm16, imm8 (enter)
//   f  far pointer            o  32-bit address
constexpr char kOneByteMap[] =
    "mmmmbz..mmmmbz.x"   // 00
    "mmmmbz..mmmmbz.."   // 10
    "mmmmbzx.mmmmbzx."   // 20
    "mmmmbzx.mmmmbzx."   // 30
    "................"   // 40 inc, dec
    "................"   // 50 push, pop
    "..mmxxxxzZbB...."   // 60
    "bbbbbbbbbbbbbbbb"   // 70 jcc rel8
    "BZBBmmmmmmmmmmmm"   // 80
    "..........f....."   // 90
    "oooo....bz......"   // A0
    "bbbbbbbbzzzzzzzz"   // B0 mov reg, imm
    "BBw.mmBZe.w..b.."   // C0
    "mmmmbb..mmmmmmmm"   // D0 shifts, x87
    "bbbbbbbbzzfb...."   // E0
    "x.xx..mm......mm";  // F0
constexpr char kTwoByteMap[] =
    "mmmmx.....x.xm.B"   // 0F 00
    "mmmmmmmmmmmmmmmm"   // 0F 10
    "mmmmxxxxmmmmmmmm"   // 0F 20
    "......x.xxxxxxxx"   // 0F 30 (38 and 3A lead to three-byte maps)
    "mmmmmmmmmmmmmmmm"   // 0F 40 cmovcc
    "mmmmmmmmmmmmmmmm"   // 0F 50
    "mmmmmmmmmmmmmmmm"   // 0F 60
    "BBBBmmm.mmxxmmmm"   // 0F 70
    "zzzzzzzzzzzzzzzz"   // 0F 80 jcc rel32
    "mmmmmmmmmmmmmmmm"   // 0F 90 setcc
    "...mBmxx...mBmmm"   // 0F A0
    "mmmmmmmmmmBmmmmm"   // 0F B0
    "mmBmBBBm........"   // 0F C0
    "mmmmmmmmmmmmmmmm"   // 0F D0
    "mmmmmmmmmmmmmmmm"   // 0F E0
    "mmmmmmmmmmmmmmmm";  // 0F F0
static_assert(sizeof kOneByteMap == 257 && sizeof kTwoByteMap == 257);

// The form a map letter stands for.
Form FormOf(char letter) {
  switch (letter) {
    case '.':
      return {true, false, Imm::None};
    case 'm':
      return {true, true, Imm::None};
    case 'b':
      return {true, false, Imm::Byte};
    case 'B':
      return {true, true, Imm::Byte};
    case 'z':
      return {true, false, Imm::Full};
    case 'Z':
      return {true, true, Imm::Full};
    case 'w':
      return {true, false, Imm::Word};
    case 'e':
      return {true, false, Imm::Enter};
    case 'f':
      return {true, false, Imm::Far};
    case 'o':
      return {true, false, Imm::Offset};
    default:
      return {false, false, Imm::None};
  }
}

// Skips the prefixes; false for the address-size prefix, which GCC never emits.
bool ReadPrefixes(const uint8_t*& at, Instruction& ins) {
  for (int count = 0; count < 14; ++count, ++at) {
    switch (*at) {
      case 0x66:
        ins.operand16 = true;
        break;
      case 0xF2:
      case 0xF3:
        ins.repeat = *at;
        break;
      case 0x26:
      case 0x2E:
      case 0x36:
      case 0x3E:
      case 0x64:
      case 0x65:
      case 0xF0:
        break;
      case 0x67:
        return false;
      default:
        return true;
    }
  }
  return false;
}

// Reads ModRM, SIB and displacement.
void ReadModrm(const uint8_t*& at, Instruction& ins) {
  const uint8_t modrm = *at++;
  ins.hasModrm = true;
  ins.mod = modrm >> 6;
  ins.reg = (modrm >> 3) & 7;
  ins.rm = modrm & 7;
  if (ins.mod == 3) return;
  int dispSize = ins.mod == 1 ? 1 : ins.mod == 2 ? 4 : 0;
  if (ins.rm == 4) {
    const uint8_t sib = *at++;
    const uint8_t base = sib & 7;
    const uint8_t index = (sib >> 3) & 7;
    if (ins.mod == 0 && base == 5) dispSize = 4;
    ins.espBased = base == 4 && index == 4;
  } else if (ins.mod == 0 && ins.rm == 5) {
    dispSize = 4;
  }
  if (dispSize != 0) ins.disp = ReadSigned(at, dispSize);
  at += dispSize;
}

// The size in bytes of an immediate of the given kind.
int ImmediateSize(Imm imm, bool operand16) {
  switch (imm) {
    case Imm::None:
      return 0;
    case Imm::Byte:
      return 1;
    case Imm::Full:
      return operand16 ? 2 : 4;
    case Imm::Word:
      return 2;
    case Imm::Enter:
      return 3;
    case Imm::Far:
      return operand16 ? 4 : 6;
    case Imm::Offset:
      return 4;
  }
  return 0;
}

}  // namespace

int32_t ReadSigned(const uint8_t* at, int size) {
  if (size == 1) return static_cast<int8_t>(at[0]);
  if (size == 2) {
    int16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
  }
  int32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

bool Decode(uint32_t address, Instruction& ins) {
  const uint8_t* const begin = reinterpret_cast<const uint8_t*>(address);
  const uint8_t* at = begin;
  ins = Instruction{};
  ins.address = address;
  if (!ReadPrefixes(at, ins)) return false;
  Form form;
  if (*at == 0x0F) {
    ++at;
    ins.twoByte = true;
    if (*at == 0x38 || *at == 0x3A) {
      ins.threeByte = *at;
      form = FormOf(*at == 0x3A ? 'B' : 'm');
      ++at;
    } else {
      form = FormOf(kTwoByteMap[*at]);
    }
  } else {
    form = FormOf(kOneByteMap[*at]);
  }
  if (!form.valid) return false;
  ins.opcode = *at++;
  if (form.modrm) ReadModrm(at, ins);
  Imm imm = form.imm;
  // test Eb/Ev, imm is the only group whose immediate depends on the reg field.
  if (!ins.twoByte && (ins.opcode == 0xF6 || ins.opcode == 0xF7) && ins.reg < 2) {
    imm = ins.opcode == 0xF6 ? Imm::Byte : Imm::Full;
  }
  const int immSize = ImmediateSize(imm, ins.operand16);
  if (immSize == 1 || immSize == 2 || immSize == 4) ins.imm = ReadSigned(at, immSize);
  at += immSize;
  ins.length = static_cast<int>(at - begin);
  return true;
}

int InstructionLength(const uint8_t* code) {
  Instruction ins;
  return Decode(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(code)), ins) ? ins.length : 0;
}

}  // namespace hostsim
