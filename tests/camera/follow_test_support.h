// Shared pieces of the follow-camera tests: host records built at the host's
// offsets (written here from the host's description, not taken from the
// plug-in's layouts, so a wrong plug-in offset fails instead of passing
// twice), a scripted host, and fixed host pages for the few globals the
// follow camera reads at fixed addresses.
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "camera_plugin/follow/follow_state.h"
#include "camera_plugin/follow/title_binding.h"
#include "camera_plugin/follow/vec3.h"
#include "camera_plugin/host_memory.h"

namespace follow_test {

using orvane::HostAddress;
using orvane::Title3Layout;
using orvane::TitleVLayout;
using orvane::Vec3;

// ---- The host's record offsets, per title --------------------------------

struct HostOffsets {
  // Camera-mode record.
  uint32_t resetApplied, lookBehindGate, resetRequest, resetRequestHigh, modeId, lookDirection;
  uint32_t alpha, alphaSpeed, fieldOfView, beta, betaSpeed, resetSentinel, fixedDistance,
      followDistance, targetPosition, front, source, up, targetEntity;
  // Camera director.
  uint32_t lookReleased, lookBehindStarted, stampOnResetFlag, keepOrientation, resetStamp,
      zoomLevel, zoomValue;
  // Vehicle.
  uint32_t right, forward, upAxis, positionZ, typeAndStatus, modelIndex, velocity, turnVelocity,
      handling, passenger, vehicleType, bikeContactCount, slopeHeight, wheelContactCount;
  // Handling, model info, model bounds.
  uint32_t handlingFlags, bounds, sizeExtent, slopeHeightBase, slopeReach, raiseExtent;
  // Fixed globals.
  uint32_t screenWidth, screenHeight, aspectRatio;
  // Used by the later phases only.
  uint32_t turnNotifyKey, linkedEntity, turretFrame, turretYaw, turretPitch, entityState,
      mouseOrbitBlock, mouseSensitivity, invertLook;
};

constexpr HostOffsets kTitle3Offsets{
    .resetApplied = 0x03,
    .lookBehindGate = 0x07,
    .resetRequest = 0x0A,
    .resetRequestHigh = 0x0B,
    .modeId = 0x0C,
    .lookDirection = 0x28,
    .alpha = 0xA8,
    .alphaSpeed = 0xAC,
    .fieldOfView = 0xB0,
    .beta = 0xB8,
    .betaSpeed = 0xBC,
    .resetSentinel = 0xC0,
    .fixedDistance = 0xC8,
    .followDistance = 0xCC,
    .targetPosition = 0xF8,
    .front = 0x140,
    .source = 0x14C,
    .up = 0x164,
    .targetEntity = 0x188,
    .lookReleased = 0x4E,
    .lookBehindStarted = 0x4F,
    .stampOnResetFlag = 0x55,
    .keepOrientation = 0x5B,
    .resetStamp = 0x90,
    .zoomLevel = 0xD8,
    .zoomValue = 0xE0,
    .right = 0x04,
    .forward = 0x14,
    .upAxis = 0x24,
    .positionZ = 0x3C,
    .typeAndStatus = 0x50,
    .modelIndex = 0x5C,
    .velocity = 0x78,
    .turnVelocity = 0x84,
    .handling = 0x128,
    .passenger = 0x1A8,
    .vehicleType = 0x284,
    .bikeContactCount = 0x4DC,
    .slopeHeight = 0x50C,
    .wheelContactCount = 0x591,
    .handlingFlags = 0xC8,
    .bounds = 0x1C,
    .sizeExtent = 0x18,
    .slopeHeightBase = 0x1C,
    .slopeReach = 0x20,
    .raiseExtent = 0x28,
    .screenWidth = 0x8F4364,
    .screenHeight = 0x8F4368,
    .aspectRatio = 0,
    .turnNotifyKey = 0x64,
    .linkedEntity = 0x1A4,
    .turretFrame = 0x39C,
    .turretYaw = 0x580,
    .turretPitch = 0x584,
    .entityState = 0x164,
    .mouseOrbitBlock = 0xDF,
    .mouseSensitivity = 0x6FAE8C,
    .invertLook = 0,
};

constexpr HostOffsets kTitleVOffsets{
    .resetApplied = 0x03,
    .lookBehindGate = 0x07,
    .resetRequest = 0x0A,
    .resetRequestHigh = 0x0B,
    .modeId = 0x0C,
    .lookDirection = 0x28,
    .alpha = 0xAC,
    .alphaSpeed = 0xB0,
    .fieldOfView = 0xB4,
    .beta = 0xBC,
    .betaSpeed = 0xC0,
    .resetSentinel = 0xC4,
    .fixedDistance = 0xCC,
    .followDistance = 0xD0,
    .targetPosition = 0x120,
    .front = 0x168,
    .source = 0x174,
    .up = 0x18C,
    .targetEntity = 0x1B0,
    .lookReleased = 0x4A,
    .lookBehindStarted = 0x4B,
    .stampOnResetFlag = 0x51,
    .keepOrientation = 0x58,
    .resetStamp = 0x94,
    .zoomLevel = 0xDC,
    .zoomValue = 0xE4,
    .right = 0x04,
    .forward = 0x14,
    .upAxis = 0x24,
    .positionZ = 0x3C,
    .typeAndStatus = 0x50,
    .modelIndex = 0x5C,
    .velocity = 0x70,
    .turnVelocity = 0x7C,
    .handling = 0x120,
    .passenger = 0x1AC,
    .vehicleType = 0x29C,
    .bikeContactCount = 0x4DC,
    .slopeHeight = 0x530,
    .wheelContactCount = 0x5C4,
    .handlingFlags = 0xCC,
    .bounds = 0x1C,
    .sizeExtent = 0x14,
    .slopeHeightBase = 0x18,
    .slopeReach = 0x1C,
    .raiseExtent = 0x24,
    .screenWidth = 0,
    .screenHeight = 0,
    .aspectRatio = 0x94DD38,
    .turnNotifyKey = 0x64,
    .linkedEntity = 0x1A8,
    .turretFrame = 0x3B4,
    .turretYaw = 0x5B0,
    .turretPitch = 0x5B4,
    .entityState = 0x160,
    .mouseOrbitBlock = 0xF0,
    .mouseSensitivity = 0x94DBD0,
    .invertLook = 0xA10AF7,
};

template <class Layout>
constexpr const HostOffsets& OffsetsOf() {
  if constexpr (std::is_same_v<Layout, Title3Layout>) {
    return kTitle3Offsets;
  } else {
    return kTitleVOffsets;
  }
}

// ---- Host records ------------------------------------------------------

// A zero-filled host record in the test's own memory (the tests run as 32-bit
// processes, so its address is a host address).
class Record {
 public:
  explicit Record(size_t size) : bytes_(size, 0) {}

  uint8_t* data() { return bytes_.data(); }
  HostAddress address() const {
    return static_cast<HostAddress>(reinterpret_cast<uintptr_t>(bytes_.data()));
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

  template <class T>
  void Put(uint32_t offset, T value) {
    std::memcpy(bytes_.data() + offset, &value, sizeof value);
  }
  template <class T>
  T Get(uint32_t offset) const {
    T value;
    std::memcpy(&value, bytes_.data() + offset, sizeof value);
    return value;
  }

 private:
  std::vector<uint8_t> bytes_;
};

// ---- A scripted host -----------------------------------------------------

// What the scripted host answers, and what it saw.
struct ScriptedHost {
  float timeStep = 1.0f;
  std::array<bool, 4> buttons{};   // look controls 1-4
  std::vector<int> buttonQueries;  // which look control was read, in order
  HostAddress modelInfoTable = 0;
  int32_t stampSource = 0;
  int padSetUpCalls = 0;
  // The later phases' host: sticks centred, the do-nothing pad, a world with
  // nothing in it. The records stand in for the host's pad, mouse and render camera.
  int16_t orbitX = 0, orbitY = 0, steer = 0;
  Record pad{0x100};
  Record mouse{0x10};
  Record renderCamera{0x100};
  int32_t lastCameraModeId = 0;
  HostAddress lineOfSightIgnore = 0;
  int lineTests = 0;
  int sphereTests = 0;
  int waterQueries = 0;
};

inline ScriptedHost scripted;

// The host the follow phases call, answering from `scripted`.
struct FakeHost {
  static float TimeStep() { return scripted.timeStep; }
  static uint8_t Query(int n) {
    scripted.buttonQueries.push_back(n);
    return scripted.buttons[n - 1] ? 1 : 0;
  }
  static uint8_t PadButtonQuery1() { return Query(1); }
  static uint8_t PadButtonQuery2() { return Query(2); }
  static uint8_t PadButtonQuery3() { return Query(3); }
  static uint8_t PadButtonQuery4() { return Query(4); }
  static HostAddress ModelInfoTable() { return scripted.modelInfoTable; }
  static int32_t StampSource() { return scripted.stampSource; }
  static void SetUpGInputPadOnce() { ++scripted.padSetUpCalls; }
  static int16_t PadOrbitAxisX() { return scripted.orbitX; }
  static int16_t PadOrbitAxisY() { return scripted.orbitY; }
  static int16_t PadSteerAxis() { return scripted.steer; }
  static const uint8_t* PadRecord() { return scripted.pad.data(); }
  static const uint8_t* MouseStateRecord() { return scripted.mouse.data(); }
  static uint8_t MouseActiveFlag() { return 0; }
  static uint8_t MouseCameraFlag() { return 0; }
  static int32_t GInputSetupState() { return 1; }
  static bool IsPadActiveInput() { return false; }
  static bool PadInvertsVertical() { return false; }
  static int32_t LastCameraModeId() { return scripted.lastCameraModeId; }
  static void SetLastCameraModeId(int32_t id) { scripted.lastCameraModeId = id; }
  template <class... Flags>
  static uint8_t LineOfSight(const Vec3*, const Vec3*, void*, void** entity, Flags...) {
    ++scripted.lineTests;
    *entity = nullptr;
    return 0;
  }
  static void SetLineOfSightIgnore(HostAddress entity) { scripted.lineOfSightIgnore = entity; }
  static HostAddress SphereTest(float, float, float, float, uint32_t, uint32_t, uint32_t, uint32_t,
                                uint32_t, uint32_t, uint32_t) {
    ++scripted.sphereTests;
    return 0;
  }
  static Vec3 SphereHitPoint() { return {}; }
  static uint8_t* RenderCamera() { return scripted.renderCamera.data(); }
  static void SetCameraNearClip(uint8_t* camera, float distance) {
    std::memcpy(camera + 0x80, &distance, sizeof distance);
  }
  static uint8_t WaterLevelAt(float, float, float, float*) {
    ++scripted.waterQueries;
    return 0;
  }
  static void NotifyTurretTurn(uint32_t, uint32_t, float) {}
  static void MatrixAttach(void*, HostAddress, uint32_t) {}
  static void MatrixUpdate(void*) {}
};

// ---- Fixed host pages ------------------------------------------------------

// Maps the page holding a fixed host address for the life of the object, so
// a test can place a host global there.
class FixedHostPage {
 public:
  explicit FixedHostPage(HostAddress address) : base_(address & ~kPageMask) {
    void* want = reinterpret_cast<void*>(static_cast<uintptr_t>(base_));
    void* got = mmap(want, kPageSize, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    mapped_ = got == want;
  }
  ~FixedHostPage() {
    if (mapped_) munmap(reinterpret_cast<void*>(static_cast<uintptr_t>(base_)), kPageSize);
  }
  FixedHostPage(const FixedHostPage&) = delete;
  FixedHostPage& operator=(const FixedHostPage&) = delete;

  bool mapped() const { return mapped_; }

  template <class T>
  static void Put(HostAddress address, T value) {
    std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(address)), &value, sizeof value);
  }

 private:
  static constexpr uint32_t kPageSize = 0x1000;
  static constexpr uint32_t kPageMask = kPageSize - 1;
  HostAddress base_;
  bool mapped_ = false;
};

// ---- One followed vehicle with its camera --------------------------------

constexpr uint8_t kTypeVehicle = 2;
constexpr int16_t kPlainModel = 100;  // no model rule on either title

// A camera-mode record, a camera director and a followed vehicle with its
// handling, model info and bounds, laid out at one title's offsets.
template <class Layout>
struct FollowScene {
  const HostOffsets& o = OffsetsOf<Layout>();
  Record mode{0x200};
  Record camera{0x100};
  Record vehicle{0x600};
  Record handling{0x100};
  Record modelInfo{0x40};
  Record bounds{0x40};
  std::vector<HostAddress> modelTable = std::vector<HostAddress>(0x200, 0);
  std::array<float, 3> hostTarget{0.0f, 0.0f, 0.0f};
  orvane::FollowState state;
  orvane::FollowOptions options;
  // The title's screen and look globals at their fixed host addresses.
  std::optional<FixedHostPage> screenPage;
  std::optional<FixedHostPage> invertLookPage;

  FollowScene() {
    scripted = ScriptedHost{};
    scripted.renderCamera.Put<float>(0x80, 0.9f);
    PlaceScreenGlobals();
    scripted.modelInfoTable =
        static_cast<HostAddress>(reinterpret_cast<uintptr_t>(modelTable.data()));
    mode.Put<HostAddress>(o.targetEntity, vehicle.address());
    mode.Put<int32_t>(o.lookDirection, 3);
    mode.Put<uint8_t>(o.lookBehindGate, 1);
    mode.Put<float>(o.fieldOfView, 70.0f);
    vehicle.Put<uint8_t>(o.typeAndStatus, kTypeVehicle);
    vehicle.Put<HostAddress>(o.handling, handling.address());
    vehicle.Put<Vec3>(o.forward, {0.0f, 1.0f, 0.0f});
    vehicle.Put<Vec3>(o.right, {1.0f, 0.0f, 0.0f});
    vehicle.Put<Vec3>(o.upAxis, {0.0f, 0.0f, 1.0f});
    modelInfo.Put<HostAddress>(o.bounds, bounds.address());
    SetModel(kPlainModel);
    camera.Put<float>(o.zoomLevel, 2.0f);
    camera.Put<float>(o.zoomValue, 1.9f);
    options.zoomOnWidescreen = false;  // screen globals live at fixed addresses
  }

  // Maps the fixed globals the later phases read: the screen's aspect and,
  // on title V, the host's invert-look byte (left clear). A page the test
  // has already mapped keeps the values the test put there.
  void PlaceScreenGlobals() {
    if (o.aspectRatio == 0) {
      screenPage.emplace(o.screenWidth);
      if (!screenPage->mapped()) return;
      FixedHostPage::Put<int32_t>(o.screenWidth, 640);
      FixedHostPage::Put<int32_t>(o.screenHeight, 480);
    } else {
      screenPage.emplace(o.aspectRatio);
      if (screenPage->mapped()) FixedHostPage::Put<float>(o.aspectRatio, 4.0f / 3.0f);
      invertLookPage.emplace(o.invertLook);
    }
  }

  // Gives the vehicle a model index whose model info is ours.
  void SetModel(int16_t model) {
    vehicle.Put<int16_t>(o.modelIndex, model);
    modelTable[static_cast<size_t>(model)] = modelInfo.address();
  }
  void SetHandlingFlags(uint32_t flags) { handling.Put<uint32_t>(o.handlingFlags, flags); }
  void SetVehicleType(int32_t type) { vehicle.Put<int32_t>(o.vehicleType, type); }
  void SetSizeExtent(float value) { bounds.Put<float>(o.sizeExtent, value); }
  void SetRaiseExtent(float value) { bounds.Put<float>(o.raiseExtent, value); }
  void SetZoom(float level, float value) {
    camera.Put<float>(o.zoomLevel, level);
    camera.Put<float>(o.zoomValue, value);
  }

  float ModeFloat(uint32_t offset) const { return mode.Get<float>(offset); }
  Vec3 ModeVec(uint32_t offset) const { return mode.Get<Vec3>(offset); }
};

// ---- Float checks ----------------------------------------------------------

// The bits of a float, for exact comparisons that also tell -0 from +0.
inline uint32_t Bits(float value) {
  return std::bit_cast<uint32_t>(value);
}

}  // namespace follow_test
