// brenmoth-check: what is wrong with an anim-group data file, line by line,
// as the plug-in's own reader sees it.
#pragma once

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
  bool readable = true;
  uint32_t groups = 0;
  std::vector<Finding> findings;  // ordered by line, those of the whole file last
};

// Reads the file with the plug-in's reader and lists every problem found.
CheckReport CheckDataFile(const std::string& path);

// 0: sound (warnings and notes allowed), 1: errors, 2: the file cannot be read.
int ExitCodeOf(const CheckReport& report);

// "path:line: error: message", as compilers print it.
std::string FormatFinding(const std::string& path, const Finding& finding);

// "path: 2 errors, 1 warning, 0 notes (61 groups)".
std::string FormatSummary(const std::string& path, const CheckReport& report);

}  // namespace brenmoth::check
