// The first two phases of the follow update, run through the hosts' own
// follow-camera call sites on both titles: class selection, distance, field
// of view, look controls and resets; then the view from the lag point, the
// heading goal, the distance cap and the pitch goal with the slope rule.
//
// Expected values are worked out here from the camera's rules: single
// precision for stored values and plain arithmetic, transcendental functions
// in double on widened arguments. The later phases of the same update also
// move alpha, beta and the camera position; a check that reads one of those
// says which part of that later work it relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/camera/follow_callsite_support.h"
#include "tests/test_case_name.h"

namespace follow_callsite {
namespace {

using test_support::PrintTo;

// ---- The camera's constants and tables -----------------------------------

using camera_rules::kAlphaOffsets;
using camera_rules::kBikeBit;
using camera_rules::kClass2Bit;
using camera_rules::kClass3Bit;
using camera_rules::kZoomDistances;

// Angles that pass through the orbit phase are compared with this margin:
// it integrates a heading correction of rounding size before snapping it.
constexpr float kAngleTolerance = 1e-5f;

// ---- Titles ----------------------------------------------------------------

// Whether the host is title 3 (else one of the title-V hosts).
bool IsTitle3Kind(HostKind kind) {
  return kind == HostKind::Title3;
}

// Whether the host is title V's "lcs." variant.
bool IsLcs(HostKind kind) {
  return kind == HostKind::TitleVLcs;
}

// The class-7 model of a host.
int Class7Model(HostKind kind) {
  return IsTitle3Kind(kind) ? 97 : IsLcs(kind) ? 138 : 137;
}

// zoomLevel truncated towards zero when it is a zoom step 1-3, else 0.
int ZoomStep(float zoomLevel) {
  const float step = std::trunc(zoomLevel);
  return step >= 1.0f && step <= 3.0f ? static_cast<int>(step) : 0;
}

// ---- The first phase, worked out from the rules ---------------------------

// The flags derived with the class.
struct Conditions {
  bool class3, class2, bike, plainCar;
};

// The four flags of a vehicle, from its handling bits, type and model.
Conditions ConditionsOf(HostKind kind, const CallSiteSetup& s) {
  Conditions c{};
  c.class3 = (s.handlingFlags & kClass3Bit) != 0 || (IsTitle3Kind(kind) && s.model == 126);
  c.class2 = (s.handlingFlags & kClass2Bit) != 0;
  c.bike = (s.handlingFlags & kBikeBit) != 0 || s.vehicleType == 5;
  c.plainCar = s.vehicleType == 0 && !c.class3 && !c.class2 && !c.bike;
  return c;
}

// The screen aspect each title reports.
float AspectOf(HostKind kind, const CallSiteSetup& s) {
  if (IsTitle3Kind(kind)) {
    return static_cast<float>(s.screenWidth) / static_cast<float>(s.screenHeight);
  }
  return s.aspect;
}

// The distance the zoom adds: title 3 interpolates the table, title V takes zoomValue.
float ZoomTerm(HostKind kind, const CallSiteSetup& s) {
  if (!IsTitle3Kind(kind)) return s.zoomValue;
  const int c = s.zoomClass;
  const float t1 = kZoomDistances[0][c], t2 = kZoomDistances[1][c], t3 = kZoomDistances[2][c];
  const float v = s.zoomValue;
  float t = v;
  switch (ZoomStep(s.zoomLevel)) {
    case 3:
      t = t3;
      break;
    case 2:
      t = ((v - 1.9f) * (t3 - t2)) * 0.5f + t2;
      break;
    case 1:
      t = ((v - 0.05f) * (t2 - t1)) / 1.85f + t1;
      break;
    default:
      break;
  }
  return t > t1 ? t : t1;
}

// The alpha offset before the raise adjustments.
float BaseAlphaOffset(const CallSiteSetup& s, const Conditions& c) {
  const int set = s.useLcsAlphaAngles ? 1 : 0;
  if (c.class2 && (s.status & 0xF8) == 0x50) return kAlphaOffsets[set][1][s.zoomClass];
  const int step = ZoomStep(s.zoomLevel);
  return step == 0 ? 0.0f : kAlphaOffsets[set][step - 1][s.zoomClass];
}

// What the first phase hands on, worked out for a setup.
struct Phase1 {
  const ClassRow* row;
  Conditions cond;
  Vec3 targetPoint;
  float distance, minDistance, alphaOffset, lagDistance;
};

// Title V's extra distance for its special models.
float ModelDistance(HostKind kind, int model) {
  if (IsTitle3Kind(kind)) return 0.0f;
  const bool lcs = IsLcs(kind);
  if (model == (lcs ? 212 : 195) || model == (lcs ? 211 : 231)) return 6.0f;
  if (!lcs && model == 194) return 9.5f;
  return 0.0f;
}

// The first phase's values for a setup and a passenger raise.
Phase1 ExpectPhase1(HostKind kind, const CallSiteSetup& s, float passengerRaise = 0.0f) {
  Phase1 p{};
  p.row = &kClassRows[s.vehicleClass];
  p.cond = ConditionsOf(kind, s);
  const ClassRow& row = *p.row;
  const float size = std::fabs(s.sizeExtent);
  const float sizeTerm = size + size;
  float raiseHeight = s.raiseExtent;
  if (s.bikeRaiseWithPassenger && p.cond.bike) raiseHeight += passengerRaise * 0.4f;

  p.distance = (row.baseDistance + ZoomTerm(kind, s)) + sizeTerm;
  if (s.zoomOnWidescreen && AspectOf(kind, s) > 0.4f) p.distance -= 1.0f;
  p.distance += ModelDistance(kind, s.model);
  p.minDistance = row.minDistanceFactor * sizeTerm;

  p.targetPoint = s.target;
  p.alphaOffset = BaseAlphaOffset(s, p.cond);
  if (p.cond.class2 && (s.status & 0xF8) != 0x50) {
    for (int i = 0; i < 3; ++i) p.targetPoint[i] += (s.upAxis[i] * 0.6f) * raiseHeight;
  } else {
    const float extra = row.raiseFactor * raiseHeight - row.raiseOffset;
    if (extra > 0.0f) {
      p.targetPoint[2] += extra;
      p.distance += extra;
      p.alphaOffset += (0.3f / p.distance) * extra;
    }
  }
  if (!IsTitle3Kind(kind) && s.model == (IsLcs(kind) ? 211 : 231)) p.alphaOffset += 0.178997f;

  float lagMin = row.minLagDistance;
  const int c = s.vehicleClass;
  if (ZoomStep(s.zoomLevel) == 1 && (c == 0 || c == 1 || c == 7)) lagMin = lagMin * 0.65f;
  p.lagDistance = p.distance > lagMin ? p.distance : lagMin;
  return p;
}

// The azimuth a reset gives: along the vehicle's heading, reversed for a look-behind.
float ResetBeta(const Vec3& forward, bool lookBehind) {
  float beta = AzimuthAlong(forward[0], forward[1]);
  if (lookBehind) beta += kPi;
  return beta;
}

// ---- The second phase, worked out from the rules --------------------------

// Whether the slope rule may replace the class's pitch limit.
bool SlopeRuleRuns(HostKind kind, const CallSiteSetup& s, const Conditions& c) {
  const Vec3& v = s.velocity;
  const bool nearlyStill = v[2] * v[2] + (v[0] * v[0] + v[1] * v[1]) < 0.04f;
  if (!s.fixClippingThroughModel && !nearlyStill) return false;
  if (s.model == Class7Model(kind)) return false;
  if (c.bike && s.bikeContacts <= 3) return false;
  if (c.class2) return false;
  return !(c.class3 && s.wheelContacts == 0);
}

// Whether the view points upwards relative to the vehicle's forward axis.
bool ViewPointsUp(const Vec3& front, const Vec3& f) {
  const Vec3 r = Unit({f[1] - f[2] * 0.0f, f[2] * 0.0f - f[0], f[0] * 0.0f - f[1] * 0.0f});
  const Vec3 u = Unit(Cross(r, f));
  return Dot(front, u) > 0.0f;
}

// The slope rule's elevation limit for a camera at azimuth beta.
float SlopePitch(const CallSiteSetup& s, const Phase1& p, float beta) {
  const Vec3& f = s.forward;
  const float rel = beta - AzimuthAlong(f[0], f[1]);
  const float sideAngle = Asin(std::fabs(Sin(rel)));
  const float corner = Atan2(s.slopeReach, -s.sizeExtent);
  float k;
  if (corner >= sideAngle) {
    k = (1.5f - s.sizeExtent) / Cos(sideAngle);
  } else {
    const float t = std::max(kHalfPi - sideAngle, 0.0f);
    k = static_cast<float>(static_cast<double>(s.slopeReach + 1.2f) /
                           std::cos(static_cast<double>(t)));
  }
  const float h = s.vehicleType == 0 ? s.slopeHeight : -s.slopeHeightBase;
  const float vehiclePitch = Atan2(f[2], Sqrt(f[0] * f[0] + f[1] * f[1]));
  const float rise = (p.targetPoint[2] - s.positionZ) + h;
  float slope =
      static_cast<float>(static_cast<double>(vehiclePitch) * std::cos(static_cast<double>(rel)) +
                         static_cast<double>(Atan2(rise, k * 1.2f)));
  if (p.cond.plainCar && s.wheelContacts > 1 && std::fabs(Dot(f, s.turnVelocity)) < 0.05f) {
    const Vec3& r = s.right;
    const float roll = Atan2(r[2], Sqrt(r[0] * r[0] + r[1] * r[1]));
    slope += roll * Cos(rel + kHalfPi);
  }
  return slope;
}

// The highest alpha of a frame.
float UpperPitchLimit(HostKind kind, const CallSiteSetup& s, const Phase1& p, const Vec3& front,
                      float beta) {
  if (!SlopeRuleRuns(kind, s, p.cond) || !ViewPointsUp(front, s.forward)) {
    return p.row->pitchUpLimit;
  }
  return SlopePitch(s, p, beta);
}

// Alpha after a frame without player input: the pitch goal from the view's
// elevation, the rate-limited step towards it (which the orbit phase adds to
// alpha), and the orbit phase's clamp to the pitch limits.
float AlphaAfterFrame(const ClassRow& row, float alphaIn, float frontZ, float alphaOffset,
                      float upper, float dt) {
  const float current = Asin(std::clamp(frontZ, -1.0f, 1.0f));
  const float x = current - alphaOffset;
  const float goal = x > upper ? upper : std::max(-row.pitchDownLimit, x);
  const float maxStep = row.maxPitchStep * dt;
  const double approach =
      1.0 - std::pow(static_cast<double>(row.pitchSmoothing), static_cast<double>(dt));
  float step = static_cast<float>(approach * static_cast<double>(goal - alphaIn));
  step = step > maxStep ? maxStep : std::max(-maxStep, step);
  float alpha = alphaIn + step;
  if (alpha > upper) {
    alpha = upper;
  } else if (alpha < -row.pitchDownLimit) {
    alpha = -row.pitchDownLimit;
  }
  return alpha;
}

// The view direction taken from a lag point.
Vec3 FrontFromLagPoint(const Vec3& target, const Vec3& lagPoint) {
  return Unit(Sub(target, lagPoint));
}

// The point on the view line of an azimuth and elevation, the lag distance
// behind the target: where a reset, and the end of every frame, put the lag point.
Vec3 LagPointOnView(const Phase1& p, float beta, float alpha) {
  return Sub(p.targetPoint, Scale(Direction(beta, alpha), p.lagDistance));
}

// The angles after a reset frame: beta as the reset leaves it, alpha after
// the whole frame.
struct ResetAngles {
  float beta, alpha;
};

// The angles a reset frame leaves, for a reset with or without kept orientation.
ResetAngles ExpectResetFrame(HostKind kind, const CallSiteSetup& s, bool keepOrientation,
                             bool lookBehind, float alphaBefore, float betaBefore) {
  const Phase1 p = ExpectPhase1(kind, s);
  const bool keepsAngles = keepOrientation && !IsTitle3Kind(kind);
  const float alpha = keepsAngles ? alphaBefore : 0.0f;
  const float beta = keepsAngles ? betaBefore : ResetBeta(s.forward, lookBehind);
  const Vec3 front = FrontFromLagPoint(p.targetPoint, LagPointOnView(p, beta, alpha));
  const float alphaIn = keepOrientation ? alpha : -p.alphaOffset;
  const float upper = UpperPitchLimit(kind, s, p, front, beta);
  return {beta, AlphaAfterFrame(*p.row, alphaIn, front[2], p.alphaOffset, upper, s.timeStep)};
}

// The azimuth the camera turns towards this frame.
float ExpectHeadingGoal(const ClassRow& row, const Vec3& front, const Vec3& v, float dt,
                        float beta) {
  float frontHeading = AzimuthAlong(front[0], front[1]);
  if (frontHeading < -kPi) frontHeading += kTwoPi;
  const float speed = Sqrt(v[0] * v[0] + v[1] * v[1]);
  float travel = speed > 0.02f ? AzimuthAlong(v[0], v[1]) : frontHeading;
  if (travel > frontHeading + kPi) {
    travel -= kTwoPi;
  } else if (travel < frontHeading - kPi) {
    travel += kTwoPi;
  }
  const float maxTurn = row.maxHeadingStep * dt;
  const float along = Dot(v, front);
  const float lateral = Length(Sub(v, Scale(front, along)));
  const float gain = std::min(lateral * (row.headingGain * dt), 1.0f);
  float delta = (travel - frontHeading) * gain;
  delta = delta > maxTurn ? maxTurn : std::max(-maxTurn, delta);
  float goal = frontHeading + delta;
  if (goal < beta - kHalfPi) {
    goal += kTwoPi;
  } else if (goal > beta + kPi) {
    goal -= kTwoPi;
  }
  return goal;
}

// betaSpeed after a frame that starts at speed 0 without player input: the
// orbit phase blends in the clamped correction towards the heading goal.
float BetaSpeedTowards(const ClassRow& row, float goal, float beta, float dt) {
  const float k = Pow(row.orbitSmoothing, dt);
  const float correction =
      std::clamp((goal - beta) / std::max(dt, 1.0f), -row.maxOrbitSpeed, row.maxOrbitSpeed);
  const float speed = static_cast<float>(1.0 - static_cast<double>(k)) * correction;
  return std::fabs(speed) < 0.0001f ? 0.0f : speed;
}

// ---- Classification, seen through distance and the reset's alpha ----------

class FreshState : public FollowCallSite, public ::testing::WithParamInterface<HostKind> {};

// Before the first frame the update's memory holds what the rules start it
// with: no passenger raise, no hold, no latch, no speed, and last angles of
// -9999, far from any angle.
TEST_P(FreshState, TheUpdatesMemoryStartsAsTheRulesSay) {
  Start(GetParam());
  const FollowStateView& state = State();
  EXPECT_EQ(state.passengerRaise, 0.0f);
  EXPECT_EQ(state.mouseHoldTimer, 0.0f);
  EXPECT_EQ(state.autoLevelLatch, 0);
  EXPECT_EQ(state.smoothedTargetSpeed, 0.0f);
  EXPECT_EQ(state.previousAlpha, -9999.0f);
  EXPECT_EQ(state.previousBeta, -9999.0f);
}

INSTANTIATE_TEST_SUITE_P(Titles, FreshState, ::testing::Values(HostKind::Title3, HostKind::TitleV),
                         [](const auto& info) { return TitleName(info.param); });

class FollowCallSiteClasses : public FollowCallSite,
                              public ::testing::WithParamInterface<camera_rules::ClassCase> {};

// A reset frame: followDistance shows the class row, zoom column and the
// title-V model distances; alpha shows the alpha offset (or the class's
// upper pitch limit where that is lower).
TEST_P(FollowCallSiteClasses, DistanceAndResetAlphaFollowTheClass) {
  const camera_rules::ClassCase& c = GetParam();
  const HostKind kind = HostOf(c.title);
  CallSiteSetup s{.model = c.model,
                  .handlingFlags = c.handlingFlags,
                  .vehicleType = c.vehicleType,
                  .vehicleClass = c.vehicleClass,
                  .zoomClass = c.zoomClass};
  s.raiseExtent = 2.0f;  // a raise height at which the class rows raise by different amounts
  Prepare(kind, s);
  mode().Set<uint8_t>("resetRequest", 1);
  Frame();

  const Phase1 p = ExpectPhase1(kind, s);
  EXPECT_EQ(mode().Get<float>("followDistance"), p.distance);
  const ResetAngles angles = ExpectResetFrame(kind, s, false, false, 0.0f, 0.0f);
  EXPECT_NEAR(mode().Get<float>("alpha"), angles.alpha, kAngleTolerance);
}

INSTANTIATE_TEST_SUITE_P(Cases, FollowCallSiteClasses,
                         ::testing::ValuesIn(camera_rules::kClassCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Alpha offsets ---------------------------------------------------------

class FollowCallSiteAlphaOffset
    : public FollowCallSite,
      public ::testing::WithParamInterface<std::tuple<HostKind, CallSiteSetup>> {};

// After a reset alpha holds minus the alpha offset (zoom step, zoom column,
// offset set, raise adjustment); the later phases leave it there because the
// reset's level view already sits on the pitch goal.
TEST_P(FollowCallSiteAlphaOffset, ResetAlphaIsMinusTheOffset) {
  const auto& [kind, s] = GetParam();
  Prepare(kind, s);
  mode().Set<uint8_t>("resetRequest", 1);
  Frame();
  EXPECT_NEAR(mode().Get<float>("alpha"), -ExpectPhase1(kind, s).alphaOffset, kAngleTolerance);
}

// clang-format off
const CallSiteSetup kAlphaOffsetCases[] = {
    {.zoomLevel = 1.0f},
    {.zoomLevel = 2.0f},
    {.zoomLevel = 2.9f},
    {.zoomLevel = 3.0f},
    {.zoomLevel = 0.0f},
    {.zoomLevel = 4.0f},
    {.zoomLevel = 1.0f, .useLcsAlphaAngles = false},
    {.zoomLevel = 2.0f, .useLcsAlphaAngles = false},
    {.zoomLevel = 3.0f, .useLcsAlphaAngles = false},
    {.handlingFlags = kBikeBit, .vehicleClass = 1, .zoomClass = 1, .zoomLevel = 3.0f, .useLcsAlphaAngles = false},
    {.handlingFlags = kClass2Bit, .vehicleClass = 2, .zoomClass = 2, .zoomLevel = 1.0f},
    {.handlingFlags = kClass2Bit, .status = 0x50, .vehicleClass = 2, .zoomClass = 2, .zoomLevel = 1.0f},
    {.handlingFlags = kClass2Bit, .status = 0x50, .vehicleClass = 2, .zoomClass = 2, .zoomLevel = 0.0f},
    {.handlingFlags = kClass2Bit, .status = 0x58, .vehicleClass = 2, .zoomClass = 2, .zoomLevel = 3.0f},
    {.raiseExtent = 0.0f, .zoomLevel = 3.0f},
};
// clang-format on

// A readable name for an alpha-offset case.
std::string AlphaCaseName(const CallSiteSetup& s) {
  std::string name = "class" + std::to_string(s.vehicleClass) + "_status" +
                     std::to_string(s.status) + "_zoom" +
                     std::to_string(static_cast<int>(s.zoomLevel * 10.0f)) +
                     (s.useLcsAlphaAngles ? "_lcsSet" : "_standardSet");
  return s.raiseExtent == 0.0f ? name + "_noRaise" : name;
}

INSTANTIATE_TEST_SUITE_P(Cases, FollowCallSiteAlphaOffset,
                         ::testing::Combine(::testing::Values(HostKind::Title3, HostKind::TitleV),
                                            ::testing::ValuesIn(kAlphaOffsetCases)),
                         [](const auto& info) {
                           return TitleName(std::get<0>(info.param)) + "_" +
                                  AlphaCaseName(std::get<1>(info.param));
                         });

// ---- Distance --------------------------------------------------------------

struct DistanceCase {
  const char* name;
  HostKind kind;
  CallSiteSetup setup;
  std::optional<float> worked;  // a value worked out by hand for this case, when there is one
};

class FollowCallSiteDistance : public FollowCallSite,
                               public ::testing::WithParamInterface<DistanceCase> {};

// followDistance and fixedDistance are written before the distance cap; the
// raised target point is what the placement copies into targetPosition.
TEST_P(FollowCallSiteDistance, FollowDistanceAndRaisedTarget) {
  const DistanceCase& c = GetParam();
  Prepare(c.kind, c.setup);
  Frame();

  const Phase1 p = ExpectPhase1(c.kind, c.setup);
  EXPECT_EQ(mode().Get<float>("followDistance"), p.distance);
  if (c.worked) {
    EXPECT_EQ(mode().Get<float>("followDistance"), *c.worked);
  }
  EXPECT_EQ(mode().Get<float>("fixedDistance"), 3.5f);
  const Vec3 target = mode().GetVec("targetPosition");
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(target[i], p.targetPoint[i]) << "component " << i;
}

constexpr Vec3 kTiltedUp{0.0f, -0.6f, 0.8f};
constexpr Vec3 kLeaningUp{0.36f, -0.48f, 0.8f};  // tilted sideways and back

// clang-format off
const DistanceCase kDistanceCases[] = {
    {"T3_zoom2_widescreen_off", HostKind::Title3, {.raiseExtent = 0.0f, .zoomOnWidescreen = false}, 7.0f},
    {"T3_zoom2_widescreen_on", HostKind::Title3, {.raiseExtent = 0.0f}, 6.0f},
    {"T3_negative_size_extent", HostKind::Title3, {.sizeExtent = -2.0f, .raiseExtent = 0.0f}, 6.0f},
    {"T3_aspect_exactly_0_4_not_shortened", HostKind::Title3, {.raiseExtent = 0.0f, .screenWidth = 2, .screenHeight = 5}, 7.0f},
    {"T3_zoom1_at_start_of_step", HostKind::Title3, {.raiseExtent = 0.0f, .zoomLevel = 1.0f, .zoomValue = 0.05f, .zoomOnWidescreen = false}, 4.0f},
    {"T3_zoom1_below_start_held_at_row1", HostKind::Title3, {.raiseExtent = 0.0f, .zoomLevel = 1.0f, .zoomValue = 0.0f, .zoomOnWidescreen = false}, 4.0f},
    {"T3_zoom1_interpolated", HostKind::Title3, {.raiseExtent = 0.0f, .zoomLevel = 1.0f, .zoomValue = 1.0f}, std::nullopt},
    {"T3_zoom2_end_of_step", HostKind::Title3, {.raiseExtent = 0.0f, .zoomValue = 3.9f, .zoomOnWidescreen = false}, 11.0f},
    {"T3_zoom3_ignores_value", HostKind::Title3, {.raiseExtent = 0.0f, .zoomLevel = 3.0f, .zoomValue = 0.7f, .zoomOnWidescreen = false}, 11.0f},
    {"T3_zoom2_9_is_step2", HostKind::Title3, {.raiseExtent = 0.0f, .zoomLevel = 2.9f, .zoomValue = 2.9f, .zoomOnWidescreen = false}, 9.0f},
    {"T3_zoom0_takes_value", HostKind::Title3, {.raiseExtent = 0.0f, .zoomLevel = 0.0f, .zoomValue = 3.3f}, std::nullopt},
    {"T3_zoom4_value_held_at_row1", HostKind::Title3, {.raiseExtent = 0.0f, .zoomLevel = 4.0f, .zoomValue = -5.0f}, std::nullopt},
    {"T3_zoom_column4", HostKind::Title3, {.vehicleType = 1, .raiseExtent = 0.0f, .vehicleClass = 4, .zoomClass = 4, .zoomValue = 2.4f}, std::nullopt},
    {"T3_raise_lengthens", HostKind::Title3, {}, std::nullopt},
    {"T3_small_raise_is_none", HostKind::Title3, {.raiseExtent = 0.3f}, std::nullopt},
    // 1.3 · 0.35 − 0.4 = 0.055: any raise above nothing lifts.
    {"T3_slight_raise_lengthens", HostKind::Title3, {.raiseExtent = 0.35f}, std::nullopt},
    {"T3_class2_in_status_0x50_raised_straight_up", HostKind::Title3, {.handlingFlags = kClass2Bit, .status = 0x50, .upAxis = kTiltedUp, .vehicleClass = 2, .zoomClass = 2}, std::nullopt},
    {"T3_class2_raised_along_its_up_axis", HostKind::Title3, {.handlingFlags = kClass2Bit, .upAxis = kTiltedUp, .vehicleClass = 2, .zoomClass = 2}, std::nullopt},
    // Every component moves by 0.6 × raise height along the axis: here 1.2 of it.
    {"T3_class2_raised_twice_along_a_leaning_up_axis", HostKind::Title3, {.handlingFlags = kClass2Bit, .raiseExtent = 2.0f, .upAxis = kLeaningUp, .vehicleClass = 2, .zoomClass = 2}, std::nullopt},
    {"TV_zoom_value_as_it_is", HostKind::TitleV, {.raiseExtent = 0.0f, .zoomLevel = 1.0f, .zoomValue = 3.7f}, std::nullopt},
    {"TV_widescreen_off", HostKind::TitleV, {.raiseExtent = 0.0f, .zoomValue = 2.0f, .zoomOnWidescreen = false}, 7.0f},
    {"TV_aspect_exactly_0_4_not_shortened", HostKind::TitleV, {.raiseExtent = 0.0f, .zoomValue = 2.0f, .aspect = 0.4f}, 7.0f},
    {"TV_aspect_above_0_4_shortened", HostKind::TitleV, {.raiseExtent = 0.0f, .zoomValue = 2.0f, .aspect = 0.41f}, 6.0f},
    {"TV_raise_lengthens", HostKind::TitleV, {}, std::nullopt},
    {"TV_class2_in_status_0x50_raised_straight_up", HostKind::TitleV, {.handlingFlags = kClass2Bit, .status = 0x50, .upAxis = kTiltedUp, .vehicleClass = 2, .zoomClass = 2}, std::nullopt},
    {"TV_class2_raised_along_its_up_axis", HostKind::TitleV, {.handlingFlags = kClass2Bit, .upAxis = kTiltedUp, .vehicleClass = 2, .zoomClass = 2}, std::nullopt},
    {"TV_class2_raised_twice_along_a_leaning_up_axis", HostKind::TitleV, {.handlingFlags = kClass2Bit, .raiseExtent = 2.0f, .upAxis = kLeaningUp, .vehicleClass = 2, .zoomClass = 2}, std::nullopt},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, FollowCallSiteDistance, ::testing::ValuesIn(kDistanceCases),
                         [](const auto& info) { return std::string(info.param.name); });

class FollowCallSiteEverySite : public FollowCallSite,
                                public ::testing::WithParamInterface<HostKind> {};

// Each of the title's follow calls runs the update; the first vehicle frame
// also tries the outside pad's set-up, which moves its state off "not tried".
TEST_P(FollowCallSiteEverySite, EveryFollowCallComputesTheDistance) {
  const CallSiteSetup s{.raiseExtent = 0.0f};
  Prepare(GetParam(), s);
  EXPECT_EQ(Global<int32_t>(kGInputSetupState), 0);
  const float expected = ExpectPhase1(GetParam(), s).distance;
  for (std::size_t site = 0; site < image_->followCallers().size(); ++site) {
    mode().Set<float>("followDistance", 0.0f);
    Frame(site);
    EXPECT_EQ(mode().Get<float>("followDistance"), expected) << image_->followCallers()[site].name;
    EXPECT_NE(Global<int32_t>(kGInputSetupState), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Titles, FollowCallSiteEverySite,
                         ::testing::Values(HostKind::Title3, HostKind::TitleV, HostKind::TitleVLcs),
                         [](const auto& info) { return TitleName(info.param); });

// ---- Passenger raise -------------------------------------------------------

class FollowCallSitePassengerRaise
    : public FollowCallSite,
      public ::testing::WithParamInterface<std::tuple<HostKind, camera_rules::PassengerCase>> {};

// The raise shows in the plug-in's state and in followDistance, through the
// raised target's extra height.
TEST_P(FollowCallSitePassengerRaise, FollowDistanceTracksTheRaise) {
  const auto& [kind, c] = GetParam();
  CallSiteSetup s{.raiseExtent = 0.5f, .timeStep = c.timeStep};
  Prepare(kind, s);
  State().passengerRaise = c.raiseBefore;
  float raise = c.raiseBefore;
  for (std::size_t i = 0; i < c.frames.size(); ++i) {
    const camera_rules::RaiseFrame& f = c.frames[i];
    s.bikeRaiseWithPassenger = f.setting;
    s.handlingFlags = f.bike && !c.bikeByType ? kBikeBit : 0;
    s.vehicleType = f.bike && c.bikeByType ? camera_rules::kBikeLikeType : 0;
    s.vehicleClass = s.zoomClass = f.bike ? 1 : 0;
    ApplySettings(s);
    ApplyVehicle(s);
    scene_->SetPassenger(f.passenger);
    Frame();
    raise = camera_rules::StepPassengerRaise(raise, f, c.timeStep);
    EXPECT_EQ(State().passengerRaise, raise) << "frame " << i;
    EXPECT_EQ(mode().Get<float>("followDistance"), ExpectPhase1(kind, s, raise).distance)
        << "frame " << i << ", passenger raise " << raise;
  }
  if (c.worked) {
    EXPECT_FLOAT_EQ(raise, *c.worked);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FollowCallSitePassengerRaise,
                         ::testing::Combine(::testing::Values(HostKind::Title3, HostKind::TitleV),
                                            ::testing::ValuesIn(camera_rules::kPassengerCases)),
                         TitleAndCaseName{});

// ---- Field of view ---------------------------------------------------------

class FollowCallSiteFieldOfView
    : public FollowCallSite,
      public ::testing::WithParamInterface<std::tuple<HostKind, camera_rules::FovCase>> {};

// fieldOfView is written by the first phase only; the later ones read it.
TEST_P(FollowCallSiteFieldOfView, WidensWithForwardSpeedAndDecaysTowards70) {
  const auto& [kind, c] = GetParam();
  const bool bike =
      (c.handlingFlags & kBikeBit) != 0 || c.vehicleType == camera_rules::kBikeLikeType;
  const int vehicleClass = bike                                         ? 1
                           : (c.handlingFlags & kClass3Bit) != 0        ? 3
                           : (c.handlingFlags & kClass2Bit) != 0        ? 2
                           : c.vehicleType == camera_rules::kClass4Type ? 4
                                                                        : 0;
  Prepare(kind, CallSiteSetup{.handlingFlags = c.handlingFlags,
                              .vehicleType = c.vehicleType,
                              .forward = c.forward,
                              .velocity = c.velocity,
                              .vehicleClass = vehicleClass,
                              .zoomClass = vehicleClass,
                              .timeStep = c.timeStep});
  mode().Set<float>("fieldOfView", c.before);
  mode().Set<uint8_t>("resetRequest", c.resetRequest ? 1 : 0);
  Frame();
  const float fov = mode().Get<float>("fieldOfView");
  EXPECT_EQ(fov, camera_rules::FieldOfViewAfter(c));
  if (c.worked && c.exact) {
    EXPECT_EQ(fov, *c.worked);
  } else if (c.worked) {
    EXPECT_NEAR(fov, *c.worked, 1e-4f);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FollowCallSiteFieldOfView,
                         ::testing::Combine(::testing::Values(HostKind::Title3, HostKind::TitleV),
                                            ::testing::ValuesIn(camera_rules::kFovCases)),
                         TitleAndCaseName{});

// ---- Look controls ---------------------------------------------------------

class FollowCallSiteLook
    : public FollowCallSite,
      public ::testing::WithParamInterface<std::tuple<HostKind, camera_rules::LookCase>> {
 protected:
  // The look-control queries made so far, as their numbers, on the player's pad.
  std::string LookQueries() const {
    std::string made;
    for (const hostsim::HostCall& call : Calls()) {
      if (call.name.rfind("HostPadButtonQuery", 0) != 0) continue;
      made += call.name.back();
      EXPECT_EQ(call.object, tables().pad) << call.name << " asked another object";
    }
    return made;
  }
};

// A look-behind press or a released look resets the camera behind (or in
// front of) the vehicle; nothing else does.
TEST_P(FollowCallSiteLook, ControlsStartResetsInTheirOrder) {
  const auto& [kind, c] = GetParam();
  const CallSiteSetup s{.forward = {0.6f, 0.8f, 0.0f}};
  Prepare(kind, s);
  for (int i = 0; i < 4; ++i) hostsim::Host().padQuery[i] = c.pad[i];
  mode().Set<int32_t>("lookDirection", c.lookDirection);
  mode().Set<uint8_t>("lookBehindGate", c.lookBehindGate);
  mode().Set<float>("resetSentinel", 5.0f);
  camera().Set<uint8_t>("lookReleased", c.presetReleased);
  camera().Set<uint8_t>("lookBehindStarted", c.presetBehind);
  Frame();

  const bool reset = c.lookBehindStarted || c.lookReleased;
  EXPECT_EQ(LookQueries(), c.queries);
  EXPECT_EQ(mode().Get<uint8_t>("resetApplied"), reset ? 1 : 0);
  EXPECT_EQ(mode().Get<float>("resetSentinel"), reset ? 1000.0f : 5.0f);
  if (reset) {
    EXPECT_NEAR(mode().Get<float>("beta"), WrapAngle(ResetBeta(s.forward, c.lookBehindStarted)),
                kAngleTolerance);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FollowCallSiteLook,
                         ::testing::Combine(::testing::Values(HostKind::Title3, HostKind::TitleV),
                                            ::testing::ValuesIn(camera_rules::kLookCases)),
                         TitleAndCaseName{});

// ---- Resets ----------------------------------------------------------------

enum class Trigger { Request, LookBehind, Release };

struct ResetCase {
  const char* name;
  Trigger trigger;
  bool keepOrientation;
  uint8_t stampOnResetFlag;
};

class FollowCallSiteReset : public FollowCallSite,
                            public ::testing::WithParamInterface<std::tuple<HostKind, ResetCase>> {
 protected:
  // The value the host's stamp source holds, and what the director held before.
  static constexpr int32_t kStamp = 0x12345678;
  static constexpr int32_t kOldStamp = 0x0BADF00D;
  // Angles and speeds the mode holds before the reset.
  static constexpr float kAlphaBefore = -0.3f;
  static constexpr float kBetaBefore = 1.0f;

  // Sets the mode, the director and the pad up for one reset trigger.
  void Arrange(const ResetCase& c) {
    mode().Set<uint8_t>("resetRequest", c.trigger == Trigger::Request ? 1 : 0);
    mode().Set<uint8_t>("resetRequestHigh", 0x7F);
    HostImage::Poke<uint8_t>(mode().AddressOf("resetRequest") - 1, 0xA5);
    mode().Set<int32_t>("lookDirection", c.trigger == Trigger::Release ? 1 : 3);
    mode().Set<uint8_t>("lookBehindGate", 1);
    hostsim::Host().padQuery[0] = c.trigger == Trigger::LookBehind ? 1 : 0;
    mode().Set<float>("alpha", kAlphaBefore);
    mode().Set<float>("beta", kBetaBefore);
    mode().Set<float>("alphaSpeed", 0.25f);
    mode().Set<float>("betaSpeed", -0.15f);
    mode().Set<float>("resetSentinel", 5.0f);
    mode().Set<float>("fieldOfView", 90.0f);
    camera().Set<uint8_t>("keepOrientation", c.keepOrientation ? 1 : 0);
    camera().Set<uint8_t>("stampOnResetFlag", c.stampOnResetFlag);
    camera().Set<int32_t>("resetStamp", kOldStamp);
    HostImage::Poke<int32_t>(tables().stampSource, kStamp);
  }
};

// Every reset clears the request pair, marks itself applied, stops both
// angles and faces along the vehicle, unless title V keeps the orientation.
TEST_P(FollowCallSiteReset, ResetsTheCameraBehindTheVehicle) {
  const auto& [kind, c] = GetParam();
  const CallSiteSetup s{.forward = {-0.6f, 0.8f, 0.0f}};
  Prepare(kind, s);
  Arrange(c);
  Frame();

  EXPECT_EQ(mode().Get<uint8_t>("resetRequest"), 0);
  EXPECT_EQ(mode().Get<uint8_t>("resetRequestHigh"), 0);
  EXPECT_EQ(HostImage::Read<uint8_t>(mode().AddressOf("resetRequest") - 1), 0xA5);
  EXPECT_EQ(mode().Get<int16_t>("modeId"), 18);
  EXPECT_EQ(mode().Get<uint8_t>("lookBehindGate"), 1);
  EXPECT_EQ(mode().Get<uint8_t>("resetApplied"), 1);
  EXPECT_EQ(mode().Get<float>("resetSentinel"), 1000.0f);
  // The orbit phase blends both speeds from zero towards a correction of zero.
  EXPECT_EQ(mode().Get<float>("alphaSpeed"), 0.0f);
  EXPECT_EQ(mode().Get<float>("betaSpeed"), 0.0f);

  const ResetAngles angles = ExpectResetFrame(
      kind, s, c.keepOrientation, c.trigger == Trigger::LookBehind, kAlphaBefore, kBetaBefore);
  EXPECT_NEAR(mode().Get<float>("beta"), WrapAngle(angles.beta), kAngleTolerance);
  EXPECT_NEAR(mode().Get<float>("alpha"), angles.alpha, kAngleTolerance);

  if (c.trigger == Trigger::Request) {
    EXPECT_EQ(mode().Get<float>("fieldOfView"), 70.0f);
  }
  const bool stamped =
      IsTitle3Kind(kind) && c.trigger == Trigger::Request && c.stampOnResetFlag != 0;
  EXPECT_EQ(camera().Get<int32_t>("resetStamp"), stamped ? kStamp : kOldStamp);
}

// clang-format off
const ResetCase kResetCases[] = {
    {"request", Trigger::Request, false, 0},
    {"request_keeping_orientation", Trigger::Request, true, 0},
    {"look_behind", Trigger::LookBehind, false, 0},
    {"look_behind_keeping_orientation", Trigger::LookBehind, true, 0},
    {"release", Trigger::Release, false, 0},
    {"release_keeping_orientation", Trigger::Release, true, 0},
    {"request_with_stamp_flag", Trigger::Request, false, 1},
    {"look_behind_with_stamp_flag", Trigger::LookBehind, false, 1},
    {"release_with_stamp_flag", Trigger::Release, true, 1},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, FollowCallSiteReset,
                         ::testing::Combine(::testing::Values(HostKind::Title3, HostKind::TitleV),
                                            ::testing::ValuesIn(kResetCases)),
                         [](const auto& info) {
                           return TitleName(std::get<0>(info.param)) + "_" +
                                  std::get<1>(info.param).name;
                         });

class FollowCallSiteNoReset : public FollowCallSite,
                              public ::testing::WithParamInterface<HostKind> {};

// Only the request byte itself asks for a reset; its high byte alone does not.
TEST_P(FollowCallSiteNoReset, HighByteAloneIsNoRequest) {
  Prepare(GetParam(), CallSiteSetup{});
  mode().Set<uint8_t>("resetRequestHigh", 0x5A);
  mode().Set<float>("resetSentinel", 5.0f);
  mode().Set<float>("fieldOfView", 85.0f);
  camera().Set<uint8_t>("stampOnResetFlag", 1);
  camera().Set<int32_t>("resetStamp", 7);
  HostImage::Poke<int32_t>(tables().stampSource, 99);
  Frame();
  EXPECT_EQ(mode().Get<uint8_t>("resetRequestHigh"), 0x5A);
  EXPECT_EQ(mode().Get<uint8_t>("resetApplied"), 0);
  EXPECT_EQ(mode().Get<float>("resetSentinel"), 5.0f);
  EXPECT_EQ(mode().Get<float>("fieldOfView"),
            camera_rules::FieldOfViewAfter(camera_rules::FovCase{"still_car", 85.0f}));
  EXPECT_EQ(camera().Get<int32_t>("resetStamp"), 7);
}

INSTANTIATE_TEST_SUITE_P(Titles, FollowCallSiteNoReset,
                         ::testing::Values(HostKind::Title3, HostKind::TitleV),
                         [](const auto& info) { return TitleName(info.param); });

// ---- Heading goal ----------------------------------------------------------

// A vehicle heading -x: a reset puts the camera at azimuth 0 (on its +x side).
constexpr Vec3 kHeadingMinusX{-1.0f, 0.0f, 0.0f};

struct HeadingCase {
  const char* name;
  CallSiteSetup setup;            // the vehicle's motion and the time step of the second frame
  float beta;                     // beta the host holds when the second frame starts
  Vec3 heading = kHeadingMinusX;  // the vehicle's forward axis in both frames
};

class FollowCallSiteHeading
    : public FollowCallSite,
      public ::testing::WithParamInterface<std::tuple<HostKind, HeadingCase>> {};

// Frame 1 resets the camera behind the vehicle; the orbit phase wraps that
// azimuth and leaves the lag point on the level view line. In frame 2 the
// host holds `beta` and the vehicle moves; the heading goal shows in
// betaSpeed, which the orbit phase blends from zero towards the goal's
// clamped correction.
TEST_P(FollowCallSiteHeading, BetaSpeedTurnsTowardsTheHeadingGoal) {
  const auto& [kind, c] = GetParam();
  CallSiteSetup first = c.setup;
  first.forward = c.heading;
  first.velocity = {};
  first.timeStep = 1.0f;
  Prepare(kind, first);
  mode().Set<uint8_t>("resetRequest", 1);
  Frame();
  const float view = WrapAngle(ResetBeta(c.heading, false));
  ASSERT_NEAR(mode().Get<float>("beta"), view, kAngleTolerance) << "the reset view's azimuth";

  CallSiteSetup second = c.setup;
  second.forward = c.heading;
  ApplyVehicle(second);
  ApplyHostInputs(second);
  mode().Set<uint8_t>("resetApplied", 0);
  mode().Set<float>("beta", c.beta);
  mode().Set<float>("betaSpeed", 0.0f);
  Frame();

  const Phase1 p = ExpectPhase1(kind, first);
  const Vec3 front = FrontFromLagPoint(p.targetPoint, LagPointOnView(p, view, 0.0f));
  const float goal = ExpectHeadingGoal(*p.row, front, second.velocity, second.timeStep, c.beta);
  EXPECT_EQ(mode().Get<uint8_t>("resetApplied"), 0) << "the second frame is no reset";
  EXPECT_NEAR(mode().Get<float>("betaSpeed"),
              BetaSpeedTowards(*p.row, goal, c.beta, second.timeStep), 1e-6f)
      << "heading goal " << goal;
}

// Heading -x the view looks along azimuth 0, so with the vehicle still the
// goal is 0. With beta b that matches a goal of -b for beta 0: b = 2.0 is a
// goal of -2.0 (moved up a turn to 4.2831855), 1.5 one of -1.5 (kept), -3.5
// one of 3.5 (moved down a turn to -2.7831855). Heading (0.2, -0.98) the
// view's azimuth comes out below -pi and is wrapped to about 1.77; against a
// beta of 5 that goal moves up a turn, where the unwrapped one would land a
// turn lower. At 500 units along azimuth 0.04 the gain would be 1.5: held at
// 1 it turns 0.04, below the class's largest turn of 0.05.
// clang-format off
const HeadingCase kHeadingCases[] = {
    {"still_goal_is_the_view", {}, 0.0f},
    {"view_azimuth_below_minus_pi_wrapped", {}, 5.0f, {0.2f, -0.98f, 0.0f}},
    {"slow_slide_turns_by_the_gain", {.velocity = {0.0f, 0.1f, 0.0f}}, 0.0f},
    {"fast_slide_turns_by_at_most_max_turn", {.velocity = {0.0f, 2.0f, 0.0f}}, 0.0f},
    {"slide_to_the_other_side", {.velocity = {0.0f, -2.0f, 0.0f}}, 0.0f},
    {"diagonal_motion", {.velocity = {-1.0f, 0.5f, 0.0f}}, 0.0f},
    {"horizontal_speed_of_0_02", {.velocity = {0.0f, 0.02f, 0.0f}}, 0.0f},
    {"horizontal_speed_just_over_0_02", {.velocity = {0.0f, 0.025f, 0.0f}}, 0.0f},
    {"moving_along_the_view", {.velocity = {-3.0f, 0.0f, 0.0f}}, 0.0f},
    {"reversing_along_the_view", {.velocity = {3.0f, 0.0f, 0.0f}}, 0.0f},
    {"vertical_motion_only", {.velocity = {0.0f, 0.0f, 1.0f}}, 0.0f},
    {"longer_time_step", {.velocity = {0.0f, 0.1f, 0.0f}, .timeStep = 2.0f}, 0.0f},
    {"gain_held_at_one", {.velocity = {-499.60004f, -19.994667f, 0.0f}}, 0.0f},
    {"class3_gain_and_turn", {.handlingFlags = kClass3Bit, .velocity = {0.0f, 10.0f, 0.0f}, .vehicleClass = 3, .zoomClass = 3}, 0.0f},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, FollowCallSiteHeading,
                         ::testing::Combine(::testing::Values(HostKind::Title3, HostKind::TitleV),
                                            ::testing::ValuesIn(kHeadingCases)),
                         [](const auto& info) {
                           return TitleName(std::get<0>(info.param)) + "_" +
                                  std::get<1>(info.param).name;
                         });

class FollowCallSiteHeadingWindow
    : public FollowCallSite,
      public ::testing::WithParamInterface<std::tuple<HostKind, camera_rules::WindowCase>> {};

// Heading -x and standing still, the camera's heading goal is the view's
// azimuth 0; a frame that starts at beta (beta - goal) puts that goal where
// the case's goal stands against its beta, so the window moves it by the same
// turn. The moved goal shows in betaSpeed, as in the test above.
TEST_P(FollowCallSiteHeadingWindow, BetaSpeedTurnsTowardsTheGoalInTheWindow) {
  const auto& [kind, c] = GetParam();
  const CallSiteSetup s{.forward = kHeadingMinusX};
  Prepare(kind, s);
  mode().Set<uint8_t>("resetRequest", 1);
  Frame();
  ASSERT_NEAR(mode().Get<float>("beta"), 0.0f, kAngleTolerance) << "the reset view's azimuth";

  const float beta = c.beta - c.goal;
  mode().Set<uint8_t>("resetApplied", 0);
  mode().Set<float>("beta", beta);
  mode().Set<float>("betaSpeed", 0.0f);
  Frame();

  const ClassRow& row = kClassRows[0];
  EXPECT_NEAR(mode().Get<float>("betaSpeed"),
              BetaSpeedTowards(row, c.expected - c.goal, beta, s.timeStep), 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Cases, FollowCallSiteHeadingWindow,
                         ::testing::Combine(::testing::Values(HostKind::Title3, HostKind::TitleV),
                                            ::testing::ValuesIn(camera_rules::kWindowCases)),
                         TitleAndCaseName{});

// ---- Distance cap ----------------------------------------------------------

class FollowCallSiteDistanceCap
    : public FollowCallSite,
      public ::testing::WithParamInterface<std::tuple<HostKind, camera_rules::CapCase>> {};

// Frame 1 resets the camera to azimuth 0 at the first distance, which puts
// the distance anchor that far along the view. Frame 2 asks for the second
// distance. The placement puts the camera at the capped distance from the
// target and nothing in the empty world moves it; followDistance keeps the
// distance before the cap. Distances are (1 + zoomValue) + 2·|sizeExtent|
// and the least distance ten times 2·|sizeExtent|.
TEST_P(FollowCallSiteDistanceCap, DistanceGrowsOnlyAsFarAsTheAnchorAllows) {
  const auto& [kind, c] = GetParam();
  const float sizeExtent = c.minDistance / 20.0f;
  const float sizeTerm = sizeExtent + sizeExtent;
  const CallSiteSetup first{.sizeExtent = sizeExtent,
                            .raiseExtent = 0.0f,
                            .forward = kHeadingMinusX,
                            .zoomLevel = 0.0f,
                            .zoomValue = c.firstDistance - 1.0f - sizeTerm,
                            .zoomOnWidescreen = false};
  Prepare(kind, first);
  mode().Set<uint8_t>("resetRequest", 1);
  Frame();
  CallSiteSetup second = first;
  second.zoomValue = c.distance - 1.0f - sizeTerm;
  second.target[0] += c.targetShift;  // along +x, towards the camera
  ApplyHostInputs(second);
  Frame();

  const Phase1 p1 = ExpectPhase1(kind, first);
  const Phase1 p2 = ExpectPhase1(kind, second);
  const Vec3 anchor = Sub(p1.targetPoint, Scale(Direction(0.0f, 0.0f), p1.distance));
  const float anchorDistance = Length(Sub(p2.targetPoint, anchor));
  float capped = p2.distance;
  if (capped > anchorDistance && capped > p2.minDistance) {
    capped = std::max(p2.minDistance, anchorDistance);
  }
  EXPECT_EQ(mode().Get<float>("followDistance"), p2.distance);
  const float placed = Length(Sub(mode().GetVec("source"), mode().GetVec("targetPosition")));
  EXPECT_NEAR(placed, capped, 1e-4f);
  EXPECT_NEAR(placed, c.capped, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Cases, FollowCallSiteDistanceCap,
                         ::testing::Combine(::testing::Values(HostKind::Title3, HostKind::TitleV),
                                            ::testing::ValuesIn(camera_rules::kCapCases)),
                         TitleAndCaseName{});

// ---- Pitch goal and step ---------------------------------------------------

struct PitchCase {
  const char* name;
  CallSiteSetup setup;     // the vehicle, and the time step of the second frame
  float alpha;             // alpha the host holds when the second frame starts
  float targetRise;        // how far the target moves up for the second frame
  float zoomLevel = 0.0f;  // zoom step 0 has no alpha offset; step 1 shortens some lags
};

class FollowCallSitePitch : public FollowCallSite,
                            public ::testing::WithParamInterface<std::tuple<HostKind, PitchCase>> {
};

// Frame 1 resets the camera to a level view at azimuth 0 (no raise; the
// alpha offset cancels out of the lag point's elevation at the end of the
// frame); the lag point stays on that view line at the lag distance. In
// frame 2 the host holds `alpha` and the target moves up or down, which tilts
// the view from the lag point; alpha then moves by the pitch step.
TEST_P(FollowCallSitePitch, AlphaStepsTowardsThePitchGoal) {
  const auto& [kind, c] = GetParam();
  CallSiteSetup first = c.setup;
  first.forward = kHeadingMinusX;
  first.raiseExtent = 0.0f;
  first.zoomLevel = c.zoomLevel;
  first.timeStep = 1.0f;
  Prepare(kind, first);
  mode().Set<uint8_t>("resetRequest", 1);
  Frame();

  CallSiteSetup second = first;
  second.timeStep = c.setup.timeStep;
  second.target[2] += c.targetRise;
  ApplyHostInputs(second);
  mode().Set<float>("alpha", c.alpha);
  mode().Set<float>("alphaSpeed", 0.0f);
  Frame();

  const Phase1 p1 = ExpectPhase1(kind, first);
  const Phase1 p2 = ExpectPhase1(kind, second);
  const Vec3 front = FrontFromLagPoint(p2.targetPoint, LagPointOnView(p1, 0.0f, 0.0f));
  const float upper = UpperPitchLimit(kind, second, p2, front, 0.0f);
  EXPECT_NEAR(mode().Get<float>("alpha"),
              AlphaAfterFrame(*p2.row, c.alpha, front[2], p2.alphaOffset, upper, second.timeStep),
              1e-6f)
      << "view elevation " << Asin(front[2]) << ", upper limit " << upper;
}

constexpr CallSiteSetup kClass2{.handlingFlags = kClass2Bit, .vehicleClass = 2, .zoomClass = 2};

// A gap of 0.1 closes by half in one unit for class 0 (0.05); class 2 would
// close 0.095 of it but steps at most 0.05.
// clang-format off
const PitchCase kPitchCases[] = {
    {"gap_halved_in_one_unit", {}, 0.1f, 0.0f},
    {"class2_step_limited", kClass2, -0.1f, 0.0f},
    {"half_time_step", {.timeStep = 0.5f}, 0.1f, 0.0f},
    {"class2_double_time_step_doubles_the_limit", {.handlingFlags = kClass2Bit, .vehicleClass = 2, .zoomClass = 2, .timeStep = 2.0f}, -0.3f, 0.0f},
    {"view_down_goal_inside_the_limits", {}, 0.0f, -20.0f},
    {"goal_held_at_the_down_limit", {}, -1.5f, -2000.0f},
    {"class2_goal_held_at_the_up_limit", kClass2, 0.15f, 5.0f},
    {"class2_goal_held_at_the_down_limit", kClass2, -1.2f, -60.0f},
    {"lag_at_the_distance_beyond_its_least", {.zoomValue = 20.0f}, 0.0f, -20.0f},
    {"shorter_lag_at_zoom_step1", {}, 0.0f, -20.0f, 1.0f},
    {"class2_lag_not_shorter_at_zoom_step1", kClass2, 0.0f, -20.0f, 1.0f},
};
const PitchCase kTitleVPitchCases[] = {
    {"class6_goal_held_at_its_down_limit", {.model = 195, .vehicleClass = 6}, -1.2f, -60.0f},
};
const PitchCase kLcsPitchCases[] = {
    {"class6_goal_held_at_its_down_limit", {.model = 212, .vehicleClass = 6}, -1.2f, -60.0f},
};
// clang-format on

// The name of a case run on a title.
template <class Case>
std::string TitledName(const ::testing::TestParamInfo<std::tuple<HostKind, Case>>& info) {
  return TitleName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Cases, FollowCallSitePitch,
                         ::testing::Combine(::testing::Values(HostKind::Title3, HostKind::TitleV),
                                            ::testing::ValuesIn(kPitchCases)),
                         TitledName<PitchCase>);
INSTANTIATE_TEST_SUITE_P(TitleV, FollowCallSitePitch,
                         ::testing::Combine(::testing::Values(HostKind::TitleV),
                                            ::testing::ValuesIn(kTitleVPitchCases)),
                         TitledName<PitchCase>);
INSTANTIATE_TEST_SUITE_P(TitleVLcs, FollowCallSitePitch,
                         ::testing::Combine(::testing::Values(HostKind::TitleVLcs),
                                            ::testing::ValuesIn(kLcsPitchCases)),
                         TitledName<PitchCase>);

// ---- Slope rule ------------------------------------------------------------

// Forward axes pitched 0.3 nose down and up, 0.6 nose down, and a right
// axis rolled by 0.2.
constexpr Vec3 kNoseDown{0.0f, 0.95533649f, -0.29552021f};
constexpr Vec3 kNoseUp{0.0f, 0.95533649f, 0.29552021f};
constexpr Vec3 kSteepNoseDown{0.0f, 0.82533561f, -0.56464247f};
constexpr Vec3 kRolledRight{0.98006658f, 0.0f, 0.19866933f};
constexpr Vec3 kRolledRightOffTheAxes{0.69301f, 0.69301f, 0.19866933f};

struct SlopeCase {
  const char* name;
  CallSiteSetup setup;
  bool ruleRuns;                 // whether the rule's conditions let it run
  std::optional<float> keptRel;  // title V: keep the orientation at this azimuth off the heading
};

class FollowCallSiteSlope : public FollowCallSite,
                            public ::testing::WithParamInterface<std::tuple<HostKind, SlopeCase>> {
};

// A reset frame with the vehicle's nose down, so that the level reset view
// points upwards relative to the vehicle. Where the rule runs, its limit
// (below the level view in every case) holds alpha; elsewhere the class's
// own limit does. No zoom step and no raise, so there is no alpha offset.
TEST_P(FollowCallSiteSlope, SlopeLimitHoldsAlphaWhereTheRuleRuns) {
  const auto& [kind, c] = GetParam();
  CallSiteSetup s = c.setup;
  s.raiseExtent = 0.0f;
  s.zoomLevel = 0.0f;
  Prepare(kind, s);
  const float beta = c.keptRel ? AzimuthAlong(s.forward[0], s.forward[1]) + *c.keptRel
                               : ResetBeta(s.forward, false);
  if (c.keptRel) {
    camera().Set<uint8_t>("keepOrientation", 1);
    mode().Set<float>("alpha", 0.0f);
    mode().Set<float>("beta", beta);
  }
  mode().Set<uint8_t>("resetRequest", 1);
  Frame();

  const Phase1 p = ExpectPhase1(kind, s);
  const Vec3 front = FrontFromLagPoint(p.targetPoint, LagPointOnView(p, beta, 0.0f));
  const float alphaIn = c.keptRel ? 0.0f : -p.alphaOffset;
  const float classLimit = p.row->pitchUpLimit;
  const float slope = SlopePitch(s, p, beta);
  const float withRule =
      AlphaAfterFrame(*p.row, alphaIn, front[2], p.alphaOffset,
                      ViewPointsUp(front, s.forward) ? slope : classLimit, s.timeStep);
  const float withoutRule =
      AlphaAfterFrame(*p.row, alphaIn, front[2], p.alphaOffset, classLimit, s.timeStep);
  if (ViewPointsUp(front, s.forward)) {
    ASSERT_GT(std::fabs(withRule - withoutRule), 0.01f) << "the case cannot tell the limits apart";
  }
  EXPECT_NEAR(mode().Get<float>("alpha"), c.ruleRuns ? withRule : withoutRule, 1e-6f)
      << "slope limit " << slope << ", class limit " << classLimit;
}

// clang-format off
const SlopeCase kSlopeCases[] = {
    {"plain_car", {.sizeExtent = 0.25f, .forward = kNoseDown}, true, std::nullopt},
    {"fix_off_standing_still", {.sizeExtent = 0.25f, .forward = kNoseDown, .fixClippingThroughModel = false}, true, std::nullopt},
    {"fix_off_nearly_still", {.sizeExtent = 0.25f, .forward = kNoseDown, .velocity = {0.0f, 0.0f, 0.19f}, .fixClippingThroughModel = false}, true, std::nullopt},
    {"fix_off_moving", {.sizeExtent = 0.25f, .forward = kNoseDown, .velocity = {0.0f, 0.0f, 0.2f}, .fixClippingThroughModel = false}, false, std::nullopt},
    // 0.19899748² + 0.02² comes out exactly 0.04 in floats: not below it, so moving.
    {"fix_off_speed_squared_exactly_0_04", {.sizeExtent = 0.25f, .forward = kNoseDown, .velocity = {0.0f, 0.02f, 0.19899748f}, .fixClippingThroughModel = false}, false, std::nullopt},
    {"fix_on_moving", {.sizeExtent = 0.25f, .forward = kNoseDown, .velocity = {0.0f, 0.0f, 0.2f}}, true, std::nullopt},
    {"bike_on_three_contacts", {.handlingFlags = kBikeBit, .sizeExtent = 0.25f, .forward = kNoseDown, .bikeContacts = 3, .vehicleClass = 1, .zoomClass = 1}, false, std::nullopt},
    {"bike_on_four_contacts", {.handlingFlags = kBikeBit, .sizeExtent = 0.25f, .forward = kNoseDown, .bikeContacts = 4, .vehicleClass = 1, .zoomClass = 1}, true, std::nullopt},
    {"bike_like_type_on_four_contacts", {.vehicleType = 5, .sizeExtent = 0.25f, .forward = kNoseDown, .bikeContacts = 4, .vehicleClass = 1, .zoomClass = 1}, true, std::nullopt},
    {"class2_flag", {.handlingFlags = kClass2Bit, .sizeExtent = 0.25f, .forward = kNoseDown, .vehicleClass = 2, .zoomClass = 2}, false, std::nullopt},
    {"class3_without_wheel_contact", {.handlingFlags = kClass3Bit, .sizeExtent = 0.25f, .forward = kNoseDown, .vehicleClass = 3, .zoomClass = 3}, false, std::nullopt},
    {"class3_on_one_wheel", {.handlingFlags = kClass3Bit, .sizeExtent = 0.25f, .forward = kNoseDown, .wheelContacts = 1, .vehicleClass = 3, .zoomClass = 3}, true, std::nullopt},
    {"class4_type", {.vehicleType = 1, .sizeExtent = 0.25f, .forward = kNoseDown, .vehicleClass = 4, .zoomClass = 4}, true, std::nullopt},
    {"nose_up_view_not_upwards", {.sizeExtent = 0.25f, .forward = kNoseUp}, true, std::nullopt},
};
const SlopeCase kTitle3SlopeCases[] = {
    {"class7_model", {.model = 97, .sizeExtent = 0.25f, .forward = kNoseDown, .vehicleClass = 7}, false, std::nullopt},
    {"model126_without_wheel_contact", {.model = 126, .sizeExtent = 0.25f, .forward = kNoseDown, .vehicleClass = 3, .zoomClass = 3}, false, std::nullopt},
};
const SlopeCase kTitleVSlopeCases[] = {
    {"class7_model", {.model = 137, .sizeExtent = 0.25f, .forward = kNoseDown, .vehicleClass = 7}, false, std::nullopt},
    {"kept_azimuth_off_the_axis", {.sizeExtent = 0.25f, .forward = kNoseDown}, true, 0.9f},
    {"kept_azimuth_past_the_corner", {.sizeExtent = -0.25f, .forward = kSteepNoseDown}, true, 1.3f},
    {"kept_azimuth_with_roll", {.sizeExtent = 0.25f, .forward = kNoseDown, .right = kRolledRight, .wheelContacts = 2}, true, 0.9f},
    {"kept_azimuth_roll_needs_two_wheels", {.sizeExtent = 0.25f, .forward = kNoseDown, .right = kRolledRight, .wheelContacts = 1}, true, 0.9f},
    {"kept_azimuth_with_roll_off_the_axes", {.sizeExtent = 0.25f, .forward = kNoseDown, .right = kRolledRightOffTheAxes, .wheelContacts = 2}, true, 0.9f},
    {"kept_azimuth_roll_skipped_while_turning", {.sizeExtent = 0.25f, .forward = kNoseDown, .right = kRolledRight, .turnVelocity = {0.0f, 0.1f, 0.0f}, .wheelContacts = 2}, true, 0.9f},
};
const SlopeCase kLcsSlopeCases[] = {
    {"class7_model", {.model = 138, .sizeExtent = 0.25f, .forward = kNoseDown, .vehicleClass = 7}, false, std::nullopt},
    {"plain_title_class7_model", {.model = 137, .sizeExtent = 0.25f, .forward = kNoseDown}, true, std::nullopt},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, FollowCallSiteSlope,
                         ::testing::Combine(::testing::Values(HostKind::Title3, HostKind::TitleV),
                                            ::testing::ValuesIn(kSlopeCases)),
                         TitledName<SlopeCase>);
INSTANTIATE_TEST_SUITE_P(Title3, FollowCallSiteSlope,
                         ::testing::Combine(::testing::Values(HostKind::Title3),
                                            ::testing::ValuesIn(kTitle3SlopeCases)),
                         TitledName<SlopeCase>);
INSTANTIATE_TEST_SUITE_P(TitleV, FollowCallSiteSlope,
                         ::testing::Combine(::testing::Values(HostKind::TitleV),
                                            ::testing::ValuesIn(kTitleVSlopeCases)),
                         TitledName<SlopeCase>);
INSTANTIATE_TEST_SUITE_P(TitleVLcs, FollowCallSiteSlope,
                         ::testing::Combine(::testing::Values(HostKind::TitleVLcs),
                                            ::testing::ValuesIn(kLcsSlopeCases)),
                         TitledName<SlopeCase>);

// ---- A followed entity that is not a vehicle -------------------------------

class FollowCallSiteNotAVehicle
    : public FollowCallSite,
      public ::testing::WithParamInterface<std::tuple<HostKind, uint8_t>> {
 protected:
  // A copy of host memory.
  static std::vector<uint8_t> Bytes(uint32_t address, uint32_t size) {
    const uint8_t* start = HostImage::At(address);
    return {start, start + size};
  }
};

// A frame that would reset, widen the view and look behind if the entity
// were a vehicle leaves host memory, the host's functions and the plug-in's
// recorded state exactly as they were, through every follow call.
TEST_P(FollowCallSiteNotAVehicle, ChangesNothingAtAll) {
  const auto& [kind, entityKind] = GetParam();
  Prepare(kind, CallSiteSetup{.velocity = {0.0f, 5.0f, 0.0f}});
  scene_->SetTargetKind(entityKind);
  mode().Set<uint8_t>("resetRequest", 1);
  mode().Set<int32_t>("lookDirection", 1);
  mode().Set<float>("fieldOfView", 85.0f);
  camera().Set<uint8_t>("stampOnResetFlag", 1);
  hostsim::Host().padQuery[0] = 1;
  Global<int32_t>(kLastCameraModeId) = 77;
  const int32_t setupState = Global<int32_t>(kGInputSetupState);

  const uint32_t directorSize = tables().modeArrayOffset + tables().modeRecordSize;
  const uint32_t sceneSize =
      hostsim::SceneAddresses::kTargetPoint + 12 - hostsim::SceneAddresses::kVehicle;
  const std::vector<uint8_t> director = Bytes(tables().camera, directorSize);
  const std::vector<uint8_t> records = Bytes(hostsim::SceneAddresses::kVehicle, sceneSize);
  const std::vector<uint8_t> render = Bytes(HostImage::kRenderCamera, 0x100);
  for (std::size_t site = 0; site < image_->followCallers().size(); ++site) Frame(site);

  EXPECT_TRUE(Bytes(tables().camera, directorSize) == director)
      << "the camera director or its follow mode changed";
  EXPECT_TRUE(Bytes(hostsim::SceneAddresses::kVehicle, sceneSize) == records)
      << "the followed entity or its records changed";
  EXPECT_TRUE(Bytes(HostImage::kRenderCamera, 0x100) == render) << "the render camera changed";
  EXPECT_TRUE(Calls().empty()) << Calls().size() << " host calls, the first " << Calls()[0].name;
  EXPECT_EQ(Global<int32_t>(kLastCameraModeId), 77);
  EXPECT_EQ(Global<int32_t>(kGInputSetupState), setupState);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FollowCallSiteNotAVehicle,
                         ::testing::Combine(::testing::Values(HostKind::Title3, HostKind::TitleV),
                                            ::testing::Values(0, 1, 3, 4, 5, 6, 7)),
                         [](const auto& info) {
                           return TitleName(std::get<0>(info.param)) + "_kind" +
                                  std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace follow_callsite
