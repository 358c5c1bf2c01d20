// host-sim: runs the plug-ins inside the simulated host.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>

#include "host_sim/commands/commands.h"
#include "host_sim/platform/host_platform.h"

int main(int argc, char** argv) {
  CLI::App app{"Loads the plug-ins into a simulated host game and shows what they do."};
  app.require_subcommand(1);
  int exitCode = 0;
  hostsim::AddPatchesCommand(app, exitCode);
  hostsim::AddAnimTableCommand(app, exitCode);
  hostsim::AddMenuCommand(app, exitCode);
  hostsim::AddDriveCommand(app, exitCode);
  hostsim::AddFramesCommand(app, exitCode);
  hostsim::AddProgramFileCommand(app, exitCode);
  hostsim::platform::UseLineFeedOutput();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // Help and version requests end with 0; a command line we cannot act on with 2.
    const int printed = app.exit(error);
    return printed == 0 ? 0 : 2;
  } catch (const std::exception& error) {
    // A host the system cannot lay out (its fixed addresses taken, a protection refused).
    std::fprintf(stderr, "host-sim: %s\n", error.what());
    return 1;
  }
  return exitCode;
}
