// brenmoth-merge BASE OURS THEIRS --output OUT: both files' changes to BASE in
// one file, or, where they change one thing differently, every conflict and
// nothing written.
#pragma once

#include <string>

#include "tools/brenmoth-table/table_merge.h"

namespace brenmoth::table {

// Exit status: written, conflicts (nothing written), a file that cannot be
// read, does not read as it looks, or cannot be written.
constexpr int kMergeWritten = 0;
constexpr int kMergeConflicts = 1;
constexpr int kMergeFailed = 2;

struct MergeRequest {
  std::string base;
  std::string ours;
  std::string theirs;
  std::string output;
  Prefer prefer = Prefer::Neither;
};

struct MergeReport {
  int status = kMergeWritten;
  std::string text;  // what to print, every line ended by "\n"
};

MergeReport ReportMerge(const MergeRequest& request);

}  // namespace brenmoth::table
