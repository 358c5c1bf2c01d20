// check-game [GAMEDIR]: will the plug-ins work if the game starts now? Which build of the game a
// folder holds, its plug-in loader, which plug-ins will install and load there (their copies
// and versions), and whether its "Brenmoth.dat" reads cleanly.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/check-game/game_check.h"
#include "tools/check-game/plugin_copies.h"
#include "tools/check-game/startup.h"
#include "tools/check-game/write_template.h"

namespace {

namespace fs = std::filesystem;

// A check of a path given on the command line, whose message says what is wrong and what to give.
CLI::Validator MustBe(bool folder, const std::string& give) {
  return CLI::Validator(
      [folder, give](std::string& path) -> std::string {
        std::error_code error;
        const fs::file_status status = fs::status(path, error);
        if (folder ? fs::is_directory(status) : fs::is_regular_file(status)) return "";
        const std::string kind = folder ? "folder" : "file";
        if (fs::exists(status)) return path + " is not a " + kind + " (" + give + ")";
        return "there is no " + kind + " " + path + " (" + give + ")";
      },
      folder ? "FOLDER" : "FILE");
}

// The command itself; its exit status.
int CheckGame(int argc, char** argv) {
  CLI::App app{
      "Checks a game folder for the Orvane and Brenmoth plug-ins, and answers \"will it work if "
      "I start the game now?\": finds the game's program (the .exe whose code bytes name a known "
      "build) and says which build it is, finds the plug-in loader (a DLL such as dinput8.dll "
      "that loads .asi files), lists every copy of the plug-ins in the folder, \"scripts\" and "
      "\"plugins\" with its version, and checks the Brenmoth.dat the game reads: the one beside "
      "Brenmoth.asi. Without GAMEDIR it checks the folder check-game.exe lies in (the Linux "
      "build: the current folder).\nExit status: 0 ready, 1 not ready (the report says what to "
      "mend), 2 no readable game program."};
  app.set_version_flag("--version", "check-game " RELEASE_VERSION);
  checkgame::CheckOptions options;
  std::string folder;
  std::string executable;
  app.add_option("GAMEDIR", folder, "The game folder (default: the folder check-game stands in)")
      ->check(MustBe(true, "give the folder that holds the game's .exe"));
  app.add_option("--exe", executable, "The game's program, when the search picks another file")
      ->check(MustBe(false, "give the game's .exe file"));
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

  options.folder = folder.empty() ? checkgame::FolderItStandsIn() : std::filesystem::path(folder);
  if (!executable.empty()) options.executable = executable;
  options.ownVersion = checkgame::ReleaseFileVersion(RELEASE_VERSION);
  std::string report;
  const int status = templateFile.empty()
                         ? checkgame::CheckGameFolder(options, report)
                         : checkgame::WriteTemplateOfGame(options, templateFile, report);
  std::fputs(report.c_str(), stdout);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  int status = checkgame::kNoGame;
  // Whatever goes wrong, the player still reads why before a window of its own closes.
  try {
    status = CheckGame(argc, argv);
  } catch (const std::exception& error) {
    std::printf(
        "check-game: the check stopped: %s (run it again; if it stops again, send us "
        "this line)\n",
        error.what());
  }
  // A window of its own closes as soon as check-game ends, report and all.
  if (checkgame::WaitsForEnter(checkgame::ConsoleProcessCount())) {
    std::fputs("Press Enter to close this window.\n", stdout);
    std::fflush(stdout);
    std::getchar();
  }
  return status;
}
