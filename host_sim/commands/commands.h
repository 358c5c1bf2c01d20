// The host-sim subcommands; each adds itself to the command line.
#pragma once

namespace CLI {
class App;
}

namespace hostsim {

// Every command sets `exitCode` when it runs.
void AddPatchesCommand(CLI::App& app, int& exitCode);
void AddAnimTableCommand(CLI::App& app, int& exitCode);
void AddMenuCommand(CLI::App& app, int& exitCode);
void AddDriveCommand(CLI::App& app, int& exitCode);
void AddFramesCommand(CLI::App& app, int& exitCode);
void AddProgramFileCommand(CLI::App& app, int& exitCode);

}  // namespace hostsim
