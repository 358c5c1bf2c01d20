// Runs one of our i386 programs from a test, the way the configure step decided that this
// build's i386 programs run: directly, or under qemu-i386 where the machine cannot run them.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace test_support {

// What a program printed on its standard output, and how it ended.
struct ProgramRun {
  int status = -1;  // its exit status; -1 when it did not exit normally
  std::string output;
};

// How a program is started beyond its command line. Zero sizes leave it as the runner starts it.
struct RunConditions {
  unsigned addressSpaceMiB = 0;  // a cap on its whole address space ...
  unsigned stackMiB = 0;         // ... and on the part of it kept for the main stack
  // Without address-space randomisation, so a library lands at the same address in every run
  // and two runs' outputs can be compared byte for byte (qemu-i386 lays out every run alike).
  bool sameLayoutEveryRun = false;
};

// The shell words that start `commandLine` under this build's runner and `conditions`. Under
// qemu-i386 the cap is the emulated address space (-R) and stack (-s); a native program gets
// the same as resource limits.
inline std::string RunnerCommand(const std::string& commandLine, const RunConditions& conditions) {
  const std::string prefix = I386_RUNNER_PREFIX;
  std::string program = prefix + commandLine;
  std::string limits;
  if (conditions.addressSpaceMiB != 0) {
    const std::string space = std::to_string(conditions.addressSpaceMiB);
    const std::string stack = std::to_string(conditions.stackMiB);
    if (!prefix.empty()) {
      program = prefix + "-R " + space + "M -s " + stack + "M " + commandLine;
    } else {
      limits = "ulimit -v " + std::to_string(conditions.addressSpaceMiB * 1024) + " && ulimit -s " +
               std::to_string(conditions.stackMiB * 1024) + " && ";
    }
  }
  if (conditions.sameLayoutEveryRun) program = "setarch -R " + program;
  return limits + "exec " + program;
}

// Runs a shell command line of the machine's own programs. Standard error goes with the output
// when `withErrors`, else it is dropped.
inline ProgramRun RunShellCommand(const std::string& commandLine, bool withErrors = false) {
  const std::string command = "(" + commandLine + ")" + (withErrors ? " 2>&1" : " 2>/dev/null");
  ProgramRun run;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char chunk[4096];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) run.output.append(chunk, got);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Runs `commandLine` (an i386 program and its arguments, shell-quoted) under `conditions`.
// Standard error goes with the output when `withErrors`, else it is dropped.
inline ProgramRun RunI386Program(const std::string& commandLine, bool withErrors = false,
                                 const RunConditions& conditions = {}) {
  return RunShellCommand(RunnerCommand(commandLine, conditions), withErrors);
}

}  // namespace test_support
