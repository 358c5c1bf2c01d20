// The orbit phase's stick response in-process, for every stick value: the
// call-site tests see it only through the angle speeds, to a tolerance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "camera_plugin/follow/follow_update.h"
#include "tests/camera/follow_test_support.h"

namespace {

using follow_test::Bits;
using follow_test::FakeHost;
using follow_test::FollowScene;
using follow_test::scripted;
using orvane::Title3Layout;
using orvane::TitleVLayout;

// |v|·(s·axisScale)·v·0.007·0.007, every product in double, narrowed at the
// end; s is the field of view times 0.0125 in float, 0.007 the float widened.
float RuleResponse(double v, float fieldOfView, double axisScale) {
  const double unit = static_cast<double>(0.007f);
  const float s = fieldOfView * 0.0125f;
  return static_cast<float>(std::fabs(v) * (static_cast<double>(s) * axisScale) * v * unit * unit);
}

template <class Layout>
class FollowOrbitTest : public ::testing::Test {};
using Layouts = ::testing::Types<Title3Layout, TitleVLayout>;
TYPED_TEST_SUITE(FollowOrbitTest, Layouts);

// The yaw value is minus the horizontal axis (so a centred stick gives −0),
// the pitch value the vertical one; the scales are the doubles 0.071428575
// and 0.042857144.
TYPED_TEST(FollowOrbitTest, EveryStickValueGetsTheQuadraticResponseToTheBit) {
  FollowScene<TypeParam> scene;  // maps title V's invert-look byte, left clear
  for (const float fieldOfView : {70.0f, 85.5f, 100.0f}) {
    for (int value = -128; value <= 127; ++value) {
      scripted.orbitX = static_cast<int16_t>(value);
      scripted.orbitY = static_cast<int16_t>(value);
      const orvane::OrbitInput input = orvane::ReadPadInput<TypeParam, FakeHost>(fieldOfView);
      ASSERT_EQ(Bits(input.yaw),
                Bits(RuleResponse(-static_cast<double>(value), fieldOfView, 0.071428575)))
          << "horizontal " << value << ", field of view " << fieldOfView;
      ASSERT_EQ(Bits(input.pitch), Bits(RuleResponse(value, fieldOfView, 0.042857144)))
          << "vertical " << value << ", field of view " << fieldOfView;
    }
  }
}

}  // namespace
