// brenmoth-check FILE: lists what is wrong with an anim-group data file.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "tools/brenmoth-check/check.h"

int main(int argc, char** argv) {
  CLI::App app{
      "Checks an anim-group data file (Brenmoth.dat) the way the game reads it and lists every "
      "problem with its line number.\nExit status: 0 sound, 1 errors, 2 the file cannot be read."};
  std::string path;
  app.add_option("FILE", path, "The data file to check")->required();
  CLI11_PARSE(app, argc, argv);

  const brenmoth::check::CheckReport report = brenmoth::check::CheckDataFile(path);
  for (const brenmoth::check::Finding& finding : report.findings) {
    std::printf("%s\n", brenmoth::check::FormatFinding(path, finding).c_str());
  }
  std::printf("%s\n", brenmoth::check::FormatSummary(path, report).c_str());
  return brenmoth::check::ExitCodeOf(report);
}
