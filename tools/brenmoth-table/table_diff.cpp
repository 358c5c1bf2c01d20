/*
 * Lists the differences between two tables by position: DiffTables runs a GroupDiff on each slot
 * both files hold, then turns the longer table's extra slots into removals or additions. GroupDiff
 * pairs animations through MatchAnims and appends to the one vector DiffTables owns, so the order
 * of the calls is the order of the result. Slots count from 0 in the tables and from 1 in a
 * Change.
 */
#include "tools/brenmoth-table/table_diff.h"

#include "tools/brenmoth-table/anim_matching.h"

namespace brenmoth::table {

namespace {

Change ChangeAt(ChangeKind kind, uint32_t slot, const char* groupName, uint32_t baseLine,
                uint32_t fileLine) {
  Change change;
  change.kind = kind;
  change.slot = slot;
  change.groupName = groupName;
  change.baseLine = baseLine;
  change.fileLine = fileLine;
  return change;
}

// The changes of one group slot that both files hold.
class GroupDiff {
 public:
  // Keeps references only, so both tables and the vector must outlive the object, and `slot` must
  // lie within both tables.
  GroupDiff(const Table& base, const Table& file, uint32_t slot, std::vector<Change>& changes)
      : slot_(slot),
        b_(base.groups[slot]),
        f_(file.groups[slot]),
        bPlace_(base.places[slot]),
        fPlace_(file.places[slot]),
        changes_(changes) {}

  void Run() {
    // The string_view makes this a comparison of text; two `const char*` would be compared by
    // address.
    if (std::string_view(b_.groupName) != f_.groupName) {
      HeaderText(ChangeKind::GroupName, b_.groupName, f_.groupName);
    }
    if (std::string_view(b_.blockName) != f_.blockName) {
      HeaderText(ChangeKind::BlockName, b_.blockName, f_.blockName);
    }
    if (b_.initModelIndex != f_.initModelIndex) {
      HeaderNumber(ChangeKind::ModelIndex, b_.initModelIndex, f_.initModelIndex);
    }
    if (b_.groupAnimCount != f_.groupAnimCount) {
      HeaderNumber(ChangeKind::Count, b_.groupAnimCount, f_.groupAnimCount);
    }
    // `sideOf` has one entry per BASE animation: its index in FILE, or kNoAnim. `added` lists the
    // FILE indexes that have no partner in BASE.
    const AnimMatch match = MatchAnims(b_, f_);
    for (uint32_t index = 0; index < match.sideOf.size(); ++index) {
      BaseAnim(index, match.sideOf[index]);
    }
    for (const uint32_t index : match.added) {
      // BASE has no line for a new animation, so its group's header line stands in.
      Change& change = Add(ChangeKind::AnimAdded, bPlace_.header.line, fPlace_.anims[index].line);
      change.afterAnim = AnimOf(f_, index);
    }
  }

 private:
  // The reference points into the vector and holds only until the next Add, which may move the
  // elements.
  Change& Add(ChangeKind kind, uint32_t baseLine, uint32_t fileLine) {
    return changes_.emplace_back(ChangeAt(kind, slot_ + 1, f_.groupName, baseLine, fileLine));
  }

  void HeaderText(ChangeKind kind, const char* before, const char* after) {
    Change& change = Add(kind, bPlace_.header.line, fPlace_.header.line);
    change.beforeText = before;
    change.afterText = after;
  }

  void HeaderNumber(ChangeKind kind, int64_t before, int64_t after) {
    Change& change = Add(kind, bPlace_.header.line, fPlace_.header.line);
    change.beforeNumber = before;
    change.afterNumber = after;
  }

  // One animation of BASE against FILE's copy of it, if any.
  void BaseAnim(uint32_t index, uint32_t fileIndex) {
    const AnimValue before = AnimOf(b_, index);
    const uint32_t baseLine = bPlace_.anims[index].line;
    if (fileIndex == kNoAnim) {
      Add(ChangeKind::AnimRemoved, baseLine, fPlace_.header.line).beforeAnim = before;
      return;
    }
    const AnimValue after = AnimOf(f_, fileIndex);
    const uint32_t fileLine = fPlace_.anims[fileIndex].line;
    // One pair gives up to three changes, each with both full values: "walk" 3/1 against "stride"
    // 3/2 gives AnimRenamed and AnimFlags, but no AnimId.
    for (const ChangeKind kind :
         {ChangeKind::AnimRenamed, ChangeKind::AnimId, ChangeKind::AnimFlags}) {
      const bool differs = kind == ChangeKind::AnimRenamed ? before.name != after.name
                           : kind == ChangeKind::AnimId    ? before.id != after.id
                                                           : before.flags != after.flags;
      if (!differs) continue;
      Change& change = Add(kind, baseLine, fileLine);
      change.beforeAnim = before;
      change.afterAnim = after;
    }
  }

  uint32_t slot_;
  const AnimGroupRecord& b_;
  const AnimGroupRecord& f_;
  const GroupPlace& bPlace_;
  const GroupPlace& fPlace_;
  std::vector<Change>& changes_;
};

}  // namespace

std::vector<Change> DiffTables(const Table& base, const Table& file) {
  std::vector<Change> changes;
  const auto baseGroups = static_cast<uint32_t>(base.groups.size());
  const auto fileGroups = static_cast<uint32_t>(file.groups.size());
  for (uint32_t slot = 0; slot < std::min(baseGroups, fileGroups); ++slot) {
    GroupDiff(base, file, slot, changes).Run();
  }
  // At most one of this loop and the next runs. With 61 groups in BASE and 59 in FILE, slots 59
  // and 60 are reported as 60 and 61, at FILE's last line since FILE has no header for them.
  for (uint32_t slot = fileGroups; slot < baseGroups; ++slot) {
    const AnimGroupRecord& group = base.groups[slot];
    Change change = ChangeAt(ChangeKind::GroupRemoved, slot + 1, group.groupName,
                             base.places[slot].header.line, file.lastLine);
    change.beforeNumber = group.groupAnimCount;
    changes.push_back(std::move(change));
  }
  for (uint32_t slot = baseGroups; slot < fileGroups; ++slot) {
    const AnimGroupRecord& group = file.groups[slot];
    Change change = ChangeAt(ChangeKind::GroupAdded, slot + 1, group.groupName, base.lastLine,
                             file.places[slot].header.line);
    change.afterText = group.blockName;
    change.afterNumber = group.groupAnimCount;
    changes.push_back(std::move(change));
  }
  return changes;
}

}  // namespace brenmoth::table
