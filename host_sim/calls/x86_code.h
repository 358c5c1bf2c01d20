// A small writer of x86 machine code into the host image.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace hostsim {

// General registers by their encoding number.
enum class Register : uint8_t { Eax, Ecx, Edx, Ebx, Esp, Ebp, Esi, Edi };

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

  // mov [address], reg and mov reg, [address] (absolute addresses).
  void StoreRegister(Register reg, uint32_t address);
  void LoadRegister(Register reg, uint32_t address);
  // push imm32; push dword [address]; pop dword [address]
  void PushImmediate(uint32_t value);
  void PushFrom(uint32_t address);
  void PopTo(uint32_t address);
  // ret, or ret bytes when the routine removes its stack arguments.
  void Return(uint16_t bytes);

 private:
  uint32_t here_;
};

}  // namespace hostsim
