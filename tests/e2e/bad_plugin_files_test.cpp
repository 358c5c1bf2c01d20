// What a user sees when host-sim is given a plug-in file that cannot be loaded at all, or a
// command line it cannot act on: every command ends with status 1 and the loader's reason for a
// bad file, and with status 2 for a file that does not exist or an option it does not know.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/e2e/builds.h"
#include "tests/test_case_name.h"

namespace e2e {
namespace {

using test_support::PrintTo;

namespace fs = std::filesystem;

struct CommandCase {
  const char* name;
  std::string arguments;  // before --plugin
  const char* plugin;     // the shipped file it takes
};

const CommandCase kCommands[] = {
    {"patches", "patches --host titleV", "Orvane.asi"},
    {"menu", "menu --host titleV", "Orvane.asi"},
    {"frames", "frames --input " SOURCE_DIR "/tests/frames/water.jsonl", "Orvane.asi"},
    {"drive", "drive --scenario " SOURCE_DIR "/scenarios/hill.scn", "Orvane.asi"},
    {"anim_table", "anim-table --game-dir " + fs::temp_directory_path().string(), "Brenmoth.asi"},
};

// The shipped file cut short after its headers: its code lies past the end of the file.
std::string TruncatedCopyOf(const std::string& shipped) {
  const fs::path copy =
      fs::temp_directory_path() / ("e2e-cut-" + std::to_string(getpid()) + ".asi");
  std::ifstream in(shipped, std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  bytes.resize(3000);
  std::ofstream(copy, std::ios::binary) << bytes;
  return copy.string();
}

class BadPluginFile : public testing::TestWithParam<CommandCase> {};

TEST_P(BadPluginFile, EndsWithStatusOneAndSaysWhatIsWrongWithTheFile) {
  const std::string file = TruncatedCopyOf(PluginFile(kWindowsBuild, GetParam().plugin));
  const test_support::ProgramRun run = RunHostSim(GetParam().arguments + " --plugin " + file, true);
  fs::remove(file);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("cannot load " + file), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("past the end of the 3000-byte file"), std::string::npos) << run.output;
}

TEST_P(BadPluginFile, ThatDoesNotExistEndsWithStatusTwoNamingIt) {
  const std::string missing = "/nonexistent/Orvane.asi";
  const test_support::ProgramRun run =
      RunHostSim(GetParam().arguments + " --plugin " + missing, true);
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_NE(run.output.find(missing), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Commands, BadPluginFile, testing::ValuesIn(kCommands),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostSimCommandLine, AnUnknownOptionEndsWithStatusTwoAndHelpWithZero) {
  EXPECT_EQ(RunHostSim("patches --host titleV --no-such-option").status, 2);
  EXPECT_EQ(RunHostSim("").status, 2);
  EXPECT_EQ(RunHostSim("patches --help").status, 0);
}

}  // namespace
}  // namespace e2e
