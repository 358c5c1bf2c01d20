// Runs one of our i386 programs from a test (the tests themselves run under qemu-i386).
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

// Runs `commandLine` (an i386 program and its arguments, shell-quoted) under qemu-i386, with
// `qemuOptions` for qemu-i386 itself (e.g. a smaller address space). Standard error goes with
// the output when `withErrors`, else it is dropped.
inline ProgramRun RunI386Program(const std::string& commandLine, bool withErrors = false,
                                 const std::string& qemuOptions = "") {
  const std::string command =
      "qemu-i386 " + qemuOptions + " " + commandLine + (withErrors ? " 2>&1" : " 2>/dev/null");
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

}  // namespace test_support
