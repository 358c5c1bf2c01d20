// The game's own table as a base for the check: the group of each slot, read
// from a file's text with the plug-in's reader, and how the file's names
// compare with it.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace brenmoth::check {

struct BaseGroup {
  std::string name;
  int32_t initModelIndex = 0;
  uint32_t line = 0;  // of its header in the base's text
};

struct Base {
  std::string name;                        // for messages
  std::vector<BaseGroup> groups;           // by slot
  std::map<std::string, uint32_t> slotOf;  // the first slot of each name
  std::set<std::string> blockNames;
};

// The groups of the base's text as the game reads it on Windows (CR LF as LF,
// nothing after a Ctrl-Z).
Base ReadBase(const std::string& text, const std::string& name);

// Whether `written` reads like a slip of the keyboard for `meant`: a letter
// left out, added, changed or two swapped (two of these for longer names), or
// only letters of another case.
bool IsNearMiss(const std::string& written, const std::string& meant);

}  // namespace brenmoth::check
