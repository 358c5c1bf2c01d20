// Title V's built-in anim-group table and the host code that reaches it.
//
// The host reaches the table only through eight 32-bit absolute operands in
// its code: each sits inside a real "mov reg, [ecx + table field]"
// instruction of a small host routine, and the simulator reads the table by
// calling those routines. Written from our own description of the host,
// never from the plug-in's.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace hostsim {

class HostImage;

// The built-in table and the number of groups the host's code reads.
constexpr uint32_t kAnimGroupTable = 0x6857B0;
constexpr uint32_t kAnimGroupCount = 61;
constexpr uint32_t kAnimGroupEntrySize = 24;

// One operand in host code: where it sits, and which field of the table's
// first entry it addresses.
struct AnimOperandSite {
  uint32_t address;
  uint32_t fieldOffset;
};
// In the order the anim plug-in writes them.
constexpr std::array<AnimOperandSite, 8> kAnimOperandSites = {{
    {0x40598A, 0},
    {0x40545F, 4},
    {0x405531, 4},
    {0x4054C3, 8},
    {0x405519, 12},
    {0x40551F, 16},
    {0x4054FF, 20},
    {0x405559, 20},
}};

// The host's own description of one built-in group.
struct BuiltInAnim {
  std::string name;
  int32_t id;
  uint16_t flags;
};
struct BuiltInGroup {
  std::string name;
  std::string block;
  int32_t initModelIndex;
  std::vector<BuiltInAnim> anims;
};

// The 61 built-in groups, in table order.
const std::vector<BuiltInGroup>& BuiltInAnimGroups();

// Writes the built-in table and the code holding its eight operands into a
// title-V image under construction.
void BuildAnimGroups(HostImage& image);

// One group as the host's code reaches it now.
struct HostAnimView {
  std::string name;
  int32_t id;
  uint16_t flags;
};
struct HostGroupView {
  std::string name;
  std::string block;
  int32_t initModelIndex;
  uint32_t count;
  std::vector<HostAnimView> anims;
  // Empty, or why two host routines reading the same field disagree.
  std::string disagreement;
};

// Reads one group by running the host routines that hold the operands.
HostGroupView ReadGroupThroughHostCode(uint32_t group);
// All the groups the host reads, in order.
std::vector<HostGroupView> ReadTableThroughHostCode();

// The groups as a JSON list: each with name, block, initModelIndex, count
// and anims (each name, id, flags).
std::string AnimTableJson(const std::vector<HostGroupView>& groups);

}  // namespace hostsim
