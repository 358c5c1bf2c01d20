// The followed car's body in the host's world goes where the drive takes the
// car: on every frame the line and sphere tests meet it where the car is.
#include <gtest/gtest.h>

#include "host_sim/core/host_functions.h"
#include "host_sim/core/world.h"
#include "tests/drive/drive_test_support.h"

namespace drive_test {
namespace {

// The pose the world holds for an entity's body, if any.
std::optional<hostsim::BodyPose> BodyPoseOf(uint32_t record) {
  for (const auto& [owner, pose] : hostsim::Host().world.bodyPoses) {
    if (owner == record) return pose;
  }
  return std::nullopt;
}

TEST(DriveWorld, TheCarsBodyMovesWithTheCarEveryFrame) {
  Drive drive(LoadScenario(BundledScenarioPath("same-drive-titleV")));
  const hostsim::HostRecord car = drive.session->scene().vehicle();
  std::optional<hostsim::Vec3> firstCentre;
  for (int frame = 0; frame < 40 && !drive.session->finished(); ++frame) {
    SCOPED_TRACE(frame);
    drive.session->RunFrame();
    const std::optional<hostsim::BodyPose> body = BodyPoseOf(car.base());
    ASSERT_TRUE(body);
    if (!firstCentre) firstCentre = body->centre;
    EXPECT_EQ(body->centre, car.GetVec("position"));
    EXPECT_EQ(body->axes[0], car.GetVec("right"));
    EXPECT_EQ(body->axes[1], car.GetVec("forward"));
    EXPECT_EQ(body->axes[2], car.GetVec("upAxis"));
  }
  EXPECT_NE(BodyPoseOf(car.base())->centre, firstCentre) << "the car never moved";
}

}  // namespace
}  // namespace drive_test
