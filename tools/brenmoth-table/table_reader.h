// Reads a data file into a Table the way the game reads it on Windows: the C
// runtime's text mode (brenmoth-check's translation) and the plug-in's own
// reader. Notes every line that makes the file read otherwise than it looks,
// so that a file is compared or combined only as its writer meant it.
#pragma once

#include <string>

#include "tools/brenmoth-table/table.h"

namespace brenmoth::table {

enum class TableRead {
  Read,        // the table is as the game reads it; `problems` says whether it reads as meant
  Unreadable,  // the file cannot be opened or read, is empty, or is not plain text
};

struct TableReadResult {
  TableRead outcome = TableRead::Read;
  std::string message;  // why it is unreadable: "PATH: what is wrong (what to do)"
  Table table;
};

// Problems kept whole per file; the rest are only counted.
constexpr std::size_t kProblemsShown = 10;

TableReadResult ReadTable(const std::string& path);

// "PATH:LINE: error: MESSAGE" for a problem of the table's file.
std::string FormatProblem(const Table& table, const Problem& problem, const char* severity);

}  // namespace brenmoth::table
