// Checks over every float that back entries of scripts/mutants-equivalent.txt marked
// "every float". Build and run it with both compilers of the plug-ins, as they are built:
//   g++ -m32 -O2 -msse2 -mfpmath=sse -ffp-contract=off -std=c++20 -I. \
//       scripts/mutants-float-check.cpp -o build/mutants-float-check && build/mutants-float-check
//   i686-w64-mingw32-g++ -O2 -msse2 -mfpmath=sse -ffp-contract=off -std=c++20 -static -I. \
//       scripts/mutants-float-check.cpp -o build/mutants-float-check.exe &&
//       wine build/mutants-float-check.exe
// It prints each check with the number of floats that break it; 0 everywhere holds the entries.
#include <bit>
#include <cstdint>
#include <cstdio>

#include "camera_plugin/follow/camera_math.h"

namespace {

// The heading's branches pair kHalfPi - HeadingAtan(r) with kHalfPi + HeadingAtan(-r) (and
// likewise about 3π/2): both are the same float for every r exactly when the arc tangent is
// odd to the bit, since a - b and a + (-b) round alike.
uint64_t OddArcTangentBreaks() {
  uint64_t breaks = 0;
  for (uint64_t bits = 0; bits <= 0xFFFFFFFFu; ++bits) {
    const float r = std::bit_cast<float>(static_cast<uint32_t>(bits));
    if (r != r) continue;  // NaN: no heading divides to it from finite components
    if (std::bit_cast<uint32_t>(orvane::HeadingAtan(-r)) !=
        std::bit_cast<uint32_t>(-orvane::HeadingAtan(r))) {
      ++breaks;
    }
  }
  return breaks;
}

// No float widens to exactly the double 0.1, so "<" and "<=" against it never disagree.
uint64_t FloatsEqualToDoubleTenth() {
  uint64_t equal = 0;
  for (uint64_t bits = 0; bits <= 0xFFFFFFFFu; ++bits) {
    if (static_cast<double>(std::bit_cast<float>(static_cast<uint32_t>(bits))) == 0.1) ++equal;
  }
  return equal;
}

}  // namespace

int main() {
  const uint64_t odd = OddArcTangentBreaks();
  std::printf("HeadingAtan(-r) == -HeadingAtan(r): %llu floats break it\n",
              static_cast<unsigned long long>(odd));
  const uint64_t tenth = FloatsEqualToDoubleTenth();
  std::printf("float widened == 0.1: %llu floats\n", static_cast<unsigned long long>(tenth));
  return odd == 0 && tenth == 0 ? 0 : 1;
}
