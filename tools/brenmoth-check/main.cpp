// brenmoth-check FILE: lists what is wrong with an anim-group data file.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "tools/brenmoth-check/check.h"
#include "tools/brenmoth-table/diff_report.h"

namespace {

// Exit status when the file cannot be read or checked, and for a command
// line that names no file to check.
constexpr int kCannotCheck = 2;

// Checks the file and prints the findings and the summary.
int CheckAndPrint(const std::string& path) {
  const brenmoth::check::CheckReport report = brenmoth::check::CheckDataFile(path);
  for (const brenmoth::check::Finding& finding : report.findings) {
    std::printf("%s\n", brenmoth::check::FormatFinding(path, finding).c_str());
  }
  std::printf("%s\n", brenmoth::check::FormatSummary(path, report).c_str());
  return brenmoth::check::ExitCodeOf(report);
}

// Prints what FILE changes against BASE.
int DiffAndPrint(const std::string& basePath, const std::string& path, bool json) {
  const brenmoth::table::DiffReport report = brenmoth::table::ReportDiff(basePath, path, json);
  std::fputs(report.text.c_str(), stdout);
  return report.status;
}

}  // namespace

int main(int argc, char** argv) {
  // Whatever happens, the program ends with 0, 1 or 2 and says why.
  try {
    CLI::App app{
        "Checks an anim-group data file (Brenmoth.dat) the way the game reads it on Windows and "
        "lists every problem with its line number.\nExit status: 0 sound, 1 errors, 2 the file "
        "cannot be read or checked fully."};
    app.set_version_flag("--version", "brenmoth-check " RELEASE_VERSION);
    std::string path;
    app.add_option("FILE", path, "The data file to check")->required();
    std::string basePath;
    bool json = false;
    CLI::Option* diff = app.add_option(
        "--diff", basePath,
        "Instead of checking FILE, list what it changes against BASE, group by group (exit "
        "status: 0 no changes, 1 changes, 2 a file cannot be read)");
    diff->type_name("BASE");
    app.add_flag("--json", json, "With --diff: the changes as JSON")->needs(diff);
    try {
      app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
      return app.exit(error) == 0 ? 0 : kCannotCheck;
    }
    if (*diff) return DiffAndPrint(basePath, path, json);
    return CheckAndPrint(path);
  } catch (const std::bad_alloc&) {
    std::fputs("brenmoth-check: out of memory; the file is too large to check fully\n", stdout);
  } catch (const std::exception& error) {
    std::printf("brenmoth-check: %s\n", error.what());
  }
  return kCannotCheck;
}
