// One check of one file: what the checks keep from line to line while the
// plug-in's reader goes through the file once. Everything here is bounded
// by the plug-in's own limits, whatever the file's size.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "anim_plugin/data_reader.h"
#include "tools/brenmoth-check/base_table.h"
#include "tools/brenmoth-check/findings.h"

namespace brenmoth::check {

// The bytes of the physical line being read, gathered from its pieces.
struct LineBytes {
  uint32_t line = 0;
  uint32_t length = 0;       // bytes before its newline
  bool readsFields = false;  // a piece of it was read as a header or anim line
  bool skipsMark = false;    // its first three bytes are the file's UTF-8 mark
  uint32_t nulColumn = 0;    // the first of each kind, from 1; 0 for none
  bool nulExplained = false;
  uint32_t controlColumn = 0;
  unsigned char controlByte = 0;
  uint32_t highColumn = 0;
  std::string highBytes;  // the byte from 0x80 and those that continue it
  uint32_t loneCrColumn = 0;
  bool textAfterLoneCr = false;     // a CR alone is followed by text other than a comment
  bool commentAfterLoneCr = false;  // ... by a comment
  bool seekingAfterLoneCr = false;  // a CR alone was met; the byte after its blanks is pending
};

// A line inside an animation list that holds no animation, though the game
// reads it as one: an empty line, a comment, or the rest of a long line.
struct ListGap {
  uint32_t line;
  Kind kind;
  uint32_t readAs;  // the animation the game takes it for, from 1
};

// The group whose animation list the reader is taking.
struct ListState {
  bool open = false;
  uint32_t group = 0;  // index, from 0
  uint32_t headerLine = 0;
  std::string name;  // quoted, for messages
  HeaderFields header;
  std::string headerText;  // as the game reads it, for messages
  uint32_t toRead = 0;     // lines the game takes for it
  uint32_t read = 0;
  uint32_t lastReadLine = 0;
  // The list the modder wrote: its animation lines, and the lines between
  // them that hold none. It ends where the reader's lines stop continuing it
  // (a header, or a line that reads like one), or with the lines the reader
  // takes: those right after it that look like animations still belong to it.
  uint32_t anims = 0;
  uint32_t firstAnimLine = 0;
  uint32_t lastAnimLine = 0;
  std::vector<ListGap> gaps;  // the first `interior` stand between animation lines
  std::size_t interior = 0;
  bool ended = false;       // the written list ended before the reader's lines did
  uint32_t ranOnFirst = 0;  // then the lines taken after it
  std::vector<std::pair<int32_t, uint32_t>> ids;  // AnimId and line, for ids used twice
};

// The lines right after a list that look like more of its animations.
struct LeftoverState {
  bool open = false;
  ListState list;  // the list they follow, closed
  uint32_t lines = 0;
  uint32_t first = 0;
  uint32_t last = 0;
  // Comment lines among them, before the last: a count raised over them
  // would read them as animations.
  uint32_t comments = 0;
  uint32_t firstComment = 0;
  uint32_t pendingComments = 0;  // since the last of them
  uint32_t firstPendingComment = 0;
};

// Lines outside every group.
struct OutsideState {
  uint32_t lostLinesLeft = 0;  // lines still belonging to a group the game lost
  uint32_t runFirst = 0;       // consecutive animation-like lines
  uint32_t runLast = 0;
  uint32_t runLines = 0;
  uint32_t commentedHeaderLine = 0;  // the comment line just before, if it reads like a header
  std::string commentedHeader;
};

struct CheckPass {
  explicit CheckPass(FindingSink& findings) : sink(findings) {}

  FindingSink& sink;
  bool fileHasMark = false;  // a UTF-8 byte-order mark
  LineBytes bytes;
  ListState list;
  LeftoverState leftover;
  OutsideState outside;
  uint32_t groupsRead = 0;
  std::map<std::string, uint32_t> groupNameLines;
  std::set<std::string> blockNames;   // of the headers read
  uint32_t firstUnreadGroupLine = 0;  // the header of the group after the game's 61
  std::string firstUnreadGroupName;
  bool stoppedAtLimit = false;
  uint32_t lastLine = 0;       // the last line taken
  const Base* base = nullptr;  // the game's table, when given
};

}  // namespace brenmoth::check
