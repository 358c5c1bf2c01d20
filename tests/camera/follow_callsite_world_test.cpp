// The followed car as part of the host's world, and water with shores, run
// through the titles' own follow call on the simulated world's geometry.
//
// The car's body is a box along its own axes around the host's target point
// (the scene moves it with the car before every frame). A tall load on it,
// standing across the line from the target to the camera, is what the line
// test meets unless the plug-in names the car in `HostLineOfSightIgnore` for
// the test; the same load on another car stops the line.
#include <cstdint>
#include <ostream>
#include <tuple>

#include "tests/camera/follow_world_support.h"
#include "tests/test_case_name.h"

namespace follow_callsite {
namespace {

using test_support::PrintTo;

using ::testing::Combine;
using ::testing::ValuesIn;

constexpr HostKind kBothTitles[] = {HostKind::Title3, HostKind::TitleV};
// A record that is no part of this scene: what a stale ignore variable names.
constexpr uint32_t kStaleIgnore = hostsim::SceneAddresses::kPassenger;

// Where an unobstructed reset frame puts the camera.
struct Placed {
  Vec3 target;  // the raised target point the camera looks at
  Vec3 source;
};

class WorldScene : public FollowCallSite {
 protected:
  Placed PlaceUnobstructed() {
    ResetFrame();
    ForgetCalls();
    return {ModeVec("targetPosition"), ModeVec("source")};
  }

  uint32_t& IgnoreVariable() const {
    return *reinterpret_cast<uint32_t*>(scene_->tables().lineOfSightIgnore);
  }

  // A load standing up from the car's roof, half a unit deep, across the line
  // from the target to the camera 40 % of the way back; in the car's frame,
  // which is the world's axes about kTarget in this scene.
  static hostsim::Box TallLoad(const Placed& placed) {
    const Vec3 across = Sub(Along(placed.target, placed.source, 0.4), kTarget);
    return {{-1.0f, across[1] - 0.25f, hostsim::kCarBody.max[2]},
            {1.0f, across[1] + 0.25f, across[2] + 2.0f}};
  }
  static hostsim::Box InWorld(const hostsim::Box& local) {
    return {Add(local.min, kTarget), Add(local.max, kTarget)};
  }
};

class OwnCar : public WorldScene, public ::testing::WithParamInterface<HostKind> {};

// With its own load across the line, the camera still sees past its car: the
// host is told to ignore the car during every line test (whatever the
// variable held before), and the variable is cleared afterwards.
TEST_P(OwnCar, TheCameraSeesPastALoadOnItsOwnCar) {
  Start(GetParam());
  const Placed placed = PlaceUnobstructed();
  const hostsim::Box load = TallLoad(placed);
  ASSERT_TRUE(SegmentEntry(placed.target, placed.source, InWorld(load)))
      << "the load must stand across the line of sight";
  hostsim::AddBodyPart(World(), hostsim::SceneAddresses::kVehicle, load);
  IgnoreVariable() = kStaleIgnore;
  ResetFrame();

  const std::vector<uint32_t>& ignored = World().lineTestIgnored;
  ASSERT_FALSE(ignored.empty()) << "no line test against the world";
  for (uint32_t entity : ignored) EXPECT_EQ(entity, hostsim::SceneAddresses::kVehicle);
  EXPECT_EQ(ModeVec("source"), placed.source) << "the camera stopped at its own car";
  EXPECT_EQ(IgnoreVariable(), 0u) << "the ignored entity is cleared after the tests";
  ExpectSoundBasis(mode());
}

// The same load on another car stops the line where it enters the load.
TEST_P(OwnCar, TheSameLoadOnAnotherCarStopsTheLine) {
  Start(GetParam());
  const Placed placed = PlaceUnobstructed();
  const hostsim::Box load = TallLoad(placed);
  const std::optional<double> entry = SegmentEntry(placed.target, placed.source, InWorld(load));
  ASSERT_TRUE(entry);
  const uint32_t otherCar =
      hostsim::AddBodyEntity(World(), hostsim::kEntityKindVehicle, load, {kTarget});
  ResetFrame();

  const std::vector<hostsim::HostCall> lines = CallsOf("HostLineOfSight");
  ASSERT_EQ(lines.size(), 1u) << "another car is no kind-3 object: no look past it";
  EXPECT_EQ(World().lineTestIgnored.at(0), hostsim::SceneAddresses::kVehicle);
  const Vec3 hit = Along(placed.target, placed.source, *entry);
  const std::vector<hostsim::HostValue>& values = lines[0].values;
  auto valueOf = [&values](const char* name) {
    const auto found = std::find_if(values.begin(), values.end(),
                                    [name](const hostsim::HostValue& v) { return v.name == name; });
    return found != values.end() ? found->words : std::vector<uint32_t>{};
  };
  EXPECT_EQ(valueOf("hitEntity"), std::vector<uint32_t>{otherCar});
  const std::vector<uint32_t> hitWords = valueOf("hitPoint");
  ASSERT_EQ(hitWords.size(), 3u);
  for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(FloatArg(hitWords[axis]), hit[axis], 1e-4);
  // The camera stands on the line at the load, or nearer the target when the
  // near plane's sphere tests then meet the load too.
  const Vec3 source = ModeVec("source");
  const double along = Length(Sub(source, placed.target));
  EXPECT_LE(along, Length(Sub(hit, placed.target)) + 1e-4);
  const Vec3 onLine = PointToward(placed.target, placed.source, along);
  for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(source[axis], onLine[axis], 1e-4) << axis;
  EXPECT_EQ(IgnoreVariable(), 0u);
  ExpectSoundBasis(mode());
}

INSTANTIATE_TEST_SUITE_P(Titles, OwnCar, ValuesIn(kBothTitles),
                         [](const auto& info) { return TitleName(info.param); });

// ---- Shorelines ------------------------------------------------------------------

// Water regions with shores near the camera or the car. Levels are given
// relative to where an unobstructed camera stands; each region is a square of
// half-size 1.5 about the camera's or the car's ground position.
enum class Over { Camera, Car };

struct ShoreRegion {
  Over over;
  float levelAboveCamera;
};

struct ShoreCase {
  const char* name;
  std::vector<ShoreRegion> regions;
  // The level that lifts the camera 0.5 above it, relative to the camera's
  // height; none: the camera is not lifted.
  std::optional<float> answeringLevel;
};

const ShoreCase kShoreCases[] = {
    {"WaterUnderTheCameraOnly", {{Over::Camera, 0.2f}}, 0.2f},
    {"WaterUnderTheCarOnly", {{Over::Car, 0.2f}}, std::nullopt},
    {"LowWaterUnderTheCamera", {{Over::Camera, -0.6f}}, std::nullopt},
    {"OverlappingPoolsTheHighestAnswers",
     {{Over::Camera, -0.3f}, {Over::Camera, 0.4f}, {Over::Camera, 0.1f}},
     0.4f},
    {"HighWaterUnderTheCarLowUnderTheCamera",
     {{Over::Car, 3.0f}, {Over::Camera, -1.0f}},
     std::nullopt},
};

class Shoreline : public WorldScene,
                  public ::testing::WithParamInterface<std::tuple<HostKind, ShoreCase>> {};

// The water is asked about the exact point the camera stands on after the
// obstruction phase, and lifts the camera only when that point is over water.
TEST_P(Shoreline, AsksAboutTheCamerasPointAndLiftsOnlyOverWater) {
  const auto& [kind, c] = GetParam();
  Start(kind);
  const Placed placed = PlaceUnobstructed();
  ASSERT_GT(std::hypot(placed.source[0] - kTarget[0], placed.source[1] - kTarget[1]), 3.0)
      << "the camera's and the car's squares must not overlap";
  for (const ShoreRegion& region : c.regions) {
    const Vec3& centre = region.over == Over::Camera ? placed.source : kTarget;
    World().water.push_back({centre[0] - 1.5f, centre[1] - 1.5f, centre[0] + 1.5f, centre[1] + 1.5f,
                             placed.source[2] + region.levelAboveCamera});
  }
  ResetFrame();

  const std::vector<hostsim::HostCall> asked = CallsOf("HostWaterLevelAt");
  ASSERT_EQ(asked.size(), 1u);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_EQ(FloatArg(asked[0].args[axis]), placed.source[axis]) << "asked about axis " << axis;
  }
  Vec3 expected = placed.source;
  if (c.answeringLevel) expected[2] = (placed.source[2] + *c.answeringLevel) + 0.5f;
  EXPECT_EQ(ModeVec("source"), expected);
  ExpectSoundBasis(mode());
}

INSTANTIATE_TEST_SUITE_P(Cases, Shoreline, Combine(ValuesIn(kBothTitles), ValuesIn(kShoreCases)),
                         TitleAndCaseName{});

}  // namespace
}  // namespace follow_callsite
