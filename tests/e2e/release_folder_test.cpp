// Both plug-ins of one build, installed as the release zip installs them (side by side in the
// game folder), loaded into one title-V process in the order a plug-in loader takes them: by
// name, Brenmoth before Orvane. Each makes its own writes, in that order, and neither disturbs
// the other.
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "host_sim/core/anim_groups.h"
#include "host_sim/core/host_image.h"
#include "platform/standin/standin.h"
#include "platform/win_api.h"
#include "tests/e2e/builds.h"
#include "tests/rules/camera_writes.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

class ReleaseFolder : public testing::TestWithParam<Build> {
 protected:
  void SetUp() override {
    game_ = fs::temp_directory_path() / ("e2e-release-" + std::to_string(getpid()));
    fs::remove_all(game_);
    fs::create_directories(game_);
    for (const char* name : {"Brenmoth.asi", "Orvane.asi"}) {
      fs::copy_file(PluginFile(GetParam(), name), game_ / name);
    }
    savedFolder_ = fs::current_path();
    fs::current_path(game_);
    standin::SetProgramFolder(game_.string());
  }
  void TearDown() override {
    image_.reset();
    standin::UnloadAll();
    standin::SetProgramFolder("");
    fs::current_path(savedFolder_);
    fs::remove_all(game_);
  }

  fs::path game_;
  fs::path savedFolder_;
  std::optional<hostsim::HostImage> image_;
};

TEST_P(ReleaseFolder, LoadsBrenmothThenOrvaneAndEachMakesItsOwnWritesInThatOrder) {
  image_.emplace(hostsim::HostKind::TitleV);
  standin::ClearRecords();

  // As a loader does: by file name, from the game folder, through LoadLibrary.
  const win::Module brenmoth = LoadLibraryA("Brenmoth.asi");
  const win::Module orvane = LoadLibraryA("Orvane.asi");
  ASSERT_NE(brenmoth, nullptr) << standin::LastLoadError();
  ASSERT_NE(orvane, nullptr) << standin::LastLoadError();

  std::vector<uint32_t> expected;
  for (const hostsim::AnimOperandSite& site : hostsim::kAnimOperandSites) {
    expected.push_back(site.address);
  }
  for (const rules::CameraWrite& write : rules::TitleVWrites()) expected.push_back(write.address);
  std::vector<uint32_t> written;
  for (const standin::HostWrite& write : standin::HostWrites()) written.push_back(write.address);
  EXPECT_EQ(written, expected);

  // Brenmoth wrote its template beside the plug-ins, and the host reaches the file's groups.
  EXPECT_TRUE(fs::exists(game_ / "Brenmoth.dat"));
  const std::vector<hostsim::HostGroupView> groups = hostsim::ReadTableThroughHostCode();
  ASSERT_EQ(groups.size(), hostsim::BuiltInAnimGroups().size());
  for (const hostsim::HostGroupView& group : groups) EXPECT_EQ(group.disagreement, "");
  EXPECT_EQ(groups.front().name, "man");
  // The camera plug-in took its extra reference; Brenmoth pinned itself, which takes one too.
  EXPECT_EQ(standin::ModuleRefCount(orvane), 2);
  EXPECT_EQ(standin::ModuleRefCount(brenmoth), 2);
}

INSTANTIATE_TEST_SUITE_P(Builds, ReleaseFolder, testing::Values(kLinuxBuild, kWindowsBuild),
                         BuildName);

}  // namespace
}  // namespace e2e
