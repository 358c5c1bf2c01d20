// What each bundled scenario is for, read from its trace: the camera keeps
// out of walls, above water and above the ground, looks behind and back,
// holds still after the mouse, rises with a passenger, and the turrets follow.
// Each first checks that the camera follows the vehicle at all, so a follow
// update that does not place the camera fails here rather than passing idly.
#include <cmath>

#include "host_sim/drive/geometry.h"
#include "tests/drive/drive_test_support.h"
#include "tests/test_case_name.h"

namespace drive_test {
namespace {

using test_support::PrintTo;

constexpr float kPi = 3.14159265f;

float Dot(const Vec3& a, const Vec3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vec3 Minus(const Vec3& a, const Vec3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

// The smallest turn from angle a to angle b.
float AngleBetween(float a, float b) {
  float d = std::fmod(b - a, 2 * kPi);
  if (d > kPi) d -= 2 * kPi;
  if (d < -kPi) d += 2 * kPi;
  return d;
}

struct BundledRun {
  Scenario scenario;
  std::vector<TraceRow> rows;
};

BundledRun RunBundled(const char* name) {
  BundledRun run{LoadScenario(BundledScenarioPath(name)), {}};
  run.rows = RunScenario(run.scenario);
  return run;
}

// The camera follows the vehicle: the point it follows is the vehicle's
// (raised a little), and the camera stands within `reach` of that point.
::testing::AssertionResult CameraFollows(const std::vector<TraceRow>& rows, float reach = 25.0f) {
  for (const TraceRow& row : rows) {
    const Vec3 lift = Minus(row.targetPosition, row.vehiclePosition);
    if (!(std::sqrt(Dot(lift, lift)) < 4.0f)) {
      return ::testing::AssertionFailure() << "frame " << row.frame << ": the followed point is "
                                           << std::sqrt(Dot(lift, lift)) << " from the vehicle";
    }
    if (!(CameraDistance(row) > 0.0f && CameraDistance(row) < reach)) {
      return ::testing::AssertionFailure() << "frame " << row.frame << ": the camera stands "
                                           << CameraDistance(row) << " from the followed point";
    }
  }
  return ::testing::AssertionSuccess();
}

// The first frame (from `first`) at which `holds` is false, named by `what`.
template <class Holds>
::testing::AssertionResult EveryFrame(const std::vector<TraceRow>& rows, const char* what,
                                      Holds holds, int first = 0, int end = 1 << 30) {
  for (const TraceRow& row : rows) {
    if (row.frame < first || row.frame >= end) continue;
    if (!holds(row)) return ::testing::AssertionFailure() << "frame " << row.frame << ": " << what;
  }
  return ::testing::AssertionSuccess();
}

// The camera's position relative to the vehicle, along the vehicle's heading.
float AheadOfVehicle(const TraceRow& row) {
  const Vec3 heading = {std::cos(row.vehicleHeading), std::sin(row.vehicleHeading), 0};
  return Dot(Minus(row.source, row.vehiclePosition), heading);
}

// ---- The city block: obstruction and near clip -----------------------------------------

TEST(CityBlock, CameraNeverStandsInsideAWallAndComesCloseToOne) {
  const BundledRun run = RunBundled("city-block");
  ASSERT_TRUE(CameraFollows(run.rows));
  EXPECT_TRUE(EveryFrame(run.rows, "the camera is inside a wall",
                         [](const TraceRow& row) { return *row.wallClearance >= -1e-3f; }));
  EXPECT_TRUE(EveryFrame(run.rows, "no obstruction test",
                         [](const TraceRow& row) { return row.lineTests >= 1; }));
  float closest = INFINITY;
  float nearest = INFINITY;
  for (const TraceRow& row : run.rows) {
    closest = std::min(closest, *row.wallClearance);
    nearest = std::min(nearest, row.nearClip);
  }
  EXPECT_LT(closest, 1.0f) << "the drive never brought the camera close to a wall";
  EXPECT_LT(nearest, 0.9f) << "the near clip was never pulled in";
}

// ---- The hill: slope rule ------------------------------------------------------------

TEST(Hill, CameraStaysAboveTheGround) {
  const BundledRun run = RunBundled("hill");
  ASSERT_TRUE(CameraFollows(run.rows));
  const World& world = run.scenario.world;
  EXPECT_TRUE(EveryFrame(run.rows, "the camera is below the ground", [&world](const TraceRow& row) {
    return row.source[2] > GroundHeight(world, row.source[0], row.source[1]);
  }));
}

// ---- Water: kept 0.5 above the level until the menu switches it off ------------------------

TEST(Water, CameraStaysHalfAUnitAboveTheWaterUntilSwitchedOff) {
  const BundledRun run = RunBundled("water");
  ASSERT_TRUE(CameraFollows(run.rows));
  constexpr int kSwitchedOff = 300;  // "at 300 setting dont-keep-over-water on"
  const World& world = run.scenario.world;
  int overWater = 0;
  bool dippedAfter = false;
  for (const TraceRow& row : run.rows) {
    const std::optional<float> level = WaterLevelUnder(world, row.source[0], row.source[1]);
    if (!level) continue;
    if (row.frame < kSwitchedOff) ++overWater;
    if (row.frame >= kSwitchedOff) dippedAfter = dippedAfter || row.source[2] < *level + 0.5f;
  }
  EXPECT_TRUE(EveryFrame(
      run.rows, "the camera is less than 0.5 above the water",
      [&world](const TraceRow& row) {
        const std::optional<float> level = WaterLevelUnder(world, row.source[0], row.source[1]);
        return !level || row.source[2] >= *level + 0.5f - 1e-4f;
      },
      0, kSwitchedOff));
  EXPECT_GT(overWater, 200) << "the camera was hardly over the water";
  EXPECT_TRUE(dippedAfter) << "switched off, the camera is no longer held above the water";
}

// ---- Look behind and release -------------------------------------------------------------

TEST(LookBehind, CameraIsInFrontWhileHeldAndBehindAfterRelease) {
  const BundledRun run = RunBundled("look-behind");
  ASSERT_TRUE(CameraFollows(run.rows));
  auto ahead = [](const TraceRow& row) { return AheadOfVehicle(row) > 1.0f; };
  auto behind = [](const TraceRow& row) { return AheadOfVehicle(row) < -1.0f; };
  // Held from frame 90 to 149; the side looks start at 220.
  EXPECT_TRUE(EveryFrame(run.rows, "the camera is not behind the car", behind, 0, 90));
  EXPECT_TRUE(EveryFrame(run.rows, "the camera is not in front of the car", ahead, 90, 150));
  EXPECT_TRUE(EveryFrame(run.rows, "the camera is not behind the car", behind, 150, 220));
}

// ---- Mouse orbit and hold ------------------------------------------------------------

TEST(MouseOrbit, MouseSwingsTheCameraWhichThenHoldsFor50Units) {
  const BundledRun run = RunBundled("mouse-orbit");
  ASSERT_TRUE(CameraFollows(run.rows));
  constexpr int kFirst = 60, kLast = 79;  // "at 60 mouse dx=8 dy=-2 for=20", step 1
  const std::vector<TraceRow>& rows = run.rows;
  EXPECT_GT(std::fabs(AngleBetween(rows[kFirst - 1].beta, rows[kLast].beta)), 0.2f);
  const TraceRow& held = rows[kLast];
  EXPECT_TRUE(EveryFrame(
      rows, "the angles moved during the hold",
      [&held](const TraceRow& row) { return row.alpha == held.alpha && row.beta == held.beta; },
      kLast + 1, kLast + 51));
  EXPECT_NE(rows[kLast + 80].beta, rows[kLast].beta) << "after the hold the camera turns back";
}

// ---- A bike with a passenger ---------------------------------------------------------

TEST(BikePassenger, FollowedPointRisesWithThePassengerAndSinksBack) {
  const BundledRun run = RunBundled("bike-passenger");
  ASSERT_TRUE(CameraFollows(run.rows));
  // On flat ground the followed point's height above the bike is the raise.
  auto raise = [&run](int frame) {
    return run.rows[frame].targetPosition[2] - run.rows[frame].vehiclePosition[2];
  };
  constexpr int kOn = 60, kOff = 220;  // passenger gets on and off
  // 0.4 of raise height, times the bike class's raise factor 1.1, over 50 units.
  EXPECT_NEAR(raise(kOn + 60) - raise(kOn - 1), 0.4f * 1.1f, 1e-3f);
  EXPECT_TRUE(EveryFrame(
      run.rows, "the followed point sank while the passenger rides",
      [&raise](const TraceRow& row) { return raise(row.frame + 1) >= raise(row.frame) - 1e-6f; },
      kOn, kOn + 60));
  EXPECT_NEAR(raise(kOff + 60), raise(kOn - 1), 1e-4f);
}

// ---- Turret vehicles -------------------------------------------------------------------

struct TurretCase {
  const char* name;  // the bundled scenario it drives
  float yawRate;     // radians per time-step unit
  bool pitches;
};

class Turrets : public ::testing::TestWithParam<TurretCase> {};

TEST_P(Turrets, TurretTurnsTowardsTheViewAtItsRate) {
  const BundledRun run = RunBundled(GetParam().name);
  ASSERT_TRUE(CameraFollows(run.rows));
  constexpr float kPitchLimit = 0.34906587f;
  const std::vector<TraceRow>& rows = run.rows;
  const TurretCase& turret = GetParam();
  auto previous = [&rows](const TraceRow& row) { return rows[row.frame - 1]; };
  EXPECT_TRUE(EveryFrame(
      rows, "the turret turned faster than its rate",
      [&](const TraceRow& row) {
        return std::fabs(AngleBetween(previous(row).turretYaw, row.turretYaw)) <=
               turret.yawRate * row.step + 1e-5f;
      },
      1));
  if (turret.pitches) {
    EXPECT_TRUE(EveryFrame(rows, "the turret pitch is beyond 20 degrees", [](const TraceRow& row) {
      return std::fabs(row.turretPitch) <= kPitchLimit + 1e-6f;
    }));
    EXPECT_TRUE(EveryFrame(
        rows, "the turret pitched faster than 0.02 per unit",
        [&](const TraceRow& row) {
          return std::fabs(row.turretPitch - previous(row).turretPitch) <= 0.02f * row.step + 1e-5f;
        },
        1));
  }
  float turned = 0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    turned += std::fabs(AngleBetween(rows[i - 1].turretYaw, rows[i].turretYaw));
  }
  EXPECT_GT(turned, 0.5f) << "the turret hardly moved";
}

INSTANTIATE_TEST_SUITE_P(Vehicles, Turrets,
                         ::testing::Values(TurretCase{"turret-a", 0.015f, false},
                                           TurretCase{"turret-b", 0.05f, true}),
                         [](const auto& info) {
                           return std::string(info.param.name) == "turret-a" ? "A" : "B";
                         });

// ---- The same drive on both titles, and the pad orbit -----------------------------------

TEST(SameDrive, CameraFollowsOnBothTitles) {
  for (const char* name : {"same-drive-title3", "same-drive-titleV"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(CameraFollows(RunBundled(name).rows));
  }
}

TEST(PadOrbit, StickTurnsTheCameraAndTheInvertsFlipItsPitch) {
  const BundledRun run = RunBundled("pad-orbit");
  ASSERT_TRUE(CameraFollows(run.rows));
  const std::vector<TraceRow>& rows = run.rows;
  EXPECT_GT(std::fabs(AngleBetween(rows[40].beta, rows[99].beta)), 0.1f) << "orbit-x turns";
  // orbit-y 90 lowers the camera (alpha grows); the pad's invert at 160 flips
  // it, title V's own invert at 220 flips it back.
  EXPECT_GT(rows[120].alpha, rows[100].alpha);
  EXPECT_LT(rows[180].alpha, rows[160].alpha);
  EXPECT_GT(rows[240].alpha, rows[220].alpha);
}

}  // namespace
}  // namespace drive_test
