// Vehicle classes, the alpha offsets and the zoom distance term, per title.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>

#include "camera_plugin/follow/vehicle_class.h"
#include "tests/camera/follow_test_support.h"

namespace {

using follow_test::Bits;
using follow_test::FollowScene;
using orvane::Title3Layout;
using orvane::TitleVLayout;
using orvane::VehicleClassInfo;

enum class Title { k3, kV };

std::ostream& operator<<(std::ostream& out, Title title) {
  return out << (title == Title::k3 ? "title 3" : "title V");
}

constexpr uint32_t kBike = 0x10000;
constexpr uint32_t kClass2 = 0x20000;
constexpr uint32_t kClass3 = 0x40000;

// A vehicle as the classification sees it.
struct VehicleSpec {
  int16_t model = follow_test::kPlainModel;
  uint32_t handlingFlags = 0;
  int32_t vehicleType = 0;
};

template <class Layout>
VehicleClassInfo ClassifyIn(const VehicleSpec& car, bool lcsVariant) {
  FollowScene<Layout> scene;
  scene.SetModel(car.model);
  scene.SetHandlingFlags(car.handlingFlags);
  scene.SetVehicleType(car.vehicleType);
  return orvane::ClassifyVehicle<Layout>(scene.vehicle.data(), lcsVariant);
}

VehicleClassInfo Classify(Title title, const VehicleSpec& car, bool lcsVariant) {
  return title == Title::k3 ? ClassifyIn<Title3Layout>(car, lcsVariant)
                            : ClassifyIn<TitleVLayout>(car, lcsVariant);
}

struct ClassCase {
  Title title;
  bool lcsVariant;
  VehicleSpec vehicle;
  int expectedClass;
  int expectedZoomClass;
};

std::ostream& operator<<(std::ostream& out, const ClassCase& c) {
  return out << c.title << (c.lcsVariant ? " lcs" : "") << " model " << c.vehicle.model
             << " flags 0x" << std::hex << c.vehicle.handlingFlags << std::dec << " type "
             << c.vehicle.vehicleType;
}

class ClassifyVehicleTest : public ::testing::TestWithParam<ClassCase> {};

TEST_P(ClassifyVehicleTest, PicksTheFirstMatchingRule) {
  const ClassCase& c = GetParam();
  const VehicleClassInfo info = Classify(c.title, c.vehicle, c.lcsVariant);
  EXPECT_EQ(info.vehicleClass, c.expectedClass);
  EXPECT_EQ(info.zoomClass, c.expectedZoomClass);
}

INSTANTIATE_TEST_SUITE_P(
    TitleVModels, ClassifyVehicleTest,
    ::testing::Values(
        ClassCase{Title::kV, false, {137}, 7, 0}, ClassCase{Title::kV, false, {171}, 5, 0},
        ClassCase{Title::kV, false, {194}, 5, 0}, ClassCase{Title::kV, false, {195}, 6, 0},
        ClassCase{Title::kV, false, {231}, 6, 0}, ClassCase{Title::kV, true, {138}, 7, 0},
        ClassCase{Title::kV, true, {169}, 5, 0}, ClassCase{Title::kV, true, {212}, 6, 0},
        ClassCase{Title::kV, true, {211}, 6, 0},
        // With the variant the plain numbers fall through to the later rules.
        ClassCase{Title::kV, true, {137}, 0, 0}, ClassCase{Title::kV, true, {171}, 0, 0},
        ClassCase{Title::kV, true, {194}, 0, 0}, ClassCase{Title::kV, true, {195}, 0, 0},
        ClassCase{Title::kV, true, {231, kBike}, 1, 1},
        // Model 126 is class 3 on title V only through its handling bit.
        ClassCase{Title::kV, false, {126}, 0, 0},
        ClassCase{Title::kV, false, {126, kClass3}, 3, 3}));

INSTANTIATE_TEST_SUITE_P(Title3Models, ClassifyVehicleTest,
                         ::testing::Values(ClassCase{Title::k3, false, {97}, 7, 0},
                                           ClassCase{Title::k3, false, {131}, 5, 0},
                                           ClassCase{Title::k3, false, {194}, 0, 0},
                                           ClassCase{Title::k3, false, {195}, 0, 0},
                                           ClassCase{Title::k3, false, {231}, 0, 0},
                                           ClassCase{Title::k3, false, {137}, 0, 0},
                                           ClassCase{Title::k3, false, {126}, 3, 3}));

INSTANTIATE_TEST_SUITE_P(
    RuleOrder, ClassifyVehicleTest,
    ::testing::Values(
        // Vehicle type 1 comes before the bike rule, the bike rule before class 3.
        ClassCase{Title::kV, false, {100, kBike, 1}, 4, 4},
        ClassCase{Title::kV, false, {100, kBike | kClass3}, 1, 1},
        ClassCase{Title::kV, false, {100, kClass3 | kClass2}, 3, 3},
        ClassCase{Title::kV, false, {100, kClass2}, 2, 2},
        ClassCase{Title::k3, false, {100, 0, 5}, 1, 1},
        // Classes 5-7 borrow a zoom column by their conditions.
        ClassCase{Title::kV, false, {171, kClass3}, 5, 3},
        ClassCase{Title::kV, false, {171, kClass2}, 5, 2},
        ClassCase{Title::kV, false, {171, kClass3 | kClass2}, 5, 3},
        ClassCase{Title::k3, false, {97, kClass2}, 7, 2}));

struct ConditionCase {
  VehicleSpec vehicle;
  bool bike, plainCar;
};

class VehicleConditionsTest : public ::testing::TestWithParam<ConditionCase> {};

TEST_P(VehicleConditionsTest, PlainCarNeedsTypeZeroAndNoCondition) {
  const ConditionCase& c = GetParam();
  for (const Title title : {Title::k3, Title::kV}) {
    const VehicleClassInfo info = Classify(title, c.vehicle, false);
    EXPECT_EQ(info.bikeCondition, c.bike) << title;
    EXPECT_EQ(info.plainCar, c.plainCar) << title;
  }
}

INSTANTIATE_TEST_SUITE_P(Values, VehicleConditionsTest,
                         ::testing::Values(ConditionCase{{100, 0, 0}, false, true},
                                           ConditionCase{{100, 0, 5}, true, false},
                                           ConditionCase{{100, 0, 2}, false, false},
                                           ConditionCase{{100, kClass2, 0}, false, false},
                                           ConditionCase{{100, kBike, 0}, true, false}));

// ---- Alpha offsets -------------------------------------------------------

struct AlphaCase {
  float zoomLevel;
  int zoomClass;
  bool class2Condition;
  uint8_t status;
  bool useLcsAlphaAngles;
  float expected;
};

class AlphaOffsetForTest : public ::testing::TestWithParam<AlphaCase> {};

TEST_P(AlphaOffsetForTest, TakesTheEntryOfTheZoomStepsTable) {
  const AlphaCase& c = GetParam();
  FollowScene<TitleVLayout> scene;
  scene.vehicle.Put<uint8_t>(scene.o.typeAndStatus, c.status | follow_test::kTypeVehicle);
  EXPECT_EQ(
      Bits(orvane::AlphaOffsetFor<TitleVLayout>(
          scene.vehicle.data(), c.zoomClass, c.class2Condition, c.zoomLevel, c.useLcsAlphaAngles)),
      Bits(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Values, AlphaOffsetForTest,
    ::testing::Values(
        AlphaCase{1.0f, 0, false, 0, false, 0.08f}, AlphaCase{2.0f, 0, false, 0, false, 0.07f},
        AlphaCase{3.0f, 0, false, 0, false, 0.055f}, AlphaCase{1.0f, 0, false, 0, true, 0.12f},
        AlphaCase{2.0f, 0, false, 0, true, 0.1f}, AlphaCase{3.0f, 0, false, 0, true, 0.065f},
        // The setting changes zoomClass 0 only.
        AlphaCase{3.0f, 3, false, 0, false, 0.06f}, AlphaCase{3.0f, 3, false, 0, true, 0.06f},
        AlphaCase{2.0f, 2, false, 0, true, 0.3f},
        // Zoom levels truncate; outside steps 1-3 there is no offset.
        AlphaCase{2.9f, 0, false, 0, false, 0.07f}, AlphaCase{0.0f, 0, false, 0, false, 0.0f},
        AlphaCase{4.0f, 0, false, 0, false, 0.0f}, AlphaCase{-1.5f, 1, false, 0, false, 0.0f},
        // Class 2 in status 0x50 keeps the step-2 offset at every zoom.
        AlphaCase{1.0f, 2, true, 0x50, false, 0.3f}, AlphaCase{3.0f, 2, true, 0x50, false, 0.3f},
        AlphaCase{0.0f, 2, true, 0x50, false, 0.3f}, AlphaCase{1.0f, 2, true, 0x48, false, 0.15f},
        AlphaCase{1.0f, 2, false, 0x50, false, 0.15f}));

// ---- Zoom distance term ----------------------------------------------------

struct ZoomCase {
  float zoomLevel, zoomValue;
  int zoomClass;
  float expected;
};

class Title3ZoomTermTest : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(Title3ZoomTermTest, InterpolatesTheTableAndNeverGoesBelowStepOne) {
  const ZoomCase& c = GetParam();
  EXPECT_EQ(Bits(orvane::ZoomDistanceTerm<Title3Layout>(c.zoomClass, c.zoomLevel, c.zoomValue)),
            Bits(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Values, Title3ZoomTermTest,
    ::testing::Values(ZoomCase{1.0f, 0.05f, 0, -1.0f}, ZoomCase{2.0f, 1.9f, 0, 2.0f},
                      ZoomCase{2.0f, 3.9f, 0, 6.0f}, ZoomCase{3.0f, 0.0f, 0, 6.0f},
                      ZoomCase{3.0f, 123.0f, 0, 6.0f}, ZoomCase{1.0f, 0.0f, 0, -1.0f},
                      ZoomCase{2.0f, 1.9f, 4, 6.49f},
                      // Unknown steps pass zoomValue through, bounded below.
                      ZoomCase{0.0f, 0.5f, 0, 0.5f}, ZoomCase{5.0f, -7.0f, 2, -3.2f}));

TEST(TitleVZoomTermTest, TakesTheHostsZoomValueUnchanged) {
  for (const float level : {0.0f, 1.0f, 2.0f, 3.0f}) {
    for (const float value : {-5.0f, 0.05f, 1.9f, 17.25f}) {
      EXPECT_EQ(Bits(orvane::ZoomDistanceTerm<TitleVLayout>(3, level, value)), Bits(value));
    }
  }
}

TEST(ZoomStepTest, TruncatesTowardsZeroAndRecognisesOneToThree) {
  EXPECT_EQ(orvane::ZoomStep(1.0f), 1);
  EXPECT_EQ(orvane::ZoomStep(2.999f), 2);
  EXPECT_EQ(orvane::ZoomStep(3.5f), 3);
  EXPECT_EQ(orvane::ZoomStep(0.99f), 0);
  EXPECT_EQ(orvane::ZoomStep(4.0f), 0);
  EXPECT_EQ(orvane::ZoomStep(-1.0f), 0);
  EXPECT_EQ(orvane::ZoomStep(std::nanf("")), 0);
  EXPECT_EQ(orvane::ZoomStep(3.0e9f), 0);
}

}  // namespace
