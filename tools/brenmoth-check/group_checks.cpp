/*
 * Compares the animation count a group header declares with the lines that follow it and reports
 * where they disagree. A header opens the list in the shared pass state, animation lines advance
 * it, and it closes once it has taken its lines or the file ends. A list that closes full without
 * running on hands its header to a second state, which collects animation-like lines right behind
 * it until something else turns up. Closing these states produces the findings about counts, so
 * lines must arrive in file order and FinishGroups must come last.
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

// Indexed by field number, the same number that picks a bit in the scan's masks and that stoppedAt
// holds; the field constants below must follow any reordering.
constexpr const char* kHeaderFieldNames[kHeaderFieldCount] = {"GroupName", "BlockName",
                                                              "InitModelIndex", "GroupAnimCount"};
constexpr const char* kAnimFieldNames[kAnimFieldCount] = {"the animation name", "AnimId", "Flags"};
constexpr int kCountField = 3;
constexpr int kIdField = 1;
constexpr int kFlagsField = 2;

bool Converted(const FieldScan& scan, int field) {
  return (scan.converted & (1u << field)) != 0;
}

// Whether a line inside or right after an anim list reads as part of it.
bool ContinuesList(const char* text) {
  // A '#' line passes, because inside a list the game takes comments as animations too; a first
  // byte of class End or a '%' breaks the list.
  return ClassOf(text[0]) != ByteClass::End && text[0] != '%';
}

// Whether such a line is an animation rather than a comment.
bool LooksLikeAnim(const char* text) {
  return ContinuesList(text) && text[0] != '#';
}

// A header's own findings: its count, and its name against earlier groups.
void CheckHeader(CheckPass& pass, uint32_t line, const HeaderFields& header) {
  if (Converted(header.scan, kCountField) && header.groupAnimCount > kUsualMaxAnims) {
    pass.sink.Add(Kind::CountAbove500, line,
                  "GroupAnimCount " + std::to_string(header.groupAnimCount) + " is above " +
                      std::to_string(kUsualMaxAnims) +
                      "; make sure the game copes with that many animations in one group");
  }
  if (!Converted(header.scan, 0)) return;
  // emplace leaves an existing entry as it is, so a third use of a name still points to the line
  // of the first.
  const auto [first, added] = pass.groupNameLines.emplace(header.groupName, line);
  if (!added) {
    pass.sink.Add(Kind::DuplicateGroupName, line,
                  "group name " + Quoted(header.groupName) + " is used already on line " +
                      std::to_string(first->second));
  }
}

// One animation line of the part of a list that looks meant for it.
void CheckAnimLine(CheckPass& pass, const LineNote& note) {
  ListState& list = pass.list;
  FindingSink& sink = pass.sink;
  const uint32_t line = note.lineNumber;
  if (note.text[0] == '#') {
    sink.Report(Kind::CommentInList, line, [&] {
      return "comment line is read as animation " + std::to_string(list.read) + " of group " +
             list.name + ": inside an animation list every line counts as an animation";
    });
    return;
  }
  const AnimFields anim = ScanAnimLine(note.text);
  CheckFields(pass, line, note.text, anim.scan, false);
  if (Converted(anim.scan, kIdField)) {
    const int32_t count = list.header.groupAnimCount;
    if (anim.animId < 0 || anim.animId >= count) {
      sink.Report(Kind::IdOutOfRange, line, [&] {
        return "AnimId " + std::to_string(anim.animId) + " is outside the usual range 0 to " +
               std::to_string(count - 1) + " of a group of " + std::to_string(count) +
               " animations";
      });
    }
    // Ids outside the range are kept too, so their repeats are found when the list closes.
    list.ids.emplace_back(anim.animId, line);
  }
  // Negative values are reported as well. The message shows the low 16 bits: -1 becomes 65535 and
  // 65537 becomes 1.
  if (Converted(anim.scan, kFlagsField) && (anim.flags < 0 || anim.flags > kMaxFlags)) {
    sink.Report(Kind::FlagsBeyond16Bits, line, [&] {
      return "Flags " + std::to_string(anim.flags) + " do not fit in 16 bits; the game sees " +
             std::to_string(static_cast<uint32_t>(anim.flags) & 0xFFFFu);
    });
  }
}

// A header the list runs into: the game reads it as an animation, and the
// group it starts is lost together with its lines.
void SwallowHeader(CheckPass& pass, const LineNote& note) {
  const HeaderFields swallowed = ScanHeaderLine(note.text + 1);
  const uint32_t lines = AnimLinesToRead(swallowed);
  // Replaces whatever was left of an earlier lost group. OnAnim counts it down while the list
  // still runs; the rest stays for the checks of lines outside every group.
  pass.outside.lostLinesLeft = lines;
  pass.sink.Add(Kind::ListRunsIntoHeader, note.lineNumber,
                "the list of group " + pass.list.name +
                    " runs into this header: it is read as animation " +
                    std::to_string(pass.list.read) + " of that group, and group " +
                    Quoted(swallowed.groupName) + " is lost with " +
                    Counted(lines, "animation line") + "; every later group moves up one slot");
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

// The list has taken all its lines, or the file ended.
void CloseList(CheckPass& pass, bool fileEnded, bool endedAtCtrlZ, uint32_t ctrlZLine) {
  ListState& list = pass.list;
  list.open = false;
  const std::string count = std::to_string(list.header.groupAnimCount);
  // If a list of 5 meets a header after three animation lines, meant stays 3: the header and the
  // line after it fill the list, and the message proposes 3.
  if (list.ranOn) {
    const bool one = list.ranOnFirst == list.ranOnLast;
    pass.sink.Add(Kind::ListRunsOn, list.headerLine,
                  "GroupAnimCount " + count + " of group " + list.name + " is too high: after " +
                      Counted(list.meant, "animation line") + " the list runs on, and " +
                      LineRange(list.ranOnFirst, list.ranOnLast) +
                      (one ? " is read as an animation too" : " are read as animations too") +
                      "; if the list ends at line " + std::to_string(list.lastMeantLine) +
                      ", set GroupAnimCount to " + std::to_string(list.meant));
  }
  // One list can get both this finding and the one above. A stop at the reading limit is exempt,
  // since the file itself may go on beyond it.
  if (fileEnded && list.read < list.toRead && !pass.stoppedAtLimit) {
    const std::string ends = endedAtCtrlZ ? " (for the game it ends at the Ctrl-Z on line " +
                                                std::to_string(ctrlZLine) + ")"
                                          : "";
    pass.sink.Add(Kind::FileEndsInList, list.headerLine,
                  "GroupAnimCount " + count + " of group " + list.name +
                      ", but the file ends after " + Counted(list.read, "animation line") + ends +
                      "; the game gets " + std::to_string(list.read) + ": set GroupAnimCount to " +
                      std::to_string(list.read) + " or add the missing lines");
  }
  CheckDuplicateIds(pass);
  // After a run-on the count was too high, and after the end of the file nothing follows, so in
  // neither case is there a run of left-out lines to watch for.
  if (list.ranOn || fileEnded) return;
  LeftoverState& leftover = pass.leftover;
  leftover = LeftoverState{};
  leftover.open = true;
  leftover.headerLine = list.headerLine;
  leftover.name = list.name;
  leftover.header = list.header;
  leftover.headerText = list.headerText;
  leftover.read = list.read;
}

// Why the game took none of a group's lines, and what would fix the header,
// for a count that is not a number of 0 or more.
std::string UnreadCountMessage(const LeftoverState& leftover, const std::string& lines) {
  const HeaderFields& header = leftover.header;
  const std::string found = std::to_string(leftover.lines);
  const std::string takesNone = "the game takes none of the " + lines + " after it";
  if (Converted(header.scan, kCountField)) {
    return "GroupAnimCount " + std::to_string(header.groupAnimCount) + " of group " +
           leftover.name + " is negative, so " + takesNone + "; set GroupAnimCount to " + found +
           "?";
  }
  const int stop = header.scan.stoppedAt;
  if (stop >= kCountField) {
    return "GroupAnimCount of group " + leftover.name + " is not a number the game can read, so " +
           takesNone + "; write " + found + " for GroupAnimCount?";
  }
  const char* text = leftover.headerText.c_str();
  // If the header's own word for the count already equals the number of lines found, just the
  // earlier field needs fixing: for "walk ped x 3" with three lines behind it, InitModelIndex is
  // named and no new count is asked for.
  const bool countWritten = WordOf(text, kCountField) == found;
  return "the game does not read GroupAnimCount of group " + leftover.name +
         " (its scan stops at " + kHeaderFieldNames[stop] + "), so " + takesNone + "; fix " +
         kHeaderFieldNames[stop] +
         (countWritten ? "" : " and write " + found + " for GroupAnimCount");
}

// The lines right after a list that look like its animations.
void CloseLeftover(CheckPass& pass) {
  LeftoverState& leftover = pass.leftover;
  if (!leftover.open) return;
  leftover.open = false;
  const HeaderFields& header = leftover.header;
  const bool countUsable = Converted(header.scan, kCountField) && header.groupAnimCount >= 0;
  if (leftover.lines == 0) {
    // A negative count is reported even with no lines behind it. It waits until here so that, when
    // there are lines, a single finding can name them and propose a count.
    if (Converted(header.scan, kCountField) && header.groupAnimCount < 0) {
      pass.sink.Add(Kind::NegativeCount, leftover.headerLine,
                    "GroupAnimCount " + std::to_string(header.groupAnimCount) +
                        " is negative; the game reads no animation lines for group " +
                        leftover.name);
    }
    return;
  }
  const std::string lines = Counted(leftover.lines, "animation line") + " (" +
                            LineRange(leftover.first, leftover.last) + ")";
  if (!countUsable) {
    pass.sink.Add(leftover.header.groupAnimCount < 0 && Converted(header.scan, kCountField)
                      ? Kind::NegativeCount
                      : Kind::LinesLeftOut,
                  leftover.headerLine, UnreadCountMessage(leftover, lines));
    return;
  }
  // The proposal is the sum of both parts: a count of 3 with two lines left out gives 5.
  pass.sink.Add(Kind::LinesLeftOut, leftover.headerLine,
                "GroupAnimCount " + std::to_string(header.groupAnimCount) + " of group " +
                    leftover.name + " leaves out " + lines +
                    " after its list, which the game ignores; did you forget to raise "
                    "GroupAnimCount to " +
                    std::to_string(header.groupAnimCount + static_cast<int32_t>(leftover.lines)) +
                    "?");
}

}  // namespace

void CheckFields(CheckPass& pass, uint32_t line, const char* text, const FieldScan& scan,
                 bool header) {
  const char* const* names = header ? kHeaderFieldNames : kAnimFieldNames;
  const int count = header ? kHeaderFieldCount : kAnimFieldCount;
  // The name fields come first and are reported as missing; a field after them may also hold a
  // word that is not a number, which the message then quotes.
  const int nameFields = header ? 2 : 1;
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
  // stoppedAt is both the number of fields read and the index of the first that failed. An
  // animation line "walk x 3" that stops at 1 has 1 of its 3 fields, and AnimId is reported with
  // "x".
  if (scan.stoppedAt >= count) return;
  pass.sink.Report(Kind::FieldMissing, line, [&] {
    const std::string field = names[scan.stoppedAt];
    const std::string word = WordOf(text, scan.stoppedAt);
    const std::string fault = scan.stoppedAt < nameFields ? field + " is missing"
                              : word.empty()
                                  ? field + " is missing or not a number"
                                  : field + " is missing or not a number (" + Quoted(word) + ")";
    return what + " has " + std::to_string(scan.stoppedAt) + " of its " + std::to_string(count) +
           " fields: " + fault + "; the game reads it and every field after it as 0 or empty";
  });
}

void OnHeader(CheckPass& pass, const LineNote& note) {
  // Must run before the new list can close: a header that takes no lines closes at the end of this
  // method and overwrites leftover, which would lose the findings on the group before it.
  CloseLeftover(pass);
  CloseOutside(pass);
  // The game reads this header as a group, whatever group was lost before it.
  pass.outside.lostLinesLeft = 0;
  ListState& list = pass.list;
  list = ListState{};
  list.open = true;
  list.group = pass.groupsRead++;
  list.headerLine = note.lineNumber;
  list.header = ScanHeaderLine(note.text + 1);
  list.headerText = Shown(note.text + 1, kLinePieceBytes);
  list.name = Quoted(list.header.groupName);
  list.toRead = AnimLinesToRead(list.header);
  // The index counts from 0, so 61 is the 62nd group, the first one the game ignores. Its lines
  // are still checked like those of the groups before it.
  if (list.group == kHostGroups) {
    pass.firstUnreadGroupLine = note.lineNumber;
    pass.firstUnreadGroupName = list.header.groupName;
  }
  CheckFields(pass, note.lineNumber, note.text + 1, list.header.scan, true);
  CheckHeader(pass, note.lineNumber, list.header);
  // OnAnim closes a list after counting a line, so it would never close one that takes none.
  // Closing it here starts the watch for lines left out behind it.
  if (list.toRead == 0) CloseList(pass, false, false, 0);
}

void OnAnim(CheckPass& pass, const LineNote& note) {
  ListState& list = pass.list;
  ++list.read;
  // ranOn stays set: once a line breaks the list, later lines no longer count as meant for it,
  // even when they look like animations.
  if (!list.ranOn && ContinuesList(note.text)) {
    ++list.meant;
    list.lastMeantLine = note.lineNumber;
    CheckAnimLine(pass, note);
  } else {
    if (!list.ranOn) list.ranOnFirst = note.lineNumber;
    list.ranOn = true;
    list.ranOnLast = note.lineNumber;
    // Comes before SwallowHeader: this line uses up one of those the earlier lost group would have
    // taken, while a header then sets a fresh number for its own group. In the other order that
    // new number would start one too low.
    if (pass.outside.lostLinesLeft > 0) --pass.outside.lostLinesLeft;
    if (note.text[0] == '%') SwallowHeader(pass, note);
  }
  if (list.read == list.toRead) CloseList(pass, false, false, 0);
}

bool OnLineAfterList(CheckPass& pass, const LineNote& note) {
  LeftoverState& leftover = pass.leftover;
  if (!leftover.open) return false;
  if (!ContinuesList(note.text) || ReadsLikeLostHeader(note.text)) {
    CloseLeftover(pass);
    return false;
  }
  // Comments stay part of the run and return true, but are not counted, so the proposed
  // GroupAnimCount covers animation lines alone.
  if (LooksLikeAnim(note.text)) {
    if (leftover.lines++ == 0) leftover.first = note.lineNumber;
    leftover.last = note.lineNumber;
  }
  return true;
}

void FinishGroups(CheckPass& pass, bool endedAtCtrlZ, uint32_t ctrlZLine) {
  // A list closed with fileEnded set does not open leftover, so one still open at the next call
  // belongs to a list that had taken all its lines before the end.
  if (pass.list.open) CloseList(pass, true, endedAtCtrlZ, ctrlZLine);
  CloseLeftover(pass);
  CloseOutside(pass);
  // When reading stopped at the limit, the groups counted may not be all those in the file, so
  // comparing them with the game's number would mislead.
  if (pass.stoppedAtLimit) return;
  const uint32_t count = pass.groupsRead;
  const std::string has =
      "the file has " + Counted(count, "group") + ", the game has " + std::to_string(kHostGroups);
  if (count < kHostGroups) {
    // With 58 groups the text is "groups 59 to 61 keep", with 60 it is "group 61 keeps"; exactly
    // 61 gives no finding.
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
