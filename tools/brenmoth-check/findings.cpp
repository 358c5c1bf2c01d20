/*
 * Holds the severity and summary wording of each kind of finding, and does the counting behind the
 * sink. Add and Count raise the same counter per kind, but only Add stores a message, and only for
 * the first five of a kind. Finish turns the counters into totals per severity, adds one summary
 * for each kind that went past five, and sorts everything by line. It moves the findings into the
 * report, so it belongs after the last Add or Count.
 */
#include "tools/brenmoth-check/findings.h"

#include <algorithm>

namespace brenmoth::check {

namespace {

struct KindFacts {
  Severity severity;
  const char* summary;  // what the hidden findings of the kind are about
};

// Indexed by the value of Kind, so the rows must stand in the enum's order. A forgotten row still
// compiles: the last entry is then zeroed, with a null summary, and the rows after the gap
// describe the wrong kinds.
constexpr std::array<KindFacts, static_cast<std::size_t>(Kind::Count)> kKinds = {{
    {Severity::Error, "the file is UTF-16"},
    {Severity::Note, "a byte-order mark"},
    {Severity::Note, "an empty file"},
    {Severity::Note, "fewer groups than the game's"},
    {Severity::Error, "more groups than the game reads"},
    {Severity::Error, "the plug-in stops reading"},
    {Severity::Error, "a Ctrl-Z that hides lines from the game"},
    {Severity::Note, "a Ctrl-Z at the end of the file"},
    {Severity::Error, "the check ran out of memory"},
    {Severity::Warning, "lines longer than 511 characters"},
    {Severity::Warning, "NUL bytes"},
    {Severity::Warning, "control bytes read as blanks"},
    {Severity::Warning, "bytes from 0x80 read as blanks"},
    {Severity::Error, "CR without LF inside a line"},
    {Severity::Warning, "CR without LF between comments"},
    {Severity::Error, "names longer than 49 characters"},
    {Severity::Error, "numbers that do not fit in 32 bits"},
    {Severity::Error, "fields missing or not numbers"},
    {Severity::Error, "fields the game ignores"},
    {Severity::Warning, "comments after a line's fields"},
    {Severity::Error, "negative GroupAnimCount"},
    {Severity::Warning, "GroupAnimCount above 500"},
    {Severity::Error, "group names used twice"},
    {Severity::Error, "group names other than the game's for their slot"},
    {Severity::Error, "comment lines read as animations"},
    {Severity::Error, "empty lines read as animations"},
    {Severity::Error, "ends of long lines read as animations"},
    {Severity::Error, "animation lists that run on"},
    {Severity::Error, "headers swallowed by a list"},
    {Severity::Error, "lists cut short by the end of the file"},
    {Severity::Error, "animation lines left out of their list"},
    {Severity::Warning, "AnimId outside the usual range"},
    {Severity::Warning, "AnimId used twice in a group"},
    {Severity::Warning, "Flags beyond 16 bits"},
    {Severity::Error, "group headers the game does not see"},
    {Severity::Error, "animation lines outside every group"},
    {Severity::Warning, "lines outside every group"},
}};

// The line a finding is ordered by: the whole file's findings last.
uint32_t OrderOf(const Finding& finding) {
  return finding.line == 0 ? UINT32_MAX : finding.line;
}

}  // namespace

Severity SeverityOf(Kind kind) {
  return kKinds[static_cast<std::size_t>(kind)].severity;
}

void FindingSink::Add(Kind kind, uint32_t line, std::string message) {
  // Dropped findings return before any counter is touched, so they are missing from the totals
  // too.
  if (Drops(kind)) return;
  if (!Shows(kind)) {
    Count(kind, line);
    return;
  }
  ++perKind_[Index(kind)].count;
  findings_.push_back({line, SeverityOf(kind), std::move(message)});
}

void FindingSink::Count(Kind kind, uint32_t line) {
  if (Drops(kind)) return;
  PerKind& counted = perKind_[Index(kind)];
  // True once per kind, for the sixth finding, whose line opens the hidden range. The first five
  // must come through Add, or the number of hidden ones would be wrong.
  if (counted.count++ == kShownPerKind) counted.firstHidden = line;
  counted.lastHidden = std::max(counted.lastHidden, line);
}

void FindingSink::Finish(CheckReport& report) {
  for (std::size_t index = 0; index < perKind_.size(); ++index) {
    const PerKind& counted = perKind_[index];
    // Hidden findings are included here: 8 errors of one kind add 8, though 5 are shown and a
    // summary says "3 more like this".
    report.counts[static_cast<int>(kKinds[index].severity)] += counted.count;
    if (counted.count <= kShownPerKind) continue;
    const std::size_t hidden = counted.count - kShownPerKind;
    std::string message = std::to_string(hidden) + " more like this";
    // Stays 0 when the hidden findings concern the whole file; then no line is named.
    if (counted.lastHidden != 0) {
      message += counted.firstHidden == counted.lastHidden
                     ? " on line " + std::to_string(counted.firstHidden)
                     : " on lines " + std::to_string(counted.firstHidden) + " to " +
                           std::to_string(counted.lastHidden);
    }
    message += std::string(" (") + kKinds[index].summary + ")";
    findings_.push_back({counted.firstHidden, kKinds[index].severity, std::move(message)});
  }
  // Stable, so findings on one line keep the order they were added in, and a summary follows the
  // shown findings of its line.
  std::stable_sort(findings_.begin(), findings_.end(),
                   [](const Finding& a, const Finding& b) { return OrderOf(a) < OrderOf(b); });
  report.findings = std::move(findings_);
}

}  // namespace brenmoth::check
