// Numbers as the follow camera forms them, for working out expected values in
// the call-site tests: stored values and plain arithmetic in single
// precision, every transcendental function in double on widened arguments and
// narrowed before further use.
#pragma once

#include <cmath>

#include "host_sim/core/host_scene.h"

namespace follow_callsite {

using hostsim::Vec3;

inline constexpr float kPi = 3.1415927f;
inline constexpr float kHalfPi = 1.5707964f;
inline constexpr float kTwoPi = 6.2831855f;

// ---- Transcendental functions, in double then narrowed ----------------------

inline float Sqrt(float x) {
  return static_cast<float>(std::sqrt(static_cast<double>(x)));
}
inline float Atan2(float y, float x) {
  return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
inline float Sin(float x) {
  return static_cast<float>(std::sin(static_cast<double>(x)));
}
inline float Cos(float x) {
  return static_cast<float>(std::cos(static_cast<double>(x)));
}
inline float Asin(float x) {
  return static_cast<float>(std::asin(static_cast<double>(x)));
}
inline float Pow(float base, float exponent) {
  return static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
}

// ---- Vectors, in float ---------------------------------------------------------

inline Vec3 Sub(const Vec3& a, const Vec3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline Vec3 Add(const Vec3& a, const Vec3& b) {
  return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
inline Vec3 Scale(const Vec3& v, float s) {
  return {v[0] * s, v[1] * s, v[2] * s};
}
inline float Dot(const Vec3& a, const Vec3& b) {
  return (a[0] * b[0] + a[1] * b[1]) + a[2] * b[2];
}
// The square root of the float dot product, in double then narrowed.
inline float Length(const Vec3& v) {
  return Sqrt(Dot(v, v));
}
// The normalisation rule: times 1 / length; a vector of no length gets x = 1.
inline Vec3 Unit(const Vec3& v) {
  const float squared = Dot(v, v);
  if (!(squared > 0.0f)) return {1.0f, v[1], v[2]};
  return Scale(v, 1.0f / Sqrt(squared));
}
// Cross product by the general formula.
inline Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// The point `distance` from `from` towards `to`.
inline Vec3 PointToward(const Vec3& from, const Vec3& to, float distance) {
  return Add(from, Scale(Unit(Sub(to, from)), distance));
}

// ---- Angles ----------------------------------------------------------------------

// Unit view direction for an azimuth and an elevation, products in double.
inline Vec3 Direction(float beta, float alpha) {
  const double cosAlpha = std::cos(static_cast<double>(alpha));
  return {static_cast<float>(-(std::cos(static_cast<double>(beta)) * cosAlpha)),
          static_cast<float>(-(std::sin(static_cast<double>(beta)) * cosAlpha)),
          static_cast<float>(std::sin(static_cast<double>(alpha)))};
}

// The camera azimuth that looks along a horizontal direction.
inline float AzimuthAlong(float x, float y) {
  return Atan2(-x, y) - kHalfPi;
}

// One wrap step towards [-pi, pi].
inline float WrapAngle(float a) {
  if (a < -kPi) return a + kTwoPi;
  if (a > kPi) return a - kTwoPi;
  return a;
}

// A speed below the snap threshold is zero.
inline float Snapped(float v) {
  return std::fabs(v) < 0.0001f ? 0.0f : v;
}

}  // namespace follow_callsite
