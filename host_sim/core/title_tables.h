// The simulated host's own description of the two supported titles: where
// their code, call sites, functions and globals lie. Kept apart from the
// plug-in's tables on purpose, so a wrong address in either fails a test.
#pragma once

#include <cstdint>
#include <vector>

namespace hostsim {

struct TitleTables {
  // Start-up code bytes: the title's own signature and the release probe.
  uint32_t signatureAddress;
  uint32_t signatureValue;
  uint32_t probeAddress;

  // The angle-smoothing routine (its first instruction).
  uint32_t smoothingRoutine;
  // Opcode addresses (E8) of the follow-camera calls, the orbit-axis calls
  // and the binder call.
  std::vector<uint32_t> followCalls;
  std::vector<uint32_t> orbitXCalls;
  std::vector<uint32_t> orbitYCalls;
  uint32_t binderCall;

  // Functions.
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

  // Globals.
  uint32_t pad;
  uint32_t timeStep;
  uint32_t mouseState;
  uint32_t mouseActiveFlag;
  uint32_t mouseCameraFlag;
  uint32_t renderCameraPointer;
  uint32_t turretNotifyTarget;
  uint32_t stampSource;
  uint32_t modelInfoTable;
  uint32_t lineOfSightIgnore;
  uint32_t sphereHitPoint;

  // The camera director and its array of camera-mode records.
  uint32_t camera;
  uint32_t modeArrayOffset;
  uint32_t modeRecordSize;

  // Where code ends and data begins, and (title V) read-only data.
  uint32_t codeEnd;
  uint32_t readOnlyEnd;
};

const TitleTables& Title3Tables();
const TitleTables& TitleVTables();

// Title V's "lcs." marker and its zoom-distance floats.
constexpr uint32_t kTitleVMarkerAddress = 0x68CFCC;
constexpr uint32_t kTitleVZoomTable = 0x68AB70;

// Probe locations of the further recognised releases 2, 3, 5 and 6.
constexpr uint32_t kRelease2Probe = 0x5C2135;
constexpr uint32_t kRelease3Probe = 0x5C6FD5;
constexpr uint32_t kRelease5Probe = 0x667C45;
constexpr uint32_t kRelease6Probe = 0x666BA5;

// Where the host's own routines behind the hooked calls live: the follow
// update the follow calls reach, and the binder call's target.
constexpr uint32_t kHostFollowUpdate3 = 0x459000;
constexpr uint32_t kHostFollowUpdateV = 0x483000;
constexpr uint32_t kHostBinderTarget3 = 0x48C400;
constexpr uint32_t kHostBinderTargetV = 0x4A5000;
// A second routine a test can point the binder call at, standing for a plug-in
// that redirected the call earlier.
constexpr uint32_t kForeignBinderTarget = 0x43F000;

}  // namespace hostsim
