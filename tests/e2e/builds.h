// The two builds of the plug-ins that every check here runs on: the Linux i386 build and the
// shipped Windows build, a PE file that our own loader maps as Windows would.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/run_program.h"

namespace e2e {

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

// Names a build in test listings.
inline void PrintTo(const Build& build, std::ostream* out) {
  *out << build.name;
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

}  // namespace e2e
