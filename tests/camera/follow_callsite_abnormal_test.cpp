// Frames a game throws at the camera now and then, through the titles' own
// follow call: a paused game, one very long frame, a car standing on its
// nose, tail or roof, and the host leaving the follow mode for another camera
// and coming back. Whatever the frame, the camera's fields stay finite and it
// renders with the frame rebuilt from where it ended up.
#include <cstdint>
#include <ostream>
#include <tuple>
#include <vector>

#include "tests/camera/follow_world_support.h"
#include "tests/test_case_name.h"

namespace follow_callsite {
namespace {

using test_support::PrintTo;

using ::testing::Combine;
using ::testing::ValuesIn;

constexpr HostKind kAllTitles[] = {HostKind::Title3, HostKind::TitleV, HostKind::TitleVLcs};

// The camera fields the host renders with and the update carries over.
struct CameraFields {
  Vec3 source, front, up, targetPosition;
  float fieldOfView, alpha, beta, alphaSpeed, betaSpeed, followDistance;

  bool operator==(const CameraFields&) const = default;
};

class Abnormal : public FollowCallSite {
 protected:
  CameraFields Fields() const {
    return {ModeVec("source"),          ModeVec("front"),         ModeVec("up"),
            ModeVec("targetPosition"),  ModeFloat("fieldOfView"), ModeFloat("alpha"),
            ModeFloat("beta"),          ModeFloat("alphaSpeed"),  ModeFloat("betaSpeed"),
            ModeFloat("followDistance")};
  }

  // The car drives ahead and turns a little, with the orbit stick held.
  void DriveAhead() {
    vehicle().SetVec("velocity", {0.1f, 0.8f, 0.0f});
    vehicle().SetVec("turnVelocity", {0.0f, 0.0f, 0.02f});
    vehicle().Set<uint8_t>("wheelContactCount", 4);
    SetSticks(40, -30);
  }

  void ExpectFiniteAndSound() const {
    ExpectFiniteCamera(mode());
    ExpectSoundBasis(mode());
  }
};

class EveryTitle : public Abnormal, public ::testing::WithParamInterface<HostKind> {};

// A paused game steps no time: every change the update makes is scaled by the
// time step or smoothed by a power of it, so nothing moves while the pause
// lasts, not even with the car's speed and the stick still reported.
TEST_P(EveryTitle, APausedGameLeavesTheCameraWhereItIs) {
  Start(GetParam());
  DriveAhead();
  ResetFrame();
  for (int i = 0; i < 5; ++i) Frame();
  scene().SetTimeStep(0.0f);
  SetSticks(0, 0);
  Frame();
  const CameraFields paused = Fields();
  ExpectFiniteAndSound();
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    Frame();
    EXPECT_EQ(Fields(), paused);
  }
}

// One frame a thousand time steps long (a game back from a stall).
TEST_P(EveryTitle, AVeryLongFrameKeepsTheCameraFiniteAndOnTheTarget) {
  Start(GetParam());
  DriveAhead();
  ResetFrame();
  Frame();
  scene().SetTimeStep(1000.0f);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    Frame();
    ExpectFiniteAndSound();
  }
}

// The host leaves the follow mode for another camera, whose angle smoothing
// records it; the orbit-axis guards then give the player's stick to that
// camera. Coming back, the smoothing records the follow mode again, the guards
// centre the stick, and the first follow frame (a reset, as the host asks for
// whenever a mode starts) places a sound camera.
TEST_P(EveryTitle, LeavingTheFollowModeAndComingBack) {
  Start(GetParam());
  SetSticks(1234, -4321);
  ResetFrame();
  EXPECT_EQ(LastCameraModeId(), 18);

  auto smoothOneAngle = [this] {
    float angle = 0.0f, speed = 0.0f;
    Run(image_->smoothingCaller(), 0,
        {camera_test::Arg(0.5f), camera_test::Arg(&angle), camera_test::Arg(&speed),
         camera_test::Arg(1.0f), camera_test::Arg(1.0f), 0});
  };
  auto orbitAxes = [this] {
    const uint32_t pad = tables().pad;
    return std::pair<int16_t, int16_t>(
        static_cast<int16_t>(Run(image_->orbitXCallers().at(0), pad, {}).result & 0xFFFF),
        static_cast<int16_t>(Run(image_->orbitYCallers().at(0), pad, {}).result & 0xFFFF));
  };

  constexpr int16_t kOtherMode = 4;
  SetActiveMode(1, kOtherMode);
  smoothOneAngle();
  EXPECT_EQ(LastCameraModeId(), kOtherMode);
  EXPECT_EQ(orbitAxes(), (std::pair<int16_t, int16_t>(1234, -4321)));

  SetActiveMode(0, 18);
  smoothOneAngle();
  EXPECT_EQ(LastCameraModeId(), 18);
  EXPECT_EQ(orbitAxes(), (std::pair<int16_t, int16_t>(0, 0)));
  ResetFrame();
  EXPECT_EQ(LastCameraModeId(), 18);
  ExpectFiniteAndSound();
}

INSTANTIATE_TEST_SUITE_P(Titles, EveryTitle, ValuesIn(kAllTitles),
                         [](const auto& info) { return TitleName(info.param); });

// ---- A car on its nose, tail or roof -------------------------------------------

struct Standing {
  const char* name;
  Vec3 right, forward, up;
};

const Standing kStandings[] = {
    {"OnItsNose", {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {"OnItsTail", {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {"OnItsRoof", {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
    {"NearlyOnItsTail", {1, 0, 0}, {0, 0.0099998f, 0.99995f}, {0, -0.99995f, 0.0099998f}},
    {"OnItsSide", {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
};

class Upended : public Abnormal,
                public ::testing::WithParamInterface<std::tuple<HostKind, Standing>> {};

// Several frames with the car upended, standing still and then sliding.
TEST_P(Upended, KeepsTheCameraFiniteWithASoundBasis) {
  const auto& [kind, s] = GetParam();
  Start(kind);
  vehicle().SetVec("right", s.right);
  vehicle().SetVec("forward", s.forward);
  vehicle().SetVec("upAxis", s.up);
  ResetFrame();
  ExpectFiniteAndSound();
  vehicle().SetVec("velocity", {0.3f, -0.2f, 0.1f});
  SetSticks(60, 50);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    Frame();
    ExpectFiniteAndSound();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Upended, Combine(ValuesIn(kAllTitles), ValuesIn(kStandings)),
                         TitleAndCaseName{});

}  // namespace
}  // namespace follow_callsite
