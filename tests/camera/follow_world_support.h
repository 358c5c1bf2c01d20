// Checks shared by the tests that put the followed car into the host's world
// and run abnormal frames: points along a line, whether the camera's
// fields are finite, and whether its frame is the one rebuilt from where it
// ended up (unit view towards the target, world up made square to it).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "tests/camera/follow_callsite_support.h"

namespace follow_callsite {

// The point a fraction t of the way from a to b.
inline Vec3 Along(const Vec3& a, const Vec3& b, double t) {
  return {static_cast<float>(a[0] + (static_cast<double>(b[0]) - a[0]) * t),
          static_cast<float>(a[1] + (static_cast<double>(b[1]) - a[1]) * t),
          static_cast<float>(a[2] + (static_cast<double>(b[2]) - a[2]) * t)};
}

inline bool IsFinite(const Vec3& v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// The camera fields the host renders with and the orbit state, all finite.
inline void ExpectFiniteCamera(const hostsim::HostRecord& mode) {
  for (const char* field : {"source", "front", "up", "targetPosition"}) {
    EXPECT_TRUE(IsFinite(mode.GetVec(field))) << field;
  }
  for (const char* field :
       {"fieldOfView", "alpha", "beta", "alphaSpeed", "betaSpeed", "followDistance"}) {
    EXPECT_TRUE(std::isfinite(mode.Get<float>(field))) << field;
  }
}

// `front` is the unit direction from `source` to `targetPosition`, and `up`
// is world up made square to it: unit, at right angles to the view, with no
// roll (its horizontal part lies along the view's).
inline void ExpectSoundBasis(const hostsim::HostRecord& mode, double tolerance = 1e-5) {
  const Vec3 front = mode.GetVec("front");
  const Vec3 up = mode.GetVec("up");
  const Vec3 look = Unit(Sub(mode.GetVec("targetPosition"), mode.GetVec("source")));
  for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(front[axis], look[axis], tolerance) << axis;
  const double fz = look[2];
  const Vec3 expectedUp =
      Unit({static_cast<float>(-fz * look[0]), static_cast<float>(-fz * look[1]),
            static_cast<float>(1.0 - fz * fz)});
  for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(up[axis], expectedUp[axis], tolerance) << axis;
  EXPECT_NEAR(Length(up), 1.0, tolerance);
  EXPECT_NEAR(Dot(up, front), 0.0, tolerance);
}

}  // namespace follow_callsite
