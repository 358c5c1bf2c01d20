#include "anim_plugin/replacement_table.h"

#include <algorithm>

namespace brenmoth {

namespace {

// Points the record's name-pointer array at its names, null-terminated.
void PointAtNames(AnimGroupRecord& record) {
  const std::size_t names = record.animNameList.size();
  record.animNamePointers.assign(names + 1, nullptr);
  for (std::size_t index = 0; index < names; ++index) {
    record.animNamePointers[index] = record.animNameList[index].c_str();
  }
}

// The host-layout entry of a record; the host sees the record's own buffers.
HostAnimGroupEntry EntryOf(const AnimGroupRecord& record) {
  return {record.groupName,
          record.blockName,
          record.initModelIndex,
          InstalledAnimCount(record),
          record.animNamePointers.data(),
          record.animDescriptors.empty() ? nullptr : record.animDescriptors.data()};
}

}  // namespace

uint32_t InstalledAnimCount(const AnimGroupRecord& record) {
  const std::size_t held = std::min(record.animNameList.size(), record.animDescriptors.size());
  return static_cast<uint32_t>(std::min<std::size_t>(record.groupAnimCount, held));
}

ReplacementTable BuildReplacementTable(GroupList& groups, const HostAnimGroupEntry* builtIn,
                                       uint32_t builtInCount) {
  const auto read = static_cast<uint32_t>(groups.size());
  ReplacementTable table;
  table.count = std::max(read, builtIn != nullptr ? builtInCount : 0u);
  table.entries = std::make_unique<HostAnimGroupEntry[]>(table.count);
  for (uint32_t index = 0; index < read; ++index) {
    PointAtNames(groups[index]);
    table.entries[index] = EntryOf(groups[index]);
  }
  for (uint32_t index = read; index < table.count; ++index) table.entries[index] = builtIn[index];
  return table;
}

}  // namespace brenmoth
