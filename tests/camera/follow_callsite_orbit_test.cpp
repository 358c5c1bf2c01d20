// The orbit phase of the follow update through the titles' own follow call:
// the stick response, the outside pad's gating and invert bit, the look
// gating and the steering share, the mouse and its hold timer, the automatic
// levelling, and the clamps and snaps of the two angles.
//
// Most checks run on reset frames: the host's reset request puts the camera
// behind the car with both angle speeds at zero and the field of view at 70,
// so each such frame starts from the same state and an angle speed after it
// is (1 - k) times the frame's input (k = 0.85 ^ dt for these classes).
#include <bit>
#include <tuple>

#include "tests/camera/follow_callsite_support.h"

namespace follow_callsite {
namespace {

using ::testing::Combine;
using ::testing::Values;
using ::testing::ValuesIn;

constexpr HostKind kBothTitles[] = {HostKind::Title3, HostKind::TitleV};

// ---- Stick response ------------------------------------------------------------

struct StickCase {
  const char* name;
  int16_t x, y;
  // The orbit inputs before the class gain, worked out by hand from the
  // response |v|·(0.875·c)·v·0.007² (c = 0.071428575 for yaw, 0.042857144 for
  // pitch; the yaw value is −x), upward pitch halved.
  float yawInput, pitchInput;
};

constexpr StickCase kStickCases[] = {
    {"Centred", 0, 0, 0.0f, 0.0f},
    // 127²·0.875·0.042857144·0.007² = 0.029637, halved.
    {"FullUpIsHalved", 0, 127, 0.0f, 0.0148185f},
    // 128²·0.875·0.042857144·0.007² = 0.0301056, not halved.
    {"FullDownIsNotHalved", 0, -128, 0.0f, -0.0301056f},
    // 64²·… = 0.0075264, halved.
    {"HalfUp", 0, 64, 0.0f, 0.0037632f},
    // Right turns the camera clockwise: 127²·0.875·0.071428575·0.007².
    {"FullRight", 127, 0, -0.0493951f, 0.0f},
    {"FullLeft", -128, 0, 0.050176f, 0.0f},
    {"BothAxes", -90, -90, 0.0248063f, -0.0148838f},
};

class StickResponse : public FollowCallSite,
                      public ::testing::WithParamInterface<std::tuple<HostKind, StickCase>> {};

// The plug-in's speeds match both the hand-worked inputs and the response
// rule, so a slip in either the case table or the plug-in shows.
TEST_P(StickResponse, AngleSpeedsTakeTheQuadraticResponse) {
  const auto& [kind, c] = GetParam();
  Start(kind);
  SetSticks(0, 0);
  ResetFrame();
  const float restingBetaSpeed = ModeFloat("betaSpeed");
  ASSERT_EQ(ModeFloat("alphaSpeed"), 0.0f);

  SetSticks(c.x, c.y);
  ResetFrame();
  const float blend = OrbitBlend(kClass0, 1.0f);
  const float alphaSpeed = ModeFloat("alphaSpeed");
  const float betaSpeed = ModeFloat("betaSpeed") - restingBetaSpeed;
  EXPECT_NEAR(alphaSpeed, Snapped(blend * (c.pitchInput * kClass0.orbitInputGain)), 2e-7);
  EXPECT_NEAR(betaSpeed, Snapped(blend * (c.yawInput * kClass0.orbitInputGain)), 2e-7);

  const float pitch = PitchStick(c.y);
  const float rulePitch = pitch > 0.0f ? pitch * 0.5f : pitch;
  EXPECT_NEAR(alphaSpeed, Snapped(blend * (rulePitch * kClass0.orbitInputGain)), 2e-7)
      << "the response rule";
  EXPECT_NEAR(betaSpeed, Snapped(blend * (YawStick(c.x) * kClass0.orbitInputGain)), 2e-7)
      << "the response rule";
}

INSTANTIATE_TEST_SUITE_P(Cases, StickResponse,
                         Combine(ValuesIn(kBothTitles), ValuesIn(kStickCases)), TitleAndCaseName{});

// A yaw speed too small to matter settles at exactly zero.
TEST_F(FollowCallSite, ATinyStickDeflectionLeavesTheAzimuthSpeedAtZero) {
  for (HostKind kind : kBothTitles) {
    SCOPED_TRACE(TitleName(kind));
    Start(kind);
    SetSticks(10, 0);  // (1 - k)·0.8·3.06e-4 = 3.7e-5, below the snap
    ResetFrame();
    EXPECT_EQ(ModeFloat("betaSpeed"), 0.0f);
    TearDown();
  }
}

// ---- The vertical stick's gating and inversion ---------------------------------

enum class OutsidePad { None, Inactive, Active };

struct GatingCase {
  const char* name;
  OutsidePad pad;
  bool padInvert;
  uint8_t mouseCameraFlag;
  uint8_t hostInvert;  // title V's setting; title 3 has none
  int signTitle3;      // what becomes of an upward stick: +1, -1 or 0 (dropped)
  int signTitleV;
};

constexpr GatingCase kGatingCases[] = {
    {"NoPadKeepsIt", OutsidePad::None, false, 0, 0, 1, 1},
    {"NoPadMouseCameraDropsIt", OutsidePad::None, false, 1, 0, 0, 0},
    {"NoPadHostInvert", OutsidePad::None, false, 0, 1, 1, -1},
    {"PadNotActiveDropsIt", OutsidePad::Inactive, false, 0, 0, 0, 0},
    {"PadNotActiveIgnoresItsInvert", OutsidePad::Inactive, true, 0, 0, 0, 0},
    {"PadActiveIgnoresMouseCamera", OutsidePad::Active, false, 1, 0, 1, 1},
    {"PadInvert", OutsidePad::Active, true, 0, 0, -1, -1},
    {"PadAndHostInvertCancel", OutsidePad::Active, true, 0, 1, -1, 1},
};

class VerticalGating : public FollowCallSite,
                       public ::testing::WithParamInterface<std::tuple<HostKind, GatingCase>> {};

TEST_P(VerticalGating, TheOutsidePadOrTheMouseFlagDecidesAndInvertsNegate) {
  const auto& [kind, c] = GetParam();
  Start(kind);
  GInputStandinApi pad;
  if (c.pad != OutsidePad::None) pad = LoadOutsidePad(c.pad == OutsidePad::Active, c.padInvert);
  SetMouse(0.0f, 0.0f, 0, c.mouseCameraFlag);
  if (!title3()) SetHostInvertLook(c.hostInvert);
  SetSticks(-90, 100);
  const int32_t padCallsBefore = pad.callCount ? pad.callCount() : 0;
  ResetFrame();

  const int sign = title3() ? c.signTitle3 : c.signTitleV;
  float pitch = static_cast<float>(sign) * PitchStick(100);
  if (pitch > 0.0f) pitch *= 0.5f;
  const float blend = OrbitBlend(kClass0, 1.0f);
  EXPECT_NEAR(ModeFloat("alphaSpeed"), blend * (pitch * kClass0.orbitInputGain), 2e-7);
  // The horizontal stick orbits whatever happens to the vertical one.
  EXPECT_NEAR(ModeFloat("betaSpeed"), blend * (YawStick(-90) * kClass0.orbitInputGain), 2e-7);

  if (c.pad != OutsidePad::None) {
    int activeQueries = 0;
    for (int32_t i = padCallsBefore; i < pad.callCount(); ++i) {
      if (pad.callAt(i)->slot == 2) ++activeQueries;
    }
    EXPECT_EQ(activeQueries, 1) << "the pad is asked once per frame";
  }
}

// A dropped vertical stick is no input at all: the speed limit stays the
// full 0.2, not the 0.1 of an upward input. From -0.3, k = 0.85: -0.255,
// clamped to -0.2.
TEST_F(FollowCallSite, ADroppedVerticalStickKeepsTheFullSpeedLimit) {
  for (HostKind kind : kBothTitles) {
    SCOPED_TRACE(TitleName(kind));
    Start(kind);
    SetMouse(0.0f, 0.0f, 0, 1);  // the mouse camera drops the vertical stick
    SetSticks(0, 100);
    ResetFrame();
    mode().Set<float>("alphaSpeed", -0.3f);
    Frame();
    EXPECT_EQ(ModeFloat("alphaSpeed"), -kClass0.maxOrbitSpeed);
    TearDown();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, VerticalGating,
                         Combine(ValuesIn(kBothTitles), ValuesIn(kGatingCases)),
                         TitleAndCaseName{});

// ---- Look gating and the steering share ------------------------------------------

enum class Vehicle { Car, Class7, Bike };
enum class Linked { None, Driving, Blocking };

struct ShareCase {
  const char* name;
  bool lookHeld;
  int16_t y, steer;
  Vehicle vehicle;
  Linked linked;
  // The pitch input before the class gain, by hand: a stick of 127 gives
  // 0.029637 (see StickResponse), the steering share half of q's response.
  float pitchInput;
};

constexpr ShareCase kShareCases[] = {
    {"FreeStick", false, 127, 0, Vehicle::Car, Linked::Driving, 0.0148185f},
    {"LookHeldDropsTheStick", true, 127, 0, Vehicle::Car, Linked::Driving, 0.0f},
    // Share 0.0148185, halved as it points up.
    {"LookHeldKeepsTheShare", true, 127, 127, Vehicle::Car, Linked::Driving, 0.00740926f},
    {"ShareDownIsNotHalved", true, 0, -127, Vehicle::Car, Linked::Driving, -0.0148185f},
    // (0.029637 + 0.0148185) / 2.
    {"StickAndShareAdd", false, 127, 127, Vehicle::Car, Linked::Driving, 0.0222278f},
    {"DeadZoneIsStrict", true, 0, 120, Vehicle::Car, Linked::Driving, 0.0f},
    // 121²·0.875·0.042857144·0.007²·0.5, halved.
    {"JustPastTheDeadZone", true, 0, 121, Vehicle::Car, Linked::Driving, 0.00672537f},
    {"NoLinkedEntity", true, 0, 127, Vehicle::Car, Linked::None, 0.0f},
    {"BlockingState", true, 0, 127, Vehicle::Car, Linked::Blocking, 0.0f},
    {"Class7Shares", true, 0, -127, Vehicle::Class7, Linked::Driving, -0.0148185f},
    {"BikesDoNot", true, 0, -127, Vehicle::Bike, Linked::Driving, 0.0f},
};

class LookGatingAndShare : public FollowCallSite,
                           public ::testing::WithParamInterface<std::tuple<HostKind, ShareCase>> {};

TEST_P(LookGatingAndShare, PitchInputFollowsTheGateAndTheSteeringStick) {
  const auto& [kind, c] = GetParam();
  Start(kind);
  if (c.vehicle == Vehicle::Class7) {
    scene().SetModelIndex(models().turretB);
    // Raised enough that its alpha offset (about 0.21) puts the reset's alpha
    // inside the class's limits (−0.7 to −0.18), where no clamp zeroes the speed.
    scene().bounds().Set<float>("raiseExtent", 3.0f);
  }
  if (c.vehicle == Vehicle::Bike) scene().SetHandlingFlags(0x10000);
  if (c.linked == Linked::None) scene().SetLinkedEntityState(std::nullopt);
  if (c.linked == Linked::Driving) scene().SetLinkedEntityState(0);
  if (c.linked == Linked::Blocking) scene().SetLinkedEntityState(models().steerBlockingState);
  if (c.lookHeld) HoldLookControl(2);
  SetSticks(-127, c.y, c.steer);
  ResetFrame();

  const float blend = OrbitBlend(kClass0, 1.0f);  // class 7 shares the columns used here
  EXPECT_NEAR(ModeFloat("alphaSpeed"), Snapped(blend * (c.pitchInput * kClass0.orbitInputGain)),
              2e-7);
  if (c.lookHeld) {
    EXPECT_EQ(ModeFloat("betaSpeed"), 0.0f) << "the horizontal stick is gated too";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LookGatingAndShare,
                         Combine(ValuesIn(kBothTitles), ValuesIn(kShareCases)), TitleAndCaseName{});

class ElevationSpeedLimit : public FollowCallSite,
                            public ::testing::WithParamInterface<HostKind> {};

// Any upward input, however small, halves the bound on the elevation speed;
// a downward one leaves it whole.
TEST_P(ElevationSpeedLimit, AnyUpwardInputHalvesIt) {
  for (const auto& [stick, before, bound] :
       {std::tuple{int16_t{127}, 0.5f, 0.5f * kClass0.maxOrbitSpeed},
        std::tuple{int16_t{-128}, -0.5f, -kClass0.maxOrbitSpeed}}) {
    Start(GetParam());
    ResetFrame();
    mode().Set<float>("alphaSpeed", before);
    SetSticks(0, stick);
    Frame();
    EXPECT_EQ(ModeFloat("alphaSpeed"), bound) << "stick " << stick;
    TearDown();
  }
}

INSTANTIATE_TEST_SUITE_P(Titles, ElevationSpeedLimit, ValuesIn(kBothTitles),
                         [](const auto& info) { return TitleName(info.param); });

// ---- The mouse ------------------------------------------------------------------

struct MouseCase {
  const char* name;
  float dx, dy;
  // What the azimuth and elevation speeds become, with blend = 1 - 0.85^10
  // and the mouse input m·(−2·dx or 2·dy)·0.5 (m = 0.875) times the gain 0.8.
  bool yawClamped;   // |yaw| beyond the class's 0.2
  float alphaSpeed;  // NaN: blend times the pitch input
};

constexpr float kUnclamped = __builtin_nanf("");
constexpr MouseCase kMouseCases[] = {
    // yaw 0.7 clamps to 0.2; pitch 0.21 gives 0.169, clamped at the halved 0.1.
    {"UpAndLeftClamps", -1.0f, 0.3f, true, 0.1f},
    // yaw −0.7 clamps to −0.2; pitch −0.21 gives −0.169, within the full 0.2.
    {"DownIsNotHalved", 1.0f, -0.3f, true, kUnclamped},
    {"SmallMove", -0.1f, 0.05f, false, kUnclamped},
};

class MouseOrbit : public FollowCallSite,
                   public ::testing::WithParamInterface<std::tuple<HostKind, MouseCase>> {};

TEST_P(MouseOrbit, MovesTheAnglesDirectlyWithClampedSpeeds) {
  const auto& [kind, c] = GetParam();
  constexpr float kDt = 10.0f;
  Start(kind);
  scene().SetTimeStep(kDt);
  SetMouseSensitivity(0.5f);
  ResetFrame();
  const float beta = ModeFloat("beta");
  const float alpha = ModeFloat("alpha");

  SetMouse(c.dx, c.dy);
  Frame();
  const float m = kFollowFieldOfView * 0.0125f;
  const float yaw = ((m * (c.dx * -2.0f)) * 0.5f) * kClass0.orbitInputGain;
  const float pitch = ((m * (c.dy * 2.0f)) * 0.5f) * kClass0.orbitInputGain;
  const float blend = OrbitBlend(kClass0, kDt);
  EXPECT_FLOAT_EQ(ModeFloat("beta"), beta + yaw);
  EXPECT_FLOAT_EQ(ModeFloat("alpha"), alpha + pitch);
  EXPECT_EQ(State().mouseHoldTimer, 50.0f);
  if (c.yawClamped) {
    EXPECT_EQ(ModeFloat("betaSpeed"), std::copysign(blend * 0.2f, yaw));
  } else {
    EXPECT_NEAR(ModeFloat("betaSpeed"), blend * yaw, 1e-5);
  }
  const float alphaSpeed = std::isnan(c.alphaSpeed) ? blend * pitch : c.alphaSpeed;
  EXPECT_NEAR(ModeFloat("alphaSpeed"), alphaSpeed, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Cases, MouseOrbit, Combine(ValuesIn(kBothTitles), ValuesIn(kMouseCases)),
                         TitleAndCaseName{});

class MouseHold : public FollowCallSite, public ::testing::WithParamInterface<HostKind> {
 protected:
  // One frame of mouse movement at this time step, then the mouse rests and
  // the stick is held full left.
  void MoveTheMouseThenHoldTheStick(float dt, float& beta, float& alpha) {
    Start(GetParam());
    scene().SetTimeStep(dt);
    SetMouseSensitivity(0.5f);
    ResetFrame();
    SetMouse(-0.2f, 0.1f);
    Frame();
    beta = ModeFloat("beta");
    alpha = ModeFloat("alpha");
    SetMouse(0.0f, 0.0f);
    SetSticks(-128, 0);
  }
};

// After the last movement the angles stay put for 50 time-step units, the
// stick included; then the stick orbits again.
TEST_P(MouseHold, FreezesTheAnglesUntilTheTimerRunsOut) {
  float beta = 0.0f, alpha = 0.0f;
  MoveTheMouseThenHoldTheStick(15.0f, beta, alpha);
  for (float expected : {35.0f, 20.0f, 5.0f, 0.0f}) {
    Frame();
    EXPECT_EQ(State().mouseHoldTimer, expected);
    EXPECT_EQ(ModeFloat("beta"), beta);
    EXPECT_EQ(ModeFloat("alpha"), alpha);
    EXPECT_EQ(ModeFloat("alphaSpeed"), 0.0f);
    EXPECT_EQ(ModeFloat("betaSpeed"), 0.0f);
  }
  Frame();
  EXPECT_EQ(State().mouseHoldTimer, 0.0f);
  EXPECT_GT(ModeFloat("beta") - beta, 0.1f) << "the stick orbits again once the hold is over";
}

// Any time left on the timer holds: 50 less one step of 49.95 leaves 0.05.
TEST_P(MouseHold, AHoldWithAnyTimeLeftStillFreezes) {
  constexpr float kDt = 49.95f;
  float beta = 0.0f, alpha = 0.0f;
  MoveTheMouseThenHoldTheStick(kDt, beta, alpha);
  Frame();
  ASSERT_EQ(State().mouseHoldTimer, 50.0f - kDt);
  EXPECT_EQ(ModeFloat("beta"), beta);
  Frame();
  EXPECT_EQ(State().mouseHoldTimer, 0.0f);
  EXPECT_EQ(ModeFloat("beta"), beta);
}

// A mouse move makes the pitch goal the current alpha before the move adds to
// both, so the lag points the frame leaves lie on the new alpha's line, not
// on the lagged view's: with alpha 0.3 above the reset's goal, 0.3 higher.
TEST_P(MouseHold, AMouseMoveMakesThePitchGoalTheCurrentAlpha) {
  Start(GetParam());
  SetMouseSensitivity(0.5f);
  ResetFrame();
  const float goal = ModeFloat("alpha");  // minus the alpha offset: the reset's level view
  mode().Set<float>("alpha", goal + 0.3f);
  SetMouse(0.0f, 0.05f);
  Frame();
  const Vec3 target = ModeVec("targetPosition");
  const float alpha = ModeFloat("alpha");
  EXPECT_NEAR(alpha,
              goal + 0.3f + ((kFollowFieldOfView * 0.0125f) * 0.1f) * 0.5f * kClass0.orbitInputGain,
              1e-6);
  // The lag points' elevation is the pitch goal plus the alpha offset.
  EXPECT_NEAR(std::asin(Unit(Sub(target, State().laggedSource))[2]), alpha - goal, 1e-5);
  EXPECT_NEAR(std::asin(Unit(Sub(target, State().distanceAnchor))[2]), alpha - goal, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Titles, MouseHold, ValuesIn(kBothTitles),
                         [](const auto& info) { return TitleName(info.param); });

struct MouseGateCase {
  const char* name;
  uint8_t active, cameraFlag, orbitBlock;
  bool lookHeld;
  float timer;  // the hold timer after a frame with movement
};

constexpr MouseGateCase kMouseGateCases[] = {
    {"Moves", 1, 1, 0, false, 50.0f},
    {"NotActive", 0, 1, 0, false, 0.0f},
    {"NotTheCameraMouse", 1, 0, 0, false, 0.0f},
    {"BlockedByThePad", 1, 1, 1, false, 0.0f},
    {"LookHeld", 1, 1, 0, true, 0.0f},
};

class MouseGate : public FollowCallSite,
                  public ::testing::WithParamInterface<std::tuple<HostKind, MouseGateCase>> {};

TEST_P(MouseGate, OnlyAnOpenMouseStartsTheHold) {
  const auto& [kind, c] = GetParam();
  Start(kind);
  ResetFrame();
  const float beta = ModeFloat("beta");
  SetMouse(-0.5f, 0.0f, c.active, c.cameraFlag);
  hostsim::HostImage::Poke<uint8_t>(scene().tables().pad + scene().globals().padMouseOrbitBlock,
                                    c.orbitBlock);
  if (c.lookHeld) HoldLookControl(3);
  Frame();
  EXPECT_EQ(State().mouseHoldTimer, c.timer);
  if (c.timer == 0.0f) {
    EXPECT_NEAR(ModeFloat("beta"), beta, 1e-3) << "the mouse turned the camera";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MouseGate,
                         Combine(ValuesIn(kBothTitles), ValuesIn(kMouseGateCases)),
                         TitleAndCaseName{});

// ---- Automatic levelling --------------------------------------------------------

struct LevelCase {
  const char* name;
  bool levelHoldModel;
  int32_t lastModeId;
  uint8_t latchBefore;
  float offLevel;  // alpha above level (−alphaOffset) at the frame's start
  bool levels;     // the frame feeds 5 % of the error in as pitch input
  uint8_t latchAfter;
};

constexpr LevelCase kLevelCases[] = {
    {"EnteringTheModeLevels", true, 16, 0, 0.3f, true, 0},
    {"EnteringTheModeClearsTheLatch", true, 16, 1, 0.3f, true, 0},
    {"KeepsLevellingInTheMode", true, 18, 0, 0.3f, true, 0},
    {"LatchedInTheModeLeavesAlpha", true, 18, 1, 0.3f, false, 1},
    {"NearLevelSetsTheLatch", true, 16, 0, 0.04f, false, 1},
    // The tolerance is 0.05 on either side.
    {"JustPastTheToleranceLevels", true, 16, 0, 0.055f, true, 0},
    {"JustPastTheToleranceBelowLevels", true, 16, 0, -0.055f, true, 0},
    {"JustWithinTheToleranceBelowSetsTheLatch", true, 16, 0, -0.045f, false, 1},
    {"OtherModelsDoNotLevel", false, 16, 0, 0.3f, false, 0},
};

class AutoLevel : public FollowCallSite,
                  public ::testing::WithParamInterface<std::tuple<HostKind, LevelCase>> {};

TEST_P(AutoLevel, TheLevelHoldCameraLevelsOncePerEntry) {
  const auto& [kind, c] = GetParam();
  Start(kind);
  if (c.levelHoldModel) scene().SetModelIndex(models().levelHold);
  ResetFrame();
  const float level = ModeFloat("alpha");  // a reset leaves alpha at −alphaOffset

  mode().Set<float>("alpha", level + c.offLevel);
  mode().Set<float>("alphaSpeed", 0.0f);
  LastCameraModeId() = c.lastModeId;
  State().autoLevelLatch = c.latchBefore;
  SetSticks(0, 127);  // a level-hold vehicle ignores the stick
  Frame();

  const float input = c.levels ? -c.offLevel * 0.05f : 0.0f;
  const float blend = OrbitBlend(kClass0, 1.0f);
  const float stick = c.levelHoldModel ? 0.0f : 0.5f * PitchStick(127);
  EXPECT_NEAR(ModeFloat("alphaSpeed"), blend * ((input + stick) * kClass0.orbitInputGain), 2e-7);
  if (c.levelHoldModel) {
    EXPECT_EQ(State().autoLevelLatch, c.latchAfter);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AutoLevel,
                         Combine(Values(HostKind::Title3, HostKind::TitleV, HostKind::TitleVLcs),
                                 ValuesIn(kLevelCases)),
                         TitleAndCaseName{});

class AutoLevelBound : public FollowCallSite, public ::testing::WithParamInterface<HostKind> {};

// Exactly 0.05 off level is within the tolerance: the latch is set. At zoom
// step 3 of the standard set the level lies at -0.055, whose floats are fine
// enough for an alpha exactly 0.05 above it, searched for among neighbours.
TEST_P(AutoLevelBound, ExactlyAtTheToleranceSetsTheLatch) {
  Prepare(GetParam(), {.raiseExtent = 0.0f, .zoomLevel = 3.0f, .useLcsAlphaAngles = false});
  scene().SetModelIndex(models().levelHold);
  ResetFrame();
  const float level = ModeFloat("alpha");
  ASSERT_EQ(level, -0.055f);
  float alpha = level + 0.05f;
  for (int step = 0; step < 64 && alpha - level != 0.05f; ++step) {
    alpha = std::nextafter(alpha, alpha - level < 0.05f ? 1.0f : -1.0f);
  }
  ASSERT_EQ(alpha - level, 0.05f);
  mode().Set<float>("alpha", alpha);
  LastCameraModeId() = 16;
  State().autoLevelLatch = 0;
  Frame();
  EXPECT_EQ(State().autoLevelLatch, 1);
}

INSTANTIATE_TEST_SUITE_P(Titles, AutoLevelBound, ValuesIn(kBothTitles),
                         [](const auto& info) { return TitleName(info.param); });

// Title V's plain level-hold model is an ordinary car on its "lcs." variant.
TEST_F(FollowCallSite, TheLcsVariantHoldsADifferentModelLevel) {
  Start(HostKind::TitleVLcs);
  scene().SetModelIndex(ModelsOf(HostKind::TitleV).levelHold);
  SetSticks(0, 127);
  ResetFrame();
  EXPECT_GT(ModeFloat("alphaSpeed"), 0.0f) << "the stick is not silenced";
}

// ---- Clamps and snaps -------------------------------------------------------------

struct ClampCase {
  const char* name;
  bool class7;
  float alphaAtStart;
  float expected;  // the class's limit
};

constexpr ClampCase kClampCases[] = {
    {"CarAbove", false, 2.0f, 0.7854f},
    {"CarBelow", false, -3.0f, -1.5533f},
    {"Class7Above", true, 2.0f, -0.18f},
    {"Class7Below", true, -3.0f, -0.7f},
};

class PitchClamp : public FollowCallSite,
                   public ::testing::WithParamInterface<std::tuple<HostKind, ClampCase>> {};

TEST_P(PitchClamp, AlphaStopsAtTheClassLimitWithItsSpeed) {
  const auto& [kind, c] = GetParam();
  Start(kind);
  if (c.class7) scene().SetModelIndex(models().turretB);
  // The car's own limit, not the slope rule's: the rule is off while it moves.
  Global<uint8_t>(kFixClipping) = 0;
  vehicle().SetVec("velocity", {0.3f, 0.0f, 0.0f});
  ResetFrame();
  mode().Set<float>("alpha", c.alphaAtStart);
  mode().Set<float>("alphaSpeed", 0.05f);
  Frame();
  EXPECT_EQ(ModeFloat("alpha"), c.expected);
  EXPECT_EQ(ModeFloat("alphaSpeed"), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, PitchClamp, Combine(ValuesIn(kBothTitles), ValuesIn(kClampCases)),
                         TitleAndCaseName{});

// Alpha exactly on a limit is not beyond it: it keeps its speed. The lag
// point straight above or below the target puts the pitch goal on the limit,
// so alpha, started there, takes a step of zero. From -0.05, k = 0.85: -0.0425.
struct OnLimitCase {
  const char* name;
  float lagPointHeight;  // above the target; the view from there is straight down or up
  float alpha;           // the class's limit
};

constexpr OnLimitCase kOnLimitCases[] = {
    {"OnTheLowerLimit", 5.0f, -1.5533f},
    {"OnTheUpperLimit", -5.0f, 0.7854f},
};

class PitchOnLimit : public FollowCallSite,
                     public ::testing::WithParamInterface<std::tuple<HostKind, OnLimitCase>> {};

TEST_P(PitchOnLimit, AlphaExactlyOnALimitKeepsItsSpeed) {
  const auto& [kind, c] = GetParam();
  Start(kind);
  Global<uint8_t>(kFixClipping) = 0;  // the class's own limit: the slope rule is off while it moves
  vehicle().SetVec("velocity", {0.3f, 0.0f, 0.0f});
  ResetFrame();
  const Vec3 target = ModeVec("targetPosition");
  State().laggedSource = Add(target, {0.0f, 0.0f, c.lagPointHeight});
  mode().Set<float>("alpha", c.alpha);
  mode().Set<float>("alphaSpeed", -0.05f);
  Frame();
  EXPECT_EQ(ModeFloat("alpha"), c.alpha);
  EXPECT_FLOAT_EQ(ModeFloat("alphaSpeed"), Pow(kClass0.orbitSmoothing, 1.0f) * -0.05f);
}

INSTANTIATE_TEST_SUITE_P(Cases, PitchOnLimit,
                         Combine(ValuesIn(kBothTitles), ValuesIn(kOnLimitCases)),
                         TitleAndCaseName{});

struct SnapCase {
  const char* name;
  float alphaNudge, betaNudge;
  bool alphaHeld, betaHeld;  // ends exactly on last frame's value
};

constexpr SnapCase kSnapCases[] = {
    // Alpha moves half its nudge back towards its goal; beta keeps it.
    {"TinyMovesAreHeld", 0.00005f, 0.00005f, true, true},
    {"LargerMovesAreNot", 0.0005f, 0.0005f, false, false},
    {"EachAngleOnItsOwn", 0.0005f, 0.00005f, false, true},
};

class AngleSnap : public FollowCallSite,
                  public ::testing::WithParamInterface<std::tuple<HostKind, SnapCase>> {};

TEST_P(AngleSnap, AnAngleThatBarelyMovedKeepsLastFramesValue) {
  const auto& [kind, c] = GetParam();
  Start(kind);
  ResetFrame();
  const float alpha = ModeFloat("alpha");
  const float beta = ModeFloat("beta");
  ASSERT_EQ(State().previousAlpha, alpha);
  ASSERT_EQ(State().previousBeta, beta);

  mode().Set<float>("alpha", alpha + c.alphaNudge);
  mode().Set<float>("beta", beta + c.betaNudge);
  Frame();
  EXPECT_EQ(ModeFloat("alpha") == alpha, c.alphaHeld) << ModeFloat("alpha") - alpha;
  EXPECT_EQ(ModeFloat("beta") == beta, c.betaHeld) << ModeFloat("beta") - beta;
  EXPECT_EQ(State().previousAlpha, ModeFloat("alpha"));
  EXPECT_EQ(State().previousBeta, ModeFloat("beta"));
}

INSTANTIATE_TEST_SUITE_P(Cases, AngleSnap, Combine(ValuesIn(kBothTitles), ValuesIn(kSnapCases)),
                         TitleAndCaseName{});

// ---- Pitch pull and kept orientation -------------------------------------------------

// The grounded vehicle: a plain car of class 0 or 5 (the class-5 model), or a bike.
enum class Grounded { Car, Class5Car, Bike };
// Where the distance anchor lies: far behind; nearer than the follow distance, which
// then shrinks to the anchor's; or on the target, nearer than the closest allowed.
enum class Anchor { Far, Nearer, OnTheTarget };

struct PullCase {
  const char* name;
  Grounded vehicle;
  uint8_t contacts;  // wheel contacts (car) or bike contacts
  float aboveGoal;   // alpha above the pitch goal at the frame's start
  Anchor anchor;
  bool pulls;
};

constexpr PullCase kPullCases[] = {
    {"GroundedCarAboveItsGoal", Grounded::Car, 2, 0.3f, Anchor::Far, true},
    {"GroundedBike", Grounded::Bike, 2, 0.3f, Anchor::Far, true},
    {"OneWheelIsNotGrounded", Grounded::Car, 1, 0.3f, Anchor::Far, false},
    {"OneBikeContactIsNotGrounded", Grounded::Bike, 1, 0.3f, Anchor::Far, false},
    {"BelowItsGoal", Grounded::Car, 2, -0.3f, Anchor::Far, false},
    {"TooCloseToTheAnchor", Grounded::Car, 2, 0.3f, Anchor::OnTheTarget, false},
    // The distance shrinks to the anchor's: as far as it allows, which still pulls.
    {"AsFarAsTheAnchorAllows", Grounded::Car, 2, 0.3f, Anchor::Nearer, true},
    // Classes 0, 1 and 7 only (class 7's goal lies above its upper limit, so
    // any alpha above the goal is clamped and its speed cannot show a pull).
    {"GroundedClass5CarIsNotPulled", Grounded::Class5Car, 2, 0.3f, Anchor::Far, false},
};

class PitchPull : public FollowCallSite,
                  public ::testing::WithParamInterface<std::tuple<HostKind, PullCase>> {};

// A grounded car or bike above its pitch goal is pulled down by 7.5 % of the
// gap, added to the player's input.
TEST_P(PitchPull, DrawsAGroundedVehicleDownToItsGoal) {
  const auto& [kind, c] = GetParam();
  Start(kind);
  const bool bike = c.vehicle == Grounded::Bike;
  if (bike) scene().SetHandlingFlags(0x10000);
  if (c.vehicle == Grounded::Class5Car) scene().SetModelIndex(models().class5);
  // Only the vehicle's own kind of contact counts: the other count says grounded.
  vehicle().Set<uint8_t>(bike ? "bikeContactCount" : "wheelContactCount", c.contacts);
  vehicle().Set<uint8_t>(bike ? "wheelContactCount" : "bikeContactCount", 2);
  // A small car, whose least distance (ten times 2·0.1) lies below the anchor's.
  if (c.anchor == Anchor::Nearer) scene().bounds().Set<float>("sizeExtent", 0.1f);
  ResetFrame();
  const float goal = ModeFloat("alpha");  // the reset's level view sits on the goal

  mode().Set<float>("alpha", goal + c.aboveGoal);
  mode().Set<float>("alphaSpeed", 0.0f);
  const Vec3 target = ModeVec("targetPosition");
  const float nearer = 0.9f * ModeFloat("followDistance");
  State().distanceAnchor = c.anchor == Anchor::Far ? Vec3{target[0], target[1] - 100.0f, target[2]}
                           : c.anchor == Anchor::Nearer
                               ? Vec3{target[0], target[1] - nearer, target[2]}
                               : target;
  Frame();

  // The pull joins the input after the class gain has scaled it, so it is not scaled.
  const float pull = c.pulls ? -c.aboveGoal * 0.075f : 0.0f;
  EXPECT_NEAR(ModeFloat("alphaSpeed"), Snapped(OrbitBlend(kClass0, 1.0f) * pull), 2e-7);
}

INSTANTIATE_TEST_SUITE_P(Cases, PitchPull, Combine(ValuesIn(kBothTitles), ValuesIn(kPullCases)),
                         TitleAndCaseName{});

class Class7PitchPull : public FollowCallSite, public ::testing::WithParamInterface<HostKind> {};

// Class 7 is pulled too, but its goal sits at or below its upper limit, so
// alpha above the goal is clamped and only the pitch goal keeps the pull:
// with the alpha 0.3 or more above the goal, the grounded car's goal, and the
// lag points on its line, sink at least (1 - 0.85)·0.3·0.075 further.
TEST_P(Class7PitchPull, MovesThePitchGoalOfAGroundedClass7Car) {
  float elevation[2] = {};
  for (const uint8_t contacts : {uint8_t{1}, uint8_t{2}}) {
    Start(GetParam());
    scene().SetModelIndex(models().turretB);
    vehicle().Set<uint8_t>("wheelContactCount", contacts);
    ResetFrame();
    const Vec3 target = ModeVec("targetPosition");
    mode().Set<float>("alpha", ModeFloat("alpha") + 0.3f);
    mode().Set<float>("alphaSpeed", 0.0f);
    State().distanceAnchor = Vec3{target[0], target[1] - 100.0f, target[2]};
    Frame();
    elevation[contacts - 1] = std::asin(Unit(Sub(target, State().laggedSource))[2]);
    TearDown();
  }
  EXPECT_LT(elevation[1] - elevation[0], OrbitBlend(kClass7, 1.0f) * (-0.3f * 0.075f) + 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Titles, Class7PitchPull, ValuesIn(kBothTitles),
                         [](const auto& info) { return TitleName(info.param); });

class KeepOrientation : public FollowCallSite, public ::testing::WithParamInterface<HostKind> {};

// With the director's keepOrientation set, beta is taken afresh from the
// lagged view each frame: the azimuth of a camera looking along it.
TEST_P(KeepOrientation, BetaFollowsTheLaggedView) {
  Start(GetParam());
  ResetFrame();
  const Vec3 target = ModeVec("targetPosition");
  // A lag point 5 away towards (3, −4): the camera looks along (−0.6, 0.8).
  State().laggedSource = Add(target, {3.0f, -4.0f, 0.0f});
  camera().Set<uint8_t>("keepOrientation", 1);
  SetSticks(-128, 0);  // overridden like everything else that moves beta
  Frame();
  const double heading = std::atan2(0.8, -0.6) + 3.14159265358979;
  const double wrapped = heading > 3.14159265358979 ? heading - 2 * 3.14159265358979 : heading;
  EXPECT_NEAR(ModeFloat("beta"), wrapped, 1e-5);
}

// Looking along +y the heading is π/2 to the bit (the heading table's
// "plus_y"); beta is that plus π, wrapped by a whole turn, in floats. The
// reset's beta lies a bit away, so the snap to last frame's beta is kept off.
TEST_P(KeepOrientation, BetaIsTheHeadingPlusPiToTheBit) {
  Start(GetParam());
  ResetFrame();
  State().laggedSource = Add(ModeVec("targetPosition"), {0.0f, -4.0f, 0.0f});
  State().previousBeta = 100.0f;
  camera().Set<uint8_t>("keepOrientation", 1);
  Frame();
  const float plusPi = 1.5707964f + 3.1415927f;
  EXPECT_EQ(std::bit_cast<uint32_t>(ModeFloat("beta")),
            std::bit_cast<uint32_t>(plusPi - 6.2831855f));
}

INSTANTIATE_TEST_SUITE_P(Titles, KeepOrientation, ValuesIn(kBothTitles),
                         [](const auto& info) { return TitleName(info.param); });

// ---- View, placement and the look flags --------------------------------------------

class Placement : public FollowCallSite, public ::testing::WithParamInterface<HostKind> {};

// Nothing in the way: the camera stands `distance` behind the raised target,
// looks at it, the lag points lie on the pitch goal's line, and both look
// flags are cleared by the frame that acted on them.
TEST_P(Placement, TheCameraStandsBehindTheRaisedTargetAndLooksAtIt) {
  Start(GetParam());
  camera().Set<uint8_t>("lookReleased", 1);  // a released look: resets and is then cleared
  Frame();
  const Vec3 target = ModeVec("targetPosition");
  const Vec3 source = ModeVec("source");
  const Vec3 front = ModeVec("front");
  EXPECT_NEAR(Length(Sub(target, source)), mode().Get<float>("followDistance"), 1e-5);
  const Vec3 look = Unit(Sub(target, source));
  for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(front[axis], look[axis], 1e-6);
  EXPECT_LT(source[1], target[1]) << "behind a car heading +y";
  EXPECT_EQ(camera().Get<uint8_t>("lookReleased"), 0);
  EXPECT_EQ(camera().Get<uint8_t>("lookBehindStarted"), 0);
  const FollowStateView& state = State();
  EXPECT_NEAR(Length(Sub(target, state.distanceAnchor)), Length(Sub(target, source)), 1e-4);
  EXPECT_NEAR(Dot(Unit(Sub(target, state.laggedSource)), Unit(Sub(target, state.distanceAnchor))),
              1.0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Titles, Placement, ValuesIn(kBothTitles),
                         [](const auto& info) { return TitleName(info.param); });

}  // namespace
}  // namespace follow_callsite
