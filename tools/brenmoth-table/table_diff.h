// What one data file changes against another, group by group, as the game
// reads both: groups added or removed at the end, header fields and counts,
// animations added, removed, renamed, given another id or other flags.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/brenmoth-table/table.h"

namespace brenmoth::table {

enum class ChangeKind : uint8_t {
  GroupAdded,
  GroupRemoved,
  GroupName,
  BlockName,
  ModelIndex,
  Count,
  AnimAdded,
  AnimRemoved,
  AnimRenamed,
  AnimId,
  AnimFlags,
};

// One change. `before` is BASE's value, `after` FILE's; for a header field or
// the count only the field's value is meant (text or number), for an
// animation its name, id and flags.
struct Change {
  ChangeKind kind = ChangeKind::Count;
  uint32_t slot = 0;      // the group's slot, from 1
  std::string groupName;  // the group's name in FILE (in BASE when it was removed)
  uint32_t baseLine = 0;  // the line in BASE the change is about, or the nearest one
  uint32_t fileLine = 0;  // the same in FILE
  std::string beforeText, afterText;
  int64_t beforeNumber = 0, afterNumber = 0;
  AnimValue beforeAnim, afterAnim;  // names point into the tables
};

// Every change FILE makes to BASE, in slot order; within a group its header,
// its count, BASE's animations in BASE's order, then FILE's new ones.
std::vector<Change> DiffTables(const Table& base, const Table& file);

}  // namespace brenmoth::table
