// Each build of the camera plug-in, loaded into every simulated host: the exact host writes on
// the supported titles, each jump and call landing on the plug-in function the rules name, and
// no write at all on the hosts it must refuse.
#include <cstring>
#include <optional>
#include <vector>

#include "host_sim/core/host_image.h"
#include "host_sim/plugins/plugin_loading.h"
#include "host_sim/plugins/plugin_symbols.h"
#include "platform/standin/standin.h"
#include "platform/win_api.h"
#include "tests/e2e/builds.h"
#include "tests/rules/camera_writes.h"
#include "tests/test_case_name.h"

namespace e2e {
namespace {

using test_support::PrintTo;

using hostsim::HostImage;
using hostsim::HostKind;
using rules::CameraWrite;

// A row pairs a host with the writes expected in it. An empty optional means the load must fail,
// whereas an empty list would mean a load that writes nothing.
struct HostCase {
  const char* name;
  HostKind kind;
  std::optional<std::vector<CameraWrite>> writes;  // none: the plug-in refuses this host
  // Expected value of the plug-in's kLcsVariant byte. The refused rows end the test before it is
  // compared, so their 0 has no effect.
  uint8_t lcsVariant;
};

const HostCase kHosts[] = {
    {"title3", HostKind::Title3, rules::Title3Writes(), 0},
    {"titleV", HostKind::TitleV, rules::TitleVWrites(), 0},
    {"titleV_lcs", HostKind::TitleVLcs, rules::TitleVWrites(), 1},
    {"title3_protected", HostKind::Title3Protected, rules::Title3Writes(), 0},
    {"titleV_protected", HostKind::TitleVProtected, rules::TitleVWrites(), 0},
    {"titleV_lcs_protected", HostKind::TitleVLcsProtected, rules::TitleVWrites(), 1},
    {"release2", HostKind::Release2, std::nullopt, 0},
    {"release3", HostKind::Release3, std::nullopt, 0},
    {"release5", HostKind::Release5, std::nullopt, 0},
    {"release6", HostKind::Release6, std::nullopt, 0},
    {"unknown", HostKind::Unknown, std::nullopt, 0},
};

// Copies the four bytes out because a jump's displacement starts at offset 1, which need not be
// aligned for an int32_t. The caller must make sure that at + 4 bytes exist; the test asserts the
// size first.
int32_t Displacement(const std::vector<uint8_t>& bytes, std::size_t at) {
  int32_t value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

uint32_t SymbolAddress(void* module, const char* symbol) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hostsim::PluginSymbol(module, symbol)));
}

class StartupOnEveryHost : public testing::TestWithParam<std::tuple<Build, HostCase>> {
 protected:
  // Also runs after a failed ASSERT or the early return for a refused host, so the next case
  // starts without this one's image and modules.
  void TearDown() override {
    image_.reset();
    standin::UnloadAll();
  }
  // Optional because the host kind is known only in the test body, and so that TearDown can
  // destroy the image before it unloads the modules.
  std::optional<HostImage> image_;
};

TEST_P(StartupOnEveryHost, MakesExactlyTheWritesTheRulesGiveOrNoneWhereItRefuses) {
  const auto& [build, host] = GetParam();
  image_.emplace(host.kind);
  standin::ClearRecords();
  // A copy from before the load, since the plug-in patches the image in place.
  const std::vector<uint8_t> image(HostImage::At(hostsim::kImageBase),
                                   HostImage::At(hostsim::kImageEnd));

  void* module = hostsim::LoadPlugin(PluginFile(build, "Orvane.asi"));

  const auto& writes = standin::HostWrites();
  if (!host.writes) {
    EXPECT_EQ(module, nullptr);
    EXPECT_TRUE(writes.empty());
    // Comparing the whole image also catches a change that left no entry in the write records.
    EXPECT_EQ(std::memcmp(image.data(), HostImage::At(hostsim::kImageBase), image.size()), 0);
    return;
  }
  ASSERT_NE(module, nullptr) << standin::LastLoadError();
  ASSERT_EQ(writes.size(), host.writes->size());
  for (std::size_t i = 0; i < writes.size(); ++i) {
    const CameraWrite& expected = (*host.writes)[i];
    const standin::HostWrite& write = writes[i];
    SCOPED_TRACE(testing::Message() << "write " << i << " at 0x" << std::hex << write.address);
    ASSERT_EQ(write.address, expected.address);
    // A jump write covers the opcode and its 32-bit displacement; a call write replaces only the
    // displacement, and a float is four bytes.
    const std::size_t size = expected.kind == CameraWrite::Jump ? 5 : 4;
    ASSERT_EQ(write.after.size(), size);
    const uint8_t* original = image.data() + (write.address - hostsim::kImageBase);
    EXPECT_EQ(write.before, std::vector<uint8_t>(original, original + size));
    switch (expected.kind) {
      case CameraWrite::Jump:
        EXPECT_EQ(write.after[0], 0xE9);
        // The displacement counts from the end of the five-byte jump: written at 0x1000 with
        // displacement 0x20, it lands on 0x1025.
        EXPECT_EQ(write.address + 5 + Displacement(write.after, 1),
                  SymbolAddress(module, expected.function))
            << "the jump does not land on " << expected.function;
        break;
      case CameraWrite::Call:
        // The call's opcode is the host's own and lies one byte before the write, so it is read
        // from the image.
        EXPECT_EQ(HostImage::Read<uint8_t>(write.address - 1), 0xE8);
        // Here the address is the displacement's own, so the instruction ends four bytes on:
        // 0x1001 with displacement 0x20 gives 0x1025.
        EXPECT_EQ(write.address + 4 + Displacement(write.after, 0),
                  SymbolAddress(module, expected.function))
            << "the call does not land on " << expected.function;
        break;
      case CameraWrite::Float:
        // Compares bit patterns, so even 0.0 and -0.0 count as different.
        EXPECT_EQ(static_cast<uint32_t>(Displacement(write.after, 0)), expected.bits);
        break;
    }
  }
  const auto* lcsVariant =
      static_cast<const uint8_t*>(hostsim::PluginSymbol(module, hostsim::symbols::kLcsVariant));
  ASSERT_NE(lcsVariant, nullptr);
  EXPECT_EQ(*lcsVariant, host.lcsVariant);
}

INSTANTIATE_TEST_SUITE_P(Hosts, StartupOnEveryHost,
                         testing::Combine(testing::Values(kLinuxBuild, kWindowsBuild),
                                          testing::ValuesIn(kHosts)),
                         [](const auto& info) {
                           // Gives names such as Linux_titleV_lcs; GoogleTest needs them unique
                           // and made of letters, digits and underscores.
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace e2e
