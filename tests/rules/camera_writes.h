// What the camera plug-in writes into each supported title at start-up, in order: the
// smoothing routine's jump, the follow-camera, orbit-axis and binder call targets, and title
// V's zoom-distance table as float bits.
#pragma once

#include <cstdint>
#include <vector>

#include "host_sim/plugins/plugin_symbols.h"

namespace rules {

// One host write: a 5-byte jump, a 4-byte call target, or a float.
struct CameraWrite {
  uint32_t address;
  enum { Jump, Call, Float } kind;
  const char* function;  // the plug-in's symbol a jump or call lands on
  uint32_t bits;         // a float's bits
};

inline std::vector<CameraWrite> Title3Writes() {
  namespace s = hostsim::symbols;
  return {
      {0x456F40, CameraWrite::Jump, s::kSmoothAngle, 0},
      {0x459A55, CameraWrite::Call, s::kEnterFollowTitle3, 0},
      {0x459B37, CameraWrite::Call, s::kEnterFollowTitle3, 0},
      {0x52260F, CameraWrite::Call, s::kGuardOrbitAxisY, 0},
      {0x53D629, CameraWrite::Call, s::kGuardOrbitAxisX, 0},
      {0x5225D3, CameraWrite::Call, s::kGuardOrbitAxisX, 0},
      {0x48BFB1, CameraWrite::Call, s::kBindDebugMenu, 0},
  };
}

inline std::vector<CameraWrite> TitleVWrites() {
  namespace s = hostsim::symbols;
  std::vector<CameraWrite> writes = {
      {0x4864E3, CameraWrite::Jump, s::kSmoothAngle, 0},
      {0x483B3C, CameraWrite::Call, s::kEnterFollowTitleV, 0},
      {0x483B7A, CameraWrite::Call, s::kEnterFollowTitleV, 0},
      {0x483C3D, CameraWrite::Call, s::kEnterFollowTitleV, 0},
      {0x57ABAF, CameraWrite::Call, s::kGuardOrbitAxisY, 0},
      {0x57AB73, CameraWrite::Call, s::kGuardOrbitAxisX, 0},
      {0x5865B9, CameraWrite::Call, s::kGuardOrbitAxisX, 0},
  };
  const uint32_t zoomBits[15] = {0xBF800000, 0xBE4CCCCD, 0xC04CCCCD, 0x3D4CCCCD, 0xC01A3D71,
                                 0x40000000, 0x400CCCCD, 0x3FD33333, 0x4039999A, 0x40CFAE14,
                                 0x40C00000, 0x40C00000, 0x417E6666, 0x417E6666, 0x41700000};
  for (uint32_t i = 0; i < 15; ++i) {
    writes.push_back({0x68AB70 + 4 * i, CameraWrite::Float, nullptr, zoomBits[i]});
  }
  writes.push_back({0x4A4C03, CameraWrite::Call, s::kBindDebugMenu, 0});
  return writes;
}

}  // namespace rules
