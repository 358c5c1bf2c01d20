#include "host_sim/core/host_functions.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <stdexcept>

#include "host_sim/calls/host_entry.h"
#include "host_sim/core/host_memory.h"
#include "platform/win_api.h"

namespace hostsim {

HostState& Host() {
  static HostState state;
  return state;
}

CallRecord& HostCallRecord() {
  return Host();
}

void ResetHostState() {
  Host() = HostState{};
}

namespace {

// Argument words of the line test: four pointers, then seven flag words on
// title 3 and eight on title V.
constexpr int kLineOfSightWords3 = 11;
constexpr int kLineOfSightWordsV = 12;
// The largest argument list recorded when a caller pushed more than the host takes.
constexpr int kMostRecordedWords = 16;

// The bits of a float argument word.
uint32_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// A pointer as a host word.
uint32_t Word(const void* pointer) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

// A host word as a pointer.
template <class T>
T* Pointer(uint32_t address) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(address));
}

// The supported title whose image is mapped, known by its start-up bytes.
const TitleTables& RunningTitle() {
  for (const TitleTables* tables : {&Title3Tables(), &TitleVTables()}) {
    if (HostMemory::Read<uint32_t>(tables->signatureAddress) == tables->signatureValue) {
      return *tables;
    }
  }
  throw std::logic_error("a host function was called without a supported title image");
}

// Whether the running host is title 3.
bool RunningTitle3() {
  return &RunningTitle() == &Title3Tables();
}

// Adds a call to the host's record and returns it, to add its values.
HostCall& Record(const char* name, const void* object, std::vector<uint32_t> args,
                 uint32_t floatArgs = 0, int argWords = -1) {
  Host().calls.push_back(
      HostCall{name, Word(object), std::move(args), floatArgs, argWords, {}, {}});
  return Host().calls.back();
}

// A boolean value.
HostValue FlagValue(const char* name, bool value) {
  return {name, ValueKind::Flag, {value ? 1u : 0u}};
}
// A signed integer value.
HostValue IntegerValue(const char* name, int32_t value) {
  return {name, ValueKind::Integer, {static_cast<uint32_t>(value)}};
}
// A host address value.
HostValue AddressValue(const char* name, uint32_t address) {
  return {name, ValueKind::Address, {address}};
}
// A value of `count` floats.
HostValue FloatsValue(const char* name, const float* values, std::size_t count) {
  HostValue value{name, ValueKind::Floats, {}};
  for (std::size_t i = 0; i < count; ++i) value.words.push_back(Bits(values[i]));
  return value;
}

// Three floats at a host address.
Vec3 ReadVec(uint32_t address) {
  Vec3 value;
  std::memcpy(value.data(), Pointer<const void>(address), sizeof value);
  return value;
}

// The argument words a host function answers from: what it takes on the
// running title, or what the caller pushed when that is more.
int WordsToRead(int pushed, int taken) {
  return std::clamp(pushed, taken, kMostRecordedWords);
}

// The names of the four look-control queries.
constexpr const char* kPadQueryNames[4] = {"HostPadButtonQuery1", "HostPadButtonQuery2",
                                           "HostPadButtonQuery3", "HostPadButtonQuery4"};

// Look-control query N + 1 of the pad: the answer the test set.
template <int N>
uint8_t CC_THISCALL PadQuery(void* pad) {
  const uint8_t answer = Host().padQuery[N];
  Record(kPadQueryNames[N], pad, {}, 0, CallerWords())
      .values.push_back(FlagValue("result", answer));
  return answer;
}

// One of the pad's stick queries, recorded with its answer.
int16_t AxisQuery(const char* name, void* pad, int16_t answer) {
  Record(name, pad, {}, 0, CallerWords()).values.push_back(IntegerValue("result", answer));
  return answer;
}

// The orbit stick, horizontal.
int16_t CC_THISCALL PadOrbitX(void* pad) {
  return AxisQuery("HostPadOrbitAxisX", pad, Host().orbitX);
}

// The orbit stick, vertical.
int16_t CC_THISCALL PadOrbitY(void* pad) {
  return AxisQuery("HostPadOrbitAxisY", pad, Host().orbitY);
}

// The steering stick.
int16_t CC_THISCALL PadSteer(void* pad) {
  return AxisQuery("HostPadSteerAxis", pad, Host().steer);
}

// Writes what a line test found into the caller's hit record and entity pointer.
void WriteLineHit(const std::optional<LineHit>& hit, uint32_t record, uint32_t entityOut,
                  HostCall& call) {
  call.values.push_back(FlagValue("result", hit.has_value()));
  *Pointer<uint32_t>(entityOut) = hit ? hit->entity : 0;
  if (!hit) return;
  WriteHitRecord(Pointer<uint8_t>(record), *hit);
  call.values.push_back(FloatsValue("hitPoint", hit->point.data(), 3));
  call.values.push_back(AddressValue("hitEntity", hit->entity));
}

// The line test: start, end, hit record, entity pointer, then the flag words
// (taken as variable arguments, as their number is the title's).
uint8_t CC_CDECL LineOfSight(uint32_t start, ...) {
  const int pushed = CallerWords();
  const int taken = RunningTitle3() ? kLineOfSightWords3 : kLineOfSightWordsV;
  std::vector<uint32_t> args{start};
  va_list rest;
  va_start(rest, start);
  for (int i = 1; i < WordsToRead(pushed, taken); ++i) args.push_back(va_arg(rest, uint32_t));
  va_end(rest);
  // The start may be the hit record itself: read both points before writing.
  const Vec3 from = ReadVec(args[0]);
  const Vec3 to = ReadVec(args[1]);
  const uint32_t ignored = HostMemory::Read<uint32_t>(RunningTitle().lineOfSightIgnore);
  const std::optional<LineHit> hit = TraceLine(Host().world, from, to, ignored);
  const uint32_t record = args[2];
  const uint32_t entityOut = args[3];
  HostCall& call = Record("HostLineOfSight", nullptr, std::move(args), 0, pushed);
  WriteLineHit(hit, record, entityOut, call);
  return hit ? 1 : 0;
}

// The sphere test: centre, radius, seven flag words; the entity touched or null.
void* CC_CDECL SphereTest(float x, float y, float z, float radius, uint32_t f1, uint32_t f2,
                          uint32_t f3, uint32_t f4, uint32_t f5, uint32_t f6, uint32_t f7) {
  const int pushed = CallerWords();
  HostCall& call =
      Record("HostSphereTest", nullptr,
             {Bits(x), Bits(y), Bits(z), Bits(radius), f1, f2, f3, f4, f5, f6, f7}, 0xF, pushed);
  const std::optional<SphereHit> hit = TouchSphere(Host().world, {x, y, z}, radius);
  call.values.push_back(AddressValue("result", hit ? hit->entity : 0));
  if (!hit) return nullptr;
  HostMemory::Poke<Vec3>(RunningTitle().sphereHitPoint, hit->point);
  call.values.push_back(FloatsValue("contactPoint", hit->point.data(), 3));
  return Pointer<void>(hit->entity);
}

// The water level at a point; writes it and answers whether there is water.
uint8_t CC_CDECL WaterQuery(float x, float y, float z, float* level) {
  const int pushed = CallerWords();
  HostCall& call =
      Record("HostWaterLevelAt", nullptr, {Bits(x), Bits(y), Bits(z), Word(level)}, 0x7, pushed);
  const WaterResult water = WaterLevelAt(Host().world, x, y, z);
  call.values.push_back(FlagValue("result", water.found));
  // What the caller left in the slot: the level it keeps when no level is written.
  call.values.push_back(FloatsValue("levelGiven", level, 1));
  if (water.level) {
    *level = *water.level;
    call.values.push_back(FloatsValue("level", &*water.level, 1));
  }
  return water.found ? 1 : 0;
}

// Sets the render camera's near clip, the only change it gets.
void CC_CDECL SetNearClip(uint8_t* renderCamera, float distance) {
  const int pushed = CallerWords();
  Record("HostSetCameraNearClip", nullptr, {Word(renderCamera), Bits(distance)}, 0x2, pushed);
  std::memcpy(renderCamera + 0x80, &distance, sizeof distance);
}

// A member call's argument count: read from the caller's code, or else the
// words the callee removes (a caller that pushed others unbalances its stack).
int MemberCallWords(int taken) {
  const int pushed = CallerWords();
  return pushed >= 0 ? pushed : taken;
}

// The turret-turn notification: only recorded.
void CC_THISCALL NotifyTurret(void* target, uint32_t key, uint32_t code, float amount) {
  Record("HostNotifyTurretTurn", target, {key, code, Bits(amount)}, 0x4, MemberCallWords(3));
}

// Binds a matrix wrapper to a host matrix and copies the matrix in.
void CC_THISCALL MatrixAttach(uint8_t* wrapper, uint8_t* matrix, uint32_t flag) {
  HostCall& call = Record("HostMatrixAttach", wrapper, {Word(matrix), flag}, 0, MemberCallWords(2));
  const bool zeroFilled =
      std::all_of(wrapper, wrapper + kMatrixWrapperSize, [](uint8_t b) { return b == 0; });
  call.values.push_back(FlagValue("zeroFilled", zeroFilled));
  std::memcpy(wrapper, matrix, kHostMatrixSize);
  const uint32_t matrixAddress = Word(matrix);
  std::memcpy(wrapper + kWrapperMatrix, &matrixAddress, sizeof matrixAddress);
  std::memcpy(wrapper + kWrapperFlag, &flag, sizeof flag);
}

// Writes a wrapper's rows and position back into its matrix.
void CC_THISCALL MatrixUpdate(uint8_t* wrapper) {
  HostCall& call = Record("HostMatrixUpdate", wrapper, {}, 0, MemberCallWords(0));
  uint32_t matrixAddress;
  std::memcpy(&matrixAddress, wrapper + kWrapperMatrix, sizeof matrixAddress);
  uint8_t* matrix = Pointer<uint8_t>(matrixAddress);
  float rows[9];
  for (int row = 0; row < 3; ++row) {
    std::memcpy(matrix + 16 * row, wrapper + 16 * row, 12);
    std::memcpy(rows + 3 * row, wrapper + 16 * row, 12);
  }
  std::memcpy(matrix + 48, wrapper + 48, 12);
  call.values.push_back(FloatsValue("rows", rows, 9));
}

// The host's own follow-camera update: only counts, so a test sees it ran.
void CC_THISCALL HostFollowUpdate(void* mode, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4) {
  ++Host().hostFollowUpdates;
  Host().lastHostFollowArgs = {Word(mode), a1, a2, a3, a4};
}

// The host's own angle smoothing: jumps straight to the target.
void CC_CDECL HostSmoothAngle(float target, float* angle, float* speed, float, float, uint32_t) {
  ++Host().hostSmoothings;
  *angle = target;
  *speed = 0.0f;
}

// The binder call's own target: counts.
uint32_t CC_CDECL BinderTarget() {
  ++Host().binderTargetCalls;
  return kBinderTargetResult;
}

// A target another plug-in put in the binder call: counts.
uint32_t CC_CDECL ForeignBinderTarget() {
  ++Host().foreignBinderCalls;
  return kForeignBinderResult;
}

// A function of ours as a host word.
template <class Fn>
uint32_t CodeAddress(Fn fn) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(fn));
}

// A free function's entry.
HostFunctionEntry FreeEntry(uint32_t address, const char* name, int words, uint32_t body) {
  return {address, {name, HostForm::Free, words, 0, "", body}};
}

// A member function's entry: its one object (0: any), named for messages.
HostFunctionEntry MemberEntry(uint32_t address, const char* name, int words, uint32_t object,
                              const char* objectName, uint32_t body) {
  return {address, {name, HostForm::Member, words, object, objectName, body}};
}

}  // namespace

std::vector<HostFunctionEntry> HostFunctionEntries(const TitleTables& t, bool title3,
                                                   uint32_t hostFollowUpdate,
                                                   uint32_t binderTarget) {
  const uint32_t padQueries[4] = {CodeAddress(&PadQuery<0>), CodeAddress(&PadQuery<1>),
                                  CodeAddress(&PadQuery<2>), CodeAddress(&PadQuery<3>)};
  std::vector<HostFunctionEntry> entries;
  for (int i = 0; i < 4; ++i) {
    entries.push_back(
        MemberEntry(t.padQuery[i], kPadQueryNames[i], 0, t.pad, "the pad", padQueries[i]));
  }
  entries.push_back(
      MemberEntry(t.padOrbitX, "HostPadOrbitAxisX", 0, t.pad, "the pad", CodeAddress(&PadOrbitX)));
  entries.push_back(
      MemberEntry(t.padOrbitY, "HostPadOrbitAxisY", 0, t.pad, "the pad", CodeAddress(&PadOrbitY)));
  entries.push_back(
      MemberEntry(t.padSteer, "HostPadSteerAxis", 0, t.pad, "the pad", CodeAddress(&PadSteer)));
  entries.push_back(FreeEntry(t.lineOfSight, "HostLineOfSight",
                              title3 ? kLineOfSightWords3 : kLineOfSightWordsV,
                              CodeAddress(&LineOfSight)));
  entries.push_back(FreeEntry(t.sphereTest, "HostSphereTest", 11, CodeAddress(&SphereTest)));
  entries.push_back(FreeEntry(t.waterLevelAt, "HostWaterLevelAt", 4, CodeAddress(&WaterQuery)));
  entries.push_back(
      FreeEntry(t.setNearClip, "HostSetCameraNearClip", 2, CodeAddress(&SetNearClip)));
  entries.push_back(MemberEntry(t.notifyTurret, "HostNotifyTurretTurn", 3, t.turretNotifyTarget,
                                "the turret-notification target", CodeAddress(&NotifyTurret)));
  entries.push_back(
      MemberEntry(t.matrixAttach, "HostMatrixAttach", 2, 0, "", CodeAddress(&MatrixAttach)));
  entries.push_back(
      MemberEntry(t.matrixUpdate, "HostMatrixUpdate", 0, 0, "", CodeAddress(&MatrixUpdate)));
  entries.push_back(
      MemberEntry(hostFollowUpdate, "HostFollowUpdate", 4, 0, "", CodeAddress(&HostFollowUpdate)));
  entries.push_back(FreeEntry(binderTarget, "HostBinderTarget", 0, CodeAddress(&BinderTarget)));
  entries.push_back(
      FreeEntry(kForeignBinderTarget, "ForeignBinderTarget", 0, CodeAddress(&ForeignBinderTarget)));
  return entries;
}

uint32_t HostSmoothAngleBody() {
  return CodeAddress(&HostSmoothAngle);
}

std::string TakeCallProblems() {
  std::string text;
  for (const std::string& problem : Host().callProblems) {
    text += (text.empty() ? "" : "; ") + problem;
  }
  Host().callProblems.clear();
  return text;
}

}  // namespace hostsim
