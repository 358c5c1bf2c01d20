// The follow camera's math helpers, checked bit for bit where the host's
// behaviour fixes the values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "camera_plugin/follow/camera_math.h"
#include "tests/camera/follow_test_support.h"
#include "tests/test_case_name.h"

namespace {

using follow_test::Bits;
using orvane::Vec3;

// Results are compared by bit pattern, so an expected value must be the very float the function
// returns; a neighbour one rounding step away fails.
struct HeadingCase {
  const char* name;
  float x, y, expected;
};

class HeadingFromComponentsTest : public ::testing::TestWithParam<HeadingCase> {};

// Comparing bits also tells +0 from -0, which == would treat as equal. Both zero cases therefore
// demand a positive zero.
TEST_P(HeadingFromComponentsTest, GivesTheListedAngleExactly) {
  const HeadingCase& c = GetParam();
  EXPECT_EQ(Bits(orvane::HeadingFromComponents(c.x, c.y)), Bits(c.expected))
      << "(" << c.x << ", " << c.y << ") gave " << orvane::HeadingFromComponents(c.x, c.y);
}

// The direction of plus x comes out as a full turn, 6.2831855, and not as 0; only the vector
// without a direction gives 0. Code that compares headings near plus x must expect this jump: just
// above the axis the angle is near 0, on the axis it is 2π.
INSTANTIATE_TEST_SUITE_P(Quadrants, HeadingFromComponentsTest,
                         ::testing::Values(HeadingCase{"zero", 0.0f, 0.0f, 0.0f},
                                           HeadingCase{"negative_zero", -0.0f, 0.0f, 0.0f},
                                           HeadingCase{"plus_x_is_two_pi", 1.0f, 0.0f, 6.2831855f},
                                           HeadingCase{"plus_y", 0.0f, 1.0f, 1.5707964f},
                                           HeadingCase{"minus_x", -1.0f, 0.0f, 3.1415927f},
                                           HeadingCase{"minus_y", 0.0f, -1.0f, 4.712389f},
                                           HeadingCase{"first_quadrant", 1.0f, 1.0f, 0.7853982f},
                                           HeadingCase{"second_quadrant", -1.0f, 1.0f, 2.3561945f},
                                           HeadingCase{"third_quadrant", -1.0f, -1.0f, 3.926991f},
                                           HeadingCase{"fourth_quadrant", 1.0f, -1.0f, 5.4977875f}),
                         test_support::CaseName{});

// The branches test the components' signs only, so a short vector gives the
// angle of a long one along the same direction, to the bit.
INSTANTIATE_TEST_SUITE_P(
    ShortVectors, HeadingFromComponentsTest,
    ::testing::Values(HeadingCase{"short_plus_x", 0.05f, 0.0f, 6.2831855f},
                      HeadingCase{"short_plus_y", 0.0f, 0.05f, 1.5707964f},
                      HeadingCase{"short_minus_x", -0.05f, 0.0f, 3.1415927f},
                      HeadingCase{"short_minus_y", 0.0f, -0.05f, 4.712389f},
                      HeadingCase{"short_first_quadrant", 0.05f, 0.05f, 0.7853982f},
                      HeadingCase{"short_second_quadrant", -0.05f, 0.05f, 2.3561945f},
                      HeadingCase{"short_third_quadrant", -0.05f, -0.05f, 3.926991f},
                      HeadingCase{"short_fourth_quadrant", 0.05f, -0.05f, 5.4977875f}),
    test_support::CaseName{});

// Off the axes and diagonals, every octant: the counter-clockwise angle from
// +x, as atan2 gives it in double, taken into [0, 2π).
TEST(HeadingFromComponentsTest, GivesTheAngleFromPlusXInEveryOctant) {
  // Each octant is entered once and no point lies on an axis, so the 2π that the function gives on
  // plus x never meets the 0 that the reference formula would give there.
  const float components[][2] = {{2, 1},   {1, 2},   {-1, 2}, {-2, 1},
                                 {-2, -1}, {-1, -2}, {1, -2}, {2, -1}};
  for (const auto& [x, y] : components) {
    // atan2 answers in [-π, π], so the lower half-plane needs a turn added: (1, -2) gives about
    // -1.107, which becomes 5.176.
    double expected = std::atan2(static_cast<double>(y), static_cast<double>(x));
    if (expected < 0) expected += 2 * M_PI;
    // The reference is computed in double, so a tolerance replaces the bit comparison used above.
    // Floats near 2π lie about 4.8e-7 apart, which leaves room for only a few rounding steps.
    EXPECT_NEAR(orvane::HeadingFromComponents(x, y), expected, 2e-6)
        << "(" << x << ", " << y << ")";
  }
}

// The three sums differ from one another, so a component added into the wrong place would show.
TEST(VectorSumTest, AddsEveryComponent) {
  const Vec3 sum = Vec3{1.0f, 2.0f, 3.0f} + Vec3{4.0f, 5.0f, 6.0f};
  EXPECT_EQ(sum.x, 5.0f);
  EXPECT_EQ(sum.y, 7.0f);
  EXPECT_EQ(sum.z, 9.0f);
}

// Worked through: x = 2·6 - 3·5 = -3, y = 3·4 - 1·6 = 6, z = 1·5 - 2·4 = -3. Swapping the two
// arguments would flip every sign, so the order of the operands is fixed here too.
TEST(CrossTest, FollowsTheGeneralFormulaInEveryComponent) {
  const Vec3 c = orvane::Cross({1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f});
  EXPECT_EQ(c.x, -3.0f);
  EXPECT_EQ(c.y, 6.0f);
  EXPECT_EQ(c.z, -3.0f);
}

struct BasisCase {
  const char* name;
  Vec3 front;
  Vec3 expectedFront;
  Vec3 expectedUp;
};

class RebuildCameraBasisTest : public ::testing::TestWithParam<BasisCase> {};

// Plain float equality is used here, so the values must match exactly but a zero may carry either
// sign.
TEST_P(RebuildCameraBasisTest, NormalisesFrontAndMakesUpPerpendicular) {
  const BasisCase& c = GetParam();
  const orvane::CameraBasis basis = orvane::RebuildCameraBasis(c.front);
  EXPECT_EQ(basis.front.x, c.expectedFront.x);
  EXPECT_EQ(basis.front.y, c.expectedFront.y);
  EXPECT_EQ(basis.front.z, c.expectedFront.z);
  EXPECT_EQ(basis.up.x, c.expectedUp.x);
  EXPECT_EQ(basis.up.y, c.expectedUp.y);
  EXPECT_EQ(basis.up.z, c.expectedUp.z);
}

// For tilted_up the length is 5, so front becomes (0.6, 0, 0.8). Crossing it with the vertical
// gives a right vector along -y, and right × front gives up = (-0.8, 0, 0.6). The dot product of
// front and up is -0.48 + 0.48 = 0.
INSTANTIATE_TEST_SUITE_P(
    Fronts, RebuildCameraBasisTest,
    ::testing::Values(
        // No direction at all: x becomes 1.
        BasisCase{"no_direction", {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
        BasisCase{"tilted_up", {3.0f, 0.0f, 4.0f}, {0.6f, 0.0f, 0.8f}, {-0.8f, 0.0f, 0.6f}},
        // Straight down: nudged off the axis, left longer than one.
        BasisCase{"straight_down",
                  {0.0f, 0.0f, -2.0f},
                  {0.0001f, 0.0001f, -1.0f},
                  {0.7071068f, 0.7071068f, 0.00014142136f}},
        // Nearly vertical, not nudged: the right vector's square underflows to
        // zero, so right becomes (1, -1e-30, 0) and up points along -y.
        BasisCase{"nearly_vertical_right_underflows",
                  {1e-30f, 0.0f, 1.0f},
                  {1e-30f, 0.0f, 1.0f},
                  {-1e-30f, -1.0f, 0.0f}}),
    test_support::CaseName{});

// The layout version works in place on a raw camera mode record: it reads front from the record
// and writes both vectors back. The case uses the numbers of tilted_up, so only the offsets are
// new. The instantiated cases above run under the prefix "Fronts/", so this plain test can share
// their suite name.
TEST(RebuildCameraBasisTest, WritesFrontAndUpAtEachTitlesOffsets) {
  for (const auto& [offsets, rebuild] :
       {std::pair{follow_test::kTitle3Offsets, &orvane::RebuildCameraBasis<orvane::Title3Layout>},
        std::pair{follow_test::kTitleVOffsets,
                  &orvane::RebuildCameraBasis<orvane::TitleVLayout>}}) {
    // A new record for each title keeps the results of one layout from satisfying the checks of
    // the other. The z component is read 8 bytes after x, since a vector is three consecutive
    // floats.
    follow_test::Record mode(0x200);
    mode.Put<Vec3>(offsets.front, {3.0f, 0.0f, 4.0f});
    rebuild(mode.data());
    EXPECT_EQ(mode.Get<float>(offsets.front), 0.6f);
    EXPECT_EQ(mode.Get<float>(offsets.front + 8), 0.8f);
    EXPECT_EQ(mode.Get<float>(offsets.up), -0.8f);
    EXPECT_EQ(mode.Get<float>(offsets.up + 8), 0.6f);
  }
}

struct AngleCase {
  const char* name;
  float in, expected;
};

class WrapAngleTest : public ::testing::TestWithParam<AngleCase> {};

// At most one full turn is added or taken away: 3.2 - 6.2831855 = -3.0831854, and -7 + 6.2831855 =
// -0.7168145. The result lies within [-π, π] only for inputs within 3π of zero; 10 ends at about
// 3.717. Both bounds themselves are kept as they are.
TEST_P(WrapAngleTest, TakesOneStepTowardsPlusMinusPi) {
  EXPECT_EQ(Bits(orvane::WrapAngle(GetParam().in)), Bits(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Values, WrapAngleTest,
    ::testing::Values(AngleCase{"above_pi", 3.2f, -3.0831854f},
                      AngleCase{"pi_kept", 3.1415927f, 3.1415927f},
                      AngleCase{"minus_pi_kept", -3.1415927f, -3.1415927f},
                      AngleCase{"below_minus_two_pi", -7.0f, -0.7168145f},
                      // Beyond 3π one step is not enough, and none more is taken.
                      AngleCase{"beyond_three_pi_one_step", 10.0f, 10.0f - 6.2831855f}),
    test_support::CaseName{});

struct UnwrapCase {
  const char* name;
  float a, reference, expected;
};

class UnwrapNearTest : public ::testing::TestWithParam<UnwrapCase> {};

// The angle moves by one turn at most, so the name holds only when it starts within 3π of the
// reference. With 3 and a reference of -1 the gap is 4, more than π, so the result is -3.2831855,
// now about 2.28 away. The result may thus leave [-π, π]; it is meant relative to the reference.
TEST_P(UnwrapNearTest, BringsTheAngleWithinPiOfTheReference) {
  const UnwrapCase& c = GetParam();
  EXPECT_EQ(orvane::UnwrapNear(c.a, c.reference), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, UnwrapNearTest,
    ::testing::Values(UnwrapCase{"down_a_turn", 3.0f, -1.0f, 3.0f - 6.2831855f},
                      UnwrapCase{"up_a_turn", -3.0f, 1.0f, -3.0f + 6.2831855f},
                      UnwrapCase{"near_kept", 1.0f, 0.0f, 1.0f},
                      UnwrapCase{"far_one_turn_only", 10.0f, 0.0f, 10.0f - 6.2831855f},
                      // Both comparisons are strict: exactly a half turn away stays.
                      UnwrapCase{"half_turn_above_kept", 3.1415927f, 0.0f, 3.1415927f},
                      UnwrapCase{"half_turn_below_kept", -3.1415927f, 0.0f, -3.1415927f}),
    test_support::CaseName{});

// maxStep is a positive size for both directions; the sign of the move comes from target and
// current.
struct StepCase {
  const char* name;
  float current, target, maxStep, expected;
};

class StepTowardTest : public ::testing::TestWithParam<StepCase> {};

// Exact equality matters: a value that has arrived must equal its target to the bit, or a later
// check for "already there" would still see a difference.
TEST_P(StepTowardTest, MovesAtMostMaxStep) {
  const StepCase& c = GetParam();
  EXPECT_EQ(orvane::StepToward(c.current, c.target, c.maxStep), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Values, StepTowardTest,
                         ::testing::Values(StepCase{"up_limited", 0.0f, 1.0f, 0.25f, 0.25f},
                                           StepCase{"down_limited", 0.0f, -1.0f, 0.25f, -0.25f},
                                           StepCase{"within_reach", 0.0f, 0.125f, 0.25f, 0.125f},
                                           StepCase{"exactly_one_step", 1.0f, 1.25f, 0.25f, 1.25f},
                                           // A difference that rounds to exactly one step
                                           // reaches the target itself, not current ± step.
                                           StepCase{"rounded_step_up", -1.0f, -1e-8f, 1.0f, -1e-8f},
                                           StepCase{"rounded_step_down", 1.0f, 1e-8f, 1.0f, 1e-8f}),
                         test_support::CaseName{});

struct BlendCase {
  const char* name;
  float value, input, base, dt, expected;
};

class TimeStepBlendTest : public ::testing::TestWithParam<BlendCase> {};

// The value approaches input, and base to the power dt is the share of the remaining gap that is
// kept. From 4 towards 8 with base 0.5, one unit of time keeps half the gap of 4 and gives 6; two
// units keep a quarter and give 7. Two single steps, 4 to 6 to 7, end at the same place as one
// double step.
TEST_P(TimeStepBlendTest, KeepsBaseToTheTimeStepOfTheValue) {
  const BlendCase& c = GetParam();
  EXPECT_EQ(orvane::TimeStepBlend(c.value, c.input, c.base, c.dt), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, TimeStepBlendTest,
    ::testing::Values(BlendCase{"base_one_never_moves", 4.0f, 8.0f, 1.0f, 3.0f,
                                4.0f},                                             // never moves
                      BlendCase{"base_zero_jumps", 4.0f, 8.0f, 0.0f, 3.0f, 8.0f},  // jumps
                      BlendCase{"half_in_one_step", 4.0f, 8.0f, 0.5f, 1.0f, 6.0f},
                      // A longer step moves further: k = 0.25.
                      BlendCase{"longer_step_further", 4.0f, 8.0f, 0.5f, 2.0f, 7.0f}),
    test_support::CaseName{});

// The sign does not matter, only the magnitude, and a value that is not snapped passes through
// unchanged.
TEST(SnapSmallTest, ZeroesOnlyMagnitudesBelowTheThreshold) {
  EXPECT_EQ(orvane::SnapSmall(0.00009f), 0.0f);
  EXPECT_EQ(orvane::SnapSmall(-0.00009f), 0.0f);
  EXPECT_EQ(orvane::SnapSmall(0.0001f), 0.0001f);  // the bound itself stays
  EXPECT_EQ(orvane::SnapSmall(-0.5f), -0.5f);
}

// Both arguments are references: the angle may be replaced by the remembered one, and the memory
// then follows the angle. Each angle needs a memory of its own, as alpha and beta have in the
// state.
TEST(SnapToPreviousTest, NeverSnapsOnTheFirstFrameThenHoldsSmallMoves) {
  orvane::FollowState state;
  // A small angle would snap to a memory of 0; the fresh memory is far away.
  float alpha = 0.00005f;
  orvane::SnapToPrevious(alpha, state.previousAlpha);
  EXPECT_EQ(alpha, 0.00005f);
  EXPECT_EQ(state.previousAlpha, 0.00005f);

  // The first call stores 0.5. The next value differs by 0.00005, below the threshold of 0.0001,
  // and is set back to 0.5. The move to 0.6 is large enough to pass and becomes the new memory.
  float beta = 0.5f;
  orvane::SnapToPrevious(beta, state.previousBeta);
  beta = 0.50005f;
  orvane::SnapToPrevious(beta, state.previousBeta);
  EXPECT_EQ(beta, 0.5f);
  beta = 0.6f;
  orvane::SnapToPrevious(beta, state.previousBeta);
  EXPECT_EQ(beta, 0.6f);
  EXPECT_EQ(state.previousBeta, 0.6f);
}

// With one side at 0 the difference is exactly 0.0001f. Around a larger value such as 0.5 the
// subtraction would round, and the case could miss the bound it is meant to hit.
TEST(SnapToPreviousTest, AMoveOfExactlyTheThresholdIsNotHeld) {
  float previous = 0.0001f;
  float v = 0.0f;
  orvane::SnapToPrevious(v, previous);
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(previous, 0.0f);
}

// The first angle turns about the vertical and the second tilts. At zero the result is -x because
// the heading describes where the camera stands as seen from the target, and the view looks back
// along it.
TEST(DirectionFromAnglesTest, PointsFromTheCameraTowardsTheTarget) {
  const Vec3 d0 = orvane::DirectionFromAngles(0.0f, 0.0f);
  EXPECT_EQ(d0.x, -1.0f);
  EXPECT_EQ(d0.y, 0.0f);
  EXPECT_EQ(d0.z, 0.0f);

  const Vec3 d90 = orvane::DirectionFromAngles(1.5707964f, 0.0f);
  // The float nearest to π/2 is not π/2 itself, so its cosine is about -4e-8 and not 0. The sine
  // still rounds to 1, which is why y can be compared exactly.
  EXPECT_NEAR(d90.x, 0.0f, 1e-7f);
  EXPECT_EQ(d90.y, -1.0f);
  EXPECT_EQ(d90.z, 0.0f);

  // A positive second angle makes the view point upwards, and the tilt must shorten the horizontal
  // part so that the length stays 1.
  const Vec3 up = orvane::DirectionFromAngles(0.0f, 0.5f);
  EXPECT_GT(up.z, 0.0f);
  EXPECT_FLOAT_EQ(orvane::LengthSquared(up), 1.0f);
}

// The two points differ by (3, 4, 0), hence 5. The axis is given by a point on it and a unit
// direction, and the part of the offset along that direction does not count.
TEST(DistanceTest, MeasuresBetweenPointsAndFromAnAxis) {
  EXPECT_EQ(orvane::Distance({1.0f, 2.0f, 3.0f}, {4.0f, 6.0f, 3.0f}), 5.0f);
  // The line along +x through (0, 0, 1): the point (7, 3, 5) is (3, 4) off it.
  EXPECT_EQ(orvane::DistanceFromAxis({7.0f, 3.0f, 5.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}),
            5.0f);
  // Seven units along the axis but none off it: the distance is 0 however far along the point
  // lies.
  EXPECT_EQ(orvane::DistanceFromAxis({7.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}),
            0.0f);
}

// The screen globals sit at fixed host addresses.
class ScreenAspectTest : public ::testing::Test {
 protected:
  // The cached ratio and its flag are globals that outlive a test. Without this reset a ratio
  // stored by an earlier test would answer in a later one, and the results would depend on the
  // order of the tests.
  void SetUp() override {
    orvane::aspectRatioCached = 0;
    orvane::cachedAspectRatio = 0.0f;
  }
};

// 1600 / 1000 gives 1.6 and is stored on the first call. A fresh division after the width changes
// would give 1, so the second 1.6 proves that the cache answers and that a later change of screen
// size is not noticed.
TEST_F(ScreenAspectTest, Title3KeepsTheFirstRatioForTheProcess) {
  const auto& o = follow_test::kTitle3Offsets;
  follow_test::FixedHostPage page(o.screenWidth);
  // The values are written straight to fixed addresses, so the test must stop here if the page
  // could not be mapped; the write would otherwise hit memory that is not there. The height goes
  // through the same mapping and so has to lie on it too.
  ASSERT_TRUE(page.mapped());
  follow_test::FixedHostPage::Put<int32_t>(o.screenWidth, 1600);
  follow_test::FixedHostPage::Put<int32_t>(o.screenHeight, 1000);
  EXPECT_EQ(orvane::ScreenAspect<orvane::Title3Layout>(), 1.6f);
  follow_test::FixedHostPage::Put<int32_t>(o.screenWidth, 1000);
  EXPECT_EQ(orvane::ScreenAspect<orvane::Title3Layout>(), 1.6f);
}

// A change in the host's value shows at the next call, unlike the cached ratio of the other
// layout.
TEST_F(ScreenAspectTest, TitleVReadsTheHostsAspectEveryTime) {
  const auto& o = follow_test::kTitleVOffsets;
  follow_test::FixedHostPage page(o.aspectRatio);
  ASSERT_TRUE(page.mapped());
  follow_test::FixedHostPage::Put<float>(o.aspectRatio, 1.25f);
  EXPECT_EQ(orvane::ScreenAspect<orvane::TitleVLayout>(), 1.25f);
  follow_test::FixedHostPage::Put<float>(o.aspectRatio, 0.75f);
  EXPECT_EQ(orvane::ScreenAspect<orvane::TitleVLayout>(), 0.75f);
}

// The argument is the full field of view in degrees, of which half goes into the tangent: tan 45°
// · 2 · 1.1 = 2.2, and for 60 degrees tan 30° · 2 · 1.1 is about 1.27.
TEST_F(ScreenAspectTest, ViewHalfWidthCoversTheNearPlaneWithAMargin) {
  const auto& o = follow_test::kTitleVOffsets;
  follow_test::FixedHostPage page(o.aspectRatio);
  ASSERT_TRUE(page.mapped());
  follow_test::FixedHostPage::Put<float>(o.aspectRatio, 2.0f);
  // 90 degrees: half the plane is as wide as it is far, times aspect, plus 10 %.
  EXPECT_FLOAT_EQ(orvane::ViewHalfWidth<orvane::TitleVLayout>(90.0f), 2.2f);
  EXPECT_FLOAT_EQ(orvane::ViewHalfWidth<orvane::TitleVLayout>(60.0f),
                  static_cast<float>(2.0 * std::tan(M_PI / 6.0) * 1.1));
}

}  // namespace
