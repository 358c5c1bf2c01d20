// Vehicle classes, the alpha offsets and the zoom distance term, per title.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>

#include "camera_plugin/follow/vehicle_class.h"
#include "tests/camera/camera_rules.h"
#include "tests/camera/follow_test_support.h"
#include "tests/test_case_name.h"

namespace {

using follow_test::Bits;
using follow_test::FollowScene;
using orvane::Title3Layout;
using orvane::TitleVLayout;
using orvane::VehicleClassInfo;

// Only the two layouts are told apart here. The "lcs." variant runs on title V's layout, so it
// travels as a separate bool instead of a third value.
enum class Title { k3, kV };

// Lets a failed expectation name its title where one test body loops over both.
std::ostream& operator<<(std::ostream& out, Title title) {
  return out << (title == Title::k3 ? "title 3" : "title V");
}

// Each constant is one bit of the handling flags. The condition cases set one at a time with
// vehicle type 0, so the flag alone decides the outcome.
constexpr uint32_t kBike = 0x10000;
constexpr uint32_t kClass2 = 0x20000;
constexpr uint32_t kClass3 = 0x40000;

// A vehicle as the classification sees it.
struct VehicleSpec {
  // The field order matters, because the cases fill this struct by position: {100, 0, 5} is model
  // 100 with no flags and vehicle type 5.
  int16_t model = follow_test::kPlainModel;
  uint32_t handlingFlags = 0;
  int32_t vehicleType = 0;
};

// Builds a fresh scene for every call, so no field carries over from one case to the next. The
// classifier gets the vehicle's raw bytes and finds the fields through the layout; its result is
// returned by value and outlives the scene.
template <class Layout>
VehicleClassInfo ClassifyIn(const VehicleSpec& car, bool lcsVariant) {
  FollowScene<Layout> scene;
  scene.SetModel(car.model);
  scene.SetHandlingFlags(car.handlingFlags);
  scene.SetVehicleType(car.vehicleType);
  return orvane::ClassifyVehicle<Layout>(scene.vehicle.data(), lcsVariant);
}

// Turns the run-time title into the compile-time layout. The variant flag is handed on for title 3
// too, though the callers here pass false with it.
VehicleClassInfo Classify(Title title, const VehicleSpec& car, bool lcsVariant) {
  return title == Title::k3 ? ClassifyIn<Title3Layout>(car, lcsVariant)
                            : ClassifyIn<TitleVLayout>(car, lcsVariant);
}

class ClassifyVehicleTest : public ::testing::TestWithParam<camera_rules::ClassCase> {};

TEST_P(ClassifyVehicleTest, PicksTheFirstMatchingRule) {
  const camera_rules::ClassCase& c = GetParam();
  const VehicleSpec car{c.model, c.handlingFlags, c.vehicleType};
  // The rule table knows three titles and the classifier two layouts plus a flag: k3 becomes title
  // 3 with false, kV title V with false, and kVLcs title V with true.
  const VehicleClassInfo info =
      c.title == camera_rules::Title::k3
          ? Classify(Title::k3, car, false)
          : Classify(Title::kV, car, c.title == camera_rules::Title::kVLcs);
  EXPECT_EQ(info.vehicleClass, c.vehicleClass);
  EXPECT_EQ(info.zoomClass, c.zoomClass);
}

INSTANTIATE_TEST_SUITE_P(Rule, ClassifyVehicleTest, ::testing::ValuesIn(camera_rules::kClassCases),
                         test_support::CaseName{});

struct ConditionCase {
  const char* name;
  VehicleSpec vehicle;
  // The two are not opposites: type 2 without flags is neither, so both are expected false. No
  // case expects both true.
  bool bike, plainCar;
};

class VehicleConditionsTest : public ::testing::TestWithParam<ConditionCase> {};

// Runs each case on both titles with the variant off, since the conditions must come out the same
// on either layout.
TEST_P(VehicleConditionsTest, PlainCarNeedsTypeZeroAndNoCondition) {
  const ConditionCase& c = GetParam();
  for (const Title title : {Title::k3, Title::kV}) {
    const VehicleClassInfo info = Classify(title, c.vehicle, false);
    EXPECT_EQ(info.bikeCondition, c.bike) << title;
    EXPECT_EQ(info.plainCar, c.plainCar) << title;
  }
}

// The bike condition has two independent routes: type 5 without flags, and the bike flag on type
// 0. The class 2 flag on type 0 shows that a vehicle can stop being a plain car without becoming
// bike-like.
INSTANTIATE_TEST_SUITE_P(
    Values, VehicleConditionsTest,
    ::testing::Values(ConditionCase{"type0_plain_car", {100, 0, 0}, false, true},
                      ConditionCase{"type5_bike_like", {100, 0, 5}, true, false},
                      ConditionCase{"type2_neither", {100, 0, 2}, false, false},
                      ConditionCase{"class2_flag_not_plain", {100, kClass2, 0}, false, false},
                      ConditionCase{"bike_flag_bike_like", {100, kBike, 0}, true, false}),
    test_support::CaseName{});

// ---- Alpha offsets -------------------------------------------------------

struct AlphaCase {
  const char* name;
  float zoomLevel;
  int zoomClass;
  bool class2Condition;
  // Shares one byte with the entity type and is ORed with it below, so a value here must leave the
  // type's bits clear.
  uint8_t status;
  bool useLcsAlphaAngles;
  float expected;
};

class AlphaOffsetForTest : public ::testing::TestWithParam<AlphaCase> {};

// The expected values are table entries returned without arithmetic, so the bit patterns are
// compared and no rounding is tolerated.
TEST_P(AlphaOffsetForTest, TakesTheEntryOfTheZoomStepsTable) {
  const AlphaCase& c = GetParam();
  FollowScene<TitleVLayout> scene;
  scene.vehicle.Put<uint8_t>(scene.o.typeAndStatus, c.status | follow_test::kTypeVehicle);
  EXPECT_EQ(
      Bits(orvane::AlphaOffsetFor<TitleVLayout>(
          scene.vehicle.data(), c.zoomClass, c.class2Condition, c.zoomLevel, c.useLcsAlphaAngles)),
      Bits(c.expected));
}

// The status 0x50 exception has to come before the check of the step: at level 0 it still yields
// 0.3, where an ordinary vehicle gets 0. It needs both conditions, so the last two cases each drop
// one and fall back to column 2's own step 1 entry, 0.15.
INSTANTIATE_TEST_SUITE_P(
    Values, AlphaOffsetForTest,
    ::testing::Values(AlphaCase{"step1_standard", 1.0f, 0, false, 0, false, 0.08f},
                      AlphaCase{"step2_standard", 2.0f, 0, false, 0, false, 0.07f},
                      AlphaCase{"step3_standard", 3.0f, 0, false, 0, false, 0.055f},
                      AlphaCase{"step1_lcs", 1.0f, 0, false, 0, true, 0.12f},
                      AlphaCase{"step2_lcs", 2.0f, 0, false, 0, true, 0.1f},
                      AlphaCase{"step3_lcs", 3.0f, 0, false, 0, true, 0.065f},
                      // The setting changes zoomClass 0 only.
                      AlphaCase{"column3_step3_standard", 3.0f, 3, false, 0, false, 0.06f},
                      AlphaCase{"column3_step3_lcs", 3.0f, 3, false, 0, true, 0.06f},
                      AlphaCase{"column2_step2_lcs", 2.0f, 2, false, 0, true, 0.3f},
                      // Zoom levels truncate; outside steps 1-3 there is no offset.
                      AlphaCase{"level_2_9_is_step2", 2.9f, 0, false, 0, false, 0.07f},
                      AlphaCase{"level0_none", 0.0f, 0, false, 0, false, 0.0f},
                      AlphaCase{"level4_none", 4.0f, 0, false, 0, false, 0.0f},
                      AlphaCase{"negative_level_none", -1.5f, 1, false, 0, false, 0.0f},
                      // Class 2 in status 0x50 keeps the step-2 offset at every zoom.
                      AlphaCase{"class2_status_0x50_step1", 1.0f, 2, true, 0x50, false, 0.3f},
                      AlphaCase{"class2_status_0x50_step3", 3.0f, 2, true, 0x50, false, 0.3f},
                      AlphaCase{"class2_status_0x50_level0", 0.0f, 2, true, 0x50, false, 0.3f},
                      AlphaCase{"class2_status_0x48_own_step", 1.0f, 2, true, 0x48, false, 0.15f},
                      AlphaCase{"status_0x50_without_class2", 1.0f, 2, false, 0x50, false, 0.15f}),
    test_support::CaseName{});

// ---- Zoom distance term ----------------------------------------------------

struct ZoomCase {
  const char* name;
  // The level selects the step; the value is the position within it, and counts in steps 1 and 2
  // but not in step 3.
  float zoomLevel, zoomValue;
  int zoomClass;
  float expected;
};

class Title3ZoomTermTest : public ::testing::TestWithParam<ZoomCase> {};

// In step 2 the term climbs from 2.0 at value 1.9 to 6.0 at value 3.9. The floor is the step 1
// entry of the same zoom class: -1.0 for class 0, -3.2 for class 2, which is why -7.0 at the
// unknown step 5 comes out as -3.2.
TEST_P(Title3ZoomTermTest, InterpolatesTheTableAndNeverGoesBelowStepOne) {
  const ZoomCase& c = GetParam();
  EXPECT_EQ(Bits(orvane::ZoomDistanceTerm<Title3Layout>(c.zoomClass, c.zoomLevel, c.zoomValue)),
            Bits(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Values, Title3ZoomTermTest,
    ::testing::Values(ZoomCase{"step1_start", 1.0f, 0.05f, 0, -1.0f},
                      ZoomCase{"step2_start", 2.0f, 1.9f, 0, 2.0f},
                      ZoomCase{"step2_end", 2.0f, 3.9f, 0, 6.0f},
                      ZoomCase{"step3_ignores_value", 3.0f, 0.0f, 0, 6.0f},
                      ZoomCase{"step3_ignores_large_value", 3.0f, 123.0f, 0, 6.0f},
                      ZoomCase{"step1_below_start_held", 1.0f, 0.0f, 0, -1.0f},
                      ZoomCase{"step2_column4", 2.0f, 1.9f, 4, 6.49f},
                      // Unknown steps pass zoomValue through, bounded below.
                      ZoomCase{"step0_passes_value", 0.0f, 0.5f, 0, 0.5f},
                      ZoomCase{"step5_value_held_at_step1", 5.0f, -7.0f, 2, -3.2f}),
    test_support::CaseName{});

// Neither the table nor the lower bound applies on title V: even -5.0 comes back bit for bit, at
// the unknown level 0 as well as at steps 1 to 3.
TEST(TitleVZoomTermTest, TakesTheHostsZoomValueUnchanged) {
  for (const float level : {0.0f, 1.0f, 2.0f, 3.0f}) {
    for (const float value : {-5.0f, 0.05f, 1.9f, 17.25f}) {
      EXPECT_EQ(Bits(orvane::ZoomDistanceTerm<TitleVLayout>(3, level, value)), Bits(value));
    }
  }
}

// Zero means "no step", so callers can test for it instead of checking the range themselves.
// Truncation puts 2.999 in step 2 and 3.5 in step 3, while 0.99 and 4.0 fall just outside.
TEST(ZoomStepTest, TruncatesTowardsZeroAndRecognisesOneToThree) {
  EXPECT_EQ(orvane::ZoomStep(1.0f), 1);
  EXPECT_EQ(orvane::ZoomStep(2.999f), 2);
  EXPECT_EQ(orvane::ZoomStep(3.5f), 3);
  EXPECT_EQ(orvane::ZoomStep(0.99f), 0);
  EXPECT_EQ(orvane::ZoomStep(4.0f), 0);
  EXPECT_EQ(orvane::ZoomStep(-1.0f), 0);
  // NaN and 3.0e9, which is above the 32-bit maximum of 2147483647, have no defined result in a
  // plain C++ cast to int. They must still give 0, so the range has to be settled before any such
  // conversion.
  EXPECT_EQ(orvane::ZoomStep(std::nanf("")), 0);
  EXPECT_EQ(orvane::ZoomStep(3.0e9f), 0);
}

}  // namespace
