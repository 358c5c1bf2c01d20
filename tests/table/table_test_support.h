// A small data file in the template's shape, the edits a mod makes to it, and
// the files' tables in a compact text form, for the diff and merge tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/anim/anim_test_support.h"
#include "tests/scratch_folder.h"
#include "tools/brenmoth-table/table_reader.h"

namespace table_test {

using anim_test::ReadBytes;
using anim_test::WriteBytes;
using test_support::ScratchFolder;

// Three groups with their line numbers: "man" on line 4 (animations on lines
// 5 to 7), "courier" on line 9 (10, 11), "bike" on line 13 (14); each list is
// followed by an empty line.
inline std::vector<std::string> BaseLines() {
  return {"# Usage: %man ped    1  173",
          "# a comment the merge keeps",
          "",
          "%man ped 1 3",
          "stride 0 1499",
          "amble 1 2022",
          "jog 2 468",
          "",
          "%courier harbour -1 2",
          "amble 0 15123",
          "run 1 100",
          "",
          "%bike ped 3 1",
          "ride 0 7",
          ""};
}

using Lines = std::vector<std::string>;

// Line `number` (from 1) becomes `text`.
inline void Set(Lines& lines, int number, const std::string& text) {
  lines.at(number - 1) = text;
}
// `text` becomes a line of its own after line `number`.
inline void InsertAfter(Lines& lines, int number, const std::string& text) {
  lines.insert(lines.begin() + number, text);
}
// Lines `first` to `last` are deleted.
inline void Erase(Lines& lines, int first, int last) {
  lines.erase(lines.begin() + first - 1, lines.begin() + last);
}

// The lines as a file's text, each ended by `lineEnd`.
inline std::string TextOf(const Lines& lines, const std::string& lineEnd = "\n") {
  std::string text;
  for (const std::string& line : lines) text += line + lineEnd;
  return text;
}

// The base's lines after `edit`, as text.
inline std::string Edited(const std::function<void(Lines&)>& edit) {
  Lines lines = BaseLines();
  edit(lines);
  return TextOf(lines);
}

// "name/block/init/count[anim:id:flags,...]" per group, groups joined by " | ".
inline std::string Describe(const brenmoth::table::Table& table) {
  std::string text;
  for (const brenmoth::AnimGroupRecord& group : table.groups) {
    if (!text.empty()) text += " | ";
    text += std::string(group.groupName) + "/" + group.blockName + "/" +
            std::to_string(group.initModelIndex) + "/" + std::to_string(group.groupAnimCount) + "[";
    for (std::size_t index = 0; index < group.animDescriptors.size(); ++index) {
      if (index > 0) text += ",";
      text += std::string(group.animNamePointers[index]) + ":" +
              std::to_string(group.animDescriptors[index].animId) + ":" +
              std::to_string(group.animDescriptors[index].flags);
    }
    text += "]";
  }
  return text;
}

// The table of a file that must read as it looks.
inline brenmoth::table::Table TableOf(const std::string& path) {
  brenmoth::table::TableReadResult read = brenmoth::table::ReadTable(path);
  EXPECT_EQ(read.outcome, brenmoth::table::TableRead::Read) << read.message;
  EXPECT_EQ(read.table.problemCount, 0u)
      << (read.table.problems.empty() ? "" : read.table.problems[0].message);
  return std::move(read.table);
}

// Every occurrence of `from` in `text` replaced by `to`.
inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

}  // namespace table_test
