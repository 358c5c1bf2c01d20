// Every host function and global the camera plug-in reaches, per title, and
// the typed thunks through which the plug-in calls the host's functions.
#pragma once

#include <cstdint>

#include "camera_plugin/host_memory.h"
#include "platform/win_api.h"

namespace orvane {

// The cached title probe: -1 before the probe, then 0 (unknown host) or the
// release 1-6 (1 = supported title-3 build, 4 = supported title-V build).
extern int32_t HostTitleRelease;

// Runs the probe once and caches its result in HostTitleRelease.
int32_t ProbeHostTitle();

// Releases 1-3 are the title-3 family, 4-6 the title-V family; 0 neither.
inline bool IsTitle3Family(int32_t release) {
  return static_cast<uint32_t>(release - 1) < 3;
}
inline bool IsTitleVFamily(int32_t release) {
  return static_cast<uint32_t>(release - 4) < 3;
}

// One host address per entry: the running title's, or 0 on any host that is
// not a supported build. Filled by static initialisation, then read-only.
struct HostAddressTable {
  // Functions (called through the thunks below).
  HostAddress padButtonQuery1;
  HostAddress padButtonQuery2;
  HostAddress padButtonQuery3;
  HostAddress padButtonQuery4;
  HostAddress padOrbitAxisX;
  HostAddress padOrbitAxisY;
  HostAddress padSteerAxis;
  HostAddress lineOfSight;
  HostAddress sphereTest;
  HostAddress waterLevelAt;
  HostAddress setCameraNearClip;
  HostAddress notifyTurretTurn;
  HostAddress matrixAttach;
  HostAddress matrixUpdate;
  // Data.
  HostAddress pad;                 // the player's pad object
  HostAddress timeStep;            // float: the frame time step
  HostAddress mouseState;          // float x at +0x8, float y at +0xC
  HostAddress mouseActiveFlag;     // byte
  HostAddress mouseCameraFlag;     // byte
  HostAddress renderCamera;        // pointer variable to the render camera
  HostAddress turretNotifyTarget;  // object of the turret-turn notification
  HostAddress stampSource;         // 32-bit value copied on a reset
  HostAddress modelInfoTable;      // model-info pointers by model index
  HostAddress lineOfSightIgnore;   // pointer variable: entity line tests ignore
  HostAddress sphereHitPoint;      // three floats: last sphere-test contact
  HostAddress binderCallSite;      // a 5-byte relative call in host code
};

extern const HostAddressTable hostAddressTable;

// Host call forms of the functions in the table.
using PadBoolQueryFn = uint8_t(CC_THISCALL*)(void* pad);
using PadAxisFn = int16_t(CC_THISCALL*)(void* pad);
using SphereTestFn = void*(CC_CDECL*)(float x, float y, float z, float radius, uint32_t, uint32_t,
                                      uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
using WaterLevelAtFn = uint8_t(CC_CDECL*)(float x, float y, float z, float* level);
using SetCameraNearClipFn = void(CC_CDECL*)(void* renderCamera, float distance);
using NotifyTurretTurnFn = void(CC_THISCALL*)(void* target, uint32_t key, uint32_t code,
                                              float amount);
using MatrixAttachFn = void(CC_THISCALL*)(void* wrapper, void* matrix, uint32_t flag);
using MatrixUpdateFn = void(CC_THISCALL*)(void* wrapper);

// Pad: look-behind control and the other three look controls.
inline uint8_t HostPadButtonQuery1(void* pad) {
  return HostFunction<PadBoolQueryFn>(hostAddressTable.padButtonQuery1)(pad);
}
inline uint8_t HostPadButtonQuery2(void* pad) {
  return HostFunction<PadBoolQueryFn>(hostAddressTable.padButtonQuery2)(pad);
}
inline uint8_t HostPadButtonQuery3(void* pad) {
  return HostFunction<PadBoolQueryFn>(hostAddressTable.padButtonQuery3)(pad);
}
inline uint8_t HostPadButtonQuery4(void* pad) {
  return HostFunction<PadBoolQueryFn>(hostAddressTable.padButtonQuery4)(pad);
}
// Pad: horizontal and vertical orbit stick, steering stick.
inline int16_t HostPadOrbitAxisX(void* pad) {
  return HostFunction<PadAxisFn>(hostAddressTable.padOrbitAxisX)(pad);
}
inline int16_t HostPadOrbitAxisY(void* pad) {
  return HostFunction<PadAxisFn>(hostAddressTable.padOrbitAxisY)(pad);
}
inline int16_t HostPadSteerAxis(void* pad) {
  return HostFunction<PadAxisFn>(hostAddressTable.padSteerAxis)(pad);
}

// Line test from start to end; fills the hit record and the hit entity. The
// flag words differ per title (seven on title 3, eight on title V), so the
// caller passes them and removes exactly what it pushed.
template <class... Flags>
inline uint8_t HostLineOfSight(const float* start, const float* end, void* hitRecord,
                               void** hitEntity, Flags... flags) {
  using Fn = uint8_t(CC_CDECL*)(const float*, const float*, void*, void**, Flags...);
  return HostFunction<Fn>(hostAddressTable.lineOfSight)(start, end, hitRecord, hitEntity, flags...);
}
// Sphere test at a point; answers the entity hit, or null.
inline void* HostSphereTest(float x, float y, float z, float radius, uint32_t f1, uint32_t f2,
                            uint32_t f3, uint32_t f4, uint32_t f5, uint32_t f6, uint32_t f7) {
  return HostFunction<SphereTestFn>(hostAddressTable.sphereTest)(x, y, z, radius, f1, f2, f3, f4,
                                                                 f5, f6, f7);
}
// Water level below a point; false when there is no water.
inline uint8_t HostWaterLevelAt(float x, float y, float z, float* level) {
  return HostFunction<WaterLevelAtFn>(hostAddressTable.waterLevelAt)(x, y, z, level);
}
// Sets the render camera's near-clip distance.
inline void HostSetCameraNearClip(void* renderCamera, float distance) {
  HostFunction<SetCameraNearClipFn>(hostAddressTable.setCameraNearClip)(renderCamera, distance);
}
// Reports a turret turn to the host object that tracks it.
inline void HostNotifyTurretTurn(void* target, uint32_t key, uint32_t code, float amount) {
  HostFunction<NotifyTurretTurnFn>(hostAddressTable.notifyTurretTurn)(target, key, code, amount);
}
// Binds a zero-filled 72-byte matrix wrapper to a host matrix.
inline void HostMatrixAttach(void* wrapper, void* matrix, uint32_t flag) {
  HostFunction<MatrixAttachFn>(hostAddressTable.matrixAttach)(wrapper, matrix, flag);
}
// Writes the wrapper back to its host matrix.
inline void HostMatrixUpdate(void* wrapper) {
  HostFunction<MatrixUpdateFn>(hostAddressTable.matrixUpdate)(wrapper);
}

}  // namespace orvane
