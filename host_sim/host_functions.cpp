/*
 * Plays the host's side of the calls that the image's emitted stubs lead to. SimFunctionAddresses
 * gives HostImage the code addresses; a call then arrives in the host's own call form, notes what
 * it was given in the one HostState behind Host(), and returns either an answer set there or a
 * fixed one. The follow update, angle smoothing and binder targets bump counters instead of
 * joining the call list. ResetHostState clears answers and records alike, so answers must be set
 * after a HostImage is built.
 */
#include "host_sim/host_functions.h"

#include <cstring>

#include "platform/win_api.h"

namespace hostsim {

HostState& Host() {
  static HostState state;
  return state;
}

void ResetHostState() {
  // Assigning over the one object keeps references from earlier Host() calls valid, with their
  // contents back at the defaults.
  Host() = HostState{};
}

namespace {

// The bits of a float argument word.
uint32_t Bits(float value) {
  uint32_t bits;
  // Copying the bits instead of converting the value makes 1.0f arrive as 0x3F800000, not as 1.
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

uint32_t Word(const void* pointer) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

void Record(const char* name, const void* object, std::vector<uint32_t> args) {
  Host().calls.push_back(HostCall{name, Word(object), std::move(args)});
}

template <int N>
uint8_t CC_THISCALL PadQuery(void* pad) {
  // Each N is a function of its own with its own address: the one for N = 2 records 3 and answers
  // padQuery[2].
  Record("HostPadButtonQuery", pad, {N + 1u});
  return Host().padQuery[N];
}

int16_t CC_THISCALL PadOrbitX(void* pad) {
  Record("HostPadOrbitAxisX", pad, {});
  return Host().orbitX;
}

int16_t CC_THISCALL PadOrbitY(void* pad) {
  Record("HostPadOrbitAxisY", pad, {});
  return Host().orbitY;
}

int16_t CC_THISCALL PadSteer(void* pad) {
  Record("HostPadSteerAxis", pad, {});
  return Host().steer;
}

// The line test of an empty world: nothing is ever hit.
uint8_t CC_CDECL LineOfSight(const float* start, const float* end, void* hit, void** entity) {
  Record("HostLineOfSight", nullptr, {Word(start), Word(end), Word(hit), Word(entity)});
  return 0;
}

void* CC_CDECL SphereTest(float x, float y, float z, float radius, uint32_t f1, uint32_t f2,
                          uint32_t f3, uint32_t f4, uint32_t f5, uint32_t f6, uint32_t f7) {
  Record("HostSphereTest", nullptr,
         {Bits(x), Bits(y), Bits(z), Bits(radius), f1, f2, f3, f4, f5, f6, f7});
  return nullptr;
}

uint8_t CC_CDECL WaterLevelAt(float x, float y, float z, float* level) {
  Record("HostWaterLevelAt", nullptr, {Bits(x), Bits(y), Bits(z), Word(level)});
  // Answers 0 without writing through level, so the caller's variable keeps its old value.
  return 0;
}

void CC_CDECL SetNearClip(uint8_t* renderCamera, float distance) {
  Record("HostSetCameraNearClip", nullptr, {Word(renderCamera), Bits(distance)});
  // The same offset that HostImage::BuildTitleData fills with 0.9, so a call replaces that
  // starting distance.
  std::memcpy(renderCamera + 0x80, &distance, sizeof distance);
}

void CC_THISCALL NotifyTurret(void* target, uint32_t key, uint32_t code, float amount) {
  Record("HostNotifyTurretTurn", target, {key, code, Bits(amount)});
}

void CC_THISCALL MatrixAttach(void* wrapper, void* matrix, uint32_t flag) {
  Record("HostMatrixAttach", wrapper, {Word(matrix), flag});
}

void CC_THISCALL MatrixUpdate(void* wrapper) {
  Record("HostMatrixUpdate", wrapper, {});
}

// The host's own follow-camera update: only counts, so a test sees it ran.
void CC_THISCALL HostFollowUpdate(void* mode, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4) {
  ++Host().hostFollowUpdates;
  // Replaced, not appended to: only the latest call's words remain, while the counter keeps the
  // total.
  Host().lastHostFollowArgs = {Word(mode), a1, a2, a3, a4};
}

// The host's own angle smoothing: jumps straight to the target.
void CC_CDECL HostSmoothAngle(float target, float* angle, float* speed, float, float, uint32_t) {
  ++Host().hostSmoothings;
  *angle = target;
  *speed = 0.0f;
}

uint32_t CC_CDECL BinderTarget() {
  ++Host().binderTargetCalls;
  return kBinderTargetResult;
}

uint32_t CC_CDECL ForeignBinderTarget() {
  ++Host().foreignBinderCalls;
  return kForeignBinderResult;
}

template <class Fn>
uint32_t CodeAddress(Fn fn) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(fn));
}

}  // namespace

const SimFunctions& SimFunctionAddresses() {
  // Built once, on the first call; the entries must follow the order of SimFunctions' fields, as
  // designated initialisers require.
  static const SimFunctions functions{
      .padQuery = {CodeAddress(&PadQuery<0>), CodeAddress(&PadQuery<1>), CodeAddress(&PadQuery<2>),
                   CodeAddress(&PadQuery<3>)},
      .padOrbitX = CodeAddress(&PadOrbitX),
      .padOrbitY = CodeAddress(&PadOrbitY),
      .padSteer = CodeAddress(&PadSteer),
      .lineOfSight = CodeAddress(&LineOfSight),
      .sphereTest = CodeAddress(&SphereTest),
      .waterLevelAt = CodeAddress(&WaterLevelAt),
      .setNearClip = CodeAddress(&SetNearClip),
      .notifyTurret = CodeAddress(&NotifyTurret),
      .matrixAttach = CodeAddress(&MatrixAttach),
      .matrixUpdate = CodeAddress(&MatrixUpdate),
      .hostFollowUpdate = CodeAddress(&HostFollowUpdate),
      .hostSmoothAngle = CodeAddress(&HostSmoothAngle),
      .binderTarget = CodeAddress(&BinderTarget),
      .foreignBinderTarget = CodeAddress(&ForeignBinderTarget),
  };
  return functions;
}

}  // namespace hostsim
