// The two builds of the plug-ins that every check here runs on: the Linux i386 build and the
// shipped Windows build, a PE file that our own loader maps as Windows would.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/run_program.h"
#include "tests/test_case_name.h"

namespace e2e {

using test_support::PrintTo;

struct Build {
  const char* name;    // in test names
  const char* folder;  // where its Orvane.asi and Brenmoth.asi lie
};

inline const Build kLinuxBuild{"Linux", LINUX_BIN_DIR};
inline const Build kWindowsBuild{"Windows", WINDOWS_BIN_DIR};

inline std::string PluginFile(const Build& build, const std::string& name) {
  const std::filesystem::path file = std::filesystem::path(build.folder) / name;
  if (!std::filesystem::exists(file)) {
    ADD_FAILURE() << file << " is missing: build both presets first (scripts/test.sh does)";
  }
  return file.string();
}

// Names a case by its build in test names.
inline std::string BuildName(const testing::TestParamInfo<Build>& info) {
  return info.param.name;
}

// host-sim (the Linux build's, which loads either build's plug-in) with these arguments.
inline test_support::ProgramRun RunHostSim(const std::string& arguments, bool withErrors = false) {
  return test_support::RunI386Program(std::string(LINUX_BIN_DIR) + "/host-sim " + arguments,
                                      withErrors);
}

// The status scripts/wine-host-sim.sh ends with where Wine cannot run here; it prints why.
inline constexpr int kWineNotRun = 77;

// The Windows build's host-sim.exe under Wine (scripts/wine-host-sim.sh), loading the shipped
// files beside it unless the arguments name others; standard error goes with the output.
inline test_support::ProgramRun RunHostSimUnderWine(const std::string& arguments) {
  return test_support::RunShellCommand("HOST_SIM_EXE=" + std::string(WINDOWS_BIN_DIR) +
                                           "/host-sim.exe " + SOURCE_DIR +
                                           "/scripts/wine-host-sim.sh " + arguments,
                                       true);
}

// Ends the test as skipped, with Wine's reason, where Wine cannot run here.
#define SKIP_WHERE_WINE_CANNOT_RUN(run) \
  if ((run).status == ::e2e::kWineNotRun) GTEST_SKIP() << (run).output

}  // namespace e2e
