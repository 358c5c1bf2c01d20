// The host's vector: three single-precision floats x, y, z, world z up.
//
// Every operator works component by component in float, so an expression
// written with them keeps the order of operations it is written in.
#pragma once

namespace orvane {

struct Vec3 {
  float x;
  float y;
  float z;
};
static_assert(sizeof(Vec3) == 12, "the host stores a vector as three packed floats");

// Component-wise sum.
inline Vec3 operator+(Vec3 a, Vec3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}

// Component-wise difference.
inline Vec3 operator-(Vec3 a, Vec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// Each component times a scalar.
inline Vec3 operator*(Vec3 v, float s) {
  return {v.x * s, v.y * s, v.z * s};
}

// Dot product summed x, y first, then z: (ax·bx + ay·by) + az·bz.
inline float Dot(Vec3 a, Vec3 b) {
  return (a.x * b.x + a.y * b.y) + a.z * b.z;
}

// Squared length, summed in the same order as Dot.
inline float LengthSquared(Vec3 v) {
  return Dot(v, v);
}

}  // namespace orvane
