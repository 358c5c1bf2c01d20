/*
 * Compares what the game takes for each group's animation list with the list the modder seems to
 * have written. OnHeader opens a list in the shared CheckPass, and OnAnim feeds it until the
 * header's count is used up. The closed list is then either reported at once or parked as the
 * leftover, while OnLineAfterList gathers the lines behind it that look like more animations.
 * CloseLeftover judges the count once those are known. FinishGroups has to run last, because it
 * closes whatever is still open before it compares the number of groups with the game's.
 */
#include "tools/brenmoth-check/group_checks.h"

#include <algorithm>

#include "tools/brenmoth-check/messages.h"
#include "tools/brenmoth-check/outside_checks.h"

namespace brenmoth::check {

namespace {

// The host's own number of groups, and the animations one group usually holds.
constexpr uint32_t kHostGroups = 61;
constexpr int32_t kUsualMaxAnims = 500;
constexpr int32_t kMaxFlags = 0xFFFF;

// The position in these tables is the field number used throughout: the bit in a FieldScan's
// masks, the value of stoppedAt, and the index given to WordOf.
constexpr const char* kHeaderFieldNames[kHeaderFieldCount] = {"GroupName", "BlockName",
                                                              "InitModelIndex", "GroupAnimCount"};
constexpr const char* kAnimFieldNames[kAnimFieldCount] = {"the animation name", "AnimId", "Flags"};
constexpr int kCountField = 3;
constexpr int kIdField = 1;
constexpr int kFlagsField = 2;

// Bit n stands for field n. With converted at binary 0111, a header's first three fields were
// read, and field 3, the count, gives 7 & 8 = 0, so false.
bool Converted(const FieldScan& scan, int field) {
  return (scan.converted & (1u << field)) != 0;
}

// Whether a line inside or right after an anim list reads as part of it.
bool ContinuesList(const char* text) {
  // Only the first byte decides. A comment continues the list, because the reader counts it as an
  // animation there; an empty line or a "%" does not.
  return ClassOf(text[0]) != ByteClass::End && text[0] != '%';
}

// Whether such a line is an animation rather than a comment.
bool LooksLikeAnim(const char* text) {
  return ContinuesList(text) && text[0] != '#';
}

// Text after all of a line's fields, from `end` where they end: the game
// ignores it. A comment there is harmless; anything else was meant to be
// read, unless a CR alone starts it, which is a finding of its own.
template <class DescribeRead>
void CheckRest(CheckPass& pass, uint32_t line, const char* end, const char* what,
               DescribeRead&& read) {
  // Callers come here only when all fields were read. The text of what was read is passed as a
  // callable, so it is built only for a finding that is shown.
  const char* rest = SkipBlanks(end);
  if (ClassOf(*rest) == ByteClass::End) return;
  // SkipBlanks may have passed over a CR, so it is searched for in the skipped stretch; find
  // returns rest when there is none.
  if (std::find(end, rest, '\r') != rest) return;
  if (*rest == '#') {
    pass.sink.Report(Kind::CommentAfterFields, line, [&] {
      return std::string("the game ignores the comment after the fields of this ") + what +
             ", which is harmless here; a comment on a line of its own is safer";
    });
    return;
  }
  pass.sink.Report(Kind::ExtraFields, line, [&] {
    return std::string(what) + " has more fields than the game reads: it reads " + read() +
           " and ignores the rest (" + Quoted(Shown(rest)) + "); delete what is too many";
  });
}

// The group's name against the game's name for its slot.
void CheckAgainstBase(CheckPass& pass, uint32_t line, uint32_t slot, const std::string& name) {
  const Base* base = pass.base;
  // Slots count from 0. A group beyond the end of the game's table has nothing to be compared with
  // and gets no finding here.
  if (base == nullptr || slot >= base->groups.size()) return;
  const BaseGroup& meant = base->groups[slot];
  if (name == meant.name) return;
  pass.sink.Report(Kind::NotTheGamesName, line, [&] {
    std::string message = "group " + std::to_string(slot + 1) + " of the game's table is " +
                          Quoted(meant.name) + " (line " + std::to_string(meant.line) + " of " +
                          base->name + "), not " + Quoted(name);
    // The order of the three endings matters. A near miss is taken for a typing error first; then
    // a name that belongs to another slot points to groups in the wrong order; only a name unknown
    // to the table leads to the advice to rename.
    if (IsNearMiss(name, meant.name)) return message + "; did you mean " + Quoted(meant.name) + "?";
    const auto other = base->slotOf.find(name);
    if (other != base->slotOf.end()) {
      const BaseGroup& elsewhere = base->groups[other->second];
      return message + ", which is the game's group " + std::to_string(other->second + 1) +
             " (line " + std::to_string(elsewhere.line) + " of " + base->name +
             "): the game takes the groups by their place, so these animations go to " +
             Quoted(meant.name) + "; put the groups in the game's order";
    }
    return message + ": the game takes the groups by their place, so these animations go to " +
           Quoted(meant.name) + "; name it " + Quoted(meant.name);
  });
}

// A header's own findings: its count, its fields, and its name against the
// other groups and the game's.
void CheckHeader(CheckPass& pass, uint32_t line, const char* text, const HeaderFields& header,
                 uint32_t slot) {
  if (Converted(header.scan, kCountField) && header.groupAnimCount > kUsualMaxAnims) {
    pass.sink.Add(Kind::CountAbove500, line,
                  "GroupAnimCount " + std::to_string(header.groupAnimCount) + " is above " +
                      std::to_string(kUsualMaxAnims) +
                      "; make sure the game copes with that many animations in one group");
  }
  // A scan that stopped early leaves text behind too, but that text is explained by the missing
  // field, so only complete headers are checked for extra fields. The arguments 2, 2 are the two
  // names and two numbers of a header; an animation line passes 1, 2.
  if (header.scan.stoppedAt == kHeaderFieldCount) {
    CheckRest(pass, line, EndOfFields(text, 2, 2), "group header", [&] {
      return "GroupName " + Quoted(header.groupName) + ", BlockName " + Quoted(header.blockName) +
             ", InitModelIndex " + WordOf(text, 2) + " and GroupAnimCount " + WordOf(text, 3);
    });
  }
  // Without a readable name there is nothing to compare, neither with the other groups nor with
  // the game's table.
  if (!Converted(header.scan, 0)) return;
  // emplace keeps the line stored first, so a third use of a name still points to the first use,
  // not to the second.
  const auto [first, added] = pass.groupNameLines.emplace(header.groupName, line);
  if (!added) {
    pass.sink.Add(Kind::DuplicateGroupName, line,
                  "group name " + Quoted(header.groupName) + " is used already on line " +
                      std::to_string(first->second) +
                      ": the game takes the groups by their place, so one of the two stands in "
                      "the place of another of its groups; give each group its own place");
  }
  CheckAgainstBase(pass, line, slot, header.groupName);
}

// One animation line of the list the modder wrote.
void CheckAnimLine(CheckPass& pass, const LineNote& note) {
  ListState& list = pass.list;
  FindingSink& sink = pass.sink;
  const uint32_t line = note.lineNumber;
  const AnimFields anim = ScanAnimLine(note.text);
  CheckFields(pass, line, note.text, anim.scan, false);
  if (anim.scan.stoppedAt == kAnimFieldCount) {
    CheckRest(pass, line, EndOfFields(note.text, 1, 2), "animation line", [&] {
      return Quoted(anim.name) + ", AnimId " + WordOf(note.text, 1) + " and Flags " +
             WordOf(note.text, 2);
    });
  }
  if (Converted(anim.scan, kIdField)) {
    const int32_t count = list.header.groupAnimCount;
    // Ids count from 0, so in a group of 10 the id 9 passes, while 10 and -1 are reported.
    if (anim.animId < 0 || anim.animId >= count) {
      sink.Report(Kind::IdOutOfRange, line, [&] {
        return "AnimId " + std::to_string(anim.animId) + " is outside the usual range 0 to " +
               std::to_string(count - 1) + " of a group of " + std::to_string(count) +
               " animations";
      });
    }
    // Ids outside the range are kept as well, so one used twice is still found when the list
    // closes.
    list.ids.emplace_back(anim.animId, line);
  }
  if (Converted(anim.scan, kFlagsField) && (anim.flags < 0 || anim.flags > kMaxFlags)) {
    sink.Report(Kind::FlagsBeyond16Bits, line, [&] {
      return "Flags " + std::to_string(anim.flags) + " do not fit in 16 bits; the game sees " +
             std::to_string(static_cast<uint32_t>(anim.flags) & 0xFFFFu);
    });
  }
}

// Whether the line's first two words stand apart by what a modder types
// between fields (blanks, tabs, commas), not by a byte the game reads as a
// blank, such as a letter from 0x80 splitting a name.
bool WordsApartByBlanks(const char* text) {
  // Passes leading blanks and the first word, then looks at each byte up to the second. In a name
  // split by a byte from 0x80, that byte has the class of a blank but is none of the three allowed
  // here, so the result is false.
  const char* at = SkipBlanks(text);
  while (ClassOf(*at) == ByteClass::Text) ++at;
  for (; ClassOf(*at) == ByteClass::Blank; ++at) {
    if (*at != ' ' && *at != '\t' && *at != ',') return false;
  }
  return true;
}

// Whether a line inside a list is a group header that lost its "%" (or was
// made a comment) rather than an animation whose name holds a blank: its
// words stand apart as typed, and its block is one the file or the game's
// table uses.
bool ReadsLikeHeaderInList(const CheckPass& pass, const char* text) {
  if (!ReadsLikeLostHeader(text) || !WordsApartByBlanks(text)) return false;
  // A commented line that reads like a header is accepted at once. Without the "#", an animation
  // name with a blank in it can have the same shape, so the second word must also be a known
  // block. The file's own blocks are those of headers read so far, including the header of the
  // list being taken.
  if (text[0] == '#') return true;
  const std::string block = WordOf(text, 1);
  return pass.blockNames.count(block) != 0 ||
         (pass.base != nullptr && pass.base->blockNames.count(block) != 0);
}

// The list the modder wrote ends at this line, which the reader still takes.
void EndWrittenList(ListState& list, uint32_t line) {
  list.ended = true;
  list.ranOnFirst = list.gaps.size() > list.interior ? list.gaps[list.interior].line : line;
  list.gaps.resize(list.interior);
}

// A header the list runs into: the game reads it as an animation, and the
// group it starts is lost together with its lines.
void SwallowHeader(CheckPass& pass, const LineNote& note) {
  const HeaderFields swallowed = ScanHeaderLine(note.text + 1);
  const uint32_t lines = AnimLinesToRead(swallowed);
  // Replaces whatever remained of a group lost earlier, since this header starts a new one. OnAnim
  // counts it down while the same list goes on taking lines.
  pass.outside.lostLinesLeft = lines;
  pass.sink.Add(Kind::ListRunsIntoHeader, note.lineNumber,
                "the list of group " + pass.list.name +
                    " runs into this header: it is read as animation " +
                    std::to_string(pass.list.read) + " of that group, and group " +
                    Quoted(swallowed.groupName) + " is lost with " +
                    Counted(lines, "animation line") + "; every later group moves up one slot");
}

// A line inside the list that reads like a group header without its "%", or
// like one made a comment: the modder's list ends before it.
void SwallowLostHeader(CheckPass& pass, const LineNote& note) {
  // For "# %Run Walk 0 5" the scan must begin at "Run": past the "#", past the blanks, and then
  // one more character for the "%". This holds only for lines that ReadsLikeLostHeader accepted,
  // so call it after that check.
  const char* text = note.text[0] == '#' ? SkipBlanks(note.text + 1) + 1 : note.text;
  const HeaderFields lost = ScanHeaderLine(text);
  const uint32_t lines = AnimLinesToRead(lost);
  pass.outside.lostLinesLeft = lines;
  const std::string how = note.text[0] == '#' ? " is a group header made a comment"
                                              : " reads like a group header without its \"%\"";
  pass.sink.Report(Kind::LostHeader, note.lineNumber, [&] {
    return "this line lost its group: " + Quoted(Shown(note.text)) + how +
           ", so the list of group " + pass.list.name + " takes it as its animation " +
           std::to_string(pass.list.read) + ", and group " + Quoted(lost.groupName) +
           " is lost with " + Counted(lines, "animation line") +
           "; every later group moves up one slot; " + FixOfLostHeader(note.text);
  });
}

// AnimIds used twice in the list.
void CheckDuplicateIds(CheckPass& pass) {
  std::vector<std::pair<int32_t, uint32_t>>& ids = pass.list.ids;
  // By id, then by line: the first of each id is where it was used first.
  std::sort(ids.begin(), ids.end());
  for (std::size_t first = 0; first < ids.size();) {
    std::size_t next = first + 1;
    for (; next < ids.size() && ids[next].first == ids[first].first; ++next) {
      pass.sink.Report(Kind::DuplicateId, ids[next].second, [&] {
        return "AnimId " + std::to_string(ids[next].first) + " is used already on line " +
               std::to_string(ids[first].second) + " in group " + pass.list.name;
      });
    }
    first = next;
  }
  ids.clear();
  ids.shrink_to_fit();
}

// "the list's last animation line, line 186, falls outside it".
std::string PushedOut(uint32_t lines, uint32_t first, uint32_t last) {
  if (lines == 1) {
    return "the list's last animation line, line " + std::to_string(first) +
           ", falls outside it and the game ignores it";
  }
  return "the list's last " + std::to_string(lines) + " animation lines, " +
         LineRange(first, last) + ", fall outside it and the game ignores them";
}

// A line of the list that holds no animation, though the game reads one.
void ReportGap(CheckPass& pass, const ListState& list, const ListGap& gap,
               const std::string& consequence, const std::string& alsoDo) {
  pass.sink.Report(gap.kind, gap.line, [&] {
    const std::string where = "the animation list of group " + list.name + " (line " +
                              std::to_string(list.headerLine) + ")";
    const std::string readAs = std::to_string(gap.readAs);
    // The consequence and the extra advice are empty except for the first gap of a list whose
    // count is right; ReportList decides that.
    const std::string so = consequence.empty() ? "" : "; so " + consequence;
    if (gap.kind == Kind::EmptyLineInList) {
      return "empty line inside " + where + ": the game reads it as animation " + readAs +
             ", with no name and AnimId 0" + so + "; delete this line" + alsoDo;
    }
    if (gap.kind == Kind::CommentInList) {
      return "comment line inside " + where + ": the game reads it as animation " + readAs +
             " (inside a list every line counts as an animation)" + so + "; move it above line " +
             std::to_string(list.headerLine) + " or delete it" + alsoDo;
    }
    // A piece includes the line end, so the longest line that fits has one character fewer than
    // the piece.
    const std::string most = std::to_string(kLinePieceBytes - 1);
    return "this line is longer than " + most + " characters: the game reads at most " +
           std::to_string(kLinePieceBytes) +
           " at a time (its line end included), and takes the rest of the line as animation " +
           readAs + " of group " + list.name + so + "; shorten the line to " + most +
           " characters or fewer" + alsoDo;
  });
}

// What the lines of a closed list, and those right after it that look like
// its animations, say about its count.
void ReportList(CheckPass& pass, ListState& list, const LeftoverState& after, bool fileEnded) {
  // CloseList passes an empty LeftoverState, for a list whose end is already known; CloseLeftover
  // passes the lines collected after the list.
  const uint32_t left = after.lines;
  const uint32_t leftFirst = after.first;
  const uint32_t leftLast = after.last;
  // Lines between the animations: those still pending at the list's end
  // stand between animations when more follow right after it.
  if (left > 0) list.interior = list.gaps.size();
  const bool ranOn = list.ended || list.gaps.size() > list.interior;
  const uint32_t ranOnFirst = list.ended ? list.ranOnFirst
                              : ranOn    ? list.gaps[list.interior].line
                                         : 0;
  const std::size_t inside = list.interior;
  const uint32_t anims = list.anims + left;
  // The cast needs a count of 0 or more. CloseLeftover tests this before it calls, and a list that
  // comes straight from CloseList was still taking lines, so it had a positive number to read.
  const auto count = static_cast<uint32_t>(list.header.groupAnimCount);
  const std::string countText =
      "GroupAnimCount " + std::to_string(count) + " of group " + list.name;
  const std::string andGaps =
      inside == 0 ? "" : "delete the lines inside it that hold no animation (named below) and ";
  const std::string comments =
      after.comments == 0 ? ""
                          : " (and move the " + Counted(after.comments, "comment line") +
                                " after it, from line " + std::to_string(after.firstComment) +
                                ", above line " + std::to_string(list.headerLine) +
                                ": inside a list every line counts as an animation)";
  for (std::size_t index = 0; index < inside; ++index) {
    // When the count equals the number of animations written, the gaps alone pushed the last ones
    // out. The first gap then carries that explanation, and no finding is made about the count,
    // which is right as it stands.
    const bool explains = index == 0 && !ranOn && left > 0 && count == anims;
    ReportGap(pass, list, list.gaps[index], explains ? PushedOut(left, leftFirst, leftLast) : "",
              explains ? comments : "");
  }
  const std::string written =
      "its list has " + Counted(anims, "animation line") +
      (anims == 0
           ? ""
           : " (" + LineRange(list.firstAnimLine, left > 0 ? leftLast : list.lastAnimLine) + ")");
  // No leftover lines exist in this branch: a list that ended early comes with an empty
  // LeftoverState, and leftover lines turn the pending gaps into inner ones. So anims equals
  // list.anims here.
  if (ranOn) {
    const bool one = ranOnFirst == list.lastReadLine;
    const std::string ends =
        anims == 0 ? "if the group has no animations, "
                   : "if the list ends at line " + std::to_string(list.lastAnimLine) + ", ";
    pass.sink.Add(Kind::ListRunsOn, list.headerLine,
                  countText + " is too high: after " + Counted(list.anims, "animation line") +
                      " the list runs on, and " + LineRange(ranOnFirst, list.lastReadLine) +
                      (one ? " is read as an animation too" : " are read as animations too") +
                      "; " + ends + andGaps + "set GroupAnimCount to " + std::to_string(anims));
  } else if (fileEnded) {
    // The file's end says what the list holds; its own finding tells.
  } else if (count < anims && inside == 0) {
    // With no gaps inside, raising the count is enough: a count of 5 followed by 2 more animation
    // lines gives the advice to raise it to 7.
    pass.sink.Add(Kind::LinesLeftOut, list.headerLine,
                  countText + " leaves out " + Counted(left, "animation line") + " (" +
                      LineRange(leftFirst, leftLast) +
                      ") after its list, which the game ignores; did you forget to raise "
                      "GroupAnimCount to " +
                      std::to_string(anims) + comments + "?");
  } else if (count != anims) {
    const std::string leavesOut =
        left == 0 ? "" : ", and the game leaves out " + LineRange(leftFirst, leftLast);
    // Here gaps remain and the count is wrong as well, so both must be changed. Take a count of 5
    // and a list of 4 animations with one empty line among them. With 2 more animations after it
    // the count is too low and should be 6; with none after it, it is too high and should be 4.
    pass.sink.Add(count < anims ? Kind::LinesLeftOut : Kind::ListRunsOn, list.headerLine,
                  countText + " is too " + (count < anims ? "low" : "high") + ": " + written +
                      " and " + Counted(inside, "line") + " that hold" + (inside == 1 ? "s" : "") +
                      " none" + leavesOut + "; " + andGaps + "set GroupAnimCount to " +
                      std::to_string(anims) + comments);
  }
}

// The list has taken all its lines, or the file ended.
void CloseList(CheckPass& pass, bool fileEnded, bool endedAtCtrlZ, uint32_t ctrlZLine) {
  ListState& list = pass.list;
  list.open = false;
  // Runs before either way out, while the ids are still in pass.list; it also empties them, so
  // they are not carried into the leftover state.
  CheckDuplicateIds(pass);
  // In both cases no later line can still belong to this list: either its written end was passed,
  // or there are no more lines. Otherwise the verdict waits for what follows.
  if (list.ended || fileEnded) {
    ReportList(pass, list, LeftoverState{}, fileEnded);
    // A stop at the reader's limit is excluded, because the file itself goes on. The message gives
    // two numbers on purpose: if 6 lines were read and one of them was empty, the game gets 6, but
    // the count to set is 5.
    if (fileEnded && list.read < list.toRead && !pass.stoppedAtLimit) {
      const std::string count = std::to_string(list.header.groupAnimCount);
      const std::string ends = endedAtCtrlZ ? " (for the game it ends at the Ctrl-Z on line " +
                                                  std::to_string(ctrlZLine) + ")"
                                            : "";
      pass.sink.Add(Kind::FileEndsInList, list.headerLine,
                    "GroupAnimCount " + count + " of group " + list.name +
                        ", but the file ends after " + Counted(list.read, "animation line") + ends +
                        "; the game gets " + std::to_string(list.read) +
                        ": set GroupAnimCount to " + std::to_string(list.anims) +
                        " or add the missing lines");
    }
    return;
  }
  LeftoverState& leftover = pass.leftover;
  // Starts from a fresh state so that no line or comment counts of the previous list remain. That
  // list must have been closed by now, or its findings would be lost; OnHeader sees to it.
  leftover = LeftoverState{};
  leftover.open = true;
  // pass.list is left in a moved-from state with open already false. OnHeader assigns a new
  // ListState before the list is used again.
  leftover.list = std::move(list);
}

// The header text with the fields the game needs, for messages.
std::string HeaderWith(const HeaderFields& header, const std::string& init, uint32_t count) {
  return Quoted("%" + std::string(header.groupName) + " " + header.blockName + " " + init + " " +
                std::to_string(count));
}

// Why the game took none of a group's lines, and what would fix the header,
// for a count that is not a number of 0 or more.
std::string UnreadCountMessage(const CheckPass& pass, const LeftoverState& leftover,
                               const std::string& lines) {
  // Needs at least one leftover line: their number is the count that the advice proposes.
  const ListState& list = leftover.list;
  const HeaderFields& header = list.header;
  const std::string found = std::to_string(leftover.lines);
  const std::string takesNone = "the game takes none of the " + lines + " after it";
  if (Converted(header.scan, kCountField)) {
    return "GroupAnimCount " + std::to_string(header.groupAnimCount) + " of group " + list.name +
           " is negative, so " + takesNone + "; set GroupAnimCount to " + found + "?";
  }
  const int stop = header.scan.stoppedAt;
  const char* text = list.headerText.c_str();
  // The scan stopped at the fourth field and no fourth word exists, so one of two numbers was left
  // out. The lines that follow help to tell which one.
  if (stop == kCountField && WordOf(text, kCountField).empty()) {
    // Three fields: the number is the count the modder wrote when it is the
    // number of lines that follow, and the model index is the one missing.
    if (Converted(header.scan, 2) && header.initModelIndex >= 0 &&
        static_cast<uint32_t>(header.initModelIndex) == leftover.lines) {
      const Base* base = pass.base;
      // The game's own model index can be offered only when its table has this slot; otherwise the
      // message refers to the template.
      const bool known = base != nullptr && list.group < base->groups.size();
      const std::string fix =
          known ? ": " +
                      HeaderWith(header, std::to_string(base->groups[list.group].initModelIndex),
                                 leftover.lines) +
                      " (the game's InitModelIndex of group " + std::to_string(list.group + 1) + ")"
                : " (the template's header of this group shows it)";
      return "group header has 3 of its 4 fields, and the one missing is InitModelIndex: the "
             "game reads " +
             found + " as InitModelIndex and finds no GroupAnimCount, so " + takesNone +
             "; write the group's InitModelIndex before the " + found + fix;
    }
    return "group header has 3 of its 4 fields: GroupAnimCount is missing, so " + takesNone +
           "; write " + found + " for it: " + HeaderWith(header, WordOf(text, 2), leftover.lines);
  }
  // A fourth word exists but was not read as a number.
  if (stop >= kCountField) {
    return "GroupAnimCount of group " + list.name + " is not a number the game can read, so " +
           takesNone + "; write " + found + " for GroupAnimCount?";
  }
  // The scan stopped before the count, so stop is a valid index for the field to fix. In "%Run
  // Walk x 12" with 12 lines after it, the count is already right and only InitModelIndex needs a
  // change.
  const bool countWritten = WordOf(text, kCountField) == found;
  return "the game does not read GroupAnimCount of group " + list.name + " (its scan stops at " +
         kHeaderFieldNames[stop] + "), so " + takesNone + "; fix " + kHeaderFieldNames[stop] +
         (countWritten ? "" : " and write " + found + " for GroupAnimCount");
}

// The lines right after a list that look like its animations.
void CloseLeftover(CheckPass& pass) {
  LeftoverState& leftover = pass.leftover;
  // Does nothing when no list is waiting, so callers need not test first.
  if (!leftover.open) return;
  leftover.open = false;
  ListState& list = leftover.list;
  const HeaderFields& header = list.header;
  const bool countConverted = Converted(header.scan, kCountField);
  // A count the game could read is judged against the lines found. From here on, the count is
  // negative or was never read, and the game took no lines for the group.
  if (countConverted && header.groupAnimCount >= 0) {
    ReportList(pass, list, leftover, false);
    return;
  }
  const bool negative = countConverted && header.groupAnimCount < 0;
  if (leftover.lines == 0) {
    if (negative) {
      pass.sink.Add(Kind::NegativeCount, list.headerLine,
                    "GroupAnimCount " + std::to_string(header.groupAnimCount) +
                        " is negative; the game reads no animation lines for group " + list.name);
    } else if (header.scan.stoppedAt == kCountField) {
      // Makes up for the finding that CheckFields held back. A scan that stopped at an earlier
      // field was reported there already, so without leftover lines there is nothing to add.
      ReportMissingField(pass, list.headerLine, list.headerText.c_str(), header.scan, true);
    }
    return;
  }
  const std::string lines = Counted(leftover.lines, "animation line") + " (" +
                            LineRange(leftover.first, leftover.last) + ")";
  // A scan that stopped before the count already has its FieldMissing finding from CheckFields, so
  // the lines the game ignores are reported as LinesLeftOut instead.
  pass.sink.Add(negative                               ? Kind::NegativeCount
                : header.scan.stoppedAt == kCountField ? Kind::FieldMissing
                                                       : Kind::LinesLeftOut,
                list.headerLine, UnreadCountMessage(pass, leftover, lines));
}

}  // namespace

// Serves headers and animation lines alike; the flag selects the names and the number of fields.
// One line can give several findings, one for each cut name or oversized number, and then one for
// the field where the scan stopped.
void CheckFields(CheckPass& pass, uint32_t line, const char* text, const FieldScan& scan,
                 bool header) {
  const char* const* names = header ? kHeaderFieldNames : kAnimFieldNames;
  const int count = header ? kHeaderFieldCount : kAnimFieldCount;
  const std::string what = header ? "group header" : "animation line";
  for (int field = 0; field < count; ++field) {
    if ((scan.cut & (1u << field)) != 0) {
      pass.sink.Report(Kind::NameCut, line, [&] {
        return what + ": " + names[field] +
               " is longer than 49 characters; the game keeps only the first 49";
      });
    }
    if ((scan.tooWide & (1u << field)) != 0) {
      pass.sink.Report(Kind::NumberTooWide, line, [&] {
        return what + ": " + names[field] + " " + WordOf(text, field) +
               " does not fit in 32 bits; the game reads 0 for it";
      });
    }
  }
  // A header without its count is judged once the lines after it are known.
  if (header && scan.stoppedAt == kCountField) return;
  ReportMissingField(pass, line, text, scan, header);
}

void ReportMissingField(CheckPass& pass, uint32_t line, const char* text, const FieldScan& scan,
                        bool header) {
  const char* const* names = header ? kHeaderFieldNames : kAnimFieldNames;
  const int count = header ? kHeaderFieldCount : kAnimFieldCount;
  // A name that was not read can only be absent, while a number may be present but unreadable. So
  // the word found is quoted for number fields alone.
  const int nameFields = header ? 2 : 1;
  const std::string what = header ? "group header" : "animation line";
  if (scan.stoppedAt >= count) return;
  pass.sink.Report(Kind::FieldMissing, line, [&] {
    const std::string field = names[scan.stoppedAt];
    const std::string word = WordOf(text, scan.stoppedAt);
    const std::string fault = scan.stoppedAt < nameFields ? field + " is missing"
                              : word.empty()
                                  ? field + " is missing or not a number"
                                  : field + " is missing or not a number (" + Quoted(word) + ")";
    // stoppedAt counts the fields read before the stop and is also the index of the one that
    // failed: 2 in a header gives "2 of its 4 fields" and names InitModelIndex.
    return what + " has " + std::to_string(scan.stoppedAt) + " of its " + std::to_string(count) +
           " fields: " + fault + "; the game reads it and every field after it as 0 or empty";
  });
}

void OnHeader(CheckPass& pass, const LineNote& note) {
  // Comes first because this header ends the lines after the previous list, and because a group
  // with no lines to read fills the leftover state again before this method returns.
  CloseLeftover(pass);
  CloseOutside(pass);
  // The game reads this header as a group, whatever group was lost before it.
  pass.outside.lostLinesLeft = 0;
  ListState& list = pass.list;
  list = ListState{};
  list.open = true;
  list.group = pass.groupsRead++;
  list.headerLine = note.lineNumber;
  // Starting at the header's own line lets OnAnim recognise the rest of an overlong header: that
  // piece has the same line number and is noted as a gap, not as an animation.
  list.lastReadLine = note.lineNumber;
  list.header = ScanHeaderLine(note.text + 1);
  list.headerText = Shown(note.text + 1, kLinePieceBytes);
  list.name = Quoted(list.header.groupName);
  list.toRead = AnimLinesToRead(list.header);
  // Groups are counted from 0, so index 61 is the 62nd group, the first that the game ignores.
  // FinishGroups names it.
  if (list.group == kHostGroups) {
    pass.firstUnreadGroupLine = note.lineNumber;
    pass.firstUnreadGroupName = list.header.groupName;
  }
  CheckFields(pass, note.lineNumber, note.text + 1, list.header.scan, true);
  CheckHeader(pass, note.lineNumber, note.text + 1, list.header, list.group);
  // Added before the group's lines arrive, so a header without its "%" is recognised inside the
  // list when it uses the same block.
  if (Converted(list.header.scan, 1)) pass.blockNames.emplace(list.header.blockName);
  // OnAnim raises the number read before it compares, so it could never close a list of 0 lines.
  // Such a list goes straight to the leftover state.
  if (list.toRead == 0) CloseList(pass, false, false, 0);
}

void OnAnim(CheckPass& pass, const LineNote& note) {
  ListState& list = pass.list;
  // Raised first, so that read is the animation's number counted from 1, as the messages give it.
  ++list.read;
  const uint32_t line = note.lineNumber;
  // A piece of the line before: the rest of a line too long for one read.
  const bool rest = line == list.lastReadLine;
  // Must follow the comparison above, which needs the line of the previous piece.
  list.lastReadLine = line;
  // Once the written list has ended, the remaining lines are no longer judged as its animations.
  // They only use up the lines of the lost group, until another header starts the next one.
  if (list.ended) {
    if (pass.outside.lostLinesLeft > 0) --pass.outside.lostLinesLeft;
    if (note.text[0] == '%') SwallowHeader(pass, note);
  } else if (rest) {
    // Tested before the first byte is looked at, because the rest of a long line may happen to
    // begin with "%" or "#" without being a header or a comment.
    list.gaps.push_back({line, Kind::LineRestInList, list.read});
  } else if (note.text[0] == '%') {
    EndWrittenList(list, line);
    SwallowHeader(pass, note);
  } else if (ReadsLikeHeaderInList(pass, note.text)) {
    // Has to come before the test for "#", or a header made a comment would be noted as an
    // ordinary comment in the list.
    EndWrittenList(list, line);
    SwallowLostHeader(pass, note);
  } else if (ClassOf(note.text[0]) == ByteClass::End) {
    list.gaps.push_back({line, Kind::EmptyLineInList, list.read});
  } else if (note.text[0] == '#') {
    list.gaps.push_back({line, Kind::CommentInList, list.read});
  } else {
    // An animation proves that every gap noted so far stands inside the list. Gaps added later
    // stay pending until another animation follows.
    list.interior = list.gaps.size();
    if (list.anims++ == 0) list.firstAnimLine = line;
    list.lastAnimLine = line;
    CheckAnimLine(pass, note);
  }
  if (list.read == list.toRead) CloseList(pass, false, false, 0);
}

// Returns true when the line was taken as a follower of the last list, and false when it is left
// for the caller to judge.
bool OnLineAfterList(CheckPass& pass, const LineNote& note) {
  LeftoverState& leftover = pass.leftover;
  if (!leftover.open) return false;
  // An empty line, a "%" or a line that reads like a lost header ends the followers, and the
  // waiting list is judged at once.
  if (!ContinuesList(note.text) || ReadsLikeLostHeader(note.text)) {
    CloseLeftover(pass);
    return false;
  }
  if (LooksLikeAnim(note.text)) {
    if (leftover.lines++ == 0) leftover.first = note.lineNumber;
    leftover.last = note.lineNumber;
    if (leftover.comments == 0) leftover.firstComment = leftover.firstPendingComment;
    leftover.comments += leftover.pendingComments;
    leftover.pendingComments = 0;
  } else if (leftover.pendingComments++ == 0) {
    leftover.firstPendingComment = note.lineNumber;
  }
  return true;
}

void FinishGroups(CheckPass& pass, bool endedAtCtrlZ, uint32_t ctrlZLine) {
  // An open list is reported here directly, since no lines can follow it. A list that had taken
  // all its lines is still waiting as the leftover and is judged by the next call.
  if (pass.list.open) CloseList(pass, true, endedAtCtrlZ, ctrlZLine);
  CloseLeftover(pass);
  CloseOutside(pass);
  // After a stop at the reader's limit the number of groups read says nothing about the file, so
  // it is not compared.
  if (pass.stoppedAtLimit) return;
  const uint32_t count = pass.groupsRead;
  const std::string has =
      "the file has " + Counted(count, "group") + ", the game has " + std::to_string(kHostGroups);
  // With 58 groups the message names groups 59 to 61, with 60 only group 61, and with exactly 61
  // there is no finding.
  if (count < kHostGroups) {
    const std::string kept = count + 1 == kHostGroups
                                 ? "group " + std::to_string(kHostGroups) + " keeps"
                                 : "groups " + std::to_string(count + 1) + " to " +
                                       std::to_string(kHostGroups) + " keep";
    pass.sink.Add(Kind::FewerGroups, 0, has + "; " + kept + " the game's own animations");
  } else if (count > kHostGroups) {
    pass.sink.Add(Kind::MoreGroups, 0,
                  has + " and reads no more: group " + std::to_string(kHostGroups + 1) + " (" +
                      Quoted(pass.firstUnreadGroupName) + ", line " +
                      std::to_string(pass.firstUnreadGroupLine) +
                      ") and every group after it are ignored; if a group was added in between, "
                      "every group after it sits one slot later than the game's own");
  }
}

}  // namespace brenmoth::check
