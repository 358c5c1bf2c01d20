// The anim-group table the host reads instead of its built-in one.
#pragma once

#include <cstdint>
#include <memory>

#include "anim_plugin/anim_data.h"

namespace brenmoth {

// Host-layout entries: one per group read, in file order, then the host's own
// entries for any group the file leaves out.
struct ReplacementTable {
  std::unique_ptr<HostAnimGroupEntry[]> entries;
  uint32_t count = 0;
};

// The count a group's entry can safely carry: never more than the names
// (pointed at) and descriptors the record holds.
uint32_t InstalledAnimCount(const AnimGroupRecord& record);

// Ends each record's name pointers with a null and builds the table from `groups`. The
// host keeps reading `builtInCount` entries whatever the file holds, so a
// shorter file is completed with the host's own entries from `builtIn`.
// The records must not change or move while the table is in use.
ReplacementTable BuildReplacementTable(GroupList& groups, const HostAnimGroupEntry* builtIn,
                                       uint32_t builtInCount);

}  // namespace brenmoth
