// The wrap of an angle difference into [-pi, pi) that the angle smoothing uses.
#pragma once

namespace orvane {

// Brings an angle difference into [-pi, pi): "while d >= pi, d -= 2 pi; then while d < -pi,
// d += 2 pi", in single precision. Wherever that loop ends, the result is the loop's, bit for bit,
// but reached in a bounded number of steps. Where it would never end (above 2^27, a single
// precision subtraction of 2 pi changes nothing) the result is the exact remainder of d modulo
// the float 2 pi, brought into the same range. An infinite difference has no remainder and counts
// as no difference (0); NaN stays NaN.
float WrapAngleDifference(float d);

}  // namespace orvane
