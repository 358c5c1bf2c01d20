// Camera math of the follow update: the heading of a planar direction, the
// camera frame rebuild, and the small numeric idioms the phases share.
//
// Numbers: stored values and plain arithmetic are single precision, in the
// order written. Every transcendental function gets its float arguments
// widened to double and its result narrowed to float before further use,
// unless a function below says otherwise. The camera's path depends on these
// exact roundings, so none of this may be "simplified".
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "camera_plugin/follow/title_binding.h"
#include "camera_plugin/follow/vec3.h"

namespace orvane {

// ---- Constants -------------------------------------------------------------

inline constexpr float kPi = 3.1415927f;
inline constexpr float kMinusPi = -3.1415927f;
inline constexpr float kHalfPi = 1.5707964f;
inline constexpr float kThreeHalfPi = 4.712389f;
inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kSnapThreshold = 0.0001f;  // also the nudge of a vertical front
inline constexpr float kDegreesToRadians = 0.017453292f;

static_assert(std::bit_cast<uint32_t>(kPi) == 0x40490FDB);
static_assert(std::bit_cast<uint32_t>(kMinusPi) == 0xC0490FDB);
static_assert(std::bit_cast<uint32_t>(kHalfPi) == 0x3FC90FDB);
static_assert(std::bit_cast<uint32_t>(kThreeHalfPi) == 0x4096CBE4);
static_assert(std::bit_cast<uint32_t>(kTwoPi) == 0x40C90FDB);
static_assert(std::bit_cast<uint32_t>(kSnapThreshold) == 0x38D1B717);

// ---- Double-precision evaluation, narrowed -------------------------------

// sqrt of a float, evaluated in double and narrowed.
inline float NarrowSqrt(float x) {
  return static_cast<float>(std::sqrt(static_cast<double>(x)));
}

// Two-argument arc tangent of y over x, evaluated in double and narrowed.
inline float NarrowAtan2(float y, float x) {
  return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

// sin of a float, evaluated in double and narrowed.
inline float NarrowSin(float x) {
  return static_cast<float>(std::sin(static_cast<double>(x)));
}

// cos of a float, evaluated in double and narrowed.
inline float NarrowCos(float x) {
  return static_cast<float>(std::cos(static_cast<double>(x)));
}

// asin of a float, evaluated in double and narrowed.
inline float NarrowAsin(float x) {
  return static_cast<float>(std::asin(static_cast<double>(x)));
}

// tan of a float, evaluated in double and narrowed.
inline float NarrowTan(float x) {
  return static_cast<float>(std::tan(static_cast<double>(x)));
}

// base raised to a float power, evaluated in double and narrowed.
inline float NarrowPow(float base, float exponent) {
  return static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
}

// ---- Headings and angles ---------------------------------------------------

// The arc tangent of r the heading uses: atan2(r, 1) in double, narrowed.
inline float HeadingAtan(float r) {
  return NarrowAtan2(r, 1.0f);
}

// Counter-clockwise angle of (x, y) from +x, in [0, 2π]. Zero components take
// the "not positive" branch, so (1, 0) answers 2π; only (0, 0) answers 0.
inline float HeadingFromComponents(float x, float y) {
  if (x == 0.0f && y == 0.0f) return 0.0f;
  if (std::fabs(y) > std::fabs(x)) {
    const float r = x / y;
    if (y > 0.0f) return x > 0.0f ? kHalfPi - HeadingAtan(r) : kHalfPi + HeadingAtan(-r);
    return x > 0.0f ? kThreeHalfPi + HeadingAtan(-r) : kThreeHalfPi - HeadingAtan(r);
  }
  const float r = y / x;
  if (y > 0.0f) return x > 0.0f ? HeadingAtan(r) : kPi - HeadingAtan(-r);
  return x > 0.0f ? kTwoPi - HeadingAtan(-r) : kPi + HeadingAtan(r);
}

// One wrap step towards [−π, π]; values beyond ±3π stay outside on purpose.
inline float WrapAngle(float a) {
  if (a < kMinusPi) return a + kTwoPi;
  if (a > kPi) return a - kTwoPi;
  return a;
}

// One step that brings an angle within π of a reference angle.
inline float UnwrapNear(float a, float reference) {
  if (a > reference + kPi) return a - kTwoPi;
  if (a < reference - kPi) return a + kTwoPi;
  return a;
}

// Moves current towards target by at most maxStep.
inline float StepToward(float current, float target, float maxStep) {
  const float d = target - current;
  if (d > maxStep) return current + maxStep;
  if (d < -maxStep) return current - maxStep;
  return target;
}

// Blends value towards input; base is the share of value kept per time-step unit.
inline float TimeStepBlend(float value, float input, float base, float dt) {
  const float k = NarrowPow(base, dt);
  return k * value + (1.0f - k) * input;
}

// Zero for a value too small to matter, so a speed settles instead of creeping.
inline float SnapSmall(float v) {
  return std::fabs(v) < kSnapThreshold ? 0.0f : v;
}

// Holds v at last frame's value when it moved by less than the snap threshold,
// then remembers it; previous starts far away so the first frame never snaps.
inline void SnapToPrevious(float& v, float& previous) {
  if (std::fabs(previous - v) < kSnapThreshold) v = previous;
  previous = v;
}

// Unit direction from the camera towards the target for an azimuth and an
// elevation; the products stay in double until each component is narrowed.
inline Vec3 DirectionFromAngles(float azimuth, float elevation) {
  const double cosElevation = std::cos(static_cast<double>(elevation));
  return {static_cast<float>(-(std::cos(static_cast<double>(azimuth)) * cosElevation)),
          static_cast<float>(-(std::sin(static_cast<double>(azimuth)) * cosElevation)),
          static_cast<float>(std::sin(static_cast<double>(elevation)))};
}

// ---- Lengths ---------------------------------------------------------------

// Length of a vector: squares summed in float, root in double, narrowed.
inline float Length(Vec3 v) {
  return NarrowSqrt(LengthSquared(v));
}

// Distance between two points.
inline float Distance(Vec3 a, Vec3 b) {
  return Length(a - b);
}

// Distance of point p from the line through origin along the unit vector axis.
inline float DistanceFromAxis(Vec3 p, Vec3 origin, Vec3 axis) {
  const Vec3 d = p - origin;
  const float t = Dot(d, axis);
  return Length(d - axis * t);
}

// Scales v to unit length by the reciprocal of its length; a vector with no
// length gets x = 1 and keeps its other components.
inline Vec3 NormaliseOrUnitX(Vec3 v) {
  const float squared = LengthSquared(v);
  if (!(squared > 0.0f)) return {1.0f, v.y, v.z};
  const float scale = 1.0f / NarrowSqrt(squared);
  return v * scale;
}

// Divides v by its length; a vector with no length gets x = 1 and keeps the rest.
inline Vec3 DivideByLengthOrUnitX(Vec3 v) {
  const float squared = LengthSquared(v);
  if (!(squared > 0.0f)) return {1.0f, v.y, v.z};
  const float length = NarrowSqrt(squared);
  return {v.x / length, v.y / length, v.z / length};
}

// Cross product a × b by the general formula.
inline Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// ---- The camera frame ------------------------------------------------------

// A camera's view direction and up vector.
struct CameraBasis {
  Vec3 front;
  Vec3 up;
};

// Normalises front and makes world up perpendicular to it. A vertical front
// is nudged off the axis first, which decides where the horizontal up points;
// the nudged front is left slightly longer than one.
inline CameraBasis RebuildCameraBasis(Vec3 front) {
  constexpr Vec3 kWorldUp{0.0f, 0.0f, 1.0f};
  front = NormaliseOrUnitX(front);
  if (front.x == 0.0f && front.y == 0.0f) {
    front.x = kSnapThreshold;
    front.y = kSnapThreshold;
  }
  const Vec3 right = DivideByLengthOrUnitX(Cross(front, kWorldUp));
  return {front, Cross(right, front)};
}

// Rebuilds the frame of a host camera-mode record in place.
template <class Layout>
inline void RebuildCameraBasis(uint8_t* mode) {
  using Mode = typename Layout::Mode;
  const CameraBasis basis = RebuildCameraBasis(ReadField(mode, Mode::front));
  WriteField(mode, Mode::front, basis.front);
  WriteField(mode, Mode::up, basis.up);
}

// ---- Screen ----------------------------------------------------------------

// Title 3's screen aspect, taken once: later resolution changes are not seen.
inline uint8_t aspectRatioCached = 0;
inline float cachedAspectRatio = 0.0f;

// The screen's aspect value as the title keeps it.
template <class Layout>
inline float ScreenAspect() {
  if constexpr (Layout::kAspectFromScreenSize) {
    if (aspectRatioCached == 0) {
      cachedAspectRatio = static_cast<float>(ReadGlobal(Layout::screenWidth)) /
                          static_cast<float>(ReadGlobal(Layout::screenHeight));
      aspectRatioCached = 1;
    }
    return cachedAspectRatio;
  } else {
    return ReadGlobal(Layout::aspectRatio);
  }
}

// Half the near plane's width per unit of near-clip distance, plus 10 %.
template <class Layout>
inline float ViewHalfWidth(float fieldOfView) {
  const float t = NarrowTan(fieldOfView * kDegreesToRadians * 0.5f);
  return (ScreenAspect<Layout>() * t) * 1.1f;
}

}  // namespace orvane
