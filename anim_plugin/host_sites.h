// Every host address Brenmoth uses: title V's anim-group table, the code
// bytes that identify the supported build, and the eight operands through
// which the host reaches its table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "anim_plugin/anim_data.h"

namespace brenmoth {

// A 32-bit address in the host's image.
using HostAddress = uint32_t;

// The host's built-in anim-group table, read for the template and left as is.
constexpr HostAddress kHostAnimGroupTable = 0x6857B0;
// The number of groups the host reads; its own code holds it, we never change it.
constexpr uint32_t kHostAnimGroupCount = 61;

// Code bytes of the supported title-V build.
constexpr HostAddress kTitleVProbe = 0x667BF5;
constexpr std::array<uint8_t, 4> kTitleVProbeBytes = {0xEC, 0x48, 0x55, 0xB8};

// A 4-byte absolute operand in host code holding the address of one field of
// the table's first entry.
struct PatchSite {
  HostAddress address;
  uint32_t fieldOffset;
};

// In the order they are written.
constexpr std::array<PatchSite, 8> kPatchSites = {{
    {0x40598A, offsetof(HostAnimGroupEntry, groupName)},
    {0x40545F, offsetof(HostAnimGroupEntry, blockName)},
    {0x405531, offsetof(HostAnimGroupEntry, blockName)},
    {0x4054C3, offsetof(HostAnimGroupEntry, initModelIndex)},
    {0x405519, offsetof(HostAnimGroupEntry, groupAnimCount)},
    {0x40551F, offsetof(HostAnimGroupEntry, animNames)},
    {0x4054FF, offsetof(HostAnimGroupEntry, animDescriptors)},
    {0x405559, offsetof(HostAnimGroupEntry, animDescriptors)},
}};

}  // namespace brenmoth
