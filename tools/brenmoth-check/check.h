// brenmoth-check: what is wrong with an anim-group data file, line by line,
// as the game reads it on Windows with the plug-in's own reader.
#pragma once

#include <optional>
#include <string>

#include "tools/brenmoth-check/report.h"

namespace brenmoth::check {

// The game's own table, to compare the file's group names with: the text of
// a file as the plug-in's template writes it (the one the game's first start
// writes, or one taken from the game's program file), and what messages
// call it (a path, or where it came from).
struct BaseTable {
  std::string baseText;
  std::string baseName;
};

struct CheckOptions {
  std::optional<BaseTable> base;  // none: names are checked only against each other
};

// Reads the file as the game does on Windows (the C runtime's text mode, the
// plug-in's reader) and lists every problem found. Memory stays bounded
// whatever the file's size; running out of it ends the check early.
CheckReport CheckDataFile(const std::string& path, const CheckOptions& options = {});

// 0: sound (warnings and notes allowed), 1: errors, 2: the file cannot be
// read or checked fully, or the base given cannot be used.
int ExitCodeOf(const CheckReport& report);

// "path:line: error: message", as compilers print it.
std::string FormatFinding(const std::string& path, const Finding& finding);

// "path: 2 errors, 1 warning, 0 notes (61 groups)", and whether the group
// names were compared with the game's.
std::string FormatSummary(const std::string& path, const CheckReport& report);

}  // namespace brenmoth::check
