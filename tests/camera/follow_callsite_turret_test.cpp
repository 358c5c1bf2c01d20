// The last phase of the follow update through the titles' own follow call:
// the two turret vehicles turning their turret towards the view, the host's
// turret notification, the matrix wrapper on title V's "lcs." variant, and
// the record of the camera mode updated.
#include <tuple>

#include "tests/camera/follow_callsite_support.h"

namespace follow_callsite {
namespace {

using ::testing::Combine;
using ::testing::Values;
using ::testing::ValuesIn;

constexpr HostKind kAllHosts[] = {HostKind::Title3, HostKind::TitleV, HostKind::TitleVLcs};
constexpr float kTurretBPitchLimit = 0.34906587f;

class Turret : public FollowCallSite {
 protected:
  // The yaw the turret turns towards for the camera's final view: the view's
  // heading in the vehicle's axes (negated for model B).
  float YawGoal(bool modelB) const {
    const Vec3 f = ModeVec("front");
    const double across = Dot(vehicle().GetVec("right"), f);
    const double ahead = Dot(vehicle().GetVec("forward"), f);
    const float goal =
        static_cast<float>(std::atan2(-static_cast<double>(static_cast<float>(across)),
                                      static_cast<double>(static_cast<float>(ahead))));
    return modelB ? -goal : goal;
  }

  // Turns the camera by `turn` about the car with the mouse (sensitivity 1).
  void OrbitWithMouse(float turn) {
    SetMouseSensitivity(1.0f);
    SetMouse(turn / (kFovScale * -2.0f * 0.8f), 0.0f);
  }
};

// ---- Turret model A --------------------------------------------------------------

class TurretA : public Turret, public ::testing::WithParamInterface<HostKind> {};

// With the view 2.4 to one side and the turret 2.0 to the other, the direct
// way is longer than half a turn: the turret turns the other way, one step of
// dt·0.015, and the host hears of exactly that step.
TEST_P(TurretA, TurnsTheShorterWayAndReportsTheStep) {
  Start(GetParam());
  scene().SetModelIndex(models().turretA);
  vehicle().Set<uint32_t>("turnNotifyKey", 0xC0FFEE);
  OrbitWithMouse(2.4f);
  vehicle().Set<float>("turretYaw", -2.0f);
  ResetFrame();

  const float goal = YawGoal(false);
  ASSERT_GT(goal - -2.0f, 3.1415927f) << "the case needs the direct way to be the long one";
  const float expected = -2.0f - 1.0f * 0.015f;
  EXPECT_EQ(vehicle().Get<float>("turretYaw"), expected);
  const std::vector<hostsim::HostCall> notes = CallsOf("HostNotifyTurretTurn");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].object, scene().tables().turretNotifyTarget);
  EXPECT_EQ(notes[0].args[0], 0xC0FFEEu);
  EXPECT_EQ(notes[0].args[1], models().turretCode);
  EXPECT_EQ(FloatArg(notes[0].args[2]), std::fabs(expected - -2.0f));
  EXPECT_EQ(notes[0].argWords, 3);
}

// Stepping across −π, the stored yaw is wrapped back into [−π, π].
TEST_P(TurretA, WrapsTheYawWhenItCrossesHalfATurn) {
  Start(GetParam());
  scene().SetModelIndex(models().turretA);
  scene().SetTimeStep(4.0f);
  OrbitWithMouse(2.4f);
  vehicle().Set<float>("turretYaw", -3.13f);
  ResetFrame();
  EXPECT_FLOAT_EQ(vehicle().Get<float>("turretYaw"), (-3.13f - 4.0f * 0.015f) + 6.2831855f);
}

// A turret already on its goal stays and the host hears nothing.
TEST_P(TurretA, OnItsGoalSendsNoNotification) {
  Start(GetParam());
  scene().SetModelIndex(models().turretA);
  ResetFrame();  // the turret moves onto the view behind the car
  ASSERT_EQ(vehicle().Get<float>("turretYaw"), YawGoal(false));
  ForgetCalls();
  ResetFrame();
  EXPECT_TRUE(CallsOf("HostNotifyTurretTurn").empty());
  EXPECT_EQ(vehicle().Get<float>("turretYaw"), YawGoal(false));
}

INSTANTIATE_TEST_SUITE_P(Hosts, TurretA, ValuesIn(kAllHosts),
                         [](const auto& info) { return TitleName(info.param); });

// ---- Turret model B ----------------------------------------------------------------

class TurretB : public Turret, public ::testing::WithParamInterface<HostKind> {};

// Model B turns its yaw to the negated heading at 0.05 per time step and
// tells the host nothing.
TEST_P(TurretB, TurnsFasterAgainstTheViewAndSilently) {
  Start(GetParam());
  scene().SetModelIndex(models().turretB);
  OrbitWithMouse(1.0f);
  vehicle().Set<float>("turretYaw", 0.0f);
  ResetFrame();
  const float goal = YawGoal(true);
  ASSERT_GT(std::fabs(goal), 0.05f);
  EXPECT_EQ(vehicle().Get<float>("turretYaw"), std::copysign(0.05f, goal));
  EXPECT_TRUE(CallsOf("HostNotifyTurretTurn").empty());
}

INSTANTIATE_TEST_SUITE_P(Hosts, TurretB, ValuesIn(kAllHosts),
                         [](const auto& info) { return TitleName(info.param); });

struct PitchCase {
  const char* name;
  float noseUp;    // the vehicle's pitch, radians (its axes tilt, the camera stays)
  float timeStep;  // long enough to reach the goal in one frame, or one unit
  float expected;  // NaN: one step of dt·0.02 towards the goal; infinity: the goal itself
};

// A float dot product, summed in the order x, y, z.
float FloatDot(const Vec3& a, const Vec3& b) {
  return (a[0] * b[0] + a[1] * b[1]) + a[2] * b[2];
}

constexpr PitchCase kPitchCases[] = {
    {"OneStepUp", 0.0f, 1.0f, __builtin_nanf("")},
    // Seen from a vehicle pitched nose-up the view points far down: clamped at −20°.
    {"SteeplyDownClamps", 0.6f, 50.0f, -kTurretBPitchLimit},
    // Pitched nose-down, the view points up: clamped at +20°.
    {"SteeplyUpClamps", -0.6f, 50.0f, kTurretBPitchLimit},
    // Level: the goal lies within ±20° and a long frame reaches it, to the bit.
    {"LongFrameReachesTheGoal", 0.0f, 50.0f, __builtin_inff()},
};

class TurretBPitch : public Turret,
                     public ::testing::WithParamInterface<std::tuple<HostKind, PitchCase>> {};

TEST_P(TurretBPitch, AimsFifteenDegreesAboveTheViewWithinTwenty) {
  const auto& [kind, c] = GetParam();
  Start(kind);
  scene().SetModelIndex(models().turretB);
  scene().SetTimeStep(c.timeStep);
  const float cp = std::cos(c.noseUp), sp = std::sin(c.noseUp);
  vehicle().SetVec("forward", {0.0f, cp, sp});
  vehicle().SetVec("upAxis", {0.0f, -sp, cp});
  ResetFrame();

  const Vec3 f = ModeVec("front");
  const float across = static_cast<float>(Dot(vehicle().GetVec("right"), f));
  const float ahead = static_cast<float>(Dot(vehicle().GetVec("forward"), f));
  const float up = static_cast<float>(Dot(vehicle().GetVec("upAxis"), f));
  const float level =
      static_cast<float>(std::sqrt(static_cast<double>(across * across + ahead * ahead)));
  const float goal = static_cast<float>(std::atan2(static_cast<double>(up), level)) + 0.2617994f;
  const float pitch = vehicle().Get<float>("turretPitch");
  if (std::isnan(c.expected)) {
    ASSERT_GT(goal, 0.02f);
    EXPECT_EQ(pitch, 0.02f);
  } else if (std::isinf(c.expected)) {
    const float a = FloatDot(vehicle().GetVec("right"), f);
    const float b = FloatDot(vehicle().GetVec("forward"), f);
    const float e = static_cast<float>(std::sqrt(static_cast<double>(a * a + b * b)));
    const float exactGoal =
        static_cast<float>(std::atan2(static_cast<double>(FloatDot(vehicle().GetVec("upAxis"), f)),
                                      static_cast<double>(e))) +
        0.2617994f;
    ASSERT_LT(std::fabs(exactGoal), kTurretBPitchLimit)
        << "the case needs a goal within the limits";
    EXPECT_EQ(pitch, exactGoal);
  } else {
    ASSERT_GT(std::fabs(goal), kTurretBPitchLimit) << "the case needs a goal beyond the limit";
    EXPECT_EQ(pitch, c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TurretBPitch, Combine(ValuesIn(kAllHosts), ValuesIn(kPitchCases)),
                         TitleAndCaseName{});

// ---- The turret part's matrix ------------------------------------------------------

// A host matrix: three rows and a position, each with one padding word.
struct HostMatrix {
  float rows[3][4];
  float position[4];
};

struct MatrixCase {
  const char* name;
  HostKind host;
  bool turretFrame;
  bool rotated;
};

constexpr MatrixCase kMatrixCases[] = {
    {"LcsVariantRotatesThePart", HostKind::TitleVLcs, true, true},
    {"LcsVariantWithoutAPart", HostKind::TitleVLcs, false, false},
    {"PlainTitleV", HostKind::TitleV, true, false},
    {"Title3", HostKind::Title3, true, false},
};

class TurretMatrix : public Turret, public ::testing::WithParamInterface<MatrixCase> {};

// On the "lcs." variant model B's part becomes a pure rotation by minus the
// new turret yaw about the vertical, at its old position.
TEST_P(TurretMatrix, RotatesThePartOnlyOnTheLcsVariant) {
  const MatrixCase& c = GetParam();
  Start(c.host);
  scene().SetModelIndex(models().turretB);
  scene().SetTurretFrame(c.turretFrame);
  const uint32_t matrixAddress =
      hostsim::SceneAddresses::kTurretFrame + hostsim::kTurretMatrixOffset;
  const HostMatrix before{{{0.5f, 0.5f, 0.5f, 9}, {1, 2, 3, 9}, {4, 5, 6, 9}}, {7, 8, 9, 9}};
  hostsim::HostImage::Poke<HostMatrix>(matrixAddress, before);
  OrbitWithMouse(0.8f);
  vehicle().Set<float>("turretYaw", 0.3f);
  ResetFrame();

  const std::vector<hostsim::HostCall> attaches = CallsOf("HostMatrixAttach");
  const std::vector<hostsim::HostCall> updates = CallsOf("HostMatrixUpdate");
  const HostMatrix after = hostsim::HostImage::Read<HostMatrix>(matrixAddress);
  if (!c.rotated) {
    EXPECT_TRUE(attaches.empty());
    EXPECT_TRUE(updates.empty());
    EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0);
    return;
  }
  ASSERT_EQ(attaches.size(), 1u);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(attaches[0].args, (std::vector<uint32_t>{matrixAddress, 0}));
  EXPECT_EQ(attaches[0].values.at(0).name, "zeroFilled");
  EXPECT_EQ(attaches[0].values.at(0).words, std::vector<uint32_t>{1});
  EXPECT_EQ(updates[0].object, attaches[0].object) << "the same wrapper";

  const float theta = -vehicle().Get<float>("turretYaw");
  const float cs = static_cast<float>(std::cos(static_cast<double>(theta)));
  const float sn = static_cast<float>(std::sin(static_cast<double>(theta)));
  const float rows[3][3] = {{cs, sn, 0.0f}, {-sn, cs, 0.0f}, {0.0f, 0.0f, 1.0f}};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) EXPECT_EQ(after.rows[row][col], rows[row][col]);
  }
  for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(after.position[axis], before.position[axis]);
}

INSTANTIATE_TEST_SUITE_P(Cases, TurretMatrix, ValuesIn(kMatrixCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Other vehicles, and the end of the update -------------------------------------

class EndOfUpdate : public Turret, public ::testing::WithParamInterface<HostKind> {};

// A vehicle without a turret keeps its turret fields; the host hears nothing.
TEST_P(EndOfUpdate, OtherVehiclesKeepTheirTurretFields) {
  Start(GetParam());
  vehicle().Set<float>("turretYaw", 1.0f);
  vehicle().Set<float>("turretPitch", 0.1f);
  OrbitWithMouse(1.0f);
  ResetFrame();
  EXPECT_EQ(vehicle().Get<float>("turretYaw"), 1.0f);
  EXPECT_EQ(vehicle().Get<float>("turretPitch"), 0.1f);
  EXPECT_TRUE(CallsOf("HostNotifyTurretTurn").empty());
  EXPECT_TRUE(CallsOf("HostMatrixAttach").empty());
}

// Every update that follows a vehicle records its mode, sign-extended; one
// that follows anything else records nothing.
TEST_P(EndOfUpdate, RecordsTheModeItRanFor) {
  Start(GetParam());
  for (int16_t modeId : {int16_t{18}, int16_t{-5}, int16_t{0x7FFF}}) {
    mode().Set<int16_t>("modeId", modeId);
    Frame();
    EXPECT_EQ(LastCameraModeId(), static_cast<int32_t>(modeId));
  }
  LastCameraModeId() = 77;
  scene().SetTargetKind(3);
  Frame();
  EXPECT_EQ(LastCameraModeId(), 77);
}

INSTANTIATE_TEST_SUITE_P(Hosts, EndOfUpdate, ValuesIn(kAllHosts),
                         [](const auto& info) { return TitleName(info.param); });

}  // namespace
}  // namespace follow_callsite
