// check-game.exe under Wine against the shipped Brenmoth.asi: the template check-game.exe makes
// from the simulated host's program file, and the one the plug-in writes on its first start in
// that host (host-sim.exe under Wine), byte for byte, both with the CR LF line ends of text mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/builds.h"
#include "tests/same_bytes.h"
#include "tests/scratch_folder.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// "Z:\tmp\x": how a Windows program under Wine names a Linux path.
std::string WindowsPath(const fs::path& path) {
  std::string windows = "Z:" + path.string();
  for (char& c : windows) {
    if (c == '/') c = '\\';
  }
  return windows;
}

// Whether every line ends with CR LF.
bool EveryLineEndsWithCrLf(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  }
  return !text.empty() && text.back() == '\n';
}

TEST(TemplateFromProgramUnderWine, IsTheTemplateTheShippedPluginWritesInThatHost) {
  test_support::ScratchFolder game("e2e-wine-program-template");
  test_support::ScratchFolder plugin("e2e-wine-program-template-plugin");
  const test_support::ProgramRun made =
      RunHostSim("program-file --host titleV --output " + game.File("game.exe"));
  ASSERT_EQ(made.status, 0) << made.output;

  const test_support::ProgramRun tool = test_support::RunShellCommand(
      std::string(SOURCE_DIR) + "/scripts/wine-run.sh " + WINDOWS_BIN_DIR + "/check-game.exe '" +
          WindowsPath(game.path()) + "' --write-template '" +
          WindowsPath(game.path() / "base.dat") + "'",
      true);
  SKIP_WHERE_WINE_CANNOT_RUN(tool);
  const test_support::ProgramRun host =
      RunHostSimUnderWine("anim-table --game-dir " + plugin.path().string() + " --plugin " +
                          PluginFile(kWindowsBuild, "Brenmoth.asi"));
  SKIP_WHERE_WINE_CANNOT_RUN(host);

  EXPECT_EQ(tool.status, 0) << tool.output;
  EXPECT_EQ(host.status, 0);
  const std::string written = test_support::ReadBytes(plugin.File("Brenmoth.dat"));
  EXPECT_TRUE(EveryLineEndsWithCrLf(written)) << "the plug-in's template, as text mode writes it";
  EXPECT_TRUE(test_support::SameBytes(test_support::ReadBytes(game.File("base.dat")), written));
}

}  // namespace
}  // namespace e2e
