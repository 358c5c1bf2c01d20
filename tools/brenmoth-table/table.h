// A data file as the game reads it, for comparing and combining files: the
// groups the plug-in's reader makes of it, and where each of their lines
// stands in the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "anim_plugin/anim_data.h"

namespace brenmoth::table {

// The game's own number of groups: slot i of a file is the game's group i.
constexpr uint32_t kGameGroups = 61;

// Where a header or animation line stands, and its text as written (without
// its line end), kept in the table's `lineText`.
struct LinePlace {
  uint32_t line = 0;
  uint32_t textAt = 0;
  uint32_t textLength = 0;
};

// The bytes of the file, as the game's C runtime gives them, that belong to
// no group: what stands between one group's last animation line and the next
// header (comments, blank lines). Offsets into that byte stream.
struct Gap {
  uint64_t begin = 0;
  uint64_t end = 0;
};

struct GroupPlace {
  LinePlace header;
  std::vector<LinePlace> anims;  // one per animation the game reads
  Gap before;                    // the lines between the previous group and this header
};

// A problem that makes the file read otherwise than it looks.
struct Problem {
  uint32_t line = 0;  // 0: the file as a whole
  std::string message;
};

struct Table {
  std::string path;
  GroupList groups;                // as the plug-in reads them
  std::vector<GroupPlace> places;  // one per group
  std::string lineText;            // the texts LinePlace points into
  Gap after;                       // the lines after the last group's list
  uint32_t lastLine = 0;           // the number of the file's last line
  bool crLf = false;               // its lines end with CR LF
  bool translated = false;         // text mode changes its bytes (CR or Ctrl-Z bytes)
  // The first problems found, and how many there were in all.
  std::vector<Problem> problems;
  std::size_t problemCount = 0;
};

// The text of a header or animation line as written.
inline std::string_view TextOf(const Table& table, const LinePlace& place) {
  return std::string_view(table.lineText).substr(place.textAt, place.textLength);
}

// An animation as the game finds it: its name, id and the 16 bits of flags
// the game reads.
struct AnimValue {
  std::string_view name;
  int32_t id = 0;
  uint16_t flags = 0;
  bool operator==(const AnimValue&) const = default;
};

inline AnimValue AnimOf(const AnimGroupRecord& group, std::size_t index) {
  return {group.animNamePointers[index], group.animDescriptors[index].animId,
          group.animDescriptors[index].flags};
}

// The header's fields but its count.
struct HeaderValue {
  std::string_view name;
  std::string_view block;
  int32_t initModelIndex = 0;
  bool operator==(const HeaderValue&) const = default;
};

inline HeaderValue HeaderOf(const AnimGroupRecord& group) {
  return {group.groupName, group.blockName, group.initModelIndex};
}

}  // namespace brenmoth::table
