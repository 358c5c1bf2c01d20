// The only code that writes into the host: three small operations, each under
// its own page-protection bracket.
#pragma once

#include <cstdint>

#include "camera_plugin/host_memory.h"
#include "platform/win_api.h"

namespace orvane {

// A 5-byte relative jump or call: opcode, then target - (site + 5).
struct __attribute__((packed)) RelativeBranch {
  uint8_t opcode;
  int32_t displacement;
};
static_assert(sizeof(RelativeBranch) == 5);

constexpr uint8_t kJumpOpcode = 0xE9;
constexpr uint8_t kCallOpcode = 0xE8;

// Displacement of a relative branch whose displacement field ends at `end`.
inline int32_t RelativeDisplacement(HostAddress end, HostAddress target) {
  return static_cast<int32_t>(target - end);
}

// Writes a 5-byte jump at `site` to `target`. False when the page could not
// be made writable (nothing is written then).
bool WriteRoutineJump(HostAddress site, HostAddress target);

// Rewrites the displacement field at `field` (the byte after an E8 opcode)
// so the call reaches `target`.
bool WriteCallTarget(HostAddress field, HostAddress target);

// Writes one 32-bit data word (a float's bits, for instance).
bool WriteDataWord(HostAddress address, uint32_t bits);

// The target a 5-byte relative call at `site` reaches now.
HostAddress DecodeCallTarget(HostAddress site);

}  // namespace orvane
