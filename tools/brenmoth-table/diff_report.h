// brenmoth-check --diff BASE FILE: what FILE changes against BASE, as lines
// that name both files' lines, or as JSON for mod managers.
#pragma once

#include <string>

namespace brenmoth::table {

// Exit status: no changes, changes, a file that cannot be read.
constexpr int kDiffNoChanges = 0;
constexpr int kDiffChanges = 1;
constexpr int kDiffUnreadable = 2;

struct DiffReport {
  int status = kDiffNoChanges;
  std::string text;  // what to print, every line ended by "\n"
};

DiffReport ReportDiff(const std::string& basePath, const std::string& filePath, bool json);

}  // namespace brenmoth::table
