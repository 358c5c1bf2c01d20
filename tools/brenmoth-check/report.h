// What a check of an anim-group data file found: its findings and their counts. On its own so
// the record of findings can fill it without the check that runs it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brenmoth::check {

enum class Severity { Error, Warning, Note };

// One problem; line 0 stands for the file as a whole.
struct Finding {
  uint32_t line;
  Severity severity;
  std::string message;
};

struct CheckReport {
  bool readable = true;    // false: the file cannot be opened or read
  std::string unreadable;  // why not, when not readable
  bool complete = true;    // false: the check stopped early (its last finding says why)
  uint32_t groups = 0;     // the groups the game reads
  // Ordered by line, those of the whole file last. After a few findings of
  // one kind, one more stands for the rest of that kind.
  std::vector<Finding> findings;
  std::size_t counts[3] = {};  // findings of each severity, the summarised ones included
  // Whether each group's name was compared with the game's name for its
  // slot; when a base was given but could not be used, why not.
  bool namesCompared = false;
  std::string baseUnusable;
};

}  // namespace brenmoth::check
