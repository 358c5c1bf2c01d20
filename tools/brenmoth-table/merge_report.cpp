/*
 * Takes a three-way merge from reading the inputs to writing the output, gathering the text for
 * the user on the way. ReportMerge passes a row of gates in order: all three files read, none has
 * problems, no conflict is left unsettled, and the result keeps within the reader's limit.
 * WriteMergedFile is called only after the last gate, so the returns before it leave the output
 * untouched. Text is only ever appended, so the lines on settled conflicts stay ahead of a later
 * error or the success line.
 */
#include "tools/brenmoth-table/merge_report.h"

#include "anim_plugin/data_reader.h"
#include "tools/brenmoth-check/messages.h"
#include "tools/brenmoth-table/merged_file.h"
#include "tools/brenmoth-table/table_reader.h"

namespace brenmoth::table {

namespace {

constexpr const char* kNothingWritten = "brenmoth-merge: nothing written";

// The problems of one input, as errors; true when it has any.
bool AddProblems(const Table& table, const std::vector<Problem>& more, std::string& text) {
  for (const Problem& problem : table.problems) {
    text += FormatProblem(table, problem, "error") + "\n";
  }
  if (table.problemCount > table.problems.size()) {
    text += table.path + ": error: " + std::to_string(table.problemCount - table.problems.size()) +
            " more like these\n";
  }
  for (const Problem& problem : more) text += FormatProblem(table, problem, "error") + "\n";
  // An input without problems has added nothing to the text by this point.
  if (table.problemCount == 0 && more.empty()) return false;
  text += table.path +
          ": error: the game reads this file otherwise than it looks, so its changes cannot be "
          "told (fix it first; brenmoth-check " +
          table.path + " shows how)\n";
  return true;
}

std::string ConflictLine(const MergeRequest& request, const Conflict& conflict, const char* label) {
  return request.ours + ":" + std::to_string(conflict.oursLine) + " " + request.theirs + ":" +
         std::to_string(conflict.theirsLine) + ": " + label + ": group " +
         std::to_string(conflict.slot) + " " + check::Quoted(conflict.groupName) + ": " +
         conflict.what + "\n";
}

const char* SideName(Prefer prefer) {
  return prefer == Prefer::Ours ? "ours" : "theirs";
}

}  // namespace

MergeReport ReportMerge(const MergeRequest& request) {
  MergeReport report;
  const TableReadResult base = ReadTable(request.base);
  const TableReadResult ours = ReadTable(request.ours);
  const TableReadResult theirs = ReadTable(request.theirs);
  bool bad = false;
  // The loop does not stop at the first failure, so one run names every input that cannot be read.
  for (const TableReadResult* read : {&base, &ours, &theirs}) {
    if (read->outcome == TableRead::Read) continue;
    report.text += read->message + "\n";
    bad = true;
  }
  if (!bad) {
    bad = AddProblems(base.table, {}, report.text);
    // AddProblems stands to the left of || so that it runs even when bad is already true; the
    // other way round, a problem in the base would keep those of the two sides from being listed.
    bad = AddProblems(ours.table, SlotNameProblems(base.table, ours.table), report.text) || bad;
    bad = AddProblems(theirs.table, SlotNameProblems(base.table, theirs.table), report.text) || bad;
  }
  if (bad) {
    report.status = kMergeFailed;
    report.text += std::string(kNothingWritten) + "\n";
    return report;
  }

  const MergeResult merged = MergeTables(base.table, ours.table, theirs.table, request.prefer);
  const char* label = request.prefer == Prefer::Neither ? "conflict"
                      : request.prefer == Prefer::Ours  ? "settled for ours"
                                                        : "settled for theirs";
  // Conflicts are listed even when --prefer settled them, so the user can see where the other
  // side's version was dropped.
  for (const Conflict& conflict : merged.conflicts) {
    report.text += ConflictLine(request, conflict, label);
  }
  if (!merged.conflicts.empty() && request.prefer == Prefer::Neither) {
    report.status = kMergeConflicts;
    report.text += "brenmoth-merge: " + check::Counted(merged.conflicts.size(), "conflict") +
                   ", nothing written (choose a side with --prefer ours or --prefer theirs, or "
                   "change one of the files so both agree)\n";
    return report;
  }
  // A result of exactly the limit passes. The test comes before the writing, so a file too long
  // for Brenmoth never replaces the output.
  if (merged.animLines > kReadLimits.animLines) {
    report.status = kMergeFailed;
    report.text +=
        request.output + ": error: the merged file would hold " + std::to_string(merged.animLines) +
        " animation lines, and Brenmoth reads at most " + std::to_string(kReadLimits.animLines) +
        " (leave some out of one side)\n" + kNothingWritten + "\n";
    return report;
  }
  // An empty string means success, anything else is the message to show. The base is opened again
  // in there to copy its lines outside the groups, so its path must still lead to the same file.
  const std::string failure = WriteMergedFile(request.output, base.table, merged);
  if (!failure.empty()) {
    report.status = kMergeFailed;
    report.text += failure + "\n" + kNothingWritten + "\n";
    return report;
  }
  // Conflicts that get this far were settled by --prefer; they are counted in the closing line,
  // and the status stays kMergeWritten.
  std::string settled;
  if (!merged.conflicts.empty()) {
    settled = ", " + check::Counted(merged.conflicts.size(), "conflict") + " settled for " +
              SideName(request.prefer);
  }
  report.text += request.output + ": written: " + check::Counted(merged.groups.size(), "group") +
                 ", with the changes of " + request.ours + " and " + request.theirs + settled +
                 "\n";
  return report;
}

}  // namespace brenmoth::table
