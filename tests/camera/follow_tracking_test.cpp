// The follow update's second phase: view from the lag point, heading goal,
// distance cap, slope rule, pitch goal and step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>

#include "camera_plugin/follow/follow_update.h"
#include "tests/camera/camera_rules.h"
#include "tests/camera/follow_test_support.h"
#include "tests/test_case_name.h"

namespace {

using follow_test::Bits;
using follow_test::FakeHost;
using follow_test::FollowScene;
using orvane::FollowFrame;
using orvane::Title3Layout;
using orvane::TitleVLayout;
using orvane::Vec3;

using camera_rules::kBikeBit;
using camera_rules::kClass2Bit;
using camera_rules::kClass3Bit;

// A frame with the vehicle classified and its bounds found, as the first
// phase leaves it, without that phase's resets and writes.
template <class Layout>
FollowFrame ClassifiedFrame(FollowScene<Layout>& scene) {
  // The frame is handed raw pointers into the scene's records, so the scene must outlive it. Tests
  // can still change a record after this call and have a later phase see the change, as the roll
  // test does with the turn velocity.
  FollowFrame frame = orvane::BeginFrame<FakeHost>(scene.mode.data(), scene.hostTarget.data(),
                                                   scene.camera.data(), scene.vehicle.data());
  // The class is worked out here from the model index, handling flags and vehicle type, so a test
  // must set those on the scene before it asks for a frame. Setting them afterwards would leave
  // the old class and its parameter row in place.
  frame.classInfo = orvane::ClassifyVehicle<Layout>(scene.vehicle.data(), scene.options.lcsVariant);
  frame.params = &orvane::kFollowClassParams[frame.classInfo.vehicleClass];
  // Pointing straight at the bounds record skips the lookup through the model table and model
  // info.
  frame.bounds = scene.bounds.data();
  return frame;
}

// Each typed test body runs once per layout, so its expected numbers must hold for both titles.
// Offsets therefore come from scene.o and not from literals, which would fit one title at most.
template <class Layout>
class FollowTrackingTest : public ::testing::Test {};
using Layouts = ::testing::Types<Title3Layout, TitleVLayout>;
TYPED_TEST_SUITE(FollowTrackingTest, Layouts);

// ---- View from the lag point -----------------------------------------------

TYPED_TEST(FollowTrackingTest, ALagPointOnTheTargetLooksAlongPlusX) {
  // With the lag point on the target the view has zero length and no direction of its own, so
  // dividing by that length would give NaN. The test pins the fallback, a unit view along +x.
  FollowScene<TypeParam> scene;
  scene.hostTarget = {5.0f, 6.0f, 7.0f};
  scene.state.laggedSource = {5.0f, 6.0f, 7.0f};
  const FollowFrame frame = ClassifiedFrame(scene);
  // The heading is the camera's azimuth as seen from the target, the opposite of the view. Looking
  // along +x puts the camera on −x, where −π and +π mean the same direction, so the bits are
  // compared to pin which one comes back.
  const float frontHeading = orvane::ViewFromLagPoint<TypeParam>(frame, scene.state);
  const Vec3 front = scene.ModeVec(scene.o.front);
  EXPECT_EQ(front.x, 1.0f);
  EXPECT_EQ(front.y, 0.0f);
  EXPECT_EQ(front.z, 0.0f);
  // −π exactly, left unwrapped since the test is strict.
  EXPECT_EQ(Bits(frontHeading), Bits(-3.1415927f));
}

TYPED_TEST(FollowTrackingTest, TheViewRunsFromTheLagPointToTheTarget) {
  FollowScene<TypeParam> scene;
  scene.hostTarget = {0.0f, 0.0f, 4.0f};
  // Target minus lag point is (0, 3, 4), a vector of length 5, which gives the unit view (0, 0.6,
  // 0.8).
  scene.state.laggedSource = {0.0f, -3.0f, 0.0f};
  const FollowFrame frame = ClassifiedFrame(scene);
  const float frontHeading = orvane::ViewFromLagPoint<TypeParam>(frame, scene.state);
  // The function returns the heading but writes the view into the camera-mode record. Reading it
  // back at the test's own offset also checks the layout's front offset.
  const Vec3 front = scene.ModeVec(scene.o.front);
  EXPECT_FLOAT_EQ(front.x, 0.0f);
  EXPECT_FLOAT_EQ(front.y, 0.6f);
  EXPECT_FLOAT_EQ(front.z, 0.8f);
  // A camera on −y looking towards +y stands at azimuth −π/2.
  EXPECT_FLOAT_EQ(frontHeading, -1.5707964f);
}

// ---- Heading goal ------------------------------------------------------------

struct HeadingGoalCase {
  const char* name;
  Vec3 velocity;
  float expectedTurn;  // headingGoal − frontHeading, in maxHeadingStep × dt units
};

class HeadingGoalTest : public ::testing::TestWithParam<HeadingGoalCase> {};

// The goal is the present heading plus a turn, and the turn is limited to the class's step times
// the frame's time step. The cases give the turn as a fraction of that limit, so 0 means no turn
// and ±1 a turn held at the limit.
TEST_P(HeadingGoalTest, TurnsTowardsTravelByTheSidewaysSpeedAtMostOneStep) {
  const HeadingGoalCase& c = GetParam();
  FollowScene<TitleVLayout> scene;
  // This has to follow the scene, whose constructor resets the scripted host, and come before the
  // frame, because HeadingGoal is given no host and can get the time step only through the frame.
  follow_test::scripted.timeStep = 2.0f;
  scene.vehicle.Put<Vec3>(scene.o.velocity, c.velocity);
  const Vec3 front{0.0f, 1.0f, 0.0f};  // camera on −y of the target
  const float frontHeading = -1.5707964f;
  // A beta left at 0 would put any goal below −π/2 outside the window around beta, and the result
  // would then differ from the plain sum expected here.
  scene.mode.Put<float>(scene.o.beta, frontHeading);  // no window correction
  const FollowFrame frame = ClassifiedFrame(scene);
  const float maxTurn = camera_rules::kClassRows[0].maxHeadingStep * 2.0f;  // a plain car
  EXPECT_EQ(orvane::HeadingGoal<TitleVLayout>(frame, front, frontHeading),
            frontHeading + c.expectedTurn * maxTurn);
}

// Reversing and climbing along the view give no turn because neither has a sideways part. Sliding
// to +x calls for a camera on −x, at azimuth −π, so from −π/2 the turn is negative; sliding to −x
// calls for one near azimuth 0, so it is positive.
INSTANTIATE_TEST_SUITE_P(
    Values, HeadingGoalTest,
    ::testing::Values(HeadingGoalCase{"standing_still", {0.0f, 0.0f, 0.0f}, 0.0f},
                      HeadingGoalCase{"just_slow_enough", {0.02f, 0.0f, 0.0f}, 0.0f},
                      HeadingGoalCase{"along_the_view", {0.0f, -5.0f, 0.0f}, 0.0f},
                      HeadingGoalCase{"along_the_view_climbing", {0.0f, 5.0f, 3.0f}, 0.0f},
                      HeadingGoalCase{"sliding_to_plus_x", {10.0f, 0.0f, 0.0f}, -1.0f},
                      HeadingGoalCase{"sliding_to_minus_x", {-10.0f, 1.0f, 0.0f}, 1.0f}),
    test_support::CaseName{});

TEST(HeadingGoalTest, ASmallSidewaysSpeedTurnsInProportion) {
  FollowScene<Title3Layout> scene;
  scene.vehicle.Put<Vec3>(scene.o.velocity, {0.1f, 0.1f, 0.0f});  // 45° off the view
  const FollowFrame frame = ClassifiedFrame(scene);
  const float frontHeading = -1.5707964f;
  scene.mode.Put<float>(scene.o.beta, frontHeading);
  // Travel 45° off the view leaves 0.785398 to turn. Times the sideways speed 0.1 and the factor
  // 0.075 that is about 0.0059, so the step limit plays no part and the proportional rule shows by
  // itself.
  const float goal = orvane::HeadingGoal<Title3Layout>(frame, {0.0f, 1.0f, 0.0f}, frontHeading);
  // gain 0.1 × 0.075 of a quarter turn, well inside the 0.05 step.
  EXPECT_NEAR(goal - frontHeading, -0.785398f * 0.1f * 0.075f, 1e-6f);
}

TEST(HeadingGoalTest, JustSlowEnoughIsExactlyTheThreshold) {
  // If squaring and taking the root rounded to something above 0.02, the standing case would land
  // past the threshold and no longer test the bound itself.
  EXPECT_EQ(orvane::NarrowSqrt(0.02f * 0.02f), 0.02f);  // the case above sits on the bound
}

class GoalWindowTest : public ::testing::TestWithParam<camera_rules::WindowCase> {};

// Comparing bits makes the last rounding and the sign of zero part of the rule, so an equivalent
// formula with other rounding can fail here.
TEST_P(GoalWindowTest, KeepsTheGoalFromAQuarterTurnBelowToAHalfTurnAboveBeta) {
  const camera_rules::WindowCase& c = GetParam();
  EXPECT_EQ(Bits(orvane::BringGoalNearBeta(c.goal, c.beta)), Bits(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Rule, GoalWindowTest, ::testing::ValuesIn(camera_rules::kWindowCases),
                         test_support::CaseName{});

// ---- Distance cap ------------------------------------------------------------

class DistanceCapTest : public ::testing::TestWithParam<camera_rules::CapCase> {};

TEST_P(DistanceCapTest, GrowsOnlyAsFarAsTheTargetMovedFromTheAnchor) {
  const camera_rules::CapCase& c = GetParam();
  orvane::FollowState state;
  // The anchor is moved along y alone, so its distance from the target is the case's value. The
  // checks below are exact, so a new case needs a distance that survives being added to 2 and
  // subtracted again without rounding.
  state.distanceAnchor = {1.0f, 2.0f + c.anchorDistance(), 3.0f};
  // No scene is needed: CapDistance works on the fields filled in below and the anchor, and writes
  // both the measured anchor distance and the capped distance back into the frame.
  FollowFrame frame;
  frame.targetPoint = {1.0f, 2.0f, 3.0f};
  frame.distance = c.distance;
  frame.minDistance = c.minDistance;
  orvane::CapDistance(frame, state);
  EXPECT_EQ(frame.anchorDistance, c.anchorDistance());
  EXPECT_EQ(frame.distance, c.capped);
}

INSTANTIATE_TEST_SUITE_P(Rule, DistanceCapTest, ::testing::ValuesIn(camera_rules::kCapCases),
                         test_support::CaseName{});

// ---- Slope rule ----------------------------------------------------------------

struct SlopeRuleCase {
  const char* name;
  bool fixClipping;
  Vec3 velocity;
  int16_t model;
  uint32_t handlingFlags;
  int32_t vehicleType;
  uint8_t bikeContacts;
  uint8_t wheelContacts;
  bool applies;
};

class SlopeRuleTest : public ::testing::TestWithParam<SlopeRuleCase> {};

// Builds one vehicle from a case and asks the rule about it. Both contact counts are written
// whatever the vehicle is, so a case can show which count its class depends on.
template <class Layout>
bool SlopeRuleIn(const SlopeRuleCase& c) {
  FollowScene<Layout> scene;
  scene.options.fixClippingThroughModel = c.fixClipping;
  // The template keyword is required here because the scene's type depends on Layout; without it
  // the compiler would read the < as a comparison.
  scene.vehicle.template Put<Vec3>(scene.o.velocity, c.velocity);
  scene.SetModel(c.model);
  scene.SetHandlingFlags(c.handlingFlags);
  scene.SetVehicleType(c.vehicleType);
  scene.vehicle.template Put<uint8_t>(scene.o.bikeContactCount, c.bikeContacts);
  scene.vehicle.template Put<uint8_t>(scene.o.wheelContactCount, c.wheelContacts);
  const FollowFrame frame = ClassifiedFrame(scene);
  return orvane::SlopeRuleApplies<Layout>(frame, scene.options);
}

TEST_P(SlopeRuleTest, RunsOnlyForVehiclesItCanJudge) {
  const SlopeRuleCase& c = GetParam();
  EXPECT_EQ(SlopeRuleIn<Title3Layout>(c), c.applies);
}

// Speeds of 0.1 on three axes sum to 0.03, under the bound, while 0.2 on one axis reaches 0.04 and
// is refused, so the test is strict. The rows about models, flags and contacts keep the fix on, so
// that speed cannot decide them.
INSTANTIATE_TEST_SUITE_P(
    Title3, SlopeRuleTest,
    ::testing::Values(
        SlopeRuleCase{"fix_on_moving", true, {5.0f, 0.0f, 0.0f}, 100, 0, 0, 0, 4, true},
        // Without the fix only a nearly still vehicle: v.z² + v.x² + v.y² < 0.04.
        SlopeRuleCase{"fix_off_moving", false, {5.0f, 0.0f, 0.0f}, 100, 0, 0, 0, 4, false},
        SlopeRuleCase{"fix_off_nearly_still", false, {0.1f, 0.1f, 0.1f}, 100, 0, 0, 0, 4, true},
        SlopeRuleCase{
            "fix_off_at_the_speed_bound", false, {0.0f, 0.0f, 0.2f}, 100, 0, 0, 0, 4, false},
        // Never for the class-7 model or a class-2 vehicle.
        SlopeRuleCase{"class7_model", true, {}, 97, 0, 0, 0, 4, false},
        SlopeRuleCase{"class2_flag", true, {}, 100, kClass2Bit, 0, 0, 4, false},
        // Bikes need more than three contacts, class 3 any wheel contact.
        SlopeRuleCase{"bike_on_three_contacts", true, {}, 100, kBikeBit, 0, 3, 0, false},
        SlopeRuleCase{"bike_on_four_contacts", true, {}, 100, kBikeBit, 0, 4, 0, true},
        SlopeRuleCase{"class3_without_wheel_contact", true, {}, 100, kClass3Bit, 0, 0, 0, false},
        SlopeRuleCase{"class3_on_one_wheel", true, {}, 100, kClass3Bit, 0, 0, 1, true},
        SlopeRuleCase{"class3_by_model_without_wheel_contact", true, {}, 126, 0, 0, 0, 0, false}),
    test_support::CaseName{});

// The class-7 model is 137 normally and 138 with the variant on, and each number is an ordinary
// model in the other setting. The vehicle has no wheel contact in any row, which shows that an
// ordinary car does not need it.
TEST(SlopeRuleTitleVTest, TheClass7ModelFollowsTheVariant) {
  for (const auto& [lcs, model, applies] :
       {std::tuple{false, 137, false}, std::tuple{false, 138, true}, std::tuple{true, 138, false},
        std::tuple{true, 137, true}}) {
    FollowScene<TitleVLayout> scene;
    scene.options.lcsVariant = lcs;
    scene.SetModel(static_cast<int16_t>(model));
    const FollowFrame frame = ClassifiedFrame(scene);
    EXPECT_EQ(orvane::SlopeRuleApplies<TitleVLayout>(frame, scene.options), applies)
        << "lcs " << lcs << " model " << model;
  }
}

// A flat vehicle heading +y, model bounds that make the outline easy to reason about.
template <class Layout>
void PlaceOnSlopeTestBounds(FollowScene<Layout>& scene) {
  // The extent is negative, and its size, 2, is what adds to the reach behind the car. The two
  // heights, 0.5 and 0.25, differ on purpose so that a result shows which one was used.
  scene.bounds.template Put<float>(scene.o.sizeExtent, -2.0f);
  scene.bounds.template Put<float>(scene.o.slopeReach, 1.0f);
  scene.bounds.template Put<float>(scene.o.slopeHeightBase, 0.25f);
  scene.vehicle.template Put<float>(scene.o.slopeHeight, 0.5f);
  scene.vehicle.template Put<float>(scene.o.positionZ, 0.0f);
  // With the vehicle at height 0, the target at 1 supplies the rise of 1 that the slope tests
  // start from.
  scene.hostTarget = {0.0f, 0.0f, 1.0f};
}

TYPED_TEST(FollowTrackingTest, BehindAFlatCarTheLimitClearsTheOutline) {
  FollowScene<TypeParam> scene;
  PlaceOnSlopeTestBounds(scene);
  scene.mode.template Put<float>(scene.o.beta, -1.5707964f);  // straight behind
  // The expected limit is atan2(1.5, 4.2), about 0.343 radians.
  const FollowFrame frame = ClassifiedFrame(scene);
  // Rise 1 + slopeHeight 0.5 over (1.5 + 2) × 1.2.
  EXPECT_FLOAT_EQ(orvane::SlopePitch<TypeParam>(frame, {0.0f, 1.0f, 0.0f}),
                  static_cast<float>(std::atan2(1.5, 3.5 * 1.2)));
}

TYPED_TEST(FollowTrackingTest, BehindAClimbingCarTheLimitAddsItsPitch) {
  FollowScene<TypeParam> scene;
  PlaceOnSlopeTestBounds(scene);
  scene.mode.template Put<float>(scene.o.beta, -1.5707964f);
  const FollowFrame frame = ClassifiedFrame(scene);
  const float pitch = 0.3f;
  // The forward vector goes in as an argument, so the pitch acts without changing the vehicle
  // record. The limit rises from about 0.343 to 0.643.
  const Vec3 forward{0.0f, std::cos(pitch), std::sin(pitch)};
  EXPECT_NEAR(orvane::SlopePitch<TypeParam>(frame, forward), pitch + std::atan2(1.5, 3.5 * 1.2),
              1e-6);
}

TYPED_TEST(FollowTrackingTest, BesideAStillCarTheLimitFollowsItsRoll) {
  FollowScene<TypeParam> scene;
  PlaceOnSlopeTestBounds(scene);
  scene.mode.template Put<float>(scene.o.beta, 0.0f);  // on the +x side
  scene.vehicle.template Put<uint8_t>(scene.o.wheelContactCount, 4);
  const float roll = 0.2f;
  scene.vehicle.template Put<Vec3>(scene.o.right, {std::cos(roll), 0.0f, std::sin(roll)});
  const FollowFrame frame = ClassifiedFrame(scene);
  // From the side the reach is slopeReach + 1.2, and the roll tilts the limit down.
  const double clear = std::atan2(1.5, (1.0 + 1.2) * 1.2);
  EXPECT_NEAR(orvane::SlopePitch<TypeParam>(frame, {0.0f, 1.0f, 0.0f}), clear - roll, 2e-6);

  // A turning car, or one not on its wheels, keeps the plain limit.
  scene.vehicle.template Put<Vec3>(scene.o.turnVelocity, {0.0f, 0.06f, 0.0f});
  EXPECT_NEAR(orvane::SlopePitch<TypeParam>(frame, {0.0f, 1.0f, 0.0f}), clear, 2e-6);
  // Turning at exactly 0.05 counts as turning: the bound is strict.
  scene.vehicle.template Put<Vec3>(scene.o.turnVelocity, {0.0f, 0.05f, 0.0f});
  EXPECT_NEAR(orvane::SlopePitch<TypeParam>(frame, {0.0f, 1.0f, 0.0f}), clear, 2e-6);
}

// A model without size has its corner at a right angle (atan2 of the reach
// over −0), as far off the axis as a camera exactly beside it: at equal angles
// the reach is the end's, 1.5 / cos(side), which for a right angle is a huge
// negative leg; the side's reach + 1.2 would give atan2(1.5, 2.64).
TYPED_TEST(FollowTrackingTest, AtExactlyTheCornerAngleTheReachIsTheEnds) {
  FollowScene<TypeParam> scene;
  PlaceOnSlopeTestBounds(scene);
  scene.bounds.template Put<float>(scene.o.sizeExtent, 0.0f);
  scene.mode.template Put<float>(scene.o.beta, 0.0f);  // on the +x side
  const FollowFrame frame = ClassifiedFrame(scene);
  const float side = static_cast<float>(std::asin(1.0));
  const float endReach = 1.5f / static_cast<float>(std::cos(static_cast<double>(side)));
  const float expected = static_cast<float>(std::atan2(1.5, static_cast<double>(endReach * 1.2f)));
  EXPECT_EQ(orvane::SlopePitch<TypeParam>(frame, {0.0f, 1.0f, 0.0f}), expected);
}

TYPED_TEST(FollowTrackingTest, AnOtherTypeUsesTheModelsHeightBase) {
  FollowScene<TypeParam> scene;
  PlaceOnSlopeTestBounds(scene);
  // For this type the model's height base is subtracted from the rise and the vehicle's own slope
  // height is ignored: 0.75 over 4.2, about 0.177 radians.
  scene.SetVehicleType(2);
  scene.mode.template Put<float>(scene.o.beta, -1.5707964f);
  const FollowFrame frame = ClassifiedFrame(scene);
  EXPECT_FLOAT_EQ(orvane::SlopePitch<TypeParam>(frame, {0.0f, 1.0f, 0.0f}),
                  static_cast<float>(std::atan2(1.0 - 0.25, 3.5 * 1.2)));
}

struct UpperLimitCase {
  const char* name;
  bool fixClipping;
  Vec3 front;
  bool slopeLimit;
};

class PitchUpperLimitTest : public ::testing::TestWithParam<UpperLimitCase> {};

TEST_P(PitchUpperLimitTest, TheSlopeLimitReplacesTheClassLimitOnlyWhenLookingUp) {
  const UpperLimitCase& c = GetParam();
  FollowScene<Title3Layout> scene;
  PlaceOnSlopeTestBounds(scene);
  scene.SetVehicleType(1);  // class 4: its own limit is −0.2
  scene.options.fixClippingThroughModel = c.fixClipping;
  // The car moves fast enough that the exception for nearly still vehicles cannot apply, which
  // leaves the fix option to decide whether the slope rule runs.
  scene.vehicle.Put<Vec3>(scene.o.velocity, {0.0f, 5.0f, 0.0f});
  scene.mode.Put<float>(scene.o.beta, -1.5707964f);
  const FollowFrame frame = ClassifiedFrame(scene);
  // The −0.2 expected below belongs to class 4, so a wrong class stops the test here instead of
  // showing up as a puzzling limit.
  ASSERT_EQ(frame.classInfo.vehicleClass, 4);
  const float limit = orvane::PitchUpperLimit<Title3Layout>(frame, c.front, scene.options);
  if (c.slopeLimit) {
    // Straight behind a flat car of another type: rise 1 − slopeHeightBase 0.25
    // over (1.5 + 2) × 1.2.
    EXPECT_FLOAT_EQ(limit, static_cast<float>(std::atan2(1.0 - 0.25, 3.5 * 1.2)));
  } else {
    EXPECT_EQ(limit, -0.2f);
  }
}

// The level view has a z of exactly 0 and keeps the class limit, so looking up means strictly
// above level.
INSTANTIATE_TEST_SUITE_P(
    Values, PitchUpperLimitTest,
    ::testing::Values(UpperLimitCase{"looking_up", true, {0.0f, 0.8f, 0.6f}, true},
                      UpperLimitCase{"looking_down", true, {0.0f, 0.8f, -0.6f}, false},
                      UpperLimitCase{"looking_level", true, {0.0f, 1.0f, 0.0f}, false},
                      UpperLimitCase{"fix_off_moving", false, {0.0f, 0.8f, 0.6f}, false}),
    test_support::CaseName{});

// The slope limit applies when the view points upwards relative to the vehicle,
// judged against the vehicle's own up direction (square to its forward axis, in
// the vertical plane through it), whichever way the vehicle heads and however
// gently it climbs or descends.
struct ViewOffVehicleCase {
  const char* name;
  float pitch;  // the vehicle's climb
  // The view, in the vehicle's level heading frame: ahead, to its left, up.
  float ahead, left, up;
  bool slopeLimit;
  friend void PrintTo(const ViewOffVehicleCase& c, std::ostream* os) { *os << c.name; }
};

constexpr ViewOffVehicleCase kViewsOffVehicle[] = {
    {"LevelLookingLeftSlightlyDown", 0.0f, 0.0f, 1.0f, -0.02f, false},
    {"LevelLookingRightSlightlyDown", 0.0f, 0.0f, -1.0f, -0.02f, false},
    {"LevelLookingLeftSlightlyUp", 0.0f, 0.0f, 1.0f, 0.02f, true},
    {"LevelLookingRightSlightlyUp", 0.0f, 0.0f, -1.0f, 0.02f, true},
    // Level along a gentle slope: the view is 0.05 above or below the vehicle's axis.
    {"DescendingGentlyLookingLevelAhead", -0.05f, 1.0f, 0.0f, 0.0f, true},
    {"ClimbingGentlyLookingLevelAhead", 0.05f, 1.0f, 0.0f, 0.0f, false},
};

// Headings in the middle of each octant, counter-clockwise from +x.
constexpr int kOctantHeadings = 8;

class SlopeLimitHeadingTest : public ::testing::TestWithParam<std::tuple<int, ViewOffVehicleCase>> {
};

TEST_P(SlopeLimitHeadingTest, AppliesWhenTheViewPointsUpFromTheVehicle) {
  const auto& [octant, c] = GetParam();
  const double heading = (octant + 0.5) * (2.0 * std::acos(-1.0) / kOctantHeadings);
  const double ahead[2] = {std::cos(heading), std::sin(heading)};
  const double leftward[2] = {-ahead[1], ahead[0]};
  const Vec3 forward{static_cast<float>(std::cos(c.pitch) * ahead[0]),
                     static_cast<float>(std::cos(c.pitch) * ahead[1]), std::sin(c.pitch)};
  const Vec3 front{static_cast<float>(c.ahead * ahead[0] + c.left * leftward[0]),
                   static_cast<float>(c.ahead * ahead[1] + c.left * leftward[1]), c.up};

  FollowScene<Title3Layout> scene;
  PlaceOnSlopeTestBounds(scene);
  scene.SetVehicleType(1);  // class 4: its own limit is −0.2
  scene.vehicle.Put<Vec3>(scene.o.forward, forward);
  // Straight behind: beta is the vehicle's own azimuth as the rule measures it.
  scene.mode.Put<float>(scene.o.beta,
                        static_cast<float>(std::atan2(-forward.x, forward.y)) - 1.5707964f);
  const FollowFrame frame = ClassifiedFrame(scene);
  ASSERT_EQ(frame.classInfo.vehicleClass, 4);
  const float limit = orvane::PitchUpperLimit<Title3Layout>(frame, front, scene.options);
  if (c.slopeLimit) {
    // The vehicle's pitch seen from straight behind, plus rise 1 − slopeHeightBase 0.25
    // over (1.5 + 2) × 1.2.
    EXPECT_NEAR(limit, c.pitch + std::atan2(1.0 - 0.25, 3.5 * 1.2), 2e-6);
  } else {
    EXPECT_EQ(limit, -0.2f);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryOctant, SlopeLimitHeadingTest,
                         ::testing::Combine(::testing::Range(0, kOctantHeadings),
                                            ::testing::ValuesIn(kViewsOffVehicle)),
                         [](const auto& info) {
                           return "Octant" + std::to_string(std::get<0>(info.param)) + "_" +
                                  std::get<1>(info.param).name;
                         });

// ---- Pitch goal and step -------------------------------------------------------

struct PitchCase {
  const char* name;
  int16_t model;  // picks the class row
  float frontZ;   // the lagged view's elevation, as a sine
  float alphaOffset;
  float upperLimit;
  float alpha;
  float expectedGoal;
  float expectedStep;
};

class PitchGoalTest : public ::testing::TestWithParam<PitchCase> {};

// The goal is the view's elevation minus alphaOffset, held within the limits, and the step is a
// smoothed share of the gap from alpha to that goal. A level view with offset 0.9 asks for −0.9,
// is held at −0.7, and with alpha already there needs no step.
TEST_P(PitchGoalTest, HoldsTheGoalWithinTheLimitsAndRateLimitsTheStep) {
  const PitchCase& c = GetParam();
  FollowScene<Title3Layout> scene;
  scene.SetModel(c.model);
  scene.mode.Put<float>(scene.o.alpha, c.alpha);
  FollowFrame frame = ClassifiedFrame(scene);
  frame.alphaOffset = c.alphaOffset;
  // The upper limit is set by hand in place of the one PitchUpperLimit would choose, while the
  // lower limit still comes from the class row.
  frame.pitchUpperLimit = c.upperLimit;
  // Keeps the view a unit vector, so its z can be read as the sine of the elevation.
  const float horizontal = std::sqrt(1.0f - c.frontZ * c.frontZ);
  orvane::PitchGoalAndStep<Title3Layout>(frame, {0.0f, horizontal, c.frontZ});
  EXPECT_EQ(Bits(frame.pitchGoal), Bits(c.expectedGoal));
  EXPECT_EQ(Bits(frame.pitchStep), Bits(c.expectedStep));
}

constexpr int16_t kClass0 = 100;
// This index means class 7 for Title3Layout only; on title V that class belongs to model 137 or
// 138, so these cases cannot simply be run on the other layout.
constexpr int16_t kClass7 = 97;  // limits −0.18 .. 0.7, steps of up to 1

INSTANTIATE_TEST_SUITE_P(
    Values, PitchGoalTest,
    ::testing::Values(
        // Smoothing 0.5 over one step halves a gap of 0.1.
        PitchCase{"gap_halved_in_one_step", kClass0, 0.0f, -0.1f, 1.0f, 0.0f, 0.1f, 0.05f},
        // Above the upper limit, below the lower one (−pitchDownLimit of class 7 is −0.7).
        PitchCase{"goal_held_at_the_upper_limit", kClass7, 0.0f, -0.5f, 0.25f, 0.0f, 0.25f, 0.125f},
        PitchCase{"goal_held_at_the_lower_limit", kClass7, 0.0f, 0.9f, 0.25f, -0.7f, -0.7f, 0.0f},
        PitchCase{"goal_inside_the_limits", kClass7, 0.0f, 0.1f, 0.25f, 0.0f, -0.1f, -0.05f}),
    test_support::CaseName{});

TEST(PitchGoalTest, TheClass2StepIsLimitedToItsMaximum) {
  FollowScene<Title3Layout> scene;
  scene.SetHandlingFlags(kClass2Bit);
  FollowFrame frame = ClassifiedFrame(scene);
  ASSERT_EQ(frame.classInfo.vehicleClass, 2);
  frame.alphaOffset = -0.1f;
  frame.pitchUpperLimit = 1.0f;
  orvane::PitchGoalAndStep<Title3Layout>(frame, {0.0f, 1.0f, 0.0f});
  EXPECT_EQ(frame.pitchGoal, 0.1f);
  EXPECT_EQ(Bits(frame.pitchStep), Bits(0.05f));  // 0.95 × 0.1 limited to 0.05
}

// A z of 1.5 is no valid sine, and an arcsine of it would be NaN. It has to be limited to 1 first,
// which gives a quarter turn, and the upper limit of 10 keeps the pitch limit from hiding that.
TEST(PitchGoalTest, AViewBeyondVerticalCountsAsVertical) {
  FollowScene<Title3Layout> scene;
  FollowFrame frame = ClassifiedFrame(scene);
  frame.pitchUpperLimit = 10.0f;
  orvane::PitchGoalAndStep<Title3Layout>(frame, {0.0f, 0.0f, 1.5f});
  EXPECT_EQ(Bits(frame.pitchGoal), Bits(1.5707964f));
}

// ---- The phase as a whole ------------------------------------------------------

TYPED_TEST(FollowTrackingTest, TheUpdateWritesTheLaggedViewAtTheTitlesFrontOffset) {
  FollowScene<TypeParam> scene;
  scene.hostTarget = {0.0f, 0.0f, 0.0f};
  scene.state.laggedSource = {0.0f, -3.0f, -4.0f};
  // The anchor lies 100 units from the target, which leaves the distance cap plenty of room.
  scene.state.distanceAnchor = {0.0f, -100.0f, 0.0f};
  // The first two phases as the update runs them; the later ones turn the view again.
  FollowFrame frame = orvane::BeginFrame<FakeHost>(scene.mode.data(), scene.hostTarget.data(),
                                                   scene.camera.data(), scene.vehicle.data());
  // This must run before the tracking phase, which needs the class, parameters and bounds found
  // here. Unlike ClassifiedFrame it goes through the scripted host's model table, so the scene's
  // model info link is used too.
  orvane::SelectClassAndDistance<TypeParam, FakeHost>(frame, scene.state, scene.options);
  orvane::TrackHeadingAndPitch<TypeParam>(frame, scene.state, scene.options);
  // The target minus the lag point is (0, 3, 4), so the same 0.6 and 0.8 are expected as when the
  // view function is called directly.
  const Vec3 front = scene.ModeVec(scene.o.front);
  EXPECT_FLOAT_EQ(front.y, 0.6f);
  EXPECT_FLOAT_EQ(front.z, 0.8f);
}

}  // namespace
