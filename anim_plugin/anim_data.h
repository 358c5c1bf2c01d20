// The anim-group records: as the data file gives them, and as the host reads
// them from its anim-group table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "anim_plugin/name_store.h"

namespace brenmoth {

// Bytes of a group or block name buffer: 49 characters and the terminator.
constexpr std::size_t kNameBytes = 50;
constexpr std::size_t kMaxNameLength = kNameBytes - 1;

// The host's per-animation record.
struct AnimDescriptor {
  int32_t animId;
  // The host reads only these 16 bits; the file's flags number is stored as
  // a 32-bit value, so its upper half lands in the two bytes after them.
  uint16_t flags;
  uint16_t flagsUpperHalf;
};
static_assert(sizeof(AnimDescriptor) == 8);
static_assert(offsetof(AnimDescriptor, animId) == 0);
static_assert(offsetof(AnimDescriptor, flags) == 4);

// One group as read from the data file. After reading, `groupAnimCount`,
// `animNamePointers.size()` and `animDescriptors.size()` are always equal.
struct AnimGroupRecord {
  char groupName[kNameBytes] = {};
  char blockName[kNameBytes] = {};
  int32_t initModelIndex = 0;
  uint32_t groupAnimCount = 0;
  // The animation names, each a NUL-terminated text in `animNameText`.
  NameStore animNameText;
  // One pointer per name, in file order; the table build adds a null after
  // the last, so the host's pointer array is never empty.
  std::vector<const char*> animNamePointers;
  std::vector<AnimDescriptor> animDescriptors;
};

// The names a record holds, in order.
inline std::vector<std::string_view> AnimNamesOf(const AnimGroupRecord& record) {
  std::vector<std::string_view> names;
  for (const char* name : record.animNamePointers) {
    if (name != nullptr) names.emplace_back(name);
  }
  return names;
}

// The groups in file order. A deque, because the host keeps pointers into
// the records: appending never moves the records already read.
using GroupList = std::deque<AnimGroupRecord>;

// One entry of the host's anim-group table.
struct HostAnimGroupEntry {
  const char* groupName;
  const char* blockName;
  int32_t initModelIndex;
  uint32_t groupAnimCount;  // compared unsigned by the host
  const char* const* animNames;
  const AnimDescriptor* animDescriptors;
};

// The host is a 32-bit process; the native fuzz build only exercises the logic.
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(HostAnimGroupEntry) == 24);
static_assert(offsetof(HostAnimGroupEntry, groupName) == 0);
static_assert(offsetof(HostAnimGroupEntry, blockName) == 4);
static_assert(offsetof(HostAnimGroupEntry, initModelIndex) == 8);
static_assert(offsetof(HostAnimGroupEntry, groupAnimCount) == 12);
static_assert(offsetof(HostAnimGroupEntry, animNames) == 16);
static_assert(offsetof(HostAnimGroupEntry, animDescriptors) == 20);
#endif

}  // namespace brenmoth
