// brenmoth-check FILE [--base BASE]: lists what is wrong with an anim-group
// data file, and with BASE, which group names are not the game's.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <utility>

#include "tools/brenmoth-check/check.h"
#include "tools/brenmoth-table/diff_report.h"

namespace {

// Exit status when the file cannot be read or checked, and for a command
// line that names no file to check.
constexpr int kCannotCheck = 2;

// The whole of a file's bytes into `text`; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  char chunk[65536];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
  const bool read = std::ferror(file) == 0;
  std::fclose(file);
  return read;
}

// Checks the file and prints the findings and the summary.
int CheckAndPrint(const std::string& path, const brenmoth::check::CheckOptions& options) {
  const brenmoth::check::CheckReport report = brenmoth::check::CheckDataFile(path, options);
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
        "cannot be read or checked fully, or the base cannot be used."};
    app.set_version_flag("--version", "brenmoth-check " RELEASE_VERSION);
    std::string path;
    std::string basePath;
    app.add_option("FILE", path, "The data file to check")->required();
    CLI::Option* base = app.add_option(
        "--base", basePath,
        "The game's own table, as the plug-in's template writes it (the Brenmoth.dat "
        "the game's first start wrote): every group's name is compared with the "
        "game's name for its place");
    std::string diffBase;
    bool json = false;
    CLI::Option* diff = app.add_option(
        "--diff", diffBase,
        "Instead of checking FILE, list what it changes against BASE, group by group (exit "
        "status: 0 no changes, 1 changes, 2 a file cannot be read)");
    diff->type_name("BASE")->excludes(base);
    app.add_flag("--json", json, "With --diff: the changes as JSON")->needs(diff);
    try {
      app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
      return app.exit(error) == 0 ? 0 : kCannotCheck;
    }
    if (*diff) return DiffAndPrint(diffBase, path, json);
    brenmoth::check::CheckOptions options;
    if (!basePath.empty()) {
      brenmoth::check::BaseTable base{{}, basePath};
      if (!ReadWholeFile(basePath, base.baseText)) {
        std::printf(
            "%s: cannot be read, so the group names cannot be compared with it (give "
            "--base the Brenmoth.dat the game wrote on its first start)\n",
            basePath.c_str());
        return kCannotCheck;
      }
      options.base = std::move(base);
    }
    return CheckAndPrint(path, options);
  } catch (const std::bad_alloc&) {
    std::fputs("brenmoth-check: out of memory; the file is too large to check fully\n", stdout);
  } catch (const std::exception& error) {
    std::printf("brenmoth-check: %s\n", error.what());
  }
  return kCannotCheck;
}
