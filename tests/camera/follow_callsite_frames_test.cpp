// Whole frames over time through the titles' own follow call: a car driving
// in circles, once in the open and once beside a wall, with the camera
// checked after every frame.
#include <cmath>

#include "tests/camera/follow_callsite_support.h"

namespace follow_callsite {
namespace {

constexpr HostKind kBothTitles[] = {HostKind::Title3, HostKind::TitleV};

// Where the car is on one frame, where it heads and how fast it turns.
struct Pose {
  Vec3 position;
  Vec3 forward;
  float speed;     // per time-step unit
  float turnRate;  // radians per time-step unit
};

// A car driving counter-clockwise round a circle at a steady speed.
struct CircleDrive {
  Vec3 centre;
  float radius;
  float speed;

  Pose At(int frame) const {
    const float a = static_cast<float>(frame) * speed / radius;
    return {{centre[0] + radius * std::cos(a), centre[1] + radius * std::sin(a), centre[2]},
            {-std::sin(a), std::cos(a), 0.0f},
            speed,
            speed / radius};
  }
};

// A car pulling slowly away along +y, weaving ±0.6 rad either side.
struct WeaveDrive {
  Vec3 start;
  float speed;
  float period;  // frames per weave

  float HeadingAt(double frame) const {
    return 1.5707964f + 0.6f * static_cast<float>(std::sin(2.0 * 3.14159265 * frame / period));
  }
  Pose At(int frame) const {
    Vec3 position = start;
    for (int f = 0; f < frame; ++f) {  // the path so far, one frame at a time
      const float h = HeadingAt(f);
      position = Add(position, {speed * std::cos(h), speed * std::sin(h), 0.0f});
    }
    const float h = HeadingAt(frame);
    return {position, {std::cos(h), std::sin(h), 0.0f}, speed, HeadingAt(frame + 1) - h};
  }
};

class DrivingFrames : public FollowCallSite, public ::testing::WithParamInterface<HostKind> {
 protected:
  // Puts the car where the drive has it on this frame and runs the frame;
  // the first frame is the host's reset into the follow mode.
  void DriveFrame(const Pose& pose, int frame) {
    vehicle().SetVec("forward", pose.forward);
    vehicle().SetVec("right", {pose.forward[1], -pose.forward[0], 0.0f});
    vehicle().SetVec("velocity", Scale(pose.forward, pose.speed));
    vehicle().SetVec("turnVelocity", {0.0f, 0.0f, pose.turnRate});
    vehicle().Set<float>("positionZ", pose.position[2]);
    scene().SetTargetPoint(pose.position);
    if (frame == 0) {
      ResetFrame();
    } else {
      Frame();
    }
  }

  // The camera looks exactly at the raised target.
  void ExpectLooksAtTarget(int frame) const {
    const Vec3 look = Unit(Sub(ModeVec("targetPosition"), ModeVec("source")));
    const Vec3 front = ModeVec("front");
    for (int axis = 0; axis < 3; ++axis) {
      ASSERT_NEAR(front[axis], look[axis], 1e-5) << "frame " << frame << " axis " << axis;
    }
  }
};

// The camera follows a car round a full circle: it never jumps (it moves
// about as far as the car each frame and its view turns a little at a time),
// always looks at the car, keeps its distance, and settles behind the car.
TEST_P(DrivingFrames, TheCameraFollowsATurningCarWithoutJumps) {
  Start(GetParam());
  const CircleDrive drive{{0.0f, 0.0f, 0.0f}, 25.0f, 0.4f};
  const int frames = static_cast<int>(2.0 * 3.14159265 * drive.radius / drive.speed) + 1;
  DriveFrame(drive.At(0), 0);
  Vec3 lastSource = ModeVec("source");
  Vec3 lastFront = ModeVec("front");
  const double followDistance = mode().Get<float>("followDistance");
  double largestStep = 0.0, largestTurn = 0.0;
  for (int frame = 1; frame < frames; ++frame) {
    DriveFrame(drive.At(frame), frame);
    ExpectLooksAtTarget(frame);
    const Vec3 source = ModeVec("source");
    const Vec3 front = ModeVec("front");
    const double step = Length(Sub(source, lastSource));
    const double turn = std::acos(std::min(1.0, static_cast<double>(Dot(front, lastFront))));
    largestStep = std::max(largestStep, step);
    largestTurn = std::max(largestTurn, turn);
    ASSERT_LT(step, 2.0 * drive.speed) << "the camera jumped at frame " << frame;
    ASSERT_LT(turn, 0.05) << "the view jumped at frame " << frame;
    const double distance = Length(Sub(ModeVec("targetPosition"), source));
    ASSERT_GT(distance, 0.8 * followDistance) << "frame " << frame;
    ASSERT_LT(distance, 1.01 * followDistance) << "frame " << frame;
    if (frame > 60) {
      const Vec3 toCar = Unit(Sub(ModeVec("targetPosition"), source));
      const Vec3 heading = drive.At(frame).forward;
      const double behind =
          (toCar[0] * heading[0] + toCar[1] * heading[1]) / std::hypot(toCar[0], toCar[1]);
      ASSERT_GT(behind, 0.9) << "not behind the car at frame " << frame;
    }
    lastSource = source;
    lastFront = front;
  }
  RecordProperty("largestStep", std::to_string(largestStep));
  RecordProperty("largestTurn", std::to_string(largestTurn));
}

// A car pulls away from a wall, weaving, so the wall keeps coming between
// it and where the camera would stand; the camera is pulled in front of the
// wall every time. The wall is never between them, the camera never in it.
TEST_P(DrivingFrames, AWallNeverEndsUpBetweenCarAndCamera) {
  Start(GetParam());
  const hostsim::Box wall{{-30.0f, -2.0f, -10.0f}, {30.0f, -1.5f, 40.0f}};
  hostsim::AddBox(World(), wall);
  const hostsim::Box inside{{wall.min[0], wall.min[1] + 1e-3f, wall.min[2]},
                            {wall.max[0], wall.max[1] - 1e-3f, wall.max[2]}};
  const WeaveDrive drive{{0.0f, 0.0f, 0.0f}, 0.03f, 80.0f};
  constexpr int kFrames = 240;
  int framesBlocked = 0;
  Pose pose = drive.At(0);
  for (int frame = 0; frame < kFrames; ++frame) {
    ForgetCalls();
    DriveFrame(pose, frame);
    const Vec3 target = ModeVec("targetPosition");
    const Vec3 source = ModeVec("source");
    ASSERT_FALSE(SegmentEntersBox(target, source, inside)) << "the wall is between at " << frame;
    ASSERT_GT(source[1], wall.max[1] - 1e-3f) << "the camera is in or behind the wall at " << frame;
    ExpectLooksAtTarget(frame);
    const std::vector<hostsim::HostCall> lines = CallsOf("HostLineOfSight");
    if (!lines.empty() && lines[0].values.at(0).words.at(0) != 0) ++framesBlocked;
    pose = drive.At(frame + 1);
  }
  EXPECT_GT(framesBlocked, kFrames / 2) << "the drive hardly put the wall in the way";
}

INSTANTIATE_TEST_SUITE_P(Titles, DrivingFrames, ::testing::ValuesIn(kBothTitles),
                         [](const auto& info) { return TitleName(info.param); });

}  // namespace
}  // namespace follow_callsite
