// host-sim frames: run the follow camera frame by frame from a JSON Lines file.
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <string>

#include "host_sim/commands/commands.h"
#include "host_sim/frames/frames.h"
#include "host_sim/platform/host_platform.h"
#include "host_sim/plugins/plugin_loading.h"

namespace hostsim {

namespace {

// Opens the files and runs the frame file; 0 or 1.
int RunFramesCommand(const std::string& input, const std::string& output,
                     const FramesOptions& options) {
  std::ifstream in(input);
  if (!in) {
    std::cerr << "host-sim frames: cannot read " << input << '\n';
    return 1;
  }
  std::ofstream file;
  if (!output.empty()) {
    // Lines end in LF on every system, so a file from either build compares byte for byte.
    file.open(output, std::ios::binary);
    if (!file) {
      std::cerr << "host-sim frames: cannot write " << output << '\n';
      return 1;
    }
  }
  return RunFramesFile(in, options, output.empty() ? std::cout : file, std::cerr);
}

}  // namespace

void AddFramesCommand(CLI::App& app, int& exitCode) {
  auto* command = app.add_subcommand(
      "frames", "Run the follow camera frame by frame from a JSON Lines file (docs/frames.md)");
  static std::string input;
  static std::string output;
  static std::string host;
  static FramesOptions options{BuiltFileBesideProgram("Orvane.asi"),
                               platform::BuiltOutsideLibrary("GInputByName.asi"), std::nullopt};
  command->add_option("--input", input, "The frame file")->required()->check(CLI::ExistingFile);
  command->add_option("--output", output, "Where the frame lines go (default: standard output)");
  command->add_option("--host", host,
                      "Run on this host instead of line 1's: title3, titleV, titleV-lcs (each also "
                      "with -protected)");
  command->add_option("--plugin", options.plugin, "The camera plug-in to load")
      ->check(CLI::ExistingFile);
  command->callback([&exitCode] {
    if (!host.empty()) {
      options.host = ParseHostKind(host);
      if (!options.host || !(IsTitle3(*options.host) || IsTitleV(*options.host))) {
        throw CLI::ValidationError("--host", "not a supported title: " + host);
      }
    }
    exitCode = RunFramesCommand(input, output, options);
  });
}

}  // namespace hostsim
