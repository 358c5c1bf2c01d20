// brenmoth-check FILE: lists what is wrong with an anim-group data file.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "tools/brenmoth-check/check.h"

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
    try {
      app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
      return app.exit(error) == 0 ? 0 : kCannotCheck;
    }
    return CheckAndPrint(path);
  } catch (const std::bad_alloc&) {
    std::fputs("brenmoth-check: out of memory; the file is too large to check fully\n", stdout);
  } catch (const std::exception& error) {
    std::printf("brenmoth-check: %s\n", error.what());
  }
  return kCannotCheck;
}
