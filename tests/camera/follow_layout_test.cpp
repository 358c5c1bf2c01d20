// The per-title layouts of the fields that only the later follow phases use,
// against the host's own description; the fields the first two phases use are
// covered by their behaviour tests.
#include <gtest/gtest.h>

#include "camera_plugin/follow/title_binding.h"
#include "tests/camera/follow_test_support.h"

namespace {

using orvane::Title3Layout;
using orvane::TitleVLayout;

template <class Layout>
class FollowLayoutTest : public ::testing::Test {};
using Layouts = ::testing::Types<Title3Layout, TitleVLayout>;
// Instantiates the typed test once per layout. The instances register with an index after the
// suite name, so they stay apart from the plain tests below that use the same name.
TYPED_TEST_SUITE(FollowLayoutTest, Layouts);

// A wrong offset would still compile and quietly read or write a neighbouring field, so each one
// is compared with the host table chosen for the same layout.
TYPED_TEST(FollowLayoutTest, PlacesTheLaterPhasesFieldsAtTheHostsOffsets) {
  using L = TypeParam;
  const follow_test::HostOffsets& o = follow_test::OffsetsOf<L>();
  EXPECT_EQ(L::Mode::source.offset, o.source);
  EXPECT_EQ(L::Mode::targetPosition.offset, o.targetPosition);
  EXPECT_EQ(L::Mode::up.offset, o.up);
  EXPECT_EQ(L::Mode::modeId.offset, o.modeId);
  EXPECT_EQ(L::Vehicle::turnNotifyKey.offset, o.turnNotifyKey);
  EXPECT_EQ(L::Vehicle::linkedEntity.offset, o.linkedEntity);
  EXPECT_EQ(L::Vehicle::turretFrame.offset, o.turretFrame);
  EXPECT_EQ(L::Vehicle::turretYaw.offset, o.turretYaw);
  EXPECT_EQ(L::Vehicle::turretPitch.offset, o.turretPitch);
  EXPECT_EQ(L::LinkedEntity::entityState.offset, o.entityState);
  EXPECT_EQ(L::Pad::mouseOrbitBlock.offset, o.mouseOrbitBlock);
  // Sensitivity is compared by address, not by offset: it is a host global and belongs to no
  // object.
  EXPECT_EQ(L::mouseSensitivity.address, o.mouseSensitivity);
}

// The address is checked for title V alone, as title 3 declares no such setting.
TEST(FollowLayoutTest, OnlyTitleVHasAnInvertLookSetting) {
  EXPECT_FALSE(Title3Layout::kHostInvertLook);
  EXPECT_TRUE(TitleVLayout::kHostInvertLook);
  EXPECT_EQ(TitleVLayout::invertLook.address, follow_test::kTitleVOffsets.invertLook);
}

// Fixes only the difference between the titles, so a change to one count must be matched in the
// other.
TEST(FollowLayoutTest, TitleVPassesOneMoreLineOfSightFlag) {
  EXPECT_EQ(TitleVLayout::kLineOfSightFlagWords, Title3Layout::kLineOfSightFlagWords + 1);
}

}  // namespace
