// The wrap of the angle smoothing: the same result as the float loop "while d >= pi, d -= 2 pi;
// while d < -pi, d += 2 pi" wherever that loop ends, and an end where it never would (infinite
// differences, and above 2^27, where subtracting 2 pi in single precision changes nothing).
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "host_sim/frames/frames.h"
#include "host_sim/plugins/plugin_symbols.h"
#include "tests/camera/host_fixture.h"
#include "tests/test_case_name.h"

namespace camera_test {
namespace {

using test_support::PrintTo;

constexpr float kPi = 3.14159274f;     // 0x40490FDB
constexpr float kTwoPi = 6.28318548f;  // 0x40C90FDB
// 2^27 is the largest difference the loop brings down; just above it d - 2 pi rounds back to d.
constexpr float kLoopStillEnds = 134217728.0f;
constexpr float kLoopNeverEnds = 134217744.0f;  // the next float above 2^27
constexpr float kInfinity = std::numeric_limits<float>::infinity();

using SmoothAngleFn = void(CC_CDECL*)(float target, float* angle, float* speed, float gain,
                                      float response, uint8_t wrap);
using WrapFn = float (*)(float d);

// The wrap step as the rule states it, in single precision.
float LoopWrap(float d) {
  while (d >= kPi) d -= kTwoPi;
  while (d < -kPi) d += kTwoPi;
  return d;
}

// The exact remainder of d modulo the float 2 pi, brought into [-pi, pi) the way the loop
// would bring it with exact arithmetic (double holds every value here exactly; fmod is exact).
float ExactWrap(float d) {
  double r = std::fmod(static_cast<double>(d), static_cast<double>(kTwoPi));
  if (r >= kPi) r -= kTwoPi;
  if (r < -kPi) r += kTwoPi;
  return r == 0.0 ? 0.0f : static_cast<float>(r);
}

uint32_t Bits(float value) {
  return std::bit_cast<uint32_t>(value);
}

std::string Show(float value) {
  std::ostringstream text;
  text.precision(9);
  text << value << " (0x" << std::hex << Bits(value) << ")";
  return text.str();
}

// Calls the plug-in's SmoothAngle directly (angle 0, speed 0, gain 1, response 1, wrap on, time
// step 1, so the speed it leaves is the wrapped difference), and the wrap it uses on its own,
// which alone shows the sign of a zero result.
class SmoothAngleWrap : public HostTest {
 protected:
  void SetUp() override {
    BuildAndLoad(HostKind::TitleV);
    SetTimeStep(1.0f);
    smooth_ = PluginFunction<SmoothAngleFn>(module_, hostsim::symbols::kSmoothAngle);
    wrap_ = PluginFunction<WrapFn>(module_, hostsim::symbols::kWrapAngleDifference);
    ASSERT_NE(smooth_, nullptr);
    ASSERT_NE(wrap_, nullptr);
  }

  struct Result {
    float angle;
    float speed;
  };
  Result Smooth(float target) const {
    Result result{0.0f, 0.0f};
    smooth_(target, &result.angle, &result.speed, 1.0f, 1.0f, 1);
    return result;
  }

  // Compares the plug-in's wrap with the loop for one difference; false (and a failure) when they
  // differ.
  bool MatchesTheLoop(float d) const {
    const float expected = LoopWrap(d);
    const float wrapped = wrap_(d);
    EXPECT_EQ(Bits(wrapped), Bits(expected))
        << "d = " << Show(d) << ": " << Show(wrapped) << " where the loop gives " << Show(expected);
    return Bits(wrapped) == Bits(expected);
  }

  SmoothAngleFn smooth_ = nullptr;
  WrapFn wrap_ = nullptr;
};

// ---- Bit for bit what the loop gives, wherever it ends ---------------------------------------

// Differences the loop handles specially: the ends of its range, binade edges (where the amount
// one step takes off changes), ties in [8, 16), multiples of 2 pi and the largest value for which
// the loop still ends.
TEST_F(SmoothAngleWrap, EdgeValuesAsTheLoopGivesThem) {
  std::vector<float> values = {0.0f,
                               -0.0f,
                               kPi,
                               std::nextafter(kPi, 0.0f),
                               std::nextafter(kPi, 10.0f),
                               -kPi,
                               std::nextafter(-kPi, 0.0f),
                               std::nextafter(-kPi, -10.0f),
                               3.0f * kPi,
                               kTwoPi,
                               2.0f * kTwoPi,
                               -2.0f * kTwoPi,
                               -kTwoPi,
                               8.0f,
                               std::nextafter(8.0f, 0.0f),
                               std::nextafter(8.0f, 16.0f),
                               9.0f,
                               15.999999f,
                               16.0f,
                               1e7f,
                               67108864.0f,
                               std::nextafter(67108864.0f, 0.0f),
                               kLoopStillEnds};
  for (int k = 1; k < 40; ++k) {
    const float turns = static_cast<float>(k) * kTwoPi;
    for (float v : {turns, std::nextafter(turns, 0.0f), std::nextafter(turns, 1e9f)}) {
      values.push_back(v);
      values.push_back(-v);
    }
  }
  for (int e = 2; e <= 26; ++e) {
    const float edge = std::ldexp(1.0f, e);
    for (float v : {edge, std::nextafter(edge, 0.0f), std::nextafter(edge, 1e30f)}) {
      values.push_back(v);
      values.push_back(-v);
    }
  }
  int mismatches = 0;
  for (float d : values) mismatches += MatchesTheLoop(d) ? 0 : 1;
  EXPECT_EQ(mismatches, 0);
}

// Every binade from 2^-2 to 2^26, both signs, sampled evenly over its bit patterns: densely where
// the loop is short, sparsely where it runs millions of times.
TEST_F(SmoothAngleWrap, DenseSampleOfEveryBinadeAsTheLoopGivesIt) {
  int compared = 0;
  int mismatches = 0;
  for (int e = -2; e <= 26; ++e) {
    const int samples = std::clamp(1 << std::max(0, 24 - e), 3, 4096);
    const uint32_t first = Bits(std::ldexp(1.0f, e));
    const uint32_t span = 1u << 23;  // bit patterns in one binade
    for (int i = 0; i < samples; ++i) {
      const uint32_t offset = static_cast<uint32_t>((uint64_t{span} - 1) * i / (samples - 1));
      const float d = std::bit_cast<float>(first + offset);
      mismatches += MatchesTheLoop(d) ? 0 : 1;
      mismatches += MatchesTheLoop(-d) ? 0 : 1;
      compared += 2;
      if (mismatches > 10) FAIL() << "stopping after " << mismatches << " differences";
    }
  }
  EXPECT_EQ(mismatches, 0) << "of " << compared << " differences";
}

// Every float in [8, 16), both signs: the one binade where a step of 2 pi is a rounding tie,
// settled towards the even neighbour.
TEST_F(SmoothAngleWrap, EveryValueOfTheTieBinadeAsTheLoopGivesIt) {
  int mismatches = 0;
  for (uint32_t bits = Bits(8.0f); bits < Bits(16.0f) && mismatches <= 10; ++bits) {
    const float d = std::bit_cast<float>(bits);
    mismatches += MatchesTheLoop(d) ? 0 : 1;
    mismatches += MatchesTheLoop(-d) ? 0 : 1;
  }
  EXPECT_EQ(mismatches, 0);
}

// Random bit patterns between pi and 2^16, both signs.
TEST_F(SmoothAngleWrap, RandomOrdinaryValuesAsTheLoopGivesThem) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<uint32_t> pattern(Bits(kPi), Bits(65536.0f));
  int mismatches = 0;
  for (int i = 0; i < 20000 && mismatches <= 10; ++i) {
    const float d = std::bit_cast<float>(pattern(random));
    mismatches += MatchesTheLoop((i % 2) != 0 ? -d : d) ? 0 : 1;
  }
  EXPECT_EQ(mismatches, 0);
}

// ---- Where the loop would never end ----------------------------------------------------------

struct FarCase {
  const char* name;
  float target;
  // Gives the wrapped difference (the speed and the angle the call leaves) for the target; the
  // case's own test works it out, since the loop's way takes seconds for one far target.
  WrapFn expected;
};

class FarDifference : public SmoothAngleWrap, public ::testing::WithParamInterface<FarCase> {};

TEST_P(FarDifference, EndsWithTheExactRemainder) {
  const FarCase& c = GetParam();
  const float expected = c.expected(c.target);
  EXPECT_EQ(Bits(wrap_(c.target)), Bits(expected))
      << Show(wrap_(c.target)) << " vs " << Show(expected);
  const Result result = Smooth(c.target);
  EXPECT_EQ(Bits(result.speed), Bits(expected));
  EXPECT_EQ(Bits(result.angle), Bits(expected));
  EXPECT_GE(result.speed, -kPi);
  EXPECT_LT(result.speed, kPi);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, FarDifference,
    ::testing::Values(FarCase{"plus_3e38", 3e38f, ExactWrap},
                      FarCase{"minus_3e38", -3e38f, ExactWrap},
                      FarCase{"plus_1e9", 1e9f, ExactWrap}, FarCase{"minus_1e9", -1e9f, ExactWrap},
                      FarCase{"just_above_two_to_the_27", kLoopNeverEnds, ExactWrap},
                      FarCase{"largest_float", std::numeric_limits<float>::max(), ExactWrap},
                      // 1e7 still ends in the loop, after 1583682 steps whose rounding drifts:
                      // the loop gives 0.00190830231, the exact remainder would be 2.42926836.
                      FarCase{"ten_million_as_the_loop_gives_it", 1e7f, LoopWrap}),
    [](const auto& info) { return std::string(info.param.name); });

struct InfiniteCase {
  const char* name;
  float target;
};

class InfiniteDifference : public SmoothAngleWrap,
                           public ::testing::WithParamInterface<InfiniteCase> {};

TEST_P(InfiniteDifference, CountsAsNoDifferenceAndLeavesTheAngle) {
  float angle = 1.25f;
  float speed = 0.5f;
  smooth_(GetParam().target, &angle, &speed, 1.0f, 1.0f, 1);
  // desired 0: the speed is the plain update ((0 - 0.5) x 1) x 1 + 0.5 = 0, without a clamp.
  EXPECT_EQ(Bits(speed), Bits(0.0f));
  EXPECT_EQ(angle, 1.25f);
}

INSTANTIATE_TEST_SUITE_P(Targets, InfiniteDifference,
                         ::testing::Values(InfiniteCase{"plus_infinity", kInfinity},
                                           InfiniteCase{"minus_infinity", -kInfinity}),
                         [](const auto& info) { return std::string(info.param.name); });

// NaN fails every comparison, so the loop never starts: the difference stays NaN and so do the
// speed and the angle the call leaves.
TEST_F(SmoothAngleWrap, NotANumberPassesThroughToSpeedAndAngle) {
  const Result result = Smooth(std::numeric_limits<float>::quiet_NaN());
  EXPECT_TRUE(std::isnan(result.speed));
  EXPECT_TRUE(std::isnan(result.angle));
}

// ---- Through the host's own routine, in host-sim frames ----------------------------------------

// tests/frames, found from this file's own path.
std::filesystem::path FramesFolder() {
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "frames";
}

TEST(SmoothAngleWrapFrames, FarTargetsReturnThroughTheHostsRoutine) {
  std::ifstream in(FramesFolder() / "smoothing_far.jsonl");
  ASSERT_TRUE(in);
  const hostsim::FramesOptions options{ORVANE_PATH, (BuildFolder() / "GInputByName.asi").string(),
                                       std::nullopt};
  std::ostringstream out, errors;
  ASSERT_EQ(hostsim::RunFramesFile(in, options, out, errors), 0) << errors.str();

  const nlohmann::json frame = nlohmann::json::parse(out.str());
  // The file's calls, in order: targets 3e38, -3e38, 1e9 and 1e7, each from angle 0 and speed 0
  // with gain 1, response 1 and time step 1.
  const float expected[] = {ExactWrap(3e38f), ExactWrap(-3e38f), ExactWrap(1e9f), LoopWrap(1e7f)};
  const nlohmann::json& calls = frame.at("smoothAngle");
  ASSERT_EQ(calls.size(), std::size(expected));
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].at("speed").get<float>(), expected[i]) << "call " << i;
    EXPECT_EQ(calls[i].at("angle").get<float>(), expected[i]) << "call " << i;
  }
}

}  // namespace
}  // namespace camera_test
