// Decoding 32-bit x86 instructions as GCC and MinGW emit them: the length of each and the parts
// the reading of a caller's argument words needs (caller_words.h). Prefixes, the one-byte,
// 0F, 0F 38 and 0F 3A maps, ModRM with SIB and displacement, and every immediate form; the
// address-size prefix, which those compilers never emit, is not read.
#pragma once

#include <cstdint>

namespace hostsim {

// One decoded instruction, with the parts the argument count reads.
struct Instruction {
  uint32_t address = 0;
  int length = 0;
  bool operand16 = false;  // 66 prefix
  uint8_t repeat = 0;      // F2 or F3 prefix, 0 for none
  bool twoByte = false;    // an opcode of the 0F map
  uint8_t threeByte = 0;   // 0x38 or 0x3A for the 0F 38 / 0F 3A maps, else 0
  uint8_t opcode = 0;
  bool hasModrm = false;
  uint8_t mod = 0, reg = 0, rm = 0;
  bool espBased = false;  // memory operand [esp + disp], no index
  int32_t disp = 0;
  int32_t imm = 0;  // the first immediate, sign-extended
};

// Reads a little-endian value of `size` bytes (1, 2 or 4), sign-extended.
int32_t ReadSigned(const uint8_t* at, int size);

// Decodes the instruction at `address`; false for bytes this reader does not know.
bool Decode(uint32_t address, Instruction& ins);

// The length of the x86 (32-bit) instruction at `code`, or 0 when it is not one this reader
// knows.
int InstructionLength(const uint8_t* code);

}  // namespace hostsim
