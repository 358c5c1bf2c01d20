// The slope rule's elevation limit to the last bit, pinned through a frame file: the arc tangent
// over the model's outline is narrowed to float before it joins the double sum, as every
// transcendental result is; only the product with cos(rel) is formed in double.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host_sim/frames/frames.h"
#include "tests/camera/host_fixture.h"
#include "tests/test_case_name.h"

namespace camera_test {
namespace {

using test_support::PrintTo;

constexpr float kHalfPi = 1.5707964f;  // 0x3FC90FDB

// Evaluated in double on the widened floats, narrowed.
float Narrow(double value) {
  return static_cast<float>(value);
}
float Atan2(float y, float x) {
  return Narrow(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

// What tests/frames/slope_pitch.jsonl sets up on top of the frame harness's host: a plain car
// (class 0) climbing at forward (0, 0.96, 0.28), standing still, one wheel on the ground (so no
// roll term), slopeHeight 0.24, bounds sizeExtent 1.0 and slopeReach 2.0, positionZ 0; the host's
// target at the origin; the follow mode with alpha 1.5 and beta -1.5. laggedSource is still at
// the origin (no reset yet), so the view from it points straight up: the slope rule runs
// ("Fix Camera clipping through the model bug" is on) and front . u = 1 > 0.
struct SlopeFrame {
  float beta = -1.5f;
  float forward[3] = {0.0f, 0.96f, 0.28f};
  float sizeExtent = 1.0f;
  float slopeReach = 2.0f;
  float slopeHeight = 0.24f;
  float positionZ = 0.0f;
  // The followed point is raised by raiseFactor x raiseExtent - raiseOffset of class 0.
  float targetZ = 0.0f + (1.3f * 1.0f - 0.4f);
};

// The slope pitch as the rule forms it; with `narrowArcTangent` false, as it was formed before.
float SlopePitchOf(const SlopeFrame& s, bool narrowArcTangent) {
  const float* f = s.forward;
  const float rel = s.beta - (Atan2(-f[0], f[1]) - kHalfPi);
  const float a = Narrow(std::asin(std::fabs(static_cast<double>(Narrow(std::sin(rel))))));
  const float b = Atan2(s.slopeReach, -s.sizeExtent);
  float k;
  if (b >= a) {
    k = (1.5f - s.sizeExtent) / Narrow(std::cos(static_cast<double>(a)));
  } else {
    const float t = std::max(kHalfPi - a, 0.0f);
    k = Narrow(static_cast<double>(s.slopeReach + 1.2f) / std::cos(static_cast<double>(t)));
  }
  const float pitch =
      Atan2(f[2], Narrow(std::sqrt(static_cast<double>(f[0] * f[0] + f[1] * f[1]))));
  const float rise = (s.targetZ - s.positionZ) + s.slopeHeight;
  const double overOutline = std::atan2(static_cast<double>(rise), static_cast<double>(k * 1.2f));
  return Narrow(static_cast<double>(pitch) * std::cos(static_cast<double>(rel)) +
                (narrowArcTangent ? static_cast<double>(Narrow(overOutline)) : overOutline));
}

// tests/frames, found from this file's own path.
std::filesystem::path FramesFolder() {
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "frames";
}

struct TitleCase {
  const char* name;
  HostKind kind;
};

class SlopePitchFrame : public ::testing::TestWithParam<TitleCase> {};

// alpha starts at 1.5, above the limit; the pitch goal is the limit (the view from laggedSource
// is vertical, far above it), and the frame's pitch step (pitchSmoothing 0.5) moves alpha only
// half-way there, so the orbit phase clamps alpha to the limit: the frame's alpha is the slope
// pitch itself, to the last bit.
TEST_P(SlopePitchFrame, AlphaIsTheLimitWithTheArcTangentNarrowed) {
  const SlopeFrame setup;
  const float expected = SlopePitchOf(setup, true);
  // The frame is one where the narrowing shows: formed in double, the limit differs.
  ASSERT_NE(std::bit_cast<uint32_t>(expected), std::bit_cast<uint32_t>(SlopePitchOf(setup, false)));
  ASSERT_LT(expected, 1.5f);

  std::ifstream in(FramesFolder() / "slope_pitch.jsonl");
  ASSERT_TRUE(in);
  const hostsim::FramesOptions options{ORVANE_PATH, (BuildFolder() / "GInputByName.asi").string(),
                                       GetParam().kind};
  std::ostringstream out, errors;
  ASSERT_EQ(hostsim::RunFramesFile(in, options, out, errors), 0) << errors.str();
  const nlohmann::json frame = nlohmann::json::parse(out.str());

  const float alpha = static_cast<float>(frame.at("/mode/alpha"_json_pointer).get<double>());
  EXPECT_EQ(std::bit_cast<uint32_t>(alpha), std::bit_cast<uint32_t>(expected))
      << "alpha " << alpha << ", expected " << expected;
  EXPECT_EQ(frame.at("/mode/alphaSpeed"_json_pointer).get<double>(), 0.0) << "zeroed by the clamp";
}

INSTANTIATE_TEST_SUITE_P(Titles, SlopePitchFrame,
                         ::testing::Values(TitleCase{"title3", HostKind::Title3},
                                           TitleCase{"titleV", HostKind::TitleV}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace camera_test
