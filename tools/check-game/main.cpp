// check-game GAMEDIR: which build of the game a folder holds, which plug-ins
// will install there, and whether its "Brenmoth.dat" reads cleanly.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "tools/check-game/builtin_template.h"
#include "tools/check-game/game_check.h"

int main(int argc, char** argv) {
  CLI::App app{
      "Checks a game folder for the Orvane and Brenmoth plug-ins: finds the game's program (the "
      ".exe whose code bytes name a known build), says which build it is and which plug-in "
      "will install, and checks the Brenmoth.dat the game reads: the one beside "
      "Brenmoth.asi.\nExit "
      "status: 0 ready, 1 nothing installs or Brenmoth.dat has errors, 2 no readable game "
      "program."};
  app.set_version_flag("--version", "check-game " RELEASE_VERSION);
  checkgame::CheckOptions options;
  std::string folder;
  std::string executable;
  app.add_option("GAMEDIR", folder, "The game folder")->required()->check(CLI::ExistingDirectory);
  app.add_option("--exe", executable, "The game's program, when the search picks another file")
      ->check(CLI::ExistingFile);
  std::string templateFile;
  app.add_option("--write-template", templateFile,
                 "Write the template Brenmoth writes on its first start, made from the game "
                 "program's built-in anim groups, into FILE (a new or empty file) and do nothing "
                 "else");
  app.add_flag("--details", options.details,
               "List every address checked, where it lies in the file and the bytes there");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // A folder or program that does not exist is "no readable game program" too.
    return app.exit(error) == 0 ? 0 : 2;
  }

  options.folder = folder;
  if (!executable.empty()) options.executable = executable;
  std::string report;
  const int status = templateFile.empty()
                         ? checkgame::CheckGameFolder(options, report)
                         : checkgame::WriteTemplateOfGame(options, templateFile, report);
  std::fputs(report.c_str(), stdout);
  return status;
}
