/*
 * Compares two data files and renders the differences as lines of text or as one JSON document.
 * ReportDiff reads both tables, stops with kDiffUnreadable if either fails, and otherwise passes
 * them to DiffTables, whose list of changes feeds either form in the same order. For text,
 * ChangeLine puts the positions before the words from Describe; for JSON, DiffJson joins KindName
 * and ChangeFieldsJson. A new ChangeKind therefore needs a case in three switches: KindName,
 * Describe and ChangeFieldsJson. The helpers only build strings and leave the printing to the
 * caller.
 */
#include "tools/brenmoth-table/diff_report.h"

#include <cstdio>
#include <set>
#include <vector>

#include "tools/brenmoth-check/messages.h"
#include "tools/brenmoth-table/json_text.h"
#include "tools/brenmoth-table/table_diff.h"
#include "tools/brenmoth-table/table_reader.h"

namespace brenmoth::table {

namespace {

using check::Quoted;

// These words become the "kind" of a change in the JSON. DiffJson puts them between quotes without
// escaping, so they must hold no quote or backslash, and programs that read the output may depend
// on their spelling. The switch has no default, which lets a compiler warn about a kind without a
// case.
const char* KindName(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::GroupAdded:
      return "group-added";
    case ChangeKind::GroupRemoved:
      return "group-removed";
    case ChangeKind::GroupName:
      return "group-name";
    case ChangeKind::BlockName:
      return "block-name";
    case ChangeKind::ModelIndex:
      return "model-index";
    case ChangeKind::Count:
      return "count";
    case ChangeKind::AnimAdded:
      return "animation-added";
    case ChangeKind::AnimRemoved:
      return "animation-removed";
    case ChangeKind::AnimRenamed:
      return "animation-renamed";
    case ChangeKind::AnimId:
      return "animation-id";
    case ChangeKind::AnimFlags:
      return "animation-flags";
  }
  return "";
}

std::string Number(int64_t value) {
  return std::to_string(value);
}

// "AnimId 173, Flags 354".
std::string IdAndFlags(const AnimValue& anim) {
  return "AnimId " + Number(anim.id) + ", Flags " + Number(anim.flags);
}

// "block "ped", InitModelIndex 1, 3 animations".
std::string GroupSummary(const AnimGroupRecord& group) {
  return "block " + Quoted(group.blockName) + ", InitModelIndex " + Number(group.initModelIndex) +
         ", " + check::Counted(group.groupAnimCount, "animation");
}

// What the change does, in words.
std::string Describe(const Change& change, const Table& base, const Table& file) {
  // Both pairs are built before the switch, and a case takes the one it needs: a Count change from
  // 3 to 4 gives "GroupAnimCount 3 -> 4".
  const std::string from = " " + Quoted(change.beforeText) + " -> " + Quoted(change.afterText);
  const std::string by = " " + Number(change.beforeNumber) + " -> " + Number(change.afterNumber);
  const AnimValue& before = change.beforeAnim;
  const AnimValue& after = change.afterAnim;
  switch (change.kind) {
    case ChangeKind::GroupAdded:
      // Slots count from 1 and the vector from 0, so slot 5 is groups[4]. An added group is looked
      // up in the file and a removed one in the base, the table that holds it.
      return "group added (" + GroupSummary(file.groups[change.slot - 1]) + ")";
    case ChangeKind::GroupRemoved:
      return "group removed (it had " + GroupSummary(base.groups[change.slot - 1]) +
             "); the game keeps its own group " + Number(change.slot);
    case ChangeKind::GroupName:
      return "GroupName" + from;
    case ChangeKind::BlockName:
      return "BlockName" + from;
    case ChangeKind::ModelIndex:
      return "InitModelIndex" + by;
    case ChangeKind::Count:
      return "GroupAnimCount" + by;
    case ChangeKind::AnimAdded:
      return "animation " + Quoted(after.name) + " added (" + IdAndFlags(after) + ")";
    case ChangeKind::AnimRemoved:
      return "animation " + Quoted(before.name) + " removed (" + IdAndFlags(before) + ")";
    case ChangeKind::AnimRenamed:
      // A rename is shown with the id from before, while the id and flags changes below are shown
      // under the name from after.
      return "animation " + Quoted(before.name) + " (AnimId " + Number(before.id) +
             ") renamed to " + Quoted(after.name);
    case ChangeKind::AnimId:
      return "animation " + Quoted(after.name) + ": AnimId " + Number(before.id) + " -> " +
             Number(after.id);
    case ChangeKind::AnimFlags:
      return "animation " + Quoted(after.name) + " (AnimId " + Number(after.id) + "): Flags " +
             Number(before.flags) + " -> " + Number(after.flags);
  }
  return {};
}

// Gives, for example, "a.dat:12 b.dat:15: group 3 "ped": GroupAnimCount 3 -> 4", with the base's
// position ahead of the file's.
std::string ChangeLine(const Change& change, const Table& base, const Table& file) {
  return base.path + ":" + Number(change.baseLine) + " " + file.path + ":" +
         Number(change.fileLine) + ": group " + Number(change.slot) + " " +
         Quoted(change.groupName) + ": " + Describe(change, base, file) + "\n";
}

// The problems of a file that does not read as it looks, as warnings.
std::string WarningLines(const Table& table) {
  if (table.problemCount == 0) return {};
  std::string text;
  for (const Problem& problem : table.problems) {
    text += FormatProblem(table, problem, "warning") + "\n";
  }
  // The list can hold fewer problems than were counted: with 25 counted and 20 listed, this adds
  // "5 more like these". The test also keeps the unsigned subtraction from wrapping.
  if (table.problemCount > table.problems.size()) {
    text += table.path + ": warning: " + Number(table.problemCount - table.problems.size()) +
            " more like these\n";
  }
  return text + table.path +
         ": warning: the game reads this file otherwise than it looks; the changes below are "
         "what the game reads (brenmoth-check " +
         table.path + " shows how to fix each line)\n";
}

std::string Summary(const std::vector<Change>& changes) {
  if (changes.empty()) return "no changes\n";
  // A set, so that a group with several changes counts once: changes in slots 2, 2 and 5 give "3
  // changes in 2 groups".
  std::set<uint32_t> groups;
  for (const Change& change : changes) groups.insert(change.slot);
  return check::Counted(changes.size(), "change") + " in " +
         check::Counted(groups.size(), "group") + "\n";
}

std::string AnimJson(const AnimValue& anim) {
  return "{\"name\": " + JsonString(anim.name) + ", \"id\": " + Number(anim.id) +
         ", \"flags\": " + Number(anim.flags) + "}";
}

// Starts with a comma because it continues an object that DiffJson has already begun; unlike
// AnimJson's result, it is not a complete JSON value.
std::string GroupJson(const AnimGroupRecord& group) {
  return ", \"block\": " + JsonString(group.blockName) +
         ", \"initModelIndex\": " + Number(group.initModelIndex) +
         ", \"count\": " + Number(group.groupAnimCount);
}

// The fields of a change beyond those every change has.
std::string ChangeFieldsJson(const Change& change, const Table& base, const Table& file) {
  // Each case returns fields with a leading comma and no closing brace, which DiffJson adds after
  // them.
  switch (change.kind) {
    case ChangeKind::GroupAdded:
      return GroupJson(file.groups[change.slot - 1]);
    case ChangeKind::GroupRemoved:
      return GroupJson(base.groups[change.slot - 1]);
    case ChangeKind::GroupName:
    case ChangeKind::BlockName:
      return ", \"from\": " + JsonString(change.beforeText) +
             ", \"to\": " + JsonString(change.afterText);
    case ChangeKind::ModelIndex:
    case ChangeKind::Count:
      return ", \"from\": " + Number(change.beforeNumber) +
             ", \"to\": " + Number(change.afterNumber);
    case ChangeKind::AnimAdded:
      return ", \"animation\": " + AnimJson(change.afterAnim);
    case ChangeKind::AnimRemoved:
      return ", \"animation\": " + AnimJson(change.beforeAnim);
    case ChangeKind::AnimRenamed:
    case ChangeKind::AnimId:
    case ChangeKind::AnimFlags:
      // Both sides carry the whole animation even if a single field differs, so a consumer can
      // tell which animation is meant without looking it up.
      return ", \"from\": " + AnimJson(change.beforeAnim) +
             ", \"to\": " + AnimJson(change.afterAnim);
  }
  return {};
}

std::string WarningsJson(const Table& table, bool& first) {
  std::string text;
  for (const Problem& problem : table.problems) {
    text += std::string(first ? "\n" : ",\n") + "    {\"file\": " + JsonString(table.path) +
            ", \"line\": " + Number(problem.line) +
            ", \"message\": " + JsonString(problem.message) + "}";
    first = false;
  }
  return text;
}

std::string DiffJson(const Table& base, const Table& file, const std::vector<Change>& changes) {
  std::string text = "{\n  \"base\": " + JsonString(base.path) +
                     ",\n  \"file\": " + JsonString(file.path) + ",\n  \"changes\": [";
  for (std::size_t index = 0; index < changes.size(); ++index) {
    const Change& change = changes[index];
    // The separator goes before an entry, not after it, so the last one leaves no trailing comma,
    // which JSON does not allow.
    text += std::string(index == 0 ? "\n" : ",\n") + "    {\"kind\": \"" + KindName(change.kind) +
            "\", \"group\": " + Number(change.slot) +
            ", \"groupName\": " + JsonString(change.groupName) +
            ", \"baseLine\": " + Number(change.baseLine) +
            ", \"fileLine\": " + Number(change.fileLine) + ChangeFieldsJson(change, base, file) +
            "}";
  }
  // With no entries the bracket closes on the line that opened it, which gives an empty array.
  text += changes.empty() ? "],\n" : "\n  ],\n";
  bool first = true;
  std::string warnings = WarningsJson(base, first) + WarningsJson(file, first);
  // Here first is still true only if neither table had a problem to list, and the array then
  // closes at once.
  text += "  \"warnings\": [" + warnings + (first ? "]\n" : "\n  ]\n");
  return text + "}\n";
}

// Takes the place of the whole document when a file cannot be read: it has "error" but neither
// "changes" nor "warnings", so a consumer can tell failure by the key.
std::string UnreadableJson(const std::string& basePath, const std::string& filePath,
                           const std::string& message) {
  return "{\n  \"base\": " + JsonString(basePath) + ",\n  \"file\": " + JsonString(filePath) +
         ",\n  \"error\": " + JsonString(message) + "\n}\n";
}

}  // namespace

DiffReport ReportDiff(const std::string& basePath, const std::string& filePath, bool json) {
  DiffReport report;
  const TableReadResult base = ReadTable(basePath);
  const TableReadResult file = ReadTable(filePath);
  // The base is looked at first, so when both files fail only the base's message is reported.
  for (const TableReadResult* read : {&base, &file}) {
    if (read->outcome == TableRead::Read) continue;
    report.status = kDiffUnreadable;
    report.text = json ? UnreadableJson(basePath, filePath, read->message) : read->message + "\n";
    return report;
  }
  const std::vector<Change> changes = DiffTables(base.table, file.table);
  // The status depends on the changes alone: files with warnings but no changes still give
  // kDiffNoChanges, in text and JSON alike.
  report.status = changes.empty() ? kDiffNoChanges : kDiffChanges;
  if (json) {
    report.text = DiffJson(base.table, file.table, changes);
    return report;
  }
  // The warnings have to come first, as their closing line speaks of "the changes below".
  report.text = WarningLines(base.table) + WarningLines(file.table);
  for (const Change& change : changes) report.text += ChangeLine(change, base.table, file.table);
  report.text += Summary(changes);
  return report;
}

}  // namespace brenmoth::table
