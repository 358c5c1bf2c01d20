/*
 * Builds the merged table as a list of line references, slot by slot. MergeTables asks one
 * SlotMerge for each slot in ascending order; a slot all three files hold goes on to a GroupMerge,
 * others are taken whole or left empty. Empty slots at the end are then dropped and those before a
 * kept group settled. A conflict never stops the work: it is recorded in the shared MergeResult
 * and the merge goes on with one choice. Lines that no file has as needed are appended to the
 * result's `madeText`.
 */
#include "tools/brenmoth-table/table_merge.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <unordered_map>
#include <utility>

#include "anim_plugin/template_writer.h"
#include "tools/brenmoth-check/messages.h"
#include "tools/brenmoth-table/anim_matching.h"

namespace brenmoth::table {

namespace {

using check::Quoted;

std::string Number(int64_t value) {
  return std::to_string(value);
}

// "walk" (AnimId 3, Flags 1).
std::string AnimWords(const AnimValue& anim) {
  return Quoted(anim.name) + " (AnimId " + Number(anim.id) + ", Flags " + Number(anim.flags) + ")";
}

// One group's copy in one file.
struct Copy {
  // A Copy may name a slot its table does not have; group() and place() index without a check, so
  // callers test the table's size first.
  const Table* table = nullptr;
  uint32_t slot = 0;
  const AnimGroupRecord& group() const { return table->groups[slot]; }
  const GroupPlace& place() const { return table->places[slot]; }
};

LineSource LineOf(const Table& table, const LinePlace& place) {
  return {&table, place};
}

// A line made from merged fields, kept in `madeText`.
LineSource MadeLine(std::string& madeText, const std::string& text) {
  // The offset is taken before the text is appended: with 20 characters kept already, a text of 15
  // gets textAt 20 and textLength 15. Offsets stay right when `madeText` grows and moves, which
  // views into it would not.
  const LineSource line{
      nullptr, {0, static_cast<uint32_t>(madeText.size()), static_cast<uint32_t>(text.size())}};
  madeText += text;
  return line;
}

// The whole group as one file has it.
MergedGroup WholeGroup(const Copy& copy, const Gap* before) {
  // The file's header line is reused with its count, which fits because the animation lines are
  // taken over complete.
  MergedGroup merged{before, LineOf(*copy.table, copy.place().header), {}};
  for (const LinePlace& anim : copy.place().anims) {
    merged.anims.push_back(LineOf(*copy.table, anim));
  }
  return merged;
}

// Whether two copies of a group are the same to the game.
bool SameGroup(const Copy& a, const Copy& b) {
  // Compares the values read, not the lines, so different spacing is no difference. Equal counts
  // and no added animation are not enough: each animation of `a` also needs a partner in `b` with
  // the same name, id and flags.
  if (!(HeaderOf(a.group()) == HeaderOf(b.group()))) return false;
  if (a.group().groupAnimCount != b.group().groupAnimCount) return false;
  const AnimMatch match = MatchAnims(a.group(), b.group());
  if (!match.added.empty()) return false;
  for (uint32_t index = 0; index < match.sideOf.size(); ++index) {
    const uint32_t other = match.sideOf[index];
    if (other == kNoAnim || !(AnimOf(a.group(), index) == AnimOf(b.group(), other))) return false;
  }
  return true;
}

// A value both sides may have changed: the base's, unless one side changed
// it; a conflict when both changed it differently.
template <class T>
struct ThreeWay {
  T value;
  bool conflict;
};
// With base 3: ours 3 and theirs 5 give 5, ours 4 and theirs 3 give 4, and 4 on both sides gives
// 4. Ours 4 and theirs 5 are a conflict, giving 5 under Prefer::Theirs and 4 otherwise,
// Prefer::Neither included.
template <class T>
ThreeWay<T> MergeValue(const T& base, const T& ours, const T& theirs, Prefer prefer) {
  if (ours == base) return {theirs, false};
  if (theirs == base || theirs == ours) return {ours, false};
  return {prefer == Prefer::Theirs ? theirs : ours, true};
}

// One merged animation and where its line comes from.
struct MergedAnim {
  AnimValue value;
  LineSource line;
  const Table* from = nullptr;  // the side whose addition it is, if any
  uint32_t fromLine = 0;
};

// Merges one group slot that all three files hold.
class GroupMerge {
 public:
  GroupMerge(const Copy& base, const Copy& ours, const Copy& theirs, Prefer prefer,
             MergeResult& result)
      : base_(base),
        ours_(ours),
        theirs_(theirs),
        prefer_(prefer),
        conflicts_(result.conflicts),
        madeText_(result.madeText) {}

  MergedGroup Run() {
    // Merged first so that the header's conflicts come before those of the animations; its line is
    // made only at the end, when the number of merged animations is known.
    const HeaderValue header = MergeHeader();
    const AnimMatch oursMatch = MatchAnims(base_.group(), ours_.group());
    const AnimMatch theirsMatch = MatchAnims(base_.group(), theirs_.group());
    anims_.reserve(oursMatch.sideOf.size() + oursMatch.added.size() + theirsMatch.added.size());
    // Both matches are made against the same base group, so one index serves both `sideOf` lists.
    for (uint32_t index = 0; index < oursMatch.sideOf.size(); ++index) {
      MergeBaseAnim(index, oursMatch.sideOf[index], theirsMatch.sideOf[index]);
    }
    // Ours must go first: the second call checks theirs' additions against the merged group with
    // ours' additions in it.
    AddNew(ours_, theirs_, oursMatch.added);
    AddNew(theirs_, ours_, theirsMatch.added);
    MergedGroup merged{&base_.place().before, HeaderLine(header), {}};
    merged.anims.reserve(anims_.size());
    for (const MergedAnim& anim : anims_) merged.anims.push_back(anim.line);
    return merged;
  }

 private:
  void Report(uint32_t oursLine, uint32_t theirsLine, std::string what) {
    conflicts_.push_back(
        {base_.slot + 1, base_.group().groupName, oursLine, theirsLine, std::move(what)});
  }

  HeaderValue MergeHeader() {
    const HeaderValue b = HeaderOf(base_.group());
    const HeaderValue o = HeaderOf(ours_.group());
    const HeaderValue t = HeaderOf(theirs_.group());
    const uint32_t oursLine = ours_.place().header.line;
    const uint32_t theirsLine = theirs_.place().header.line;
    const auto block = MergeValue(b.block, o.block, t.block, prefer_);
    if (block.conflict) {
      Report(oursLine, theirsLine,
             "BlockName: ours makes it " + Quoted(o.block) + ", theirs " + Quoted(t.block));
    }
    const auto model = MergeValue(b.initModelIndex, o.initModelIndex, t.initModelIndex, prefer_);
    if (model.conflict) {
      Report(oursLine, theirsLine,
             "InitModelIndex: ours makes it " + Number(o.initModelIndex) + ", theirs " +
                 Number(t.initModelIndex));
    }
    // The name is not merged, since both sides must name the group as the base does.
    return {b.name, block.value, model.value};
  }

  // The header's line: one of the files' lines when it says just this, else a new one.
  LineSource HeaderLine(const HeaderValue& header) {
    // The count comes from the merged list, not from a three-way merge: a base of 3 with one
    // different animation added by each side gives 5, though both sides say 4. No file's header
    // fits then, and a new line is made.
    const auto count = static_cast<uint32_t>(anims_.size());
    for (const Copy* copy : {&base_, &ours_, &theirs_}) {
      if (HeaderOf(copy->group()) == header && copy->group().groupAnimCount == count) {
        return LineOf(*copy->table, copy->place().header);
      }
    }
    // The string copies give the formatter terminated text, which a string_view does not promise.
    return MadeLine(
        madeText_,
        FormatHeaderLine(std::string(header.name).c_str(), std::string(header.block).c_str(),
                         header.initModelIndex, static_cast<int32_t>(count)));
  }

  // An animation's line: the line of a file whose copy says just this, else a new one.
  LineSource AnimLine(const AnimValue& value,
                      std::initializer_list<std::pair<const Copy*, uint32_t>> copies) {
    // The base's line comes first, so an unchanged animation keeps the base's spacing even where a
    // side wrote it differently.
    for (const auto& [copy, index] : copies) {
      if (index != kNoAnim && AnimOf(copy->group(), index) == value) {
        return LineOf(*copy->table, copy->place().anims[index]);
      }
    }
    return MadeLine(madeText_,
                    FormatAnimLine(std::string(value.name).c_str(), value.id, value.flags));
  }

  // A side that removed the animation has no line for it, so its group's header line is reported.
  uint32_t LineIn(const Copy& copy, uint32_t index) const {
    return index == kNoAnim ? copy.place().header.line : copy.place().anims[index].line;
  }

  // One animation of the base and what each side made of it.
  void MergeBaseAnim(uint32_t index, uint32_t ours, uint32_t theirs) {
    const AnimValue b = AnimOf(base_.group(), index);
    const std::optional<AnimValue> o =
        ours == kNoAnim ? std::nullopt : std::optional(AnimOf(ours_.group(), ours));
    const std::optional<AnimValue> t =
        theirs == kNoAnim ? std::nullopt : std::optional(AnimOf(theirs_.group(), theirs));
    // A removal counts as a change.
    const bool oursChanged = !o || !(*o == b);
    const bool theirsChanged = !t || !(*t == b);
    const uint32_t oursLine = LineIn(ours_, ours);
    const uint32_t theirsLine = LineIn(theirs_, theirs);
    std::optional<AnimValue> merged;
    // At most one side changed it, so that side's version wins. An empty optional here means that
    // side removed the animation, and the check before Append then leaves it out.
    if (!oursChanged || !theirsChanged) {
      merged = oursChanged ? o : t;
    } else if (!o && !t) {
      return;
    } else if (o && t && *o == *t) {
      merged = o;
    } else if (!o || !t) {
      // One side removed what the other changed. Prefer::Theirs takes theirs' answer, anything
      // else ours', and either may be the removal.
      const std::optional<AnimValue>& kept = o ? o : t;
      Report(oursLine, theirsLine,
             "animation " + AnimWords(b) + ": " + (o ? "theirs" : "ours") + " removes it, " +
                 (o ? "ours" : "theirs") + " makes it " + AnimWords(*kept));
      merged = prefer_ == Prefer::Theirs ? t : o;
    } else {
      // Changes to different fields combine: from "walk" 3/1, a rename to "stride" by ours and
      // Flags 2 by theirs give "stride" 3/2 without a conflict, on a new line as no file has that
      // animation.
      merged = MergeFields(b, *o, *t, oursLine, theirsLine);
    }
    if (!merged) return;
    Append({*merged, AnimLine(*merged, {{&base_, index}, {&ours_, ours}, {&theirs_, theirs}})});
  }

  // Both sides changed the animation: field by field.
  AnimValue MergeFields(const AnimValue& b, const AnimValue& o, const AnimValue& t,
                        uint32_t oursLine, uint32_t theirsLine) {
    const std::string about = "animation " + AnimWords(b) + ": ";
    const auto name = MergeValue(b.name, o.name, t.name, prefer_);
    if (name.conflict) {
      Report(oursLine, theirsLine,
             about + "ours renames it " + Quoted(o.name) + ", theirs " + Quoted(t.name));
    }
    const auto id = MergeValue(b.id, o.id, t.id, prefer_);
    if (id.conflict) {
      Report(oursLine, theirsLine,
             about + "ours gives it AnimId " + Number(o.id) + ", theirs " + Number(t.id));
    }
    const auto flags = MergeValue(b.flags, o.flags, t.flags, prefer_);
    if (flags.conflict) {
      Report(oursLine, theirsLine,
             about + "ours sets Flags " + Number(o.flags) + ", theirs " + Number(t.flags));
    }
    return {name.value, id.value, flags.value};
  }

  void Append(MergedAnim anim) {
    // The index is recorded before the push, when the list's size is still the new animation's
    // place.
    if (idsKept_) idsAt_[anim.value.id].push_back(static_cast<uint32_t>(anims_.size()));
    anims_.push_back(std::move(anim));
  }

  // Where each id stands in the merged group, kept from the first new animation on.
  void KeepIds() {
    // Runs once per group; from then on Append keeps the map up to date, and a second run would
    // list each index twice.
    if (idsKept_) return;
    idsKept_ = true;
    for (uint32_t index = 0; index < anims_.size(); ++index) {
      idsAt_[anims_[index].value.id].push_back(index);
    }
  }

  // The animations `side` adds. An id the merged group already gives as often
  // as `side` itself does belongs to something else: a conflict, unless it is
  // the very same animation (both sides added it).
  void AddNew(const Copy& side, const Copy& other, const std::vector<uint32_t>& added) {
    if (added.empty()) return;
    KeepIds();
    std::unordered_map<int32_t, uint32_t> sideUses;
    // Counts over the side's whole group, not just its additions, because an id may rightly stand
    // there more than once.
    for (const AnimDescriptor& descriptor : side.group().animDescriptors) {
      ++sideUses[descriptor.animId];
    }
    const bool isOurs = side.table == ours_.table;
    const Prefer sidePrefer = isOurs ? Prefer::Ours : Prefer::Theirs;
    for (const uint32_t index : added) {
      const AnimValue value = AnimOf(side.group(), index);
      MergedAnim anim{value, LineOf(*side.table, side.place().anims[index]), side.table,
                      side.place().anims[index].line};
      std::vector<uint32_t>& same = idsAt_[value.id];
      // If the base has id 7 once and ours adds a second, 1 < 2 lets it in. If theirs adds a
      // second 7 too, the merged group has 2 already, 2 < 2 fails, and it must be identical to one
      // of them or is a conflict.
      if (same.size() < sideUses[value.id]) {
        Append(std::move(anim));
        continue;
      }
      bool identical = false;
      for (const uint32_t at : same) identical = identical || anims_[at].value == value;
      if (identical) continue;
      // `same` cannot be empty here: the side uses the id at least once, and the merged group has
      // it at least as often.
      const MergedAnim& holder = anims_[same.front()];
      const uint32_t otherLine =
          holder.from == other.table ? holder.fromLine : other.place().header.line;
      const std::string what = "AnimId " + Number(value.id) + ": " + (isOurs ? "ours" : "theirs") +
                               " adds " + AnimWords(value) + ", but the merged group gives it to " +
                               AnimWords(holder.value) + " already";
      Report(isOurs ? anim.fromLine : otherLine, isOurs ? otherLine : anim.fromLine, what);
      // Under Prefer::Neither this holds for both sides, so the addition is left out and only the
      // conflict stays.
      if (prefer_ != sidePrefer) continue;
      // Only an addition of the other side is replaced, in its place; the id is the same, so
      // `idsAt_` stays right. An animation that came from the base, or from this side, is kept and
      // the new one goes after it.
      if (holder.from == other.table) {
        anims_[same.front()] = std::move(anim);
      } else {
        Append(std::move(anim));
      }
    }
  }

  const Copy& base_;
  const Copy& ours_;
  const Copy& theirs_;
  Prefer prefer_;
  // Both belong to the MergeResult shared by all groups, so offsets into `madeText_` count from
  // the start of the whole merge's text.
  std::vector<Conflict>& conflicts_;
  std::string& madeText_;
  std::vector<MergedAnim> anims_;
  // Holds indexes into `anims_` rather than pointers, as that vector may move its elements when it
  // grows.
  std::unordered_map<int32_t, std::vector<uint32_t>> idsAt_;
  bool idsKept_ = false;
};

// What one slot of the merged file holds.
class SlotMerge {
 public:
  SlotMerge(const Table& base, const Table& ours, const Table& theirs, Prefer prefer,
            MergeResult& result)
      : base_(base), ours_(ours), theirs_(theirs), prefer_(prefer), result_(result) {}

  // The slot's group, or none when the merge removes it.
  std::optional<MergedGroup> Run(uint32_t slot) {
    // Made before it is known which tables reach this slot; each may be used only where its flag
    // below is true.
    const Copy b{&base_, slot};
    const Copy o{&ours_, slot};
    const Copy t{&theirs_, slot};
    const bool inBase = slot < base_.groups.size();
    const bool inOurs = slot < ours_.groups.size();
    const bool inTheirs = slot < theirs_.groups.size();
    const Gap* before = inBase ? &base_.places[slot].before : nullptr;
    if (inBase && inOurs && inTheirs) {
      return GroupMerge(b, o, t, prefer_, result_).Run();
    }
    if (inBase) {
      if (!inOurs && !inTheirs) return std::nullopt;
      const Copy& kept = inOurs ? o : t;
      // The side that still has the group did not change it, so the other side's removal stands
      // without a conflict.
      if (SameGroup(b, kept)) return std::nullopt;
      Report(slot, inOurs ? o.place().header.line : ours_.lastLine,
             inTheirs ? t.place().header.line : theirs_.lastLine,
             std::string(inOurs ? "theirs" : "ours") + " removes the group, " +
                 (inOurs ? "ours" : "theirs") + " changes it");
      // With Prefer::Neither this is false whichever side has the group, so the slot stays empty.
      if (Preferred(inOurs)) return WholeGroup(kept, before);
      return std::nullopt;
    }
    // Past the base, once the two sides' added groups part, the side a conflict is settled for
    // gives every later group: mixing the two lists could name one group twice.
    if (tailIsOurs_) {
      // Say the base has 5 groups, ours 7 and theirs 8, and the sides first differ in slot 6 (from
      // 0). Settled for theirs, slots 6 and 7 both come from theirs; settled for ours, slot 7
      // stays empty though theirs has it.
      if (*tailIsOurs_ ? !inOurs : !inTheirs) return std::nullopt;
      return WholeGroup(*tailIsOurs_ ? o : t, nullptr);
    }
    if (inOurs && inTheirs) {
      if (SameGroup(o, t)) return WholeGroup(o, nullptr);
      Report(slot, o.place().header.line, t.place().header.line,
             "both add a group in this slot, ours " + Quoted(o.group().groupName) + " and theirs " +
                 Quoted(t.group().groupName) + ", not the same");
      tailIsOurs_ = prefer_ != Prefer::Theirs;
      return WholeGroup(*tailIsOurs_ ? o : t, nullptr);
    }
    return WholeGroup(inOurs ? o : t, nullptr);
  }

  // A slot the merge removes while the other side keeps groups after it: the
  // groups after it would move up a slot.
  bool SettleGap(uint32_t slot, std::vector<std::optional<MergedGroup>>& slots) {
    // Exactly one side has the slot, since Run fills every slot both sides have and a later kept
    // group needs a side that reaches past this one. Example: the base has 5 groups, theirs 3 and
    // ours 7, so slots 3 and 4 are empty before ours' new 5 and 6.
    const bool oursHasIt = slot < ours_.groups.size();
    const bool theirsHasIt = slot < theirs_.groups.size();
    Report(slot, oursHasIt ? ours_.places[slot].header.line : ours_.lastLine,
           theirsHasIt ? theirs_.places[slot].header.line : theirs_.lastLine,
           std::string(oursHasIt ? "theirs" : "ours") + " removes the group, but " +
               (oursHasIt ? "ours" : "theirs") +
               " keeps groups after it, which would move up one slot");
    if (!Preferred(oursHasIt)) {
      // The removal wins, and every later group goes too, so that none moves to another slot.
      slots.resize(slot);
      return false;
    }
    const Copy keeper{oursHasIt ? &ours_ : &theirs_, slot};
    const Gap* before = slot < base_.groups.size() ? &base_.places[slot].before : nullptr;
    slots[slot] = WholeGroup(keeper, before);
    return true;
  }

 private:
  // Whether the preferred side is ours (`ours` true) or theirs.
  bool Preferred(bool ours) const { return prefer_ == (ours ? Prefer::Ours : Prefer::Theirs); }

  void Report(uint32_t slot, uint32_t oursLine, uint32_t theirsLine, std::string what) {
    // The name comes from the first table that reaches the slot; at least one must.
    const Table& named = slot < base_.groups.size()   ? base_
                         : slot < ours_.groups.size() ? ours_
                                                      : theirs_;
    // SettleGap reports after all slots have run, so the conflicts are not strictly in slot order.
    result_.conflicts.push_back(
        {slot + 1, named.groups[slot].groupName, oursLine, theirsLine, std::move(what)});
  }

  const Table& base_;
  const Table& ours_;
  const Table& theirs_;
  Prefer prefer_;
  MergeResult& result_;
  std::optional<bool> tailIsOurs_;  // whose added groups follow a settled conflict among them
};

}  // namespace

// The result points into the three tables for its lines and gaps, so they must outlive it.
MergeResult MergeTables(const Table& base, const Table& ours, const Table& theirs, Prefer prefer) {
  MergeResult result;
  SlotMerge slotMerge(base, ours, theirs, prefer, result);
  const std::size_t slotCount =
      std::max({base.groups.size(), ours.groups.size(), theirs.groups.size()});
  std::vector<std::optional<MergedGroup>> slots;
  // Ascending order matters: once added groups conflict, SlotMerge remembers the chosen side for
  // the later slots.
  for (uint32_t slot = 0; slot < slotCount; ++slot) slots.push_back(slotMerge.Run(slot));
  // The table is positional: a slot left empty before a kept one is settled.
  while (!slots.empty() && !slots.back()) slots.pop_back();
  // Each gap is either filled or cuts the list off there, so no slot is empty when the next loop
  // dereferences them.
  for (uint32_t slot = 0; slot < slots.size(); ++slot) {
    if (!slots[slot] && !slotMerge.SettleGap(slot, slots)) break;
  }
  for (std::optional<MergedGroup>& slot : slots) {
    result.animLines += slot->anims.size();
    result.groups.push_back(std::move(*slot));
  }
  return result;
}

std::vector<Problem> SlotNameProblems(const Table& base, const Table& side) {
  std::vector<Problem> problems;
  // Slots past the shorter table have nothing to compare with. A group lost in the middle shows up
  // as wrong names after it: base A, B, C against side A, C reports group 2 as "C" instead of "B".
  const std::size_t shared = std::min(base.groups.size(), side.groups.size());
  for (std::size_t slot = 0; slot < shared; ++slot) {
    const char* baseName = base.groups[slot].groupName;
    const char* sideName = side.groups[slot].groupName;
    if (std::string_view(baseName) == sideName) continue;
    problems.push_back({side.places[slot].header.line,
                        "group " + Number(slot + 1) + " is " + Quoted(sideName) + " here but " +
                            Quoted(baseName) + " in " + base.path +
                            ", and the game knows each group by its place in the file (write " +
                            Quoted(baseName) + ", or check for a group lost or added before it)"});
  }
  return problems;
}

}  // namespace brenmoth::table
