// Vehicle bodies in the host's world (boxes along the vehicle's own axes, moved
// with it) and overlapping water, through each title's function address.
#include <cmath>
#include <cstring>

#include "host_sim/core/host_records.h"
#include "host_sim/core/world.h"
#include "tests/hostsim/hostsim_test_support.h"

namespace hostsim_test {
namespace {

using hostsim::Box;

// A car turned a quarter to the left (heading -x) at (10, 0, 1): its length
// lies along x, from 7.7 to 12.3; its width along y, from -1 to 1.
const hostsim::BodyPose kTurnedCar{{10, 0, 1}, {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}};

class Bodies : public TitleTest {
 protected:
  // The line test as the plug-in calls it; returns the hit point, if any.
  std::optional<Vec3> Line(const Vec3& from, const Vec3& to, void** entity) {
    uint8_t record[hostsim::kHitRecordSize];
    const bool hit = title3() ? At<LineOfSight11Fn>(tables().lineOfSight)(
                                    from.data(), to.data(), record, entity, 1, 0, 0, 1, 0, 1, 0)
                              : At<LineOfSight12Fn>(tables().lineOfSight)(
                                    from.data(), to.data(), record, entity, 1, 0, 0, 1, 0, 1, 0, 1);
    if (!hit) return std::nullopt;
    Vec3 point;
    std::memcpy(point.data(), record, sizeof point);
    return point;
  }
  void Ignore(uint32_t entity) { HostImage::Poke<uint32_t>(tables().lineOfSightIgnore, entity); }
};

// The body follows its car's axes: a line along y meets the turned car's side
// at y = -1, and one at x 12.5 passes beyond its nose.
TEST_P(Bodies, TheLineMeetsABodyAlongItsOwnAxes) {
  const uint32_t car =
      AddBodyEntity(world(), hostsim::kEntityKindVehicle, hostsim::kCarBody, kTurnedCar);
  void* entity = nullptr;
  const std::optional<Vec3> side = Line({11, -5, 1}, {11, 5, 1}, &entity);
  ASSERT_TRUE(side);
  EXPECT_NEAR((*side)[1], -1.0f, 1e-5);
  EXPECT_EQ(Address(entity), car);
  EXPECT_FALSE(Line({12.5f, -5, 1}, {12.5f, 5, 1}, &entity));
  EXPECT_EQ(world().lineTestIgnored, (std::vector<uint32_t>{0, 0}));
}

// A body moves with its car, and the line passes through the ignored entity.
TEST_P(Bodies, MovesWithItsCarAndIsPassedWhileIgnored) {
  const uint32_t car = AddBodyEntity(world(), hostsim::kEntityKindVehicle, hostsim::kCarBody, {});
  MoveBody(world(), car, kTurnedCar);
  void* entity = nullptr;
  EXPECT_FALSE(Line({0, -5, 0}, {0, 5, 0}, &entity)) << "the body stayed where it was";
  Ignore(car);
  EXPECT_FALSE(Line({11, -5, 1}, {11, 5, 1}, &entity));
  EXPECT_EQ(entity, nullptr);
  EXPECT_EQ(world().lineTestIgnored, (std::vector<uint32_t>{0, car}));
}

// A body of several parts (a car and its load) is one entity.
TEST_P(Bodies, APartOnTheCarIsTheCar) {
  const uint32_t car =
      AddBodyEntity(world(), hostsim::kEntityKindVehicle, hostsim::kCarBody, kTurnedCar);
  AddBodyPart(world(), car, {{-1, -2, 0.75f}, {1, -1.5f, 4}});  // a load over the tail
  void* entity = nullptr;
  const std::optional<Vec3> load = Line({11.75f, -5, 3}, {11.75f, 5, 3}, &entity);
  ASSERT_TRUE(load);
  EXPECT_NEAR((*load)[1], -1.0f, 1e-5);
  EXPECT_EQ(Address(entity), car);
  Ignore(car);
  EXPECT_FALSE(Line({11.75f, -5, 3}, {11.75f, 5, 3}, &entity));
}

// The sphere test meets a body whatever the line test ignores, at the body's
// point nearest the centre.
TEST_P(Bodies, TheSphereMeetsABodyAtItsNearestPoint) {
  const uint32_t car =
      AddBodyEntity(world(), hostsim::kEntityKindVehicle, hostsim::kCarBody, kTurnedCar);
  Ignore(car);
  void* hit = At<SphereTestFn>(tables().sphereTest)(10.0f, 1.5f, 1.0f, 0.6f, 0, 1, 1, 0, 1, 0, 0);
  EXPECT_EQ(Address(hit), car);
  const Vec3 contact = HostImage::Read<Vec3>(tables().sphereHitPoint);
  EXPECT_NEAR(contact[0], 10.0f, 1e-5);
  EXPECT_NEAR(contact[1], 1.0f, 1e-5);
  EXPECT_NEAR(contact[2], 1.0f, 1e-5);
  EXPECT_EQ(At<SphereTestFn>(tables().sphereTest)(10.0f, 1.5f, 1.0f, 0.4f, 0, 1, 1, 0, 1, 0, 0),
            nullptr);
}

// Where water regions overlap, the highest level answers, whatever their order.
TEST_P(Bodies, OverlappingWaterAnswersTheHighestLevel) {
  AddWater(world(), {-10, -10, 10, 10, 1.0f});
  AddWater(world(), {-2, -2, 2, 2, 4.0f});
  AddWater(world(), {-5, -5, 5, 5, 2.0f});
  struct {
    float x, y, level;
  } const cases[] = {{0, 0, 4.0f}, {3, 3, 2.0f}, {8, 0, 1.0f}};
  for (const auto& c : cases) {
    float level = -6000.0f;
    EXPECT_EQ(At<WaterLevelAtFn>(tables().waterLevelAt)(c.x, c.y, 50.0f, &level), 1);
    EXPECT_EQ(level, c.level) << c.x << ", " << c.y;
  }
}

INSTANTIATE_TEST_SUITE_P(Titles, Bodies, ::testing::Values(HostKind::Title3, HostKind::TitleV),
                         TitleName);

}  // namespace
}  // namespace hostsim_test
