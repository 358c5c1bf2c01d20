// Two files' changes to one base, combined: groups matched by slot,
// animations by id within their group (as the game finds them), the base's
// order kept and each side's new animations after it, ours before theirs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/brenmoth-table/table.h"

namespace brenmoth::table {

enum class Prefer : uint8_t { Neither, Ours, Theirs };

// Where a header or animation line of the merged file comes from: a line of
// one of the files as written, or a line made from merged fields.
struct LineSource {
  const Table* table = nullptr;  // null: a made line, in the merge result's `madeText`
  LinePlace place;
};

struct MergedGroup {
  const Gap* before = nullptr;  // the base's lines before the group; none for a new group
  LineSource header;
  std::vector<LineSource> anims;
};

// Both sides change one thing differently.
struct Conflict {
  uint32_t slot;  // from 1
  std::string groupName;
  uint32_t oursLine;
  uint32_t theirsLine;
  std::string what;
};

struct MergeResult {
  std::vector<MergedGroup> groups;
  std::vector<Conflict> conflicts;  // settled by the preferred side, when one is given
  uint64_t animLines = 0;           // in all groups
  std::string madeText;             // the made lines' texts
};

// The text of a line of the merged file.
inline std::string_view TextOf(const MergeResult& result, const LineSource& line) {
  return line.table != nullptr
             ? TextOf(*line.table, line.place)
             : std::string_view(result.madeText).substr(line.place.textAt, line.place.textLength);
}

// Merges the changes OURS and THEIRS make to BASE. The tables must read as
// they look (no problems) and OURS and THEIRS must name BASE's groups as BASE
// does; with conflicts and no preferred side, `groups` means nothing.
MergeResult MergeTables(const Table& base, const Table& ours, const Table& theirs, Prefer prefer);

// The groups of `side` that BASE has too but that `side` names otherwise, as
// problems of `side`: the game knows a group by its slot.
std::vector<Problem> SlotNameProblems(const Table& base, const Table& side);

}  // namespace brenmoth::table
