#include "camera_plugin/angle_wrap.h"

#include <bit>
#include <cstdint>
#include <limits>

namespace orvane {

namespace {

constexpr float kPi = 3.14159274f;
constexpr float kTwoPi = 6.28318548f;

// The float 2 pi is 13176795 x 2^-21: its 24-bit significand and the weight of its last bit.
constexpr uint32_t kTwoPiUnits = 13176795;
constexpr int kTwoPiUnitExponent = -21;
static_assert(kTwoPi == static_cast<float>(kTwoPiUnits) / (1 << 21));

constexpr uint32_t kFractionMask = 0x007FFFFF;
constexpr uint32_t kHiddenBit = 0x00800000;
constexpr int kFractionBits = 23;
constexpr int kExponentBias = 127;

// Sign and exponent of a float: equal for two floats of one binade.
uint32_t BinadeOf(float x) {
  return std::bit_cast<uint32_t>(x) & ~kFractionMask;
}

// How many last-bit units a float of a positive binade lies above the binade's lower end.
uint32_t UnitsAboveBinadeStart(float x) {
  return std::bit_cast<uint32_t>(x) & kFractionMask;
}

// Whether the loop still subtracts: d >= pi, or d > pi when pi itself is left as it is.
bool StillAbovePi(float x, bool piStays) {
  return piStays ? x > kPi : x >= kPi;
}

// The exact remainder of a positive finite x modulo the float 2 pi, in [0, 2 pi). Both are whole
// multiples of 2^-21 here (x is above 2^27), so the remainder is a whole number of those units
// below kTwoPiUnits, which a float holds exactly.
float ExactRemainder(float x) {
  const uint32_t bits = std::bit_cast<uint32_t>(x);
  const uint64_t significand = (bits & kFractionMask) | kHiddenBit;
  const int exponent = static_cast<int>(bits >> kFractionBits) - kExponentBias - kFractionBits;
  // x = significand x 2^exponent = significand x 2^(exponent + 21) units of 2^-21.
  uint64_t scale = 1;
  for (int i = 0; i < exponent - kTwoPiUnitExponent; ++i) scale = (scale * 2) % kTwoPiUnits;
  const uint64_t units = (significand % kTwoPiUnits) * scale % kTwoPiUnits;
  return static_cast<float>(units) / static_cast<float>(1 << -kTwoPiUnitExponent);
}

// From `next`, the loop's value one step after x, takes as many further steps at once as stay
// safely inside next's binade. Inside one binade every subtraction of 2 pi rounds the same way,
// so those steps all take off the same amount, measured from the first of them; the last one or
// two steps before the binade's lower end are left to the loop. (In [8, 16), where a step is a
// rounding tie and depends on the last bit, the binade is too narrow for any step to be taken
// together: the loop takes each one.)
float StepsWithinBinade(float x, float next) {
  if (BinadeOf(next) != BinadeOf(x)) return next;
  const float after = next - kTwoPi;
  if (BinadeOf(after) != BinadeOf(next)) return after;
  const uint32_t step = UnitsAboveBinadeStart(next) - UnitsAboveBinadeStart(after);
  const uint32_t steps = UnitsAboveBinadeStart(after) / step;
  if (steps < 2) return after;
  return std::bit_cast<float>(std::bit_cast<uint32_t>(after) - (steps - 1) * step);
}

// "while x >= pi (x > pi when piStays): x -= 2 pi" for a positive finite x, as the float loop
// computes it, in a bounded number of steps.
float SubtractTurns(float x, bool piStays) {
  while (StillAbovePi(x, piStays)) {
    const float next = x - kTwoPi;
    // Where a step changes nothing the loop would never end; the exact remainder ends it.
    x = next == x ? ExactRemainder(x) : StepsWithinBinade(x, next);
  }
  return x;
}

}  // namespace

float WrapAngleDifference(float d) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  if (d == kInfinity || d == -kInfinity) return 0.0f;
  if (d >= kPi) return SubtractTurns(d, false);
  if (d < -kPi) {
    // The mirror image: "while d < -pi, d += 2 pi" is the loop above on -d, leaving pi as it is.
    // Adding 2 pi that lands on 0 gives +0, which negating the mirror's +0 would not.
    const float mirrored = SubtractTurns(-d, true);
    return mirrored == 0.0f ? 0.0f : -mirrored;
  }
  return d;
}

}  // namespace orvane
