// The hook functions, entered through the host's own call sites.
#include "host_sim/core/host_scene.h"
#include "host_sim/plugins/plugin_symbols.h"
#include "tests/camera/host_fixture.h"

namespace camera_test {
namespace {

// Exercises the smoothing, orbit-axis and follow hooks by running the simulated host's caller
// routines and looking at what comes back. A test builds the host, loads the plug-in where it is
// wanted, pokes camera state into host memory and then runs a caller, so that state must be set
// after the build and before the run. The shared record in hostsim::Host() tells who did the work:
// its counters and call list show whether the host's own routines were entered. Tests without the
// plug-in prove that those counters do move.
constexpr float kPi = 3.14159274f;
constexpr float kTwoPi = 6.28318548f;

// The expected values come from this rule: desired = difference x gain, new speed = ((desired -
// speed) x response) x timeStep + speed, held at a non-zero desired once past it, then angle +=
// min(timeStep, 10) x speed.
struct SmoothCase {
  const char* name;
  float timeStep;
  float target;
  float angle;
  float speed;
  float gain;
  float response;
  uint32_t wrap;  // the whole argument word; only its low byte counts
  float expectedSpeed;
  float expectedAngle;
};

class SmoothAngleCases : public HostTest, public ::testing::WithParamInterface<SmoothCase> {};

TEST_P(SmoothAngleCases, MovesTheAngleThroughTheHostRoutine) {
  const SmoothCase& c = GetParam();
  for (HostKind kind : {HostKind::Title3, HostKind::TitleV}) {
    SCOPED_TRACE(hostsim::HostKindName(kind));
    BuildAndLoad(kind);
    SetTimeStep(c.timeStep);
    float angle = c.angle;
    float speed = c.speed;
    // Floats travel as their bit patterns and the two locals as 32-bit addresses, through which
    // the routine writes its results back.
    Run(image_->smoothingCaller(), 0,
        {Arg(c.target), Arg(&angle), Arg(&speed), Arg(c.gain), Arg(c.response), c.wrap});
    // Compares bits rather than values, so a rounding difference in the last place fails, and so
    // does -0 in place of 0.
    EXPECT_EQ(std::bit_cast<uint32_t>(speed), std::bit_cast<uint32_t>(c.expectedSpeed))
        << speed << " vs " << c.expectedSpeed;
    EXPECT_EQ(std::bit_cast<uint32_t>(angle), std::bit_cast<uint32_t>(c.expectedAngle))
        << angle << " vs " << c.expectedAngle;
    EXPECT_EQ(hostsim::Host().hostSmoothings, 0) << "the host's own routine ran";
    // Both titles share one test body, so the first host and its plug-in must go before the next
    // build. The framework calls TearDown once more at the end, when image_ is already empty.
    TearDown();
  }
}

// Expected values follow the rule step by step in single precision.
const float kShortWay = 6.0f - kTwoPi;  // 3 - (-3), wrapped once
// The bracketing of the expected expressions matters because the comparison is bitwise. In the
// capped case the speed takes the full step, (1 x 0.01) x 25 = 0.25, while the angle moves by 10 x
// 0.25 = 2.5. A difference of exactly pi is wrapped too, giving pi - 2 pi = -pi.
INSTANTIATE_TEST_SUITE_P(
    Cases, SmoothAngleCases,
    ::testing::Values(
        SmoothCase{"wrap_turns_the_short_way", 1, 3, -3, 0, 1, 1, 1, kShortWay, -3.0f + kShortWay},
        SmoothCase{"no_wrap_keeps_the_long_way", 1, 3, -3, 0, 1, 1, 0, 6, 3},
        SmoothCase{"wrap_flag_is_only_the_low_byte", 1, 3, -3, 0, 1, 1, 0xFFFFFF00, 6, 3},
        SmoothCase{"difference_of_exactly_pi_becomes_minus_pi", 1, kPi, 0, 0, 1, 1, 1, -kPi, -kPi},
        SmoothCase{"position_step_capped_at_10", 25, 1, 0, 0, 1, 0.01f, 0, (1.0f * 0.01f) * 25.0f,
                   10.0f * ((1.0f * 0.01f) * 25.0f)},
        SmoothCase{"speed_clamped_to_positive_desired", 3, 5, 0, 0, 1, 1, 0, 5, 15},
        SmoothCase{"speed_clamped_to_negative_desired", 3, -5, 0, 0, 1, 1, 0, -5, -15},
        SmoothCase{"no_clamp_when_desired_is_zero", 1, 2, 2, 2, 1, 0.5f, 0, 1, 3},
        // desired 0, new speed ((0 - -2) x 0.5) x 1 + -2 = -1, below desired: still no clamp.
        SmoothCase{"no_clamp_when_desired_is_zero_and_the_speed_falls_below", 1, 2, 2, -2, 1, 0.5f,
                   0, -1, 1},
        // d 2, desired 2 x 0.5 = 1, new speed (1 x 0.5) x 1 = 0.5.
        SmoothCase{"gain_scales_the_difference", 1, 2, 0, 0, 0.5f, 0.5f, 0, 0.5f, 0.5f},
        // desired 0.05 and new speed (0.05 x 0.5) x 1 = 0.025, not past it: no clamp.
        SmoothCase{"small_desired_not_overshot_is_no_clamp", 1, 0.05f, 0, 0, 1, 0.5f, 0,
                   (0.05f * 0.5f) * 1.0f, 1.0f * ((0.05f * 0.5f) * 1.0f)},
        // desired 0.05 and new speed ((0.05 - 0.1) x 0.5) x 1 + 0.1 = 0.075, past it: 0.05.
        SmoothCase{"small_desired_overshot_is_clamped", 1, 0.05f, 0, 0.1f, 1, 0.5f, 0, 0.05f,
                   0.05f},
        // desired -0.05 and new speed ((-0.05 - -0.1) x 0.5) x 1 + -0.1 = -0.075: -0.05.
        SmoothCase{"small_negative_desired_overshot_is_clamped", 1, -0.05f, 0, -0.1f, 1, 0.5f, 0,
                   -0.05f, -0.05f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostTest, NoCameraModeIsRecordedBeforeTheFirstSmoothing) {
  BuildAndLoad(HostKind::TitleV);
  EXPECT_EQ(*PluginGlobal<int32_t>(module_, hostsim::symbols::kLastCameraModeId), 0);
}

TEST_F(HostTest, SmoothAngleRecordsTheActiveCameraMode) {
  BuildAndLoad(HostKind::TitleV);
  SetActiveMode(3, 18);
  float angle = 0, speed = 0;
  Run(image_->smoothingCaller(), 0, {Arg(0.0f), Arg(&angle), Arg(&speed), Arg(1.0f), Arg(1.0f), 0});
  EXPECT_EQ(*PluginGlobal<int32_t>(module_, hostsim::symbols::kLastCameraModeId), 18);
  // Changes both the index and the identifier, so a value kept from the first run would show. The
  // negative identifier checks sign extension from 16 to 32 bits: -7 must not arrive as 65529.
  SetActiveMode(1, -7);
  Run(image_->smoothingCaller(), 0, {Arg(0.0f), Arg(&angle), Arg(&speed), Arg(1.0f), Arg(1.0f), 0});
  EXPECT_EQ(*PluginGlobal<int32_t>(module_, hostsim::symbols::kLastCameraModeId), -7);
}

TEST_F(HostTest, WithoutThePluginTheHostSmoothsOnItsOwn) {
  BuildHost(HostKind::Title3);
  float angle = 0, speed = 4;
  Run(image_->smoothingCaller(), 0, {Arg(2.0f), Arg(&angle), Arg(&speed), Arg(1.0f), Arg(1.0f), 0});
  // Shows that the counter the smoothing cases expect to stay at 0 rises when the host's routine
  // runs.
  EXPECT_EQ(hostsim::Host().hostSmoothings, 1);
  EXPECT_EQ(angle, 2.0f);
}

// Guards at every guarded call site of both titles.
struct GuardCase {
  const char* name;
  HostKind kind;
  bool axisY;
  // Index into the caller list of the chosen axis; at() throws if the image has no such site.
  std::size_t site;
};

class Guards : public HostTest, public ::testing::WithParamInterface<GuardCase> {
 protected:
  const hostsim::HostCaller& Caller() {
    const GuardCase& c = GetParam();
    return c.axisY ? image_->orbitYCallers().at(c.site) : image_->orbitXCallers().at(c.site);
  }
  // The answer is the signed low half of the result word, so the upper half is ignored: 0xEF1F
  // reads as -4321.
  int16_t Answer(uint32_t padPassed) {
    return static_cast<int16_t>(Run(Caller(), padPassed, {}).result & 0xFFFF);
  }
};

TEST_P(Guards, CentredWhileTheFollowModeIsActive) {
  BuildAndLoad(GetParam().kind);
  hostsim::Host().orbitX = 1234;
  hostsim::Host().orbitY = -4321;
  // Identifier 18 is what triggers the guard. Both axes hold non-zero values, so an answer of 0
  // cannot come from the host's state.
  SetActiveMode(2, 18);
  EXPECT_EQ(Answer(tables().pad), 0);
  EXPECT_TRUE(hostsim::Host().calls.empty()) << "the host's axis query was called";
}

TEST_P(Guards, AsksThePlayersPadOtherwise) {
  BuildAndLoad(GetParam().kind);
  hostsim::Host().orbitX = 1234;
  hostsim::Host().orbitY = -4321;
  // Same index as in the centred test but identifier 17, so the identifier alone makes the
  // difference.
  SetActiveMode(2, 17);
  // Differs from the player's pad so that the check on the recorded object shows which pad was
  // really asked.
  const uint32_t otherPad = 0x12345678;
  EXPECT_EQ(Answer(otherPad), GetParam().axisY ? -4321 : 1234);
  // Must stop the test on failure, since the lines below read calls[0].
  ASSERT_EQ(hostsim::Host().calls.size(), 1u);
  EXPECT_EQ(hostsim::Host().calls[0].name,
            GetParam().axisY ? "HostPadOrbitAxisY" : "HostPadOrbitAxisX");
  EXPECT_EQ(hostsim::Host().calls[0].object, tables().pad);
}

// The sites are listed by hand, not taken from the image, so a further guarded call site needs its
// own row.
INSTANTIATE_TEST_SUITE_P(
    Sites, Guards,
    ::testing::Values(GuardCase{"Title3_axisX_site0", HostKind::Title3, false, 0},
                      GuardCase{"Title3_axisX_site1", HostKind::Title3, false, 1},
                      GuardCase{"Title3_axisY_site0", HostKind::Title3, true, 0},
                      GuardCase{"TitleV_axisX_site0", HostKind::TitleV, false, 0},
                      GuardCase{"TitleV_axisX_site1", HostKind::TitleV, false, 1},
                      GuardCase{"TitleV_axisY_site0", HostKind::TitleV, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The follow calls reach the plug-in and come back with the stack balanced.
class FollowEntries : public HostTest, public ::testing::WithParamInterface<HostKind> {};

TEST_P(FollowEntries, EveryFollowCallEntersThePluginAndRemovesItsArguments) {
  BuildAndLoad(GetParam());
  // A followed entity that is not a vehicle: the update returns at once.
  hostsim::HostScene scene(*image_);
  scene.SetTargetKind(3);
  for (std::size_t site = 0; site < image_->followCallers().size(); ++site) {
    EXPECT_EQ(scene.CallFollow(site), 0) << image_->followCallers()[site].name;
  }
  // The counter runs across the whole loop, so one check covers all the sites.
  EXPECT_EQ(hostsim::Host().hostFollowUpdates, 0) << "the host's own follow update ran";
}

TEST_P(FollowEntries, WithoutThePluginTheHostsOwnUpdateRuns) {
  BuildHost(GetParam());
  for (const hostsim::HostCaller& caller : image_->followCallers()) {
    Run(caller, 0x00700000, {0xBBBB0000, 1, 2, 3});
  }
  // The count covers all callers, whereas the recorded arguments are those of the last call. The
  // object comes first in that record, and the differing words would reveal a swapped order.
  EXPECT_EQ(hostsim::Host().hostFollowUpdates, static_cast<int>(image_->followCallers().size()));
  EXPECT_EQ(hostsim::Host().lastHostFollowArgs,
            (std::vector<uint32_t>{0x00700000, 0xBBBB0000, 1, 2, 3}));
}

INSTANTIATE_TEST_SUITE_P(Titles, FollowEntries,
                         ::testing::Values(HostKind::Title3, HostKind::TitleV),
                         [](const auto& info) {
                           return info.param == HostKind::Title3 ? "Title3" : "TitleV";
                         });

}  // namespace
}  // namespace camera_test
