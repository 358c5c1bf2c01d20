/*
 * Writes instruction bytes straight to memory at here_, which moves past each one.
 */
#include "host_sim/x86_code.h"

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
  // The displacement counts from the end of the instruction. A call at 0x401000 to 0x401100 stores
  // 0x401100 - 0x401005 = 0xFB; a backward target wraps to a negative value.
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

}  // namespace hostsim
