// The follow update's first phase: entry test, outside pad set-up, class and
// distance, raise, field of view, look controls and resets.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "camera_plugin/follow/follow_update.h"
#include "tests/camera/camera_rules.h"
#include "tests/camera/follow_test_support.h"
#include "tests/test_case_name.h"

namespace {

using follow_test::Bits;
using follow_test::FakeHost;
using follow_test::FixedHostPage;
using follow_test::FollowScene;
using follow_test::HostAddress;
using follow_test::Record;
using follow_test::scripted;
using orvane::FollowFrame;
using orvane::Title3Layout;
using orvane::TitleVLayout;
using orvane::Vec3;

using camera_rules::kBikeBit;
using camera_rules::kBikeLikeType;
using camera_rules::kClass2Bit;

// Runs the first phase on the scene and answers the frame it leaves.
template <class Layout>
FollowFrame RunSelection(FollowScene<Layout>& scene) {
  // The vehicle record is handed over directly here. Both calls get raw pointers into the scene's
  // records, so a test can read results from the frame and from the scene's mode, camera and state
  // alike. Script the host after building the scene, because the FollowScene constructor resets
  // `scripted`.
  FollowFrame frame = orvane::BeginFrame<FakeHost>(scene.mode.data(), scene.hostTarget.data(),
                                                   scene.camera.data(), scene.vehicle.data());
  orvane::SelectClassAndDistance<Layout, FakeHost>(frame, scene.state, scene.options);
  return frame;
}

// Runs the whole update as the plug-in does.
template <class Layout>
void RunUpdate(FollowScene<Layout>& scene) {
  // No vehicle is passed: the update has the mode record, where the FollowScene constructor stored
  // the vehicle's address at targetEntity.
  orvane::RunFollowUpdate<Layout, FakeHost>(scene.mode.data(), scene.hostTarget.data(),
                                            scene.camera.data(), scene.state, scene.options);
}

// Empty fixture whose type parameter is the title's layout. Each TYPED_TEST below runs once per
// title, and reaches the records through scene.o so that the same body works at both sets of
// offsets.
template <class Layout>
class FollowSelectionTest : public ::testing::Test {};
using Layouts = ::testing::Types<Title3Layout, TitleVLayout>;
TYPED_TEST_SUITE(FollowSelectionTest, Layouts);

// ---- Entry and outside pad set-up -------------------------------------------------

TYPED_TEST(FollowSelectionTest, AFollowedPedestrianChangesNothing) {
  FollowScene<TypeParam> scene;
  // Type and status share this byte. 0x51 is status 0x50 with type 1, in place of the type 2 the
  // scene starts with.
  scene.vehicle.template Put<uint8_t>(scene.o.typeAndStatus, 0x50 | 1);  // a pedestrian
  // A pending reset, a widened field of view and a nonzero alpha are bait: a frame that went on
  // past the entry test would alter them, and the byte comparison below would show it.
  scene.mode.template Put<uint8_t>(scene.o.resetRequest, 1);
  scene.mode.template Put<float>(scene.o.fieldOfView, 85.0f);
  scene.mode.template Put<float>(scene.o.alpha, 0.25f);
  scene.mode.template Put<int32_t>(scene.o.lookDirection, 0);  // would raise lookReleased
  scene.state.passengerRaise = 0.5f;
  // Copies, not references: bytes() answers a reference to the live record, so binding to it would
  // compare the record with itself after the update.
  const std::vector<uint8_t> mode = scene.mode.bytes();
  const std::vector<uint8_t> camera = scene.camera.bytes();

  RunUpdate(scene);

  // Comparing whole records catches a write to any field, including ones this test doesn't name.
  EXPECT_EQ(scene.mode.bytes(), mode);
  EXPECT_EQ(scene.camera.bytes(), camera);
  EXPECT_EQ(scripted.padSetUpCalls, 0);
  EXPECT_TRUE(scripted.buttonQueries.empty());
  // The passenger raise lives in the plug-in's own state, outside both records, so the byte
  // comparisons can't cover it.
  EXPECT_EQ(scene.state.passengerRaise, 0.5f);
}

TYPED_TEST(FollowSelectionTest, EveryVehicleFrameAsksForTheOutsidePadSetUp) {
  FollowScene<TypeParam> scene;
  RunUpdate(scene);
  // The fake host counts calls and does no set-up, so this pins down that the update asks once per
  // frame. The count starts at zero because building the scene resets `scripted`, and it carries
  // on over the second run since the scene is the same.
  EXPECT_EQ(scripted.padSetUpCalls, 1);
  RunUpdate(scene);
  EXPECT_EQ(scripted.padSetUpCalls, 2);  // the set-up itself acts only the first time
}

// ---- Distance --------------------------------------------------------------

struct Title3DistanceCase {
  const char* name;
  float sizeExtent;
  // Sets the option that FollowScene turns off by default; with it off, the screen size must make
  // no difference to the distance.
  bool zoomOnWidescreen;
  int32_t screenWidth, screenHeight;
  float expectedDistance;
};

class Title3DistanceTest : public ::testing::TestWithParam<Title3DistanceCase> {
 protected:
  // The cached aspect ratio belongs to the plug-in and outlives a scene. Without clearing it, a
  // case could be judged by the screen size of an earlier one.
  void SetUp() override {
    orvane::aspectRatioCached = 0;
    orvane::cachedAspectRatio = 0.0f;
  }
};

// The sum for an extent of 2 is base 1, plus the step-2 zoom entry 2, plus twice the extent's
// magnitude, 4, which makes 7. An extent of −2 gives the same 7, so the sign must be dropped. The
// wide-screen cases end one lower, at 6.
TEST_P(Title3DistanceTest, AddsBaseZoomAndSizeAndShortensOnWideScreens) {
  const Title3DistanceCase& c = GetParam();
  // This page must be mapped before the scene is built. The mapping never replaces an existing
  // one, so the scene's own attempt then fails and it leaves the width and height alone; the other
  // way round, the assertion below would fail. Width and height are four bytes apart on the same
  // page, so one mapping serves both.
  FixedHostPage screen(follow_test::kTitle3Offsets.screenWidth);
  ASSERT_TRUE(screen.mapped());
  FixedHostPage::Put<int32_t>(follow_test::kTitle3Offsets.screenWidth, c.screenWidth);
  FixedHostPage::Put<int32_t>(follow_test::kTitle3Offsets.screenHeight, c.screenHeight);

  FollowScene<Title3Layout> scene;
  // The level 2 selects the step. The value 1.9 differs from title 3's step-2 entry of 2 on
  // purpose: a distance of 6.9 would mean the host's value had been used.
  scene.SetZoom(2.0f, 1.9f);
  scene.SetSizeExtent(c.sizeExtent);
  scene.options.zoomOnWidescreen = c.zoomOnWidescreen;
  const FollowFrame frame = RunSelection(scene);

  ASSERT_EQ(frame.classInfo.vehicleClass, 0);
  EXPECT_EQ(frame.distance, c.expectedDistance);
  EXPECT_EQ(scene.ModeFloat(scene.o.followDistance), c.expectedDistance);
  // The fixed distance is the same 3.5 in every case, including those where the follow distance
  // drops to 6.
  EXPECT_EQ(scene.ModeFloat(scene.o.fixedDistance), 3.5f);
  EXPECT_EQ(frame.minDistance, 40.0f);  // 10 × (2 + 2)
}

INSTANTIATE_TEST_SUITE_P(
    Values, Title3DistanceTest,
    ::testing::Values(
        Title3DistanceCase{"widescreen_off", 2.0f, false, 1600, 1000, 7.0f},
        Title3DistanceCase{"widescreen_off_negative_size", -2.0f, false, 1600, 1000, 7.0f},
        Title3DistanceCase{"widescreen_on_wide_screen", 2.0f, true, 1600, 1000, 6.0f},
        Title3DistanceCase{"widescreen_on_negative_size", -2.0f, true, 640, 480, 6.0f},
        // The threshold is strict: an aspect of exactly 0.4 keeps the distance.
        Title3DistanceCase{"aspect_exactly_0_4_kept", 2.0f, true, 4, 10, 7.0f},
        Title3DistanceCase{"aspect_below_0_4_kept", 2.0f, true, 3, 10, 7.0f}),
    test_support::CaseName{});

struct ModelRuleCase {
  const char* name;
  // Chooses which set of model numbers is special. A number from the other set must fall back to a
  // plain vehicle.
  bool lcsVariant;
  int16_t model;
  int expectedClass;
  // Added to the plain distance of 5, so model 194 is expected at 14.5 and model 231 at 11.
  float extraDistance;
  // Whether 0.178997 is added on top of the zoom step's alpha offset. It is independent of the
  // extra distance: models 231 and 195 share class 6 and the extra 6, yet only 231 is lifted.
  bool alphaLift;
};

class TitleVModelRuleTest : public ::testing::TestWithParam<ModelRuleCase> {};

TEST_P(TitleVModelRuleTest, SpecialModelsGetTheirClassDistanceAndOffset) {
  const ModelRuleCase& c = GetParam();
  FollowScene<TitleVLayout> scene;
  scene.options.lcsVariant = c.lcsVariant;
  // Writes the index into the vehicle and points that entry of the model table at the scene's
  // model info. The table has 0x200 entries, so a model number must stay below 512.
  scene.SetModel(c.model);
  scene.SetZoom(2.0f, 2.0f);
  scene.SetSizeExtent(1.0f);
  const FollowFrame frame = RunSelection(scene);

  EXPECT_EQ(frame.classInfo.vehicleClass, c.expectedClass);
  // Base 1, the host's zoom value 2, size 2; no raise with a zero raise extent.
  EXPECT_EQ(frame.distance, 5.0f + c.extraDistance);
  const float stepTwoOffset = 0.1f;  // zoomClass 0, "Use LCS alpha angles" on
  // Compared by bits, so the lifted offset must be the result of one float addition of these two
  // constants; a sum rounded differently fails even if it prints the same.
  EXPECT_EQ(Bits(frame.alphaOffset), Bits(c.alphaLift ? stepTwoOffset + 0.178997f : stepTwoOffset));
}

// The lcs rows for 194 and 231 reuse numbers that are special without the option, and expect class
// 0, the plain distance of 5 and no lift.
INSTANTIATE_TEST_SUITE_P(
    Values, TitleVModelRuleTest,
    ::testing::Values(ModelRuleCase{"model194_further", false, 194, 5, 9.5f, false},
                      ModelRuleCase{"model231_further_and_lifted", false, 231, 6, 6.0f, true},
                      ModelRuleCase{"model195_further", false, 195, 6, 6.0f, false},
                      ModelRuleCase{"lcs_model211_further_and_lifted", true, 211, 6, 6.0f, true},
                      ModelRuleCase{"lcs_model212_further", true, 212, 6, 6.0f, false},
                      ModelRuleCase{"lcs_model194_plain", true, 194, 0, 0.0f, false},
                      ModelRuleCase{"lcs_model231_plain", true, 231, 0, 0.0f, false}),
    test_support::CaseName{});

TEST(Title3ModelRuleTest, TitleVModelNumbersMeanNothingOnTitle3) {
  // The list mixes numbers from both of title V's sets; 211 is special there only with lcsVariant
  // on. A fresh scene per model keeps one run's records and state out of the next.
  for (const int16_t model : {194, 195, 231, 211}) {
    FollowScene<Title3Layout> scene;
    scene.SetModel(model);
    scene.SetZoom(2.0f, 1.9f);
    scene.SetSizeExtent(1.0f);
    const FollowFrame frame = RunSelection(scene);
    EXPECT_EQ(frame.distance, 5.0f) << model;  // 1 + 2 (step-2 entry) + 2
    EXPECT_EQ(Bits(frame.alphaOffset), Bits(0.1f)) << model;
  }
}

// ---- Lag distance ------------------------------------------------------------

// A title-V vehicle at a zoom step, with no size and no raise, so its distance
// is the class's base distance plus the zoom value 1.
struct LagCase {
  const char* name;
  int16_t model;
  uint32_t handlingFlags;
  int32_t vehicleType;
  // The step is the level rounded down, so 1.9 still counts as step 1 and gets the shortened lag.
  float zoomLevel;
  int vehicleClass;
  // At step 1 the least lag of classes 0, 1 and 7 is scaled by 0.65, so class 0 expects 15 × 0.65
  // = 9.75. The other classes in the table keep their full value at that step.
  float expectedLag;  // the larger of the distance and the class's least lag
};

class LagDistanceTest : public ::testing::TestWithParam<LagCase> {};

TEST_P(LagDistanceTest, IsTheLargerOfDistanceAndTheLeastLag) {
  const LagCase& c = GetParam();
  FollowScene<TitleVLayout> scene;
  scene.SetModel(c.model);
  scene.SetHandlingFlags(c.handlingFlags);
  scene.SetVehicleType(c.vehicleType);
  // The zoom value stays 1 whatever the level, because title V adds this value to the distance.
  // Only the step, and through it the least lag, changes between the rows of a class.
  scene.SetZoom(c.zoomLevel, 1.0f);
  const FollowFrame frame = RunSelection(scene);
  // An assertion, since a lag compared against the wrong class's row would say nothing.
  ASSERT_EQ(frame.classInfo.vehicleClass, c.vehicleClass);
  EXPECT_EQ(frame.lagDistance, c.expectedLag);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Classes, LagDistanceTest,
    ::testing::Values(
        LagCase{"class0_zoom_step1_short", follow_test::kPlainModel, 0, 0, 1.0f, 0, 15.0f * 0.65f},
        LagCase{"class0_zoom_1_9_is_step1", follow_test::kPlainModel, 0, 0, 1.9f, 0, 15.0f * 0.65f},
        LagCase{"class0_zoom_step2_full", follow_test::kPlainModel, 0, 0, 2.0f, 0, 15.0f},
        LagCase{"class0_zoom_step3_full", follow_test::kPlainModel, 0, 0, 3.0f, 0, 15.0f},
        LagCase{"class1_zoom_step1_short", follow_test::kPlainModel, kBikeBit, 0, 1.0f, 1, 11.0f * 0.65f},
        LagCase{"class1_zoom_step2_full", follow_test::kPlainModel, kBikeBit, 0, 2.0f, 1, 11.0f},
        LagCase{"class2_zoom_step1_full", follow_test::kPlainModel, kClass2Bit, 0, 1.0f, 2, 15.0f},
        LagCase{"class3_zoom_step1_full", follow_test::kPlainModel, camera_rules::kClass3Bit, 0, 1.0f, 3, 25.0f},
        LagCase{"class4_zoom_step1_full", follow_test::kPlainModel, 0, camera_rules::kClass4Type, 1.0f, 4, 15.0f},
        LagCase{"class5_zoom_step1_full", 171, 0, 0, 1.0f, 5, 5.0f},
        // Model 195 is 6 further: distance 1 + 1 + 6 = 8, past the least lag of 5.
        LagCase{"class6_distance_past_the_least_lag", 195, 0, 0, 1.0f, 6, 8.0f},
        LagCase{"class7_zoom_step1_short", 137, 0, 0, 1.0f, 7, 15.0f * 0.65f},
        LagCase{"class7_zoom_step2_full", 137, 0, 0, 2.0f, 7, 15.0f}),
    test_support::CaseName{});
// clang-format on

// ---- Raising the followed point --------------------------------------------

TYPED_TEST(FollowSelectionTest, AnExtraOfExactlyZeroRaisesNothing) {
  // Tests the boundary: the scene's extent is picked so that factor times extent minus offset is
  // exactly zero, while `flat` has extent zero and thus an extra of −0.4. Both must leave the
  // point, distance and alpha offset alone.
  FollowScene<TypeParam> scene;
  const float raiseExtent = 0.4f / 1.3f;
  // Checks the premise in float arithmetic. If rounding left a tiny remainder, the test would no
  // longer be at the boundary.
  ASSERT_EQ(1.3f * raiseExtent - 0.4f, 0.0f);  // class 0's factor and offset cancel
  scene.SetRaiseExtent(raiseExtent);
  scene.hostTarget = {1.0f, 2.0f, 3.0f};
  const FollowFrame unraised = RunSelection(scene);
  EXPECT_EQ(unraised.targetPoint.z, 3.0f);

  FollowScene<TypeParam> flat;
  flat.hostTarget = {1.0f, 2.0f, 3.0f};
  const FollowFrame reference = RunSelection(flat);
  EXPECT_EQ(unraised.distance, reference.distance);
  EXPECT_EQ(unraised.alphaOffset, reference.alphaOffset);
}

TYPED_TEST(FollowSelectionTest, APositiveExtraLiftsPointDistanceAndOffset) {
  // The unraised scene supplies the reference distance and offset, which keeps the test free of
  // each title's zoom term: 3 on title 3, 2.9 on title V.
  FollowScene<TypeParam> flat;
  flat.hostTarget = {1.0f, 2.0f, 3.0f};
  const FollowFrame before = RunSelection(flat);

  FollowScene<TypeParam> scene;
  scene.hostTarget = {1.0f, 2.0f, 3.0f};
  scene.SetRaiseExtent(1.0f);
  const FollowFrame frame = RunSelection(scene);
  const float extra = 1.3f * 1.0f - 0.4f;  // class 0
  EXPECT_EQ(frame.targetPoint.x, 1.0f);
  EXPECT_EQ(frame.targetPoint.y, 2.0f);
  EXPECT_EQ(frame.targetPoint.z, 3.0f + extra);
  EXPECT_EQ(frame.distance, before.distance + extra);
  // The divisor is the distance after the raise. On title 3 that is 3 + 0.9 = 3.9, so the offset
  // grows by 0.3 / 3.9 × 0.9, about 0.069; dividing by the old distance of 3 would give 0.09.
  EXPECT_FLOAT_EQ(frame.alphaOffset, before.alphaOffset + 0.3f / frame.distance * extra);
  // The mode record must hold the raised distance too, so storing it before the raise would fail
  // here.
  EXPECT_EQ(scene.ModeFloat(scene.o.followDistance), frame.distance);
}

struct Class2RaiseCase {
  const char* name;
  uint8_t status;
  // The scene's target starts at the origin, so the expected point is the raise itself.
  Vec3 expectedTarget;
  float expectedDistanceGain;
};

class Class2RaiseTest : public ::testing::TestWithParam<Class2RaiseCase> {};

TEST_P(Class2RaiseTest, RisesAlongItsOwnUpAxisUnlessInStatus0x50) {
  const Class2RaiseCase& c = GetParam();
  // Same class with no raise extent, so subtracting its distance leaves just what the raise added.
  FollowScene<TitleVLayout> flat;
  flat.SetHandlingFlags(kClass2Bit);
  const FollowFrame before = RunSelection(flat);

  FollowScene<TitleVLayout> scene;
  scene.SetHandlingFlags(kClass2Bit);
  scene.vehicle.Put<uint8_t>(scene.o.typeAndStatus, c.status | follow_test::kTypeVehicle);
  // The tilt is what tells the two rules apart. With an upright vehicle both would move the point
  // along z alone; here the up-axis rule gives y = 0.6 × 0.6 = 0.36 and z = 0.6 × 0.8 = 0.48.
  scene.vehicle.Put<Vec3>(scene.o.upAxis, {0.0f, 0.6f, 0.8f});  // tilted
  scene.SetRaiseExtent(1.0f);
  const FollowFrame frame = RunSelection(scene);
  ASSERT_EQ(frame.classInfo.vehicleClass, 2);
  EXPECT_FLOAT_EQ(frame.targetPoint.x, c.expectedTarget.x);
  EXPECT_FLOAT_EQ(frame.targetPoint.y, c.expectedTarget.y);
  EXPECT_FLOAT_EQ(frame.targetPoint.z, c.expectedTarget.z);
  EXPECT_FLOAT_EQ(frame.distance - before.distance, c.expectedDistanceGain);
}

INSTANTIATE_TEST_SUITE_P(
    Values, Class2RaiseTest,
    ::testing::Values(
        Class2RaiseCase{"along_its_up_axis", 0x20, {0.0f, 0.36f, 0.48f}, 0.0f},  // 0.6 × up × 1
        Class2RaiseCase{
            "straight_up_in_status_0x50", 0x50, {0.0f, 0.0f, 0.9f}, 0.9f}),  // 1.1 × 1 − 0.2
    test_support::CaseName{});

// ---- Passenger raise -------------------------------------------------------

class PassengerRaiseTest : public ::testing::TestWithParam<camera_rules::PassengerCase> {};

// One scene lives through all frames of a case, because the raise is carried in scene.state from
// frame to frame. The expected raise is stepped separately by the rules, so an error in one frame
// isn't absorbed into the next expectation.
TEST_P(PassengerRaiseTest, RisesAndSinksAtTwoHundredthsPerStep) {
  const camera_rules::PassengerCase& c = GetParam();
  FollowScene<Title3Layout> scene;
  scripted.timeStep = c.timeStep;
  scene.SetRaiseExtent(0.5f);
  scene.state.passengerRaise = c.raiseBefore;
  // Stands in for a passenger purely by its nonzero address; its bytes stay zero.
  Record passenger(0x10);
  float raise = c.raiseBefore;
  for (std::size_t i = 0; i < c.frames.size(); ++i) {
    const camera_rules::RaiseFrame& f = c.frames[i];
    scene.options.bikeRaiseWithPassenger = f.setting;
    // A bike frame is marked either by vehicle type or by handling flag, never both, so each way
    // of recognising a bike is exercised alone. Both fields are rewritten every frame, which lets
    // a case switch between bike and non-bike.
    scene.SetVehicleType(f.bike && c.bikeByType ? kBikeLikeType : 0);
    scene.SetHandlingFlags(f.bike && !c.bikeByType ? kBikeBit : 0);
    scene.vehicle.Put<HostAddress>(scene.o.passenger, f.passenger ? passenger.address() : 0);
    const FollowFrame frame = RunSelection(scene);
    raise = camera_rules::StepPassengerRaise(raise, f, c.timeStep);
    EXPECT_FLOAT_EQ(scene.state.passengerRaise, raise) << "frame " << i;
    // The 0.5 is the raise extent set above; the passenger's part comes on top of it.
    EXPECT_EQ(frame.raiseHeight, 0.5f + camera_rules::PassengerRaiseHeight(raise, f))
        << "frame " << i;
  }
  // Where a case states its final value outright, the last frame is also held to that number and
  // not just to StepPassengerRaise.
  if (c.worked) {
    EXPECT_FLOAT_EQ(scene.state.passengerRaise, *c.worked);
  }
}

INSTANTIATE_TEST_SUITE_P(Rule, PassengerRaiseTest,
                         ::testing::ValuesIn(camera_rules::kPassengerCases),
                         test_support::CaseName{});

// ---- Field of view ---------------------------------------------------------

// The field of view one frame of the first phase leaves on a title.
template <class Layout>
float FieldOfViewAfterFrame(const camera_rules::FovCase& c) {
  FollowScene<Layout> scene;
  // Must follow the scene's construction, which puts the time step back to 1.
  scripted.timeStep = c.timeStep;
  scene.SetHandlingFlags(c.handlingFlags);
  scene.SetVehicleType(c.vehicleType);
  scene.vehicle.template Put<Vec3>(scene.o.forward, {c.forward[0], c.forward[1], c.forward[2]});
  scene.vehicle.template Put<Vec3>(scene.o.velocity, {c.velocity[0], c.velocity[1], c.velocity[2]});
  scene.mode.template Put<uint8_t>(scene.o.resetRequest, c.resetRequest ? 1 : 0);
  scene.mode.template Put<float>(scene.o.fieldOfView, c.before);
  // The returned frame is dropped, as the answer is read back from the mode record, where the next
  // frame would pick it up.
  RunSelection(scene);
  return scene.ModeFloat(scene.o.fieldOfView);
}

class FieldOfViewTest : public ::testing::TestWithParam<camera_rules::FovCase> {};

// Each case runs on both titles with one expected value, so the rule may not differ between them.
TEST_P(FieldOfViewTest, WidensWithSpeedDecaysAndStaysWithin70To100) {
  const camera_rules::FovCase& c = GetParam();
  for (const float after :
       {FieldOfViewAfterFrame<Title3Layout>(c), FieldOfViewAfterFrame<TitleVLayout>(c)}) {
    EXPECT_EQ(Bits(after), Bits(camera_rules::FieldOfViewAfter(c))) << after;
    // A case marked exact must match its stated number to the bit; the others get a tolerance of
    // 1e-4, while the comparison with the rule above stays bit-exact for both kinds.
    if (c.worked && c.exact) {
      EXPECT_EQ(Bits(after), Bits(*c.worked)) << after;
    } else if (c.worked) {
      EXPECT_NEAR(after, *c.worked, 1e-4f);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rule, FieldOfViewTest, ::testing::ValuesIn(camera_rules::kFovCases),
                         test_support::CaseName{});

struct StampCase {
  const char* name;
  bool title3;
  uint8_t stampFlag;
  bool stamped;
};

class ResetStampTest : public ::testing::TestWithParam<StampCase> {};

// The stamp source is 0x12345678 and the record starts at −1, so copying the stamp, leaving it
// alone and clearing it to zero give three different answers. The reset request is what makes the
// frame reach the stamp.
template <class Layout>
int32_t StampAfterResetRequest(uint8_t stampFlag) {
  FollowScene<Layout> scene;
  scripted.stampSource = 0x12345678;
  scene.camera.template Put<uint8_t>(scene.o.stampOnResetFlag, stampFlag);
  scene.camera.template Put<int32_t>(scene.o.resetStamp, -1);
  scene.mode.template Put<uint8_t>(scene.o.resetRequest, 1);
  RunSelection(scene);
  return scene.camera.template Get<int32_t>(scene.o.resetStamp);
}

TEST_P(ResetStampTest, OnlyTitle3CopiesTheHostStamp) {
  const StampCase& c = GetParam();
  const int32_t stamp = c.title3 ? StampAfterResetRequest<Title3Layout>(c.stampFlag)
                                 : StampAfterResetRequest<TitleVLayout>(c.stampFlag);
  EXPECT_EQ(stamp, c.stamped ? 0x12345678 : -1);
}

// Title V is tried with the flag set, where a copy would be made on title 3, so the unchanged −1
// shows that the title decides and not just the flag.
INSTANTIATE_TEST_SUITE_P(Values, ResetStampTest,
                         ::testing::Values(StampCase{"title3_with_flag", true, 1, true},
                                           StampCase{"title3_without_flag", true, 0, false},
                                           StampCase{"titleV_with_flag", false, 1, false}),
                         test_support::CaseName{});

// ---- Look controls ---------------------------------------------------------

// The look-control queries the scripted host saw, as their numbers.
std::string QueriesMade() {
  // Turns the query order into text, so queries 1 then 3 read "13". One digit per query suffices
  // because the fake host has four look controls.
  std::string made;
  for (const int n : scripted.buttonQueries) made += static_cast<char>('0' + n);
  return made;
}

class LookControlTest : public ::testing::TestWithParam<camera_rules::LookCase> {};

TEST_P(LookControlTest, RaisesTheDirectorsLookFlags) {
  const camera_rules::LookCase& c = GetParam();
  FollowScene<Title3Layout> scene;
  scene.mode.Put<int32_t>(scene.o.lookDirection, c.lookDirection);
  scene.mode.Put<uint8_t>(scene.o.lookBehindGate, c.lookBehindGate);
  // Both flags start from the case's preset, so a case can check that a stale flag is cleared or
  // kept as well as that a new one is raised.
  scene.camera.Put<uint8_t>(scene.o.lookReleased, c.presetReleased);
  scene.camera.Put<uint8_t>(scene.o.lookBehindStarted, c.presetBehind);
  // pad[0] answers look control 1, and so on: the fake host's queries count from 1 and its button
  // array from 0.
  for (int i = 0; i < 4; ++i) scripted.buttons[i] = c.pad[i] != 0;
  const FollowFrame frame = RunSelection(scene);
  EXPECT_EQ(frame.freeOrbitAllowed, c.freeOrbit);
  EXPECT_EQ(scene.camera.Get<uint8_t>(scene.o.lookBehindStarted), c.lookBehindStarted ? 1 : 0);
  EXPECT_EQ(scene.camera.Get<uint8_t>(scene.o.lookReleased), c.lookReleased ? 1 : 0);
  // Order and number of queries matter here: reading a control that should have been skipped fails
  // even when the resulting flags are right.
  EXPECT_EQ(QueriesMade(), c.queries);
  // Either flag resets the camera.
  EXPECT_EQ(scene.mode.Get<uint8_t>(scene.o.resetApplied),
            c.lookBehindStarted || c.lookReleased ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Rule, LookControlTest, ::testing::ValuesIn(camera_rules::kLookCases),
                         test_support::CaseName{});

// ---- Resets ------------------------------------------------------------------

constexpr Vec3 kHeading{-0.6f, 0.8f, 0.0f};  // the vehicle's forward axis

// Compares component by component. The tolerance is tight: between 16 and 32 neighbouring floats
// are about 1.9e-6 apart, so a coordinate such as 19 may be off by one float step at most.
void ExpectNear(Vec3 actual, Vec3 expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 2e-6f) << what;
  EXPECT_NEAR(actual.y, expected.y, 2e-6f) << what;
  EXPECT_NEAR(actual.z, expected.z, 2e-6f) << what;
}

TYPED_TEST(FollowSelectionTest, AResetRequestPutsTheCameraBehindTheVehicle) {
  FollowScene<TypeParam> scene;
  scene.vehicle.template Put<Vec3>(scene.o.forward, kHeading);
  scene.hostTarget = {10.0f, 20.0f, 1.0f};
  scene.mode.template Put<uint8_t>(scene.o.resetRequest, 1);
  // The byte directly after the request, given a nonzero value so that the 16-bit read below
  // proves both bytes are cleared.
  scene.mode.template Put<uint8_t>(scene.o.resetRequestHigh, 7);
  // Alpha and both speeds start away from their expected results, so a reset that skipped one of
  // them would show.
  scene.mode.template Put<float>(scene.o.alpha, 0.7f);
  scene.mode.template Put<float>(scene.o.alphaSpeed, 0.3f);
  scene.mode.template Put<float>(scene.o.betaSpeed, -0.3f);
  const FollowFrame frame = RunSelection(scene);

  EXPECT_EQ(scene.mode.template Get<uint16_t>(scene.o.resetRequest), 0);
  EXPECT_EQ(scene.mode.template Get<uint8_t>(scene.o.resetApplied), 1);
  // With forward (−0.6, 0.8) this is about 0.6435, and beta becomes about −0.9273. Its cosine and
  // sine are 0.6 and −0.8, the opposite of forward: beta is the direction from the target to the
  // camera.
  const float heading = static_cast<float>(std::atan2(0.6, 0.8));
  EXPECT_EQ(Bits(scene.ModeFloat(scene.o.beta)), Bits(heading - 1.5707964f));
  // A plain car at zoom step 2 with the LCS alpha angles: an offset of 0.1 and no raise.
  EXPECT_EQ(scene.ModeFloat(scene.o.alpha), -0.1f);
  EXPECT_EQ(scene.ModeFloat(scene.o.alphaSpeed), 0.0f);
  EXPECT_EQ(scene.ModeFloat(scene.o.betaSpeed), 0.0f);
  EXPECT_EQ(scene.ModeFloat(scene.o.resetSentinel), 1000.0f);
  // Looking along the vehicle from behind it, both lag points on that line:
  // the lag point at class 0's least lag of 15, the anchor at the distance
  // 1 + the zoom term (title 3: the step-2 entry 2; title V: the host's 1.9).
  ExpectNear(scene.ModeVec(scene.o.front), kHeading, "front");
  // Worked for title 3: the lag point is (10 + 9, 20 − 12, 1) = (19, 8, 1) and the anchor is (10 +
  // 1.8, 20 − 2.4, 1) = (11.8, 17.6, 1).
  const Vec3 target{10.0f, 20.0f, 1.0f};
  const float distance = std::is_same_v<TypeParam, Title3Layout> ? 3.0f : 2.9f;
  EXPECT_FLOAT_EQ(frame.distance, distance);
  ExpectNear(scene.state.laggedSource, target - kHeading * 15.0f, "laggedSource");
  ExpectNear(scene.state.distanceAnchor, target - kHeading * distance, "distanceAnchor");
}

TYPED_TEST(FollowSelectionTest, LookBehindFacesTheCameraBackwards) {
  FollowScene<TypeParam> scene;
  scene.vehicle.template Put<Vec3>(scene.o.forward, kHeading);
  // Holds look control 1 alone. No reset request is written, so the reset seen below comes from
  // the control.
  scripted.buttons = {true, false, false, false};
  RunSelection(scene);
  const float heading = static_cast<float>(std::atan2(0.6, 0.8));
  // The half turn is added after the quarter turn is taken off, in float, and the bits must match
  // that order. Beta comes to about 2.2143, which places the camera ahead of the vehicle, looking
  // back at it.
  EXPECT_EQ(Bits(scene.ModeFloat(scene.o.beta)), Bits(heading - 1.5707964f + 3.1415927f));
  ExpectNear(scene.ModeVec(scene.o.front), kHeading * -1.0f, "front");
  EXPECT_EQ(scene.camera.template Get<uint8_t>(scene.o.lookBehindStarted), 1);
}

// With no button held and no request, this phase must leave the angles, their speed and the lag
// point as they were.
TYPED_TEST(FollowSelectionTest, NoRequestNoReset) {
  FollowScene<TypeParam> scene;
  scene.mode.template Put<float>(scene.o.alpha, 0.7f);
  scene.mode.template Put<float>(scene.o.beta, 2.0f);
  scene.mode.template Put<float>(scene.o.alphaSpeed, 0.3f);
  scene.state.laggedSource = {1.0f, 2.0f, 3.0f};
  RunSelection(scene);
  EXPECT_EQ(scene.mode.template Get<uint8_t>(scene.o.resetApplied), 0);
  EXPECT_EQ(scene.ModeFloat(scene.o.alpha), 0.7f);
  EXPECT_EQ(scene.ModeFloat(scene.o.beta), 2.0f);
  EXPECT_EQ(scene.ModeFloat(scene.o.alphaSpeed), 0.3f);
  EXPECT_EQ(scene.state.laggedSource.y, 2.0f);
}

TEST(KeepOrientationTest, TitleVKeepsBothAnglesAndReplacesTheLagPoints) {
  FollowScene<TitleVLayout> scene;
  scene.vehicle.Put<Vec3>(scene.o.forward, kHeading);
  scene.camera.Put<uint8_t>(scene.o.keepOrientation, 1);
  scene.mode.Put<uint8_t>(scene.o.resetRequest, 1);
  scene.mode.Put<float>(scene.o.alpha, 0.3f);
  scene.mode.Put<float>(scene.o.beta, 1.0f);
  scene.mode.Put<float>(scene.o.betaSpeed, 0.5f);
  const FollowFrame frame = RunSelection(scene);

  // Without keepOrientation the reset would give alpha −0.1 and take beta from the heading. The
  // speed is still zeroed, so the flag protects the angles but not their motion.
  EXPECT_EQ(scene.ModeFloat(scene.o.alpha), 0.3f);
  EXPECT_EQ(scene.ModeFloat(scene.o.beta), 1.0f);
  EXPECT_EQ(scene.ModeFloat(scene.o.betaSpeed), 0.0f);
  // The kept view: azimuth 1, elevation 0.3, from the camera towards the target.
  const Vec3 kept{static_cast<float>(-std::cos(1.0) * std::cos(0.3)),
                  static_cast<float>(-std::sin(1.0) * std::cos(0.3)),
                  static_cast<float>(std::sin(0.3))};
  ExpectNear(scene.ModeVec(scene.o.front), kept, "front");
  // The target point and lag distance come from the frame itself, so what is tested is the
  // direction: the lag point must lie on the kept view's line, not behind the vehicle.
  ExpectNear(scene.state.laggedSource, frame.targetPoint - kept * frame.lagDistance,
             "laggedSource");
}

TEST(KeepOrientationTest, Title3OnlyStopsAlphaFromTakingTheOffset) {
  FollowScene<Title3Layout> scene;
  scene.vehicle.Put<Vec3>(scene.o.forward, kHeading);
  scene.camera.Put<uint8_t>(scene.o.keepOrientation, 1);
  scene.mode.Put<uint8_t>(scene.o.resetRequest, 1);
  scene.mode.Put<float>(scene.o.alpha, 0.3f);
  scene.mode.Put<float>(scene.o.beta, 1.0f);
  RunSelection(scene);

  // Zero tells three outcomes apart: 0.3 would mean alpha was kept, as on title V, and −0.1 that
  // the offset was applied. Beta still goes behind the vehicle, despite the flag.
  EXPECT_EQ(scene.ModeFloat(scene.o.alpha), 0.0f);
  const float heading = static_cast<float>(std::atan2(0.6, 0.8));
  EXPECT_EQ(Bits(scene.ModeFloat(scene.o.beta)), Bits(heading - 1.5707964f));
}

}  // namespace
