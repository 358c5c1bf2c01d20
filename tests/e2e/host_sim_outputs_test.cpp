// host-sim run on the shipped Windows build prints what it prints on the Linux build, whose rules
// the rest of the suite checks: the debug menu and bundled drives.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/builds.h"
#include "tests/test_case_name.h"

namespace e2e {
namespace {

using test_support::PrintTo;

namespace fs = std::filesystem;

std::string SourceFile(const std::string& relative) {
  return (fs::path(SOURCE_DIR) / relative).string();
}

// ---- The debug menu and a drive ------------------------------------------------

struct CommandCase {
  const char* name;
  const char* arguments;  // host-sim's, before --plugin
};

class CameraCommand : public testing::TestWithParam<CommandCase> {};

TEST_P(CameraCommand, PrintsTheSameOnBothBuilds) {
  const std::string arguments = GetParam().arguments;
  const test_support::ProgramRun linux =
      RunHostSim(arguments + " --plugin " + PluginFile(kLinuxBuild, "Orvane.asi"));
  const test_support::ProgramRun windows =
      RunHostSim(arguments + " --plugin " + PluginFile(kWindowsBuild, "Orvane.asi"));
  EXPECT_EQ(windows.status, linux.status);
  EXPECT_FALSE(linux.output.empty());
  // The drive names the plug-in file it ran; nothing else may differ.
  const std::string linuxName = "plug-in: " + PluginFile(kLinuxBuild, "Orvane.asi");
  const std::string windowsName = "plug-in: " + PluginFile(kWindowsBuild, "Orvane.asi");
  std::string windowsOutput = windows.output;
  if (const std::size_t at = windowsOutput.find(windowsName); at != std::string::npos) {
    windowsOutput.replace(at, windowsName.size(), linuxName);
  }
  EXPECT_EQ(windowsOutput, linux.output);
}

const CommandCase kCameraCommands[] = {
    {"menu_titleV", "menu --host titleV --frames 2"},
    {"menu_title3_flips_and_pad", "menu --host title3 --ginput by-ordinal --flip 2 --frames 2"},
    {"menu_lcs_without_debugmenu", "menu --host titleV-lcs --without-debugmenu --frames 1"},
    {"menu_refused_host", "menu --host release5"},
    {"drive_city_block", "drive --scenario " SOURCE_DIR "/scenarios/city-block.scn"},
    {"drive_turrets", "drive --scenario " SOURCE_DIR "/scenarios/turret-a.scn"},
};

INSTANTIATE_TEST_SUITE_P(Runs, CameraCommand, testing::ValuesIn(kCameraCommands),
                         [](const auto& info) { return std::string(info.param.name); });

// A drive's trace holds every frame's camera: it must be the same file.
TEST(DriveTrace, IsTheSameFileOnBothBuilds) {
  const fs::path folder = fs::temp_directory_path() / ("e2e-trace-" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::string traces[2];
  const Build builds[2] = {kLinuxBuild, kWindowsBuild};
  for (int i = 0; i < 2; ++i) {
    const fs::path trace = folder / (std::string(builds[i].name) + ".csv");
    const test_support::ProgramRun run =
        RunHostSim("drive --scenario " + SourceFile("scenarios/city-block.scn") + " --trace " +
                   trace.string() + " --plugin " + PluginFile(builds[i], "Orvane.asi"));
    ASSERT_EQ(run.status, 0);
    std::ifstream in(trace, std::ios::binary);
    traces[i].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  fs::remove_all(folder);
  EXPECT_GT(traces[0].size(), 1000u);
  EXPECT_EQ(traces[1], traces[0]);
}

}  // namespace
}  // namespace e2e
