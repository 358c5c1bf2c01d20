/*
 * Encodes and decodes x86 relative branches, whose displacement counts from the end of the
 * instruction, and leaves the writing to WriteBracketed.
 */
#include "camera_plugin/patch.h"

#include <cstring>

namespace orvane {

using hostaccess::WriteBracketed;

bool WriteRoutineJump(HostAddress site, HostAddress target) {
  const RelativeBranch jump{kJumpOpcode, RelativeDisplacement(site + 5, target)};
  return WriteBracketed(site, &jump, sizeof jump);
}

bool WriteCallTarget(HostAddress field, HostAddress target) {
  // The field is the call's last four bytes, so field + 4 is the next instruction.
  const int32_t displacement = RelativeDisplacement(field + 4, target);
  return WriteBracketed(field, &displacement, sizeof displacement);
}

bool WriteDataWord(HostAddress address, uint32_t bits) {
  return WriteBracketed(address, &bits, sizeof bits);
}

HostAddress DecodeCallTarget(HostAddress site) {
  int32_t displacement = 0;
  std::memcpy(&displacement, HostPointer<void>(site + 1), sizeof displacement);
  // Unsigned addition wraps, so backward calls decode too: site 0x1000 with displacement -0x10
  // gives 0xFF5.
  return site + 5 + static_cast<uint32_t>(displacement);
}

}  // namespace orvane
