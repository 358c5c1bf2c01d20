// host-sim program-file: write a simulated host, as built before any plug-in loads, as the
// program file a game folder would hold.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <string>

#include "host_sim/commands/commands.h"
#include "host_sim/core/host_image.h"
#include "host_sim/core/program_file.h"
#include "host_sim/session/host_session.h"

namespace hostsim {

namespace {

// Builds a host session, loads no plug-in into it, turns its image into program-file bytes and
// writes them out. Returns the exit code: 0, or 1 when the file can't be written.
int RunProgramFile(HostKind kind, const std::string& output) {
  const HostSession session(kind);
  const std::vector<uint8_t> bytes = ProgramFileBytes(session.image());
  // Binary mode keeps Windows from expanding each 0x0A byte to CR LF, which would shift everything
  // after it.
  std::ofstream file(output, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the single test below catches a failed open, write or flush.
  file.close();
  if (!file) {
    std::fprintf(stderr, "host-sim program-file: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

void AddProgramFileCommand(CLI::App& app, int& exitCode) {
  auto* command = app.add_subcommand(
      "program-file",
      "Write a simulated host, as built before any plug-in loads, as a Windows program file "
      "(PE) for the tools that read a game's program");
  // Static because the callback runs during parsing, after this function has returned.
  static std::string host;
  static std::string output;
  command->add_option("--host", host, AllHostKindNames())->required();
  command->add_option("--output", output, "The program file to write")->required();
  command->callback([&exitCode] {
    const std::optional<HostKind> kind = ParseHostKind(host);
    // main catches this as a CLI::ParseError and exits with 2, before any output file is opened.
    if (!kind) throw CLI::ValidationError("--host", "unknown host name: " + host);
    exitCode = RunProgramFile(*kind, output);
  });
}

}  // namespace hostsim
