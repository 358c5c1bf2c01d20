/*
 * Turns the groups read into host-layout entries that borrow the records' name and descriptor
 * buffers, then fills the remaining indexes from the host's own table.
 */
#include "anim_plugin/replacement_table.h"

#include <algorithm>

namespace brenmoth {

namespace {

// Ends the record's name-pointer array with a null, once.
void EndNamePointers(AnimGroupRecord& record) {
  std::vector<const char*>& pointers = record.animNamePointers;
  if (pointers.empty() || pointers.back() != nullptr) pointers.push_back(nullptr);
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
  const std::vector<const char*>& pointers = record.animNamePointers;
  // A closing null is not a name: pointers {a, b, null} with 3 descriptors and a groupAnimCount of
  // 5 give 2.
  const std::size_t names = pointers.size() - (!pointers.empty() && pointers.back() == nullptr);
  const std::size_t held = std::min(names, record.animDescriptors.size());
  return static_cast<uint32_t>(std::min<std::size_t>(record.groupAnimCount, held));
}

ReplacementTable BuildReplacementTable(GroupList& groups, const HostAnimGroupEntry* builtIn,
                                       uint32_t builtInCount) {
  const auto read = static_cast<uint32_t>(groups.size());
  ReplacementTable table;
  // With 3 groups read and 5 built in, the count is 5 and indexes 3 and 4 are the host's. A null
  // `builtIn` adds none, so the last loop never reads it.
  table.count = std::max(read, builtIn != nullptr ? builtInCount : 0u);
  table.entries = std::make_unique<HostAnimGroupEntry[]>(table.count);
  for (uint32_t index = 0; index < read; ++index) {
    // Must precede EntryOf: appending the null can reallocate the array whose address the entry
    // takes.
    EndNamePointers(groups[index]);
    table.entries[index] = EntryOf(groups[index]);
  }
  for (uint32_t index = read; index < table.count; ++index) table.entries[index] = builtIn[index];
  return table;
}

}  // namespace brenmoth
