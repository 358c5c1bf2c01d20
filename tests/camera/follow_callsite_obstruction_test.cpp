// The obstruction phase of the follow update through the titles' own follow
// call: the line of sight with the title's argument list, the look past a
// kind-3 entity, the near-clip changes, the sphere tests over the near
// plane, the three height floors, and the final look at the target.
//
// The exact-distance cases script the host's answers; the floors and water
// use the simulated world's geometry. Every case runs on reset frames, which
// place the camera the same way each time: a first frame with nothing in the
// way shows where the camera would stand.
#include <algorithm>
#include <bit>
#include <limits>
#include <tuple>

#include "camera_plugin/follow/follow_obstruction.h"
#include "tests/camera/follow_callsite_support.h"

namespace follow_callsite {
namespace {

using ::testing::Combine;
using ::testing::Values;
using ::testing::ValuesIn;

constexpr HostKind kBothTitles[] = {HostKind::Title3, HostKind::TitleV};

// The host fills the whole hit record on every hit; the plug-in's buffer must
// hold all of it, not just the hit point it reads.
static_assert(sizeof(orvane::LineHitRecord) >= hostsim::kHitRecordSize);
constexpr float kHostNearClip = 0.9f;  // what the simulated host starts with
constexpr float kUntouched = std::numeric_limits<float>::quiet_NaN();

// Where an unobstructed reset frame puts the camera.
struct Placed {
  Vec3 target;
  Vec3 source;
  double distance;
};

class Obstruction : public FollowCallSite {
 protected:
  // One reset frame with nothing in the way; forgets the calls it made.
  Placed PlaceUnobstructed() {
    ResetFrame();
    const Vec3 target = ModeVec("targetPosition");
    const Vec3 source = ModeVec("source");
    ForgetCalls();
    return {target, source, Length(Sub(source, target))};
  }

  // The camera looks exactly at the target from where it ended up.
  void ExpectLooksAtTarget() const {
    const Vec3 look = Unit(Sub(ModeVec("targetPosition"), ModeVec("source")));
    const Vec3 front = ModeVec("front");
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(front[axis], look[axis], 1e-6) << axis;
  }

  // The near clip as a case expects it: untouched, or set once to a value.
  void ExpectNearClip(float expected) const {
    const std::vector<hostsim::HostCall> sets = CallsOf("HostSetCameraNearClip");
    if (std::isnan(expected)) {
      EXPECT_TRUE(sets.empty());
      EXPECT_EQ(NearClip(), kHostNearClip);
      return;
    }
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].args[0], hostsim::HostImage::kRenderCamera);
    EXPECT_NEAR(NearClip(), expected, 1e-5);
  }
};

// ---- Line of sight ------------------------------------------------------------

enum class Lands { OnFirstHit, OnSecondHit, Stays };

struct LineCase {
  const char* name;
  // Where the first hit lies: `fromTarget` along the line from the target, or
  // when negative, `leftBehind` short of the camera.
  float fromTarget, leftBehind;
  std::optional<uint8_t> kind;            // the entity hit; none for plain geometry
  std::optional<float> secondFromTarget;  // the look-past line's hit, if any
  Lands lands;
  float nearClip;  // kUntouched, or the value it is set to
};

const LineCase kLineCases[] = {
    {"WallAt1_0", 1.0f, -1, std::nullopt, std::nullopt, Lands::OnFirstHit, 0.7f},
    {"WallAt1_25", 1.25f, -1, std::nullopt, std::nullopt, Lands::OnFirstHit, kUntouched},
    {"WallAt1_19", 1.19f, -1, std::nullopt, std::nullopt, Lands::OnFirstHit, 0.89f},
    // The reach is strict: a wall exactly 1.2 away leaves the plane alone.
    {"WallAt1_2", 1.2f, -1, std::nullopt, std::nullopt, Lands::OnFirstHit, kUntouched},
    {"WallAt0_3", 0.3f, -1, std::nullopt, std::nullopt, Lands::OnFirstHit, 0.05f},
    {"WallAt0_1", 0.1f, -1, std::nullopt, std::nullopt, Lands::OnFirstHit, 0.05f},
    // A hit without an entity is plain geometry: no look past, even with room.
    {"PlainWallWithRoomBehind", 3.0f, -1, std::nullopt, std::nullopt, Lands::OnFirstHit,
     kUntouched},
    {"VehicleWithRoomBehind", -1, 3.0f, 2, std::nullopt, Lands::OnFirstHit, kUntouched},
    // Kind 3 with more than 1.0 behind it and nothing further on: the camera
    // stays and the near plane stays 0.35 short of the object (at most 0.9).
    {"Kind3NothingBehind", -1, 1.2f, 3, std::nullopt, Lands::Stays, 0.85f},
    {"Kind3JustOverOneBehind", -1, 1.05f, 3, std::nullopt, Lands::Stays, 0.7f},
    {"Kind3FarFromCamera", -1, 4.0f, 3, std::nullopt, Lands::Stays, 0.9f},
    {"Kind3WallBehind", -1, 3.0f, 3, 5.0f, Lands::OnSecondHit, kUntouched},
    {"Kind3WallJustBehind", 0.5f, -1, 3, 1.0f, Lands::OnSecondHit, 0.7f},
    {"Kind3TooCloseToTheCamera", -1, 0.9f, 3, std::nullopt, Lands::OnFirstHit, kUntouched},
};

class LineOfSight : public Obstruction,
                    public ::testing::WithParamInterface<std::tuple<HostKind, LineCase>> {};

TEST_P(LineOfSight, PullsTheCameraInFrontOfTheFirstObstruction) {
  const auto& [kind, c] = GetParam();
  Start(kind);
  const Placed placed = PlaceUnobstructed();
  const double first = c.fromTarget >= 0 ? c.fromTarget : placed.distance - c.leftBehind;
  const Vec3 firstHit = PointToward(placed.target, placed.source, first);
  Script().lineOfSight.push_back({true, firstHit, c.kind});
  std::optional<Vec3> secondHit;
  if (c.secondFromTarget) {
    secondHit = PointToward(placed.target, placed.source, *c.secondFromTarget);
    Script().lineOfSight.push_back({true, *secondHit, std::nullopt});
  }
  ResetFrame();

  switch (c.lands) {
    case Lands::OnFirstHit:
      EXPECT_EQ(ModeVec("source"), firstHit);
      break;
    case Lands::OnSecondHit:
      EXPECT_EQ(ModeVec("source"), *secondHit);
      break;
    case Lands::Stays:
      EXPECT_EQ(ModeVec("source"), placed.source);
      break;
  }
  ExpectNearClip(c.nearClip);
  ExpectLooksAtTarget();
  const std::size_t lookPasts = c.kind == 3 && c.lands != Lands::OnFirstHit ? 1 : 0;
  EXPECT_EQ(CallsOf("HostLineOfSight").size(), 1 + lookPasts);
  EXPECT_EQ(hostsim::HostImage::Read<uint32_t>(scene().tables().lineOfSightIgnore), 0u)
      << "the ignored entity is cleared after the tests";
}

INSTANTIATE_TEST_SUITE_P(Cases, LineOfSight, Combine(ValuesIn(kBothTitles), ValuesIn(kLineCases)),
                         TitleAndCaseName{});

class LookPastBound : public Obstruction, public ::testing::WithParamInterface<HostKind> {};

// Only more than 1.0 behind a kind-3 entity is looked past: exactly 1.0 left
// behind, the camera comes in front of it. The hit lies along the x axis from
// the target, so its distance and the remainder are exact in floats.
TEST_P(LookPastBound, Kind3WithExactlyOneLeftBehindIsNotLookedPast) {
  Start(GetParam());
  const Placed placed = PlaceUnobstructed();
  const float distance = ModeFloat("followDistance");
  const float fromTarget = distance - 1.0f;
  Vec3 hit = placed.target;
  hit[0] = placed.target[0] + fromTarget;
  ASSERT_EQ(hit[0] - placed.target[0], fromTarget) << "the fixture's distances must be exact";
  ASSERT_EQ(distance - fromTarget, 1.0f);
  Script().lineOfSight.push_back({true, hit, uint8_t{3}});
  ResetFrame();

  EXPECT_EQ(ModeVec("source"), hit);
  EXPECT_EQ(CallsOf("HostLineOfSight").size(), 1u) << "no look past";
}

INSTANTIATE_TEST_SUITE_P(Titles, LookPastBound, ValuesIn(kBothTitles),
                         [](const auto& info) { return TitleName(info.param); });

struct SlowCase {
  const char* name;
  float speed, timeStep;
  uint32_t slow;
  float smoothedBefore = 0.0f;  // the smoothed speed the frame starts from
};

constexpr SlowCase kSlowCases[] = {
    {"StandingStill", 0.0f, 1.0f, 1},
    {"JustStarted", 5.0f, 1.0f, 1},    // 5·(1 − 0.99) smoothed: 0.05
    {"UpToSpeed", 5.0f, 100.0f, 0},    // 5·(1 − 0.99^100): 3.17
    {"JustPastSlow", 15.0f, 1.0f, 0},  // 15·(1 − 0.99): 0.15, not below 0.1
    // Stopping keeps 0.99 of the smoothed speed: 0.495, still not slow.
    {"StoppingStillRemembersTheSpeed", 0.0f, 1.0f, 0, 0.5f},
    // No time passes: the smoothed speed stays exactly 0.1, which is not below it.
    {"ExactlyTheSlowSpeedIsNotSlow", 0.0f, 0.0f, 0, 0.1f},
};

class LineOfSightWords : public Obstruction,
                         public ::testing::WithParamInterface<std::tuple<HostKind, SlowCase>> {};

// Title 3 passes eleven words, title V twelve; the look past passes the hit
// record as its start and again as its output, with the same flags.
TEST_P(LineOfSightWords, TheTitlesArgumentListWithTheSlowFlag) {
  const auto& [kind, c] = GetParam();
  Start(kind);
  scene().SetTimeStep(c.timeStep);
  vehicle().SetVec("velocity", {c.speed, 0.0f, 0.0f});
  const Placed placed = PlaceUnobstructed();
  State().smoothedTargetSpeed = c.smoothedBefore;
  Script().lineOfSight.push_back(
      {true, PointToward(placed.target, placed.source, 0.5), uint8_t{3}});
  ResetFrame();

  const float k = static_cast<float>(std::pow(static_cast<double>(0.99f), c.timeStep));
  EXPECT_FLOAT_EQ(State().smoothedTargetSpeed, c.speed * (1.0f - k) + k * c.smoothedBefore);
  std::vector<uint32_t> flags{1, c.slow, 0, 1, 0, 1, 0};
  if (!title3()) flags.push_back(1);
  const std::vector<hostsim::HostCall> lines = CallsOf("HostLineOfSight");
  ASSERT_EQ(lines.size(), 2u);
  for (const hostsim::HostCall& call : lines) {
    EXPECT_EQ(call.argWords, models().lineWords);
    ASSERT_GE(call.args.size(), 4 + flags.size());
    EXPECT_EQ(std::vector<uint32_t>(call.args.begin() + 4, call.args.begin() + 4 + flags.size()),
              flags);
  }
  EXPECT_EQ(lines[1].args[0], lines[0].args[2]) << "the look past starts at the hit record";
  EXPECT_EQ(lines[1].args[2], lines[0].args[2]);
  EXPECT_EQ(lines[1].args[3], lines[0].args[3]);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineOfSightWords,
                         Combine(ValuesIn(kBothTitles), ValuesIn(kSlowCases)), TitleAndCaseName{});

// ---- The near plane ----------------------------------------------------------------

// Half the near plane's width per unit of distance, plus 10 %, at a 70° view
// on the simulated screens (640 × 480 on title 3, 4/3 on title V).
float HalfWidth(bool title3) {
  const float aspect = title3 ? 640.0f / 480.0f : 4.0f / 3.0f;
  const float t = static_cast<float>(std::tan(static_cast<double>(70.0f * 0.017453292f * 0.5f)));
  return (aspect * t) * 1.1f;
}

class NearPlane : public Obstruction, public ::testing::WithParamInterface<HostKind> {};

// Contacts on the view axis drive the plane to its floor of 0.1 at once, and
// every further contact moves the camera 30 % closer; six tests at most.
TEST_P(NearPlane, ContactsOnTheAxisReachTheFloorThenMoveTheCamera) {
  Start(GetParam());
  const Placed placed = PlaceUnobstructed();
  for (int i = 0; i < 7; ++i) Script().sphere.push_back({true, placed.target});
  ResetFrame();

  const std::vector<hostsim::HostCall> spheres = CallsOf("HostSphereTest");
  ASSERT_EQ(spheres.size(), 6u);
  EXPECT_EQ(Script().sphere.size(), 1u) << "a seventh test was made";
  EXPECT_EQ(NearClip(), 0.1f);
  EXPECT_EQ(CallsOf("HostSetCameraNearClip").size(), 1u) << "the plane is lowered once";
  EXPECT_NEAR(Length(Sub(placed.target, ModeVec("source"))), placed.distance * std::pow(0.7, 6),
              1e-4);
  ExpectLooksAtTarget();

  const Vec3 front = Unit(Sub(placed.target, placed.source));
  const float w = HalfWidth(title3());
  const Vec3 firstMove = Add(placed.source, Scale(Sub(placed.target, placed.source), 0.3f));
  const Vec3 expectedCentres[2] = {Add(placed.source, Scale(front, kHostNearClip)),
                                   Add(firstMove, Scale(front, 0.1f))};
  const float expectedRadii[2] = {w * kHostNearClip, w * 0.1f};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(FloatArg(spheres[i].args[axis]), expectedCentres[i][axis], 2e-5);
    }
    EXPECT_NEAR(FloatArg(spheres[i].args[3]), expectedRadii[i], 1e-6);
    EXPECT_EQ(std::vector<uint32_t>(spheres[i].args.begin() + 4, spheres[i].args.end()),
              (std::vector<uint32_t>{0, 1, 1, 0, 1, 0, 0}));
  }
}

INSTANTIATE_TEST_SUITE_P(Titles, NearPlane, ValuesIn(kBothTitles),
                         [](const auto& info) { return TitleName(info.param); });

struct OffAxisCase {
  const char* name;
  float offAxis;   // the contact's distance from the view axis, in half-widths
  float nearClip;  // kUntouched, or what the plane is set to
};

constexpr OffAxisCase kOffAxisCases[] = {
    {"InsideThePlanePullsItIn", 0.5f, 0.5f},
    {"JustAboveTheFloor", 0.12f, 0.12f},
    {"BelowTheFloorMovesTheCamera", 0.05f, 0.1f},
    {"BeyondThePlaneLeavesIt", 1.5f, kUntouched},
};

class NearPlaneOffAxis : public Obstruction,
                         public ::testing::WithParamInterface<std::tuple<HostKind, OffAxisCase>> {};

// A contact off the axis puts the plane where the contact lies on its widened
// edge; only a plane at its floor moves the camera.
TEST_P(NearPlaneOffAxis, TheContactEndsOnTheWidenedEdge) {
  const auto& [kind, c] = GetParam();
  Start(kind);
  const Placed placed = PlaceUnobstructed();
  const Vec3 front = Unit(Sub(placed.target, placed.source));
  const Vec3 across = Unit({front[1], -front[0], 0.0f});
  const Vec3 onAxis = Add(placed.source, Scale(front, kHostNearClip));
  Script().sphere.push_back({true, Add(onAxis, Scale(across, c.offAxis * HalfWidth(title3())))});
  ResetFrame();

  ExpectNearClip(c.nearClip);
  ASSERT_EQ(CallsOf("HostSphereTest").size(), 2u) << "the second test finds nothing";
  const bool atFloor = c.nearClip == 0.1f;
  const double expected = atFloor ? placed.distance * 0.7 : placed.distance;
  EXPECT_NEAR(Length(Sub(placed.target, ModeVec("source"))), expected, 1e-4);
  const float radius = FloatArg(CallsOf("HostSphereTest")[1].args[3]);
  EXPECT_NEAR(radius, HalfWidth(title3()) * NearClip(), 1e-6) << "the plane is read again";
}

INSTANTIATE_TEST_SUITE_P(Cases, NearPlaneOffAxis,
                         Combine(ValuesIn(kBothTitles), ValuesIn(kOffAxisCases)),
                         TitleAndCaseName{});

// While a look control is held nothing keeps the camera clear, but the
// floors still hold.
TEST_P(NearPlane, ALookInProgressMakesNoTestsButKeepsTheFloors) {
  Start(GetParam());
  HoldLookControl(4);
  const Placed placed = PlaceUnobstructed();
  const float level = placed.source[2] + 1.0f;
  World().water.push_back({-1000, -1000, 1000, 1000, level});
  AddBox(World(), {{-5, -3, -100}, {5, -2, 100}});  // a wall between car and camera
  ResetFrame();
  EXPECT_TRUE(CallsOf("HostLineOfSight").empty());
  EXPECT_TRUE(CallsOf("HostSphereTest").empty());
  EXPECT_EQ(ModeVec("source")[2], level + 0.5f);
  EXPECT_EQ(ModeVec("source")[1], placed.source[1]);
  ExpectLooksAtTarget();
}

// ---- Height floors -------------------------------------------------------------

struct BoxCase {
  const char* name;
  Vec3 source;
  bool inside;
};

// The box is open on all six sides: 11 < x < 91, -680 < y < -600, z < 24.4.
constexpr BoxCase kBoxCases[] = {
    {"Inside", {50, -640, 20}, true},
    {"OnTheLowXSide", {11, -640, 20}, false},
    {"JustPastTheLowXSide", {11.05f, -640, 20}, true},
    {"OnTheHighXSide", {91, -640, 20}, false},
    {"JustBeyondTheHighXSide", {91.05f, -640, 20}, false},
    {"OnTheLowYSide", {50, -680, 20}, false},
    {"JustBeyondTheLowYSide", {50, -680.05f, 20}, false},
    {"OnTheHighYSide", {50, -600, 20}, false},
    {"JustInsideTheHighYSide", {50, -600.05f, 20}, true},
    {"AtTheFloorHeight", {50, -640, 24.4f}, false},
    {"JustBelowTheFloor", {50, -640, 24.35f}, true},
};

TEST(FloorBox, HoldsOnlyPointsStrictlyWithinItsBounds) {
  for (const BoxCase& c : kBoxCases) {
    const orvane::Vec3 source{c.source[0], c.source[1], c.source[2]};
    EXPECT_EQ(orvane::InsideFloorBox(source), c.inside) << c.name;
  }
}

enum class Model { Car, Class5 };

struct FloorCase {
  const char* name;
  Model model;
  Vec3 hostTarget;
  float floor;                           // the height the camera is lifted to
  bool onTitle3, onTitleV, onTitleVLcs;  // where it applies
};

constexpr FloorCase kFloorCases[] = {
    {"Class5BelowOne", Model::Class5, {0, 0, -1.5f}, 1.0f, true, true, true},
    {"CarBelowOne", Model::Car, {0, 0, -1.5f}, 1.0f, false, false, false},
    {"InsideTheBox", Model::Car, {50, -644, 19}, 24.4f, true, false, true},
    {"AboveTheBox", Model::Car, {50, -644, 29}, 24.4f, false, false, false},
    {"BesideTheBox", Model::Car, {9, -644, 19}, 24.4f, false, false, false},
    {"BeyondTheBox", Model::Car, {50, -590, 19}, 24.4f, false, false, false},
};

class HeightFloor : public Obstruction,
                    public ::testing::WithParamInterface<std::tuple<HostKind, FloorCase>> {};

TEST_P(HeightFloor, LiftsTheCameraOnlyWhereTheFloorApplies) {
  const auto& [kind, c] = GetParam();
  Start(kind);
  if (c.model == Model::Class5) scene().SetModelIndex(models().class5);
  scene().SetTargetPoint(c.hostTarget);
  ResetFrame();
  const bool applies = kind == HostKind::Title3   ? c.onTitle3
                       : kind == HostKind::TitleV ? c.onTitleV
                                                  : c.onTitleVLcs;
  const Vec3 source = ModeVec("source");
  if (applies) {
    EXPECT_EQ(source[2], c.floor);
  } else {
    EXPECT_NE(source[2], c.floor);
    EXPECT_NEAR(Length(Sub(ModeVec("targetPosition"), source)), mode().Get<float>("followDistance"),
                1e-4)
        << "the camera was moved";
  }
  ExpectLooksAtTarget();
}

INSTANTIATE_TEST_SUITE_P(Cases, HeightFloor,
                         Combine(Values(HostKind::Title3, HostKind::TitleV, HostKind::TitleVLcs),
                                 ValuesIn(kFloorCases)),
                         TitleAndCaseName{});

// ---- Water ---------------------------------------------------------------------------

struct WaterCase {
  const char* name;
  float hostTargetZ;
  float levelAboveCamera;  // water level relative to where the camera would stand
  bool dontKeepOverWater;
  bool asked;   // the host's water query is made
  bool lifted;  // the camera ends 0.5 above the water
};

constexpr WaterCase kWaterCases[] = {
    {"Lifted", 0.0f, 0.2f, false, true, true},
    {"JustUnderTheClearance", 0.0f, -0.45f, false, true, true},
    {"HighEnoughAlready", 0.0f, -0.6f, false, true, false},
    {"TurnedOff", 0.0f, 0.2f, true, false, false},
    {"TargetAtMinus2", -2.0f, 0.2f, false, true, true},
    {"TargetDeepDown", -2.01f, 0.2f, false, false, false},
};

class Water : public Obstruction,
              public ::testing::WithParamInterface<std::tuple<HostKind, WaterCase>> {};

TEST_P(Water, KeepsTheCameraHalfAUnitAboveTheWater) {
  const auto& [kind, c] = GetParam();
  Start(kind);
  scene().SetTargetPoint({0.0f, 0.0f, c.hostTargetZ});
  const Placed placed = PlaceUnobstructed();
  const float level = placed.source[2] + c.levelAboveCamera;
  World().water.push_back({-1000, -1000, 1000, 1000, level});
  Global<uint8_t>(kDontKeepOverWater) = c.dontKeepOverWater ? 1 : 0;
  ResetFrame();
  EXPECT_EQ(CallsOf("HostWaterLevelAt").size(), c.asked ? 1u : 0u);
  EXPECT_EQ(ModeVec("source")[2], c.lifted ? level + 0.5f : placed.source[2]);
  ExpectLooksAtTarget();
}

INSTANTIATE_TEST_SUITE_P(Cases, Water, Combine(ValuesIn(kBothTitles), ValuesIn(kWaterCases)),
                         TitleAndCaseName{});

class WaterExample : public Obstruction, public ::testing::WithParamInterface<HostKind> {};

// With the water at 3.0 and the camera at 3.2, the camera ends at 3.5.
TEST_P(WaterExample, TheWaterRuleOnAWorkedExample) {
  Start(GetParam());
  const Placed placed = PlaceUnobstructed();
  // Nothing but the floors depends on height: move everything so the camera stands at 3.2.
  const float shift = 3.2f - placed.source[2];
  scene().SetTargetPoint({kTarget[0], kTarget[1], kTarget[2] + shift});
  ResetFrame();
  ASSERT_NEAR(ModeVec("source")[2], 3.2f, 1e-5);
  World().water.push_back({-1000, -1000, 1000, 1000, 3.0f});
  ResetFrame();
  EXPECT_EQ(ModeVec("source")[2], 3.5f);
}

// A water query that reports no water leaves the camera whatever it wrote.
TEST_P(WaterExample, NoWaterFoundLeavesTheCameraWhateverTheLevelSays) {
  Start(GetParam());
  const Placed placed = PlaceUnobstructed();
  Script().water.push_back({false, placed.source[2] + 10.0f});
  ResetFrame();
  EXPECT_EQ(CallsOf("HostWaterLevelAt").size(), 1u);
  EXPECT_EQ(ModeVec("source"), placed.source);
}

// The level starts far below any camera: a host that finds water but writes
// no level leaves the camera where it was.
TEST_P(WaterExample, TheHostIsGivenMinus6000AsTheLevelToKeep) {
  Start(GetParam());
  const Placed placed = PlaceUnobstructed();
  Script().water.push_back({true, std::nullopt});
  ResetFrame();
  const std::vector<hostsim::HostCall> asked = CallsOf("HostWaterLevelAt");
  ASSERT_EQ(asked.size(), 1u);
  const auto given =
      std::find_if(asked[0].values.begin(), asked[0].values.end(),
                   [](const hostsim::HostValue& v) { return v.name == "levelGiven"; });
  ASSERT_NE(given, asked[0].values.end());
  EXPECT_EQ(given->words, std::vector<uint32_t>{std::bit_cast<uint32_t>(-6000.0f)});
  EXPECT_EQ(ModeVec("source"), placed.source);
}

INSTANTIATE_TEST_SUITE_P(Titles, WaterExample, ValuesIn(kBothTitles),
                         [](const auto& info) { return TitleName(info.param); });

}  // namespace
}  // namespace follow_callsite
