// check-game --write-template against the plug-in itself: the simulated host written out as a
// program file (host-sim program-file), the template check-game makes from that file, and the
// template the Linux build of Brenmoth writes on its first start in that host, byte for byte.
// (The Windows build's check-game.exe and the shipped Brenmoth.asi are compared under Wine.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/builds.h"
#include "tests/same_bytes.h"
#include "tests/scratch_folder.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// check-game of the Linux build with these arguments; standard error goes with the output.
test_support::ProgramRun RunCheckGame(const std::string& arguments) {
  return test_support::RunI386Program(std::string(LINUX_BIN_DIR) + "/check-game " + arguments,
                                      true);
}

// A game folder holding the simulated host of that name as game.exe.
void WriteProgramFile(const std::string& host, const fs::path& folder) {
  const test_support::ProgramRun run =
      RunHostSim("program-file --host " + host + " --output " + (folder / "game.exe").string());
  ASSERT_EQ(run.status, 0) << run.output;
}

TEST(TemplateFromProgram, IsTheTemplateTheLinuxPluginWritesInThatHost) {
  test_support::ScratchFolder game("e2e-program-template");
  test_support::ScratchFolder plugin("e2e-program-template-plugin");
  WriteProgramFile("titleV", game.path());

  const test_support::ProgramRun tool =
      RunCheckGame(game.path().string() + " --write-template " + game.File("base.dat"));
  const test_support::ProgramRun host =
      RunHostSim("anim-table --game-dir " + plugin.path().string() + " --plugin " +
                 PluginFile(kLinuxBuild, "Brenmoth.asi"));

  EXPECT_EQ(tool.status, 0) << tool.output;
  EXPECT_EQ(host.status, 0);
  const std::string written = test_support::ReadBytes(plugin.File("Brenmoth.dat"));
  ASSERT_FALSE(written.empty()) << "the plug-in wrote no template";
  EXPECT_TRUE(test_support::SameBytes(test_support::ReadBytes(game.File("base.dat")), written));
}

// The folder check compares the data file's group names with the table of the game's own
// program: a misspelled first group is the game's "man" misspelled.
TEST(TemplateFromProgram, IsTheTableTheFolderCheckComparesGroupNamesWith) {
  test_support::ScratchFolder game("e2e-program-names");
  WriteProgramFile("titleV", game.path());
  const test_support::ProgramRun made =
      RunCheckGame(game.path().string() + " --write-template " + game.File("base.dat"));
  ASSERT_EQ(made.status, 0) << made.output;
  std::string data = test_support::ReadBytes(game.File("base.dat"));
  const std::size_t header = data.find("\n%man ped");
  ASSERT_NE(header, std::string::npos);
  data.replace(header, 5, "\n%mna");
  std::ofstream(game.File("Brenmoth.dat"), std::ios::binary) << data;

  const test_support::ProgramRun check = RunCheckGame(game.path().string());

  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.output.find("Brenmoth.dat:12: error: group 1 of the game's table is \"man\""),
            std::string::npos)
      << check.output;
  EXPECT_NE(check.output.find("not \"mna\"; did you mean \"man\"?"), std::string::npos)
      << check.output;
  EXPECT_EQ(check.output.find("not compared"), std::string::npos) << check.output;
}

class TemplateFromProgramOnOtherHosts : public testing::TestWithParam<const char*> {};

TEST_P(TemplateFromProgramOnOtherHosts, GiveNoTemplateAndSayWhy) {
  test_support::ScratchFolder game("e2e-program-template-other");
  WriteProgramFile(GetParam(), game.path());

  const test_support::ProgramRun tool =
      RunCheckGame(game.path().string() + " --write-template " + game.File("base.dat"));

  EXPECT_EQ(tool.status, 1);
  EXPECT_NE(tool.output.find("Brenmoth writes its template only on title V's supported build"),
            std::string::npos)
      << tool.output;
  EXPECT_FALSE(fs::exists(game.File("base.dat")));
}

INSTANTIATE_TEST_SUITE_P(Hosts, TemplateFromProgramOnOtherHosts,
                         testing::Values("title3", "unknown", "release5"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace e2e
