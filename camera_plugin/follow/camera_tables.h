// Constant tables of the follow camera: the per-class parameters, the zoom
// distances and the alpha offsets. Values whose exact bits matter are pinned
// below, because a decimal that is "close enough" changes the camera's path.
#pragma once

#include <bit>
#include <cstdint>

namespace orvane {

constexpr int kVehicleClassCount = 8;
constexpr int kZoomClassCount = 5;
constexpr int kZoomStepCount = 3;  // zoom steps 1, 2, 3

// How one vehicle class follows: distance and height first, then the angles.
struct FollowClassParams {
  float raiseFactor;        // the followed point rises by raiseFactor·raiseHeight − raiseOffset
  float baseDistance;       // first term of the camera distance
  float raiseOffset;        // subtracted from the raise; only a positive raise lifts
  float minDistanceFactor;  // times the size term: the distance the anchor cap never goes below
  float minLagDistance;     // least distance of the lag point
  float pitchSmoothing;     // fraction of the pitch gap left after one time-step unit
  float maxPitchStep;       // largest automatic pitch step per time-step unit
  float orbitSmoothing;     // smoothing base of both angle speeds
  float maxOrbitSpeed;      // bound on the wanted angle speeds
  float headingGain;        // how strongly sideways speed turns the camera to the travel direction
  float maxHeadingStep;     // largest heading turn per time-step unit
  float orbitInputGain;     // scale of the player's orbit input
  float pitchUpLimit;       // highest alpha (unless the slope rule replaces it)
  float pitchDownLimit;     // lowest alpha is minus this
};
static_assert(sizeof(FollowClassParams) == 14 * sizeof(float));

// One row per vehicle class 0-7.
inline constexpr FollowClassParams kFollowClassParams[kVehicleClassCount] = {
    {1.3f, 1.0f, 0.4f, 10.0f, 15.0f, 0.5f, 1.0f, 0.85f, 0.2f, 0.075f, 0.05f, 0.8f, 0.7854f,
     1.5533f},
    {1.1f, 1.0f, 0.1f, 10.0f, 11.0f, 0.5f, 1.0f, 0.85f, 0.2f, 0.075f, 0.05f, 0.75f, 0.7854f,
     1.5533f},
    {1.1f, 1.0f, 0.2f, 10.0f, 15.0f, 0.05f, 0.05f, 0.9f, 0.05f, 0.01f, 0.05f, 1.0f, 0.17453294f,
     1.2217305f},
    {1.1f, 3.5f, 0.2f, 10.0f, 25.0f, 0.5f, 1.0f, 0.75f, 0.1f, 0.005f, 0.2f, 1.0f, 1.553343f,
     1.553343f},
    {0.9f, 1.0f, 0.1f, 10.0f, 15.0f, 0.5f, 1.0f, 0.9f, 0.05f, 0.005f, 0.05f, 1.0f, -0.2f,
     1.2217305f},
    {1.1f, 1.0f, 0.2f, 10.0f, 5.0f, 0.5f, 1.0f, 0.75f, 0.1f, 0.005f, 0.2f, 1.0f, 0.7854f, 1.5533f},
    {1.1f, 1.0f, 0.2f, 10.0f, 5.0f, 0.5f, 1.0f, 0.75f, 0.1f, 0.005f, 0.2f, 1.0f, 0.34906587f,
     1.2217305f},
    {1.3f, 1.0f, 0.4f, 10.0f, 15.0f, 0.5f, 1.0f, 0.85f, 0.2f, 0.075f, 0.05f, 0.8f, -0.18f, 0.7f},
};

// The pitch limits are tuned decimals, not radians of round angles: 0.7854 is
// deliberately not the float nearest pi/4.
static_assert(std::bit_cast<uint32_t>(kFollowClassParams[0].pitchUpLimit) == 0x3F490FF9);
static_assert(std::bit_cast<uint32_t>(kFollowClassParams[0].pitchDownLimit) == 0x3FC6D289);
static_assert(std::bit_cast<uint32_t>(kFollowClassParams[2].pitchUpLimit) == 0x3E32B8C3);
static_assert(std::bit_cast<uint32_t>(kFollowClassParams[2].pitchDownLimit) == 0x3F9C61AA);
static_assert(std::bit_cast<uint32_t>(kFollowClassParams[3].pitchUpLimit) == 0x3FC6D3F2);
static_assert(std::bit_cast<uint32_t>(kFollowClassParams[6].pitchUpLimit) == 0x3EB2B8C3);
static_assert(std::bit_cast<uint32_t>(kFollowClassParams[7].pitchUpLimit) == 0xBE3851EC);
static_assert(std::bit_cast<uint32_t>(kFollowClassParams[7].pitchDownLimit) == 0x3F333333);

// Zoom-distance terms: rows are zoom steps 1-3, columns zoomClass 0-4. Title 3
// interpolates it; the entry writes the same 15 floats, row by row, into
// title V's own table at start-up.
inline constexpr float ZoomDistanceTable[kZoomStepCount][kZoomClassCount] = {
    {-1.0f, -0.2f, -3.2f, 0.05f, -2.41f},
    {2.0f, 2.2f, 1.65f, 2.9f, 6.49f},
    {6.0f, 6.0f, 15.9f, 15.9f, 15.0f},
};
static_assert(sizeof(ZoomDistanceTable) == 15 * sizeof(float), "15 floats, row after row");

// The bit patterns title V receives, in the order they are written.
// clang-format off
inline constexpr uint32_t kZoomDistanceTableBits[kZoomStepCount * kZoomClassCount] = {
    0xBF800000, 0xBE4CCCCD, 0xC04CCCCD, 0x3D4CCCCD, 0xC01A3D71,
    0x40000000, 0x400CCCCD, 0x3FD33333, 0x4039999A, 0x40CFAE14,
    0x40C00000, 0x40C00000, 0x417E6666, 0x417E6666, 0x41700000,
};
// clang-format on

// Whether every table float has its pinned pattern.
constexpr bool ZoomDistanceTableHasPinnedBits() {
  for (int i = 0; i < kZoomStepCount * kZoomClassCount; ++i) {
    const float value = ZoomDistanceTable[i / kZoomClassCount][i % kZoomClassCount];
    if (std::bit_cast<uint32_t>(value) != kZoomDistanceTableBits[i]) return false;
  }
  return true;
}
static_assert(ZoomDistanceTableHasPinnedBits());

// The pitch offset per zoom step and zoomClass; one table set per setting of
// "Use LCS alpha angles".
using AlphaOffsetSet = float[kZoomStepCount][kZoomClassCount];

struct AlphaOffsetTables {
  AlphaOffsetSet standard;
  AlphaOffsetSet lcs;  // differs from the standard set only at zoomClass 0
};

inline constexpr AlphaOffsetTables kAlphaOffsetTables = {
    .standard = {{0.08f, 0.08f, 0.15f, 0.08f, 0.08f},
                 {0.07f, 0.08f, 0.3f, 0.08f, 0.08f},
                 {0.055f, 0.05f, 0.15f, 0.06f, 0.08f}},
    .lcs = {{0.12f, 0.08f, 0.15f, 0.08f, 0.08f},
            {0.1f, 0.08f, 0.3f, 0.08f, 0.08f},
            {0.065f, 0.05f, 0.15f, 0.06f, 0.08f}},
};

static_assert(std::bit_cast<uint32_t>(kAlphaOffsetTables.standard[0][0]) == 0x3DA3D70A);  // 0.08
static_assert(std::bit_cast<uint32_t>(kAlphaOffsetTables.standard[1][0]) == 0x3D8F5C29);  // 0.07
static_assert(std::bit_cast<uint32_t>(kAlphaOffsetTables.standard[2][0]) == 0x3D6147AE);  // 0.055
static_assert(std::bit_cast<uint32_t>(kAlphaOffsetTables.lcs[0][0]) == 0x3DF5C28F);       // 0.12
static_assert(std::bit_cast<uint32_t>(kAlphaOffsetTables.lcs[1][0]) == 0x3DCCCCCD);       // 0.1
static_assert(std::bit_cast<uint32_t>(kAlphaOffsetTables.lcs[2][0]) == 0x3D851EB8);       // 0.065
static_assert(std::bit_cast<uint32_t>(kAlphaOffsetTables.standard[2][1]) == 0x3D4CCCCD);  // 0.05
static_assert(std::bit_cast<uint32_t>(kAlphaOffsetTables.standard[2][3]) == 0x3D75C28F);  // 0.06
static_assert(std::bit_cast<uint32_t>(kAlphaOffsetTables.standard[0][2]) == 0x3E19999A);  // 0.15
static_assert(std::bit_cast<uint32_t>(kAlphaOffsetTables.standard[1][2]) == 0x3E99999A);  // 0.3

// Whether the two sets differ at zoomClass 0 only.
constexpr bool AlphaSetsDifferOnlyAtZoomClass0() {
  for (int step = 0; step < kZoomStepCount; ++step) {
    for (int c = 1; c < kZoomClassCount; ++c) {
      if (kAlphaOffsetTables.standard[step][c] != kAlphaOffsetTables.lcs[step][c]) return false;
    }
  }
  return true;
}
static_assert(AlphaSetsDifferOnlyAtZoomClass0());

}  // namespace orvane
