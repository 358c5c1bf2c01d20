// A small writer of x86 machine code into the host image.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace hostsim {

// Appends instructions at a host address. The caller makes sure the range is
// writable (the image is built before its protections are applied).
class CodeWriter {
 public:
  explicit CodeWriter(uint32_t address) : here_(address) {}

  uint32_t here() const { return here_; }

  void Bytes(std::initializer_list<uint8_t> bytes);
  void Word(uint32_t value);
  // E8 / E9 with the displacement to `target`.
  void CallTo(uint32_t target);
  void JumpTo(uint32_t target);
  // push dword [edx + offset]
  void PushEdxSlot(uint8_t offset);
  // push dword [ebp + offset]
  void PushEbpSlot(uint8_t offset);
  // add esp, bytes
  void AddEsp(uint8_t bytes);

 private:
  uint32_t here_;
};

}  // namespace hostsim
