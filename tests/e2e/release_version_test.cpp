// The release's one version, as a player sees it: in each tool's --version and in the version
// resource of each shipped plug-in, which host-sim patches prints.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "host_sim/plugins/plugin_version.h"
#include "tests/e2e/builds.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The release's version, from its one place.
std::string ReleaseVersion() {
  std::ifstream in(fs::path(SOURCE_DIR) / "VERSION");
  std::string version;
  std::getline(in, version);
  return version;
}

TEST(ReleaseVersion, EachToolPrintsItsNameAndTheVersion) {
  for (const std::string tool : {"check-game", "brenmoth-check", "brenmoth-merge"}) {
    const test_support::ProgramRun run =
        test_support::RunI386Program(std::string(LINUX_BIN_DIR) + "/" + tool + " --version");
    EXPECT_EQ(run.status, 0) << tool;
    EXPECT_EQ(run.output, tool + " " + ReleaseVersion() + "\n");
  }
}

TEST(ReleaseVersion, EachShippedPluginCarriesItInItsVersionResource) {
  for (const char* plugin : {"Orvane.asi", "Brenmoth.asi"}) {
    EXPECT_EQ(hostsim::PluginVersion(PluginFile(kWindowsBuild, plugin)), ReleaseVersion() + ".0")
        << plugin;
  }
}

TEST(ReleaseVersion, HostSimPatchesOpensWithTheShippedPluginsVersion) {
  const test_support::ProgramRun run =
      RunHostSim("patches --host title3 --plugin " + PluginFile(kWindowsBuild, "Orvane.asi"));
  EXPECT_EQ(run.output.substr(0, run.output.find('\n') + 1),
            "version: " + ReleaseVersion() + ".0\n");
}

}  // namespace
}  // namespace e2e
