// Every frame file under the tests, run by host-sim on both builds: the same camera fields,
// plug-in state and host calls frame by frame, and no wrong call into the host on either.
#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/builds.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The frames run on a stack at a fixed address (0x00C00000, 1 MiB); where a build keeps its
// locals there is its compiler's choice, so the addresses of those locals are left out.
std::string WithoutPluginStackAddresses(const std::string& text) {
  static const std::regex kStackAddress("0x00C[0-9A-F]{5}");
  return std::regex_replace(text, kStackAddress, "0x00C(stack)");
}

// The output's frame lines, parsed.
std::vector<json> FrameLines(const std::string& output) {
  std::vector<json> frames;
  std::istringstream lines(WithoutPluginStackAddresses(output));
  for (std::string line; std::getline(lines, line);) {
    frames.push_back(json::parse(line, nullptr, false));
  }
  return frames;
}

// Where two frame records first differ, or nothing. A call's argument words read as -1 where
// that build's code does not show the count (the list is built across a jump); the host's own
// entry checks still judge every such call, so -1 on one side is no difference.
std::optional<std::string> FirstDifference(const json& windows, const json& linux,
                                           const std::string& path) {
  if (path.ends_with(".argWords") && (windows == -1 || linux == -1)) return std::nullopt;
  if (windows.type() != linux.type() || windows.size() != linux.size()) {
    return path + ": " + windows.dump() + " on the Windows build, " + linux.dump() + " on Linux";
  }
  if (windows.is_object()) {
    for (const auto& [key, value] : linux.items()) {
      if (!windows.contains(key)) return path + "." + key + ": missing on the Windows build";
      if (auto found = FirstDifference(windows[key], value, path + "." + key)) return found;
    }
    return std::nullopt;
  }
  if (windows.is_array()) {
    for (std::size_t i = 0; i < linux.size(); ++i) {
      const std::string at = path + "[" + std::to_string(i) + "]";
      if (auto found = FirstDifference(windows[i], linux[i], at)) return found;
    }
    return std::nullopt;
  }
  if (windows != linux) {
    return path + ": " + windows.dump() + " on the Windows build, " + linux.dump() + " on Linux";
  }
  return std::nullopt;
}

std::vector<std::string> FrameFiles() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(SOURCE_DIR) / "tests/frames")) {
    if (entry.path().extension() == ".jsonl") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class FrameFile : public testing::TestWithParam<std::string> {};

TEST_P(FrameFile, GivesTheSameFramesAndHostCallsOnBothBuilds) {
  const std::string input = std::string("frames --input ") + SOURCE_DIR + "/tests/frames/" +
                            GetParam() + ".jsonl --plugin ";
  const test_support::ProgramRun linux = RunHostSim(input + PluginFile(kLinuxBuild, "Orvane.asi"));
  const test_support::ProgramRun windows =
      RunHostSim(input + PluginFile(kWindowsBuild, "Orvane.asi"));
  // host-sim ends with 1 when the plug-in called a host function wrongly.
  ASSERT_EQ(linux.status, 0) << linux.output;
  ASSERT_EQ(windows.status, 0) << windows.output;

  const std::vector<json> linuxFrames = FrameLines(linux.output);
  const std::vector<json> windowsFrames = FrameLines(windows.output);
  ASSERT_FALSE(linuxFrames.empty());
  ASSERT_EQ(windowsFrames.size(), linuxFrames.size());
  for (std::size_t i = 0; i < linuxFrames.size(); ++i) {
    ASSERT_FALSE(linuxFrames[i].is_discarded()) << "line " << i + 1 << " is not JSON";
    EXPECT_EQ(FirstDifference(windowsFrames[i], linuxFrames[i], "line " + std::to_string(i + 1)),
              std::nullopt);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, FrameFile, testing::ValuesIn(FrameFiles()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace e2e
