// The simulated host's own functions, entered from the image's entry stubs
// with the host's call forms, and what they answer and record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hostsim {

// One call of a host function, with the object (member calls) and the
// argument words as they arrived.
struct HostCall {
  std::string name;
  uint32_t object = 0;
  std::vector<uint32_t> args;
};

// What the host's functions answer and what they have seen.
struct HostState {
  // Pad answers: the four look controls, the orbit stick and the steering stick.
  uint8_t padQuery[4] = {0, 0, 0, 0};
  int16_t orbitX = 0;
  int16_t orbitY = 0;
  int16_t steer = 0;

  // Calls of the host functions behind the plug-in's thunks, in order.
  std::vector<HostCall> calls;

  // The host's own routines that the hooks replace or chain to.
  int hostFollowUpdates = 0;
  std::vector<uint32_t> lastHostFollowArgs;  // object, then the four stack words
  int hostSmoothings = 0;
  int binderTargetCalls = 0;
  int foreignBinderCalls = 0;
};

HostState& Host();
void ResetHostState();

// Values the host's binder targets return, so a test can tell them apart.
constexpr uint32_t kBinderTargetResult = 0x600DB1D5;
constexpr uint32_t kForeignBinderResult = 0x0F0E1617;

// Code addresses of the simulated functions, for the image's entry stubs.
struct SimFunctions {
  uint32_t padQuery[4];
  uint32_t padOrbitX;
  uint32_t padOrbitY;
  uint32_t padSteer;
  uint32_t lineOfSight;
  uint32_t sphereTest;
  uint32_t waterLevelAt;
  uint32_t setNearClip;
  uint32_t notifyTurret;
  uint32_t matrixAttach;
  uint32_t matrixUpdate;
  uint32_t hostFollowUpdate;
  uint32_t hostSmoothAngle;
  uint32_t binderTarget;
  uint32_t foreignBinderTarget;
};
const SimFunctions& SimFunctionAddresses();

}  // namespace hostsim
