// Brenmoth's template for the simulated title V, as the file format lays it down: the comment
// lines, then each of the host's own groups with its animations, with LF line ends (a Windows
// build writes the file in text mode, so each LF reaches the disk as CR LF).
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host_sim/core/anim_groups.h"

namespace rules {

inline const char* const kCommentLines[] = {
    "# Usage: %man ped    1  173",
    "# man - GroupName, ped - BlockName, 1 - InitModelIndex, 173 - GroupAnimCount",
    "# then there's a list of animations with id and flags(173 lines, ids from 0 to 172).",
    "# To add another animation, increase GroupAnimCount and add animation name at the end of "
    "the list.",
    "# For example: ",
    "# %man ped    1  174",
    "# ..................",
    "# walk_civi 173 354",
    "# now you can use id 173 in game.",
    "# DON'T FORGET TO INCREASE GroupAnimCount!"};

// The template of a table of groups, formatted here with the C library's
// field widths as the file format lays them down.
inline std::string ExpectedTemplateOf(const std::vector<hostsim::BuiltInGroup>& groups) {
  std::string text;
  for (const char* line : kCommentLines) text += std::string(line) + "\n";
  text += "\n";
  char line[256];
  for (const hostsim::BuiltInGroup& group : groups) {
    std::snprintf(line, sizeof line, "%%%s %s%5d%5d\n", group.name.c_str(), group.block.c_str(),
                  group.initModelIndex, static_cast<int32_t>(group.anims.size()));
    text += line;
    for (const hostsim::BuiltInAnim& anim : group.anims) {
      const int width = std::max(45 - static_cast<int>(anim.name.size()), 0);
      std::snprintf(line, sizeof line, "%s%*d%45u\n", anim.name.c_str(), width, anim.id,
                    static_cast<unsigned>(anim.flags));
      text += line;
    }
    text += "\n";
  }
  return text;
}

// The template of the simulated host.
inline std::string ExpectedTemplate() {
  return ExpectedTemplateOf(hostsim::BuiltInAnimGroups());
}

// The same text with the line ends a Windows program writes in text mode.
inline std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace rules
