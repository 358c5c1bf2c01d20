// host-sim patches: the plug-in's version, the verdict, title V's variant flag, and the same output
// on a host laid out with copy-on-write sections as on the plain one.
#include <cstdio>
#include <string>

#include "tests/camera/host_fixture.h"
#include "tests/run_program.h"
#include "tests/test_case_name.h"

namespace camera_test {
namespace {

using test_support::PrintTo;

// Runs host-sim and returns what it printed. The write lists of two runs name the plug-in's own
// code, so each run gets the same address-space layout.
std::string RunHostSim(const std::string& arguments) {
  return test_support::RunI386Program((BuildFolder() / "host-sim").string() + " " + arguments, true,
                                      {.sameLayoutEveryRun = true})
      .output;
}

// What the Linux build's plug-in says of its version: an ELF library has no version resource.
constexpr char kLinuxVersionLine[] =
    "version: none (not a PE file: only Windows files carry a version resource)\n";

struct PatchesCase {
  const char* name;
  const char* host;
  const char* plainTwin;  // a host whose output must be the same, or null
  const char* opening;    // the first lines after the version
};

class PatchesCommand : public ::testing::TestWithParam<PatchesCase> {};

TEST_P(PatchesCommand, OpensWithTheVerdictAndTheVariantFlag) {
  const std::string output = RunHostSim(std::string("patches --host ") + GetParam().host);
  const std::string opening = std::string(kLinuxVersionLine) + GetParam().opening;
  EXPECT_EQ(output.substr(0, opening.size()), opening) << output;
  if (GetParam().plainTwin != nullptr) {
    EXPECT_EQ(output, RunHostSim(std::string("patches --host ") + GetParam().plainTwin));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, PatchesCommand,
    ::testing::Values(
        PatchesCase{"title3", "title3", nullptr, "load: ok\n0x00456F40 5 "},
        PatchesCase{"titleV", "titleV", nullptr, "load: ok\nlcsVariant: 0\n0x004864E3 5 "},
        PatchesCase{"titleV_lcs", "titleV-lcs", nullptr, "load: ok\nlcsVariant: 1\n0x004864E3 5 "},
        PatchesCase{"title3_protected", "title3-protected", "title3", "load: ok\n0x00456F40 5 "},
        PatchesCase{"titleV_protected", "titleV-protected", "titleV", "load: ok\nlcsVariant: 0\n"},
        PatchesCase{"titleV_lcs_protected", "titleV-lcs-protected", "titleV-lcs",
                    "load: ok\nlcsVariant: 1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PatchesCommandRefusal, PrintsNothingAfterAFailedLoad) {
  EXPECT_EQ(RunHostSim("patches --host release5"),
            std::string(kLinuxVersionLine) + "load: failed\n");
}

}  // namespace
}  // namespace camera_test
