/*
 * Encodes a few x86 instructions and stores their bytes straight into memory at a cursor, `here_`.
 * Bytes and Word do the storing and move the cursor on; the other methods build opcode and
 * operands from them. The order of calls is thus the order of the instructions in memory.
 */
#include "host_sim/calls/x86_code.h"

#include <cstring>

namespace hostsim {

void CodeWriter::Bytes(std::initializer_list<uint8_t> bytes) {
  for (uint8_t byte : bytes) *reinterpret_cast<uint8_t*>(here_++) = byte;
}

void CodeWriter::Word(uint32_t value) {
  std::memcpy(reinterpret_cast<void*>(here_), &value, sizeof value);
  here_ += sizeof value;
}

void CodeWriter::CallTo(uint32_t target) {
  Bytes({0xE8});
  // The displacement counts from the instruction's end, 4 bytes past the cursor once E8 is
  // written. With E8 at 0x1000 and target 0x2000 it is 0x2000 - 0x1005 = 0xFFB; a lower target
  // wraps to a negative displacement.
  Word(target - (here_ + 4));
}

void CodeWriter::JumpTo(uint32_t target) {
  Bytes({0xE9});
  Word(target - (here_ + 4));
}

void CodeWriter::PushEdxSlot(uint8_t offset) {
  Bytes({0xFF, 0x72, offset});
}

void CodeWriter::PushEbpSlot(uint8_t offset) {
  Bytes({0xFF, 0x75, offset});
}

void CodeWriter::AddEsp(uint8_t bytes) {
  if (bytes != 0) Bytes({0x83, 0xC4, bytes});
}

namespace {

// The ModRM byte of a register (or opcode extension) with an absolute address [disp32].
uint8_t AbsoluteModrm(uint8_t reg) {
  // Mod 0 with r/m 5 selects a bare disp32, so Ecx (1) gives 0x0D.
  return static_cast<uint8_t>(reg << 3 | 5);
}

}  // namespace

void CodeWriter::StoreRegister(Register reg, uint32_t address) {
  if (reg == Register::Eax) {
    Bytes({0xA3});
  } else {
    Bytes({0x89, AbsoluteModrm(static_cast<uint8_t>(reg))});
  }
  Word(address);
}

void CodeWriter::LoadRegister(Register reg, uint32_t address) {
  if (reg == Register::Eax) {
    Bytes({0xA1});
  } else {
    Bytes({0x8B, AbsoluteModrm(static_cast<uint8_t>(reg))});
  }
  Word(address);
}

void CodeWriter::PushImmediate(uint32_t value) {
  Bytes({0x68});
  Word(value);
}

void CodeWriter::PushFrom(uint32_t address) {
  Bytes({0xFF, AbsoluteModrm(6)});
  Word(address);
}

void CodeWriter::PopTo(uint32_t address) {
  Bytes({0x8F, AbsoluteModrm(0)});
  Word(address);
}

void CodeWriter::Return(uint16_t bytes) {
  if (bytes == 0) {
    Bytes({0xC3});
    return;
  }
  Bytes({0xC2, static_cast<uint8_t>(bytes & 0xFF), static_cast<uint8_t>(bytes >> 8)});
}

}  // namespace hostsim
