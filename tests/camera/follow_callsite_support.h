// Whole frames of the follow camera run through a simulated title's own
// follow-camera call site: one fixture for every phase. The tests see the
// camera only as the host does (its records, its recorded calls) plus the
// plug-in's settings and per-title state, found by their symbols.
//
// Expected values are worked out here from the camera's rules, in single
// precision with transcendental functions in double, never read back from the
// plug-in's own code.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "host_sim/core/host_functions.h"
#include "host_sim/core/host_image.h"
#include "host_sim/core/host_records.h"
#include "host_sim/core/host_scene.h"
#include "host_sim/core/world.h"
#include "host_sim/plugins/plugin_symbols.h"
#include "outside_libs/ginput/ginput_standin.h"
#include "tests/camera/callsite_numbers.h"
#include "tests/camera/camera_rules.h"
#include "tests/camera/host_fixture.h"

namespace follow_callsite {

using camera_test::HostTest;
using hostsim::HostImage;
using hostsim::HostKind;

// ---- Plug-in globals, by symbol --------------------------------------------

using hostsim::symbols::kBikeRaiseWithPassenger;
using hostsim::symbols::kDontKeepOverWater;
using hostsim::symbols::kFollowStateTitle3;
using hostsim::symbols::kFollowStateTitleV;
using hostsim::symbols::kGInputSetupState;
using hostsim::symbols::kLastCameraModeId;
using hostsim::symbols::kUseLcsAlphaAngles;
using hostsim::symbols::kZoomOnWidescreen;
inline constexpr const char* kFixClipping = hostsim::symbols::kFixClippingThroughModel;

// The follow camera's per-title state as the plug-in lays it out for tools.
struct FollowStateView {
  float passengerRaise;
  Vec3 laggedSource;
  Vec3 distanceAnchor;
  float mouseHoldTimer;
  uint8_t autoLevelLatch;
  float smoothedTargetSpeed;
  float previousAlpha;
  float previousBeta;
};
static_assert(sizeof(FollowStateView) == 48);
static_assert(offsetof(FollowStateView, autoLevelLatch) == 32);

// ---- The camera's numbers ----------------------------------------------------

inline constexpr float kFollowFieldOfView = 70.0f;  // what a reset frame sets
inline constexpr float kFovScale = 70.0f * 0.0125f;
inline constexpr double kStickUnit = static_cast<double>(0.007f);

using camera_rules::ClassRow;
using camera_rules::kClassRows;
inline constexpr const ClassRow& kClass0 = kClassRows[0];
inline constexpr const ClassRow& kClass7 = kClassRows[7];

// One minus the orbit smoothing factor over one time step.
inline float OrbitBlend(const ClassRow& row, float dt) {
  const float k = static_cast<float>(std::pow(static_cast<double>(row.orbitSmoothing), dt));
  return static_cast<float>(1.0 - static_cast<double>(k));
}

// The quadratic stick response for a stick value and an axis scale.
inline float StickInput(double value, double axisScale) {
  return static_cast<float>(std::fabs(value) * (static_cast<double>(kFovScale) * axisScale) *
                            value * kStickUnit * kStickUnit);
}
inline float YawStick(int16_t x) {
  return StickInput(-static_cast<double>(x), 0.071428575);
}
inline float PitchStick(int16_t y) {
  return StickInput(static_cast<double>(y), 0.042857144);
}

// ---- Titles ------------------------------------------------------------------

// A name usable in a test name.
inline std::string TitleName(HostKind kind) {
  switch (kind) {
    case HostKind::Title3:
      return "Title3";
    case HostKind::TitleV:
      return "TitleV";
    case HostKind::TitleVLcs:
      return "TitleVLcs";
    default:
      return "Other";
  }
}

// The simulated host of a title in the rule tables.
inline HostKind HostOf(camera_rules::Title title) {
  switch (title) {
    case camera_rules::Title::k3:
      return HostKind::Title3;
    case camera_rules::Title::kVLcs:
      return HostKind::TitleVLcs;
    default:
      return HostKind::TitleV;
  }
}

// Names a (title, case) test parameter "Title_case".
struct TitleAndCaseName {
  template <class Info>
  std::string operator()(const Info& info) const {
    return TitleName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
  }
};

// The model indices with a role in these phases, per host.
struct TitleModels {
  int16_t levelHold, turretA, turretB, class5;
  int32_t steerBlockingState;
  uint32_t turretCode;
  int lineWords;
};
inline TitleModels ModelsOf(HostKind kind) {
  switch (kind) {
    case HostKind::Title3:
      return {135, 122, 97, 131, 13, 26, 11};
    case HostKind::TitleVLcs:
      return {173, 162, 138, 169, 16, 28, 12};
    default:
      return {142, 162, 137, 171, 16, 28, 12};
  }
}

// ---- A followed vehicle described by one value ---------------------------------

// The followed vehicle, the host's per-frame inputs and the settings. The
// defaults are a plain car standing still on flat ground, heading +y.
struct CallSiteSetup {
  // The vehicle and its model.
  int16_t model = 90;
  uint32_t handlingFlags = 0;
  int32_t vehicleType = 0;
  uint8_t status = 0;  // status bits of typeAndStatus (mask 0xF8); the kind is always vehicle
  float sizeExtent = 2.0f;
  float raiseExtent = 1.0f;
  float slopeReach = 0.5f;
  float slopeHeightBase = 0.05f;
  float slopeHeight = 0.15f;
  float positionZ = 9.9f;  // 0.1 below the default target point
  Vec3 forward{0.0f, 1.0f, 0.0f};
  Vec3 right{1.0f, 0.0f, 0.0f};
  Vec3 upAxis{0.0f, 0.0f, 1.0f};
  Vec3 velocity{};
  Vec3 turnVelocity{};
  uint8_t wheelContacts = 0;
  uint8_t bikeContacts = 0;
  // What the class rules give this vehicle: the row and zoom column the
  // expected values are computed with.
  int vehicleClass = 0;
  int zoomClass = 0;

  // The host's camera director, screen, time step and target point.
  float zoomLevel = 2.0f;
  float zoomValue = 1.9f;
  int32_t screenWidth = 640;  // title 3
  int32_t screenHeight = 480;
  float aspect = 4.0f / 3.0f;  // title V
  float timeStep = 1.0f;
  Vec3 target{200.0f, 300.0f, 10.0f};

  // The settings.
  bool zoomOnWidescreen = true;
  bool bikeRaiseWithPassenger = false;
  bool useLcsAlphaAngles = true;
  bool fixClippingThroughModel = true;
};

// ---- The fixture -------------------------------------------------------------

// A loaded plug-in in a simulated title, following a plain car (model 90,
// standing still, heading +y) whose host target point is `kTarget`.
class FollowCallSite : public HostTest {
 protected:
  static constexpr Vec3 kTarget{0.0f, 0.0f, 10.0f};

  // Builds the host, loads Orvane and places the car.
  void Start(HostKind kind) {
    kind_ = kind;
    BuildAndLoad(kind);
    scene_.emplace(*image_);
    scene_->SetTargetPoint(kTarget);
  }

  // Builds the host, loads Orvane and applies a whole description instead.
  void Prepare(HostKind kind, const CallSiteSetup& setup) {
    kind_ = kind;
    BuildAndLoad(kind);
    scene_.emplace(*image_);
    ApplySettings(setup);
    ApplyVehicle(setup);
    ApplyHostInputs(setup);
  }

  // Writes the settings into the plug-in's globals.
  void ApplySettings(const CallSiteSetup& setup) {
    Global<uint8_t>(kZoomOnWidescreen) = setup.zoomOnWidescreen;
    Global<uint8_t>(kBikeRaiseWithPassenger) = setup.bikeRaiseWithPassenger;
    Global<uint8_t>(kUseLcsAlphaAngles) = setup.useLcsAlphaAngles;
    Global<uint8_t>(kFixClipping) = setup.fixClippingThroughModel;
  }

  // Writes the vehicle, its handling and its model bounds.
  void ApplyVehicle(const CallSiteSetup& setup) {
    hostsim::HostScene& s = *scene_;
    s.SetModelIndex(setup.model);
    s.SetHandlingFlags(setup.handlingFlags);
    const hostsim::HostRecord car = s.vehicle();
    car.Set<int32_t>("vehicleType", setup.vehicleType);
    car.Set<uint8_t>("typeAndStatus",
                     static_cast<uint8_t>((setup.status & 0xF8) | hostsim::kEntityKindVehicle));
    car.Set<float>("positionZ", setup.positionZ);
    car.SetVec("forward", setup.forward);
    car.SetVec("right", setup.right);
    car.SetVec("upAxis", setup.upAxis);
    car.SetVec("velocity", setup.velocity);
    car.SetVec("turnVelocity", setup.turnVelocity);
    car.Set<float>("slopeHeight", setup.slopeHeight);
    car.Set<uint8_t>("wheelContactCount", setup.wheelContacts);
    car.Set<uint8_t>("bikeContactCount", setup.bikeContacts);
    const hostsim::HostRecord bounds = s.bounds();
    bounds.Set<float>("sizeExtent", setup.sizeExtent);
    bounds.Set<float>("raiseExtent", setup.raiseExtent);
    bounds.Set<float>("slopeReach", setup.slopeReach);
    bounds.Set<float>("slopeHeightBase", setup.slopeHeightBase);
  }

  // Writes the director's zoom, the screen, the time step and the target point.
  void ApplyHostInputs(const CallSiteSetup& setup) {
    hostsim::HostScene& s = *scene_;
    s.camera().Set<float>("zoomLevel", setup.zoomLevel);
    s.camera().Set<float>("zoomValue", setup.zoomValue);
    s.SetScreen(setup.screenWidth, setup.screenHeight);
    s.SetAspect(setup.aspect);
    s.SetTimeStep(setup.timeStep);
    s.SetTargetPoint(setup.target);
  }

  HostKind kind() const { return kind_; }
  bool title3() const { return kind_ == HostKind::Title3; }
  TitleModels models() const { return ModelsOf(kind_); }
  hostsim::HostScene& scene() { return *scene_; }
  hostsim::HostRecord mode() const { return scene_->mode(); }
  hostsim::HostRecord camera() const { return scene_->camera(); }
  hostsim::HostRecord vehicle() const { return scene_->vehicle(); }

  // A plug-in global by its symbol (fails the test when it is missing).
  template <class T>
  T& Global(const char* symbol) {
    static T missing{};
    T* global = camera_test::PluginGlobal<T>(module_, symbol);
    if (global != nullptr) return *global;
    ADD_FAILURE() << "no plug-in global " << symbol;
    return missing;
  }
  FollowStateView& State() {
    return Global<FollowStateView>(title3() ? kFollowStateTitle3 : kFollowStateTitleV);
  }
  int32_t& LastCameraModeId() { return Global<int32_t>(kLastCameraModeId); }

  // One host frame through the title's first follow call.
  void Frame(std::size_t site = 0) {
    EXPECT_EQ(scene_->CallFollow(site), 0) << "stack unbalanced after follow call " << site;
  }
  // A frame on which the host asks for a reset: the camera starts afresh
  // behind the car, so such frames start from the same state every time.
  void ResetFrame() {
    mode().Set<uint8_t>("resetRequest", 1);
    Frame();
  }

  // Camera-mode fields.
  float ModeFloat(const char* field) const { return mode().Get<float>(field); }
  Vec3 ModeVec(const char* field) const { return mode().GetVec(field); }

  // The host's pad: orbit stick, steering stick, a held look control (2-4).
  static void SetSticks(int16_t x, int16_t y, int16_t steer = 0) {
    hostsim::Host().orbitX = x;
    hostsim::Host().orbitY = y;
    hostsim::Host().steer = steer;
  }
  static void HoldLookControl(int control) { hostsim::Host().padQuery[control - 1] = 1; }

  // The host's mouse: this frame's movement and the two mouse flags.
  void SetMouse(float dx, float dy, uint8_t active = 1, uint8_t cameraFlag = 1) const {
    const hostsim::TitleTables& t = scene_->tables();
    hostsim::HostImage::Poke<float>(t.mouseState + 0x8, dx);
    hostsim::HostImage::Poke<float>(t.mouseState + 0xC, dy);
    hostsim::HostImage::Poke<uint8_t>(t.mouseActiveFlag, active);
    hostsim::HostImage::Poke<uint8_t>(t.mouseCameraFlag, cameraFlag);
  }
  void SetMouseSensitivity(float sensitivity) const {
    hostsim::HostImage::Poke<float>(scene_->globals().mouseSensitivity, sensitivity);
  }
  // Title V's own invert-look setting.
  void SetHostInvertLook(uint8_t invert) const {
    hostsim::HostImage::Poke<uint8_t>(scene_->globals().invertLook, invert);
  }

  // Loads the stand-in outside pad library before the first frame binds it.
  GInputStandinApi LoadOutsidePad(bool padActive, bool invert) {
    const std::string path = (camera_test::BuildFolder() / "GInputByName.asi").string();
    const win::Module module = LoadLibraryA(standin::ToWindowsPath(path).c_str());
    GInputStandinApi api;
    EXPECT_TRUE(
        module != nullptr &&
        BindGInputStandin([module](const char* name) { return GetProcAddress(module, name); }, api))
        << path;
    if (api.setAnswers != nullptr) api.setAnswers(padActive ? 1 : 0, invert ? 1 : 0);
    return api;
  }

  // The render camera's near clip.
  float NearClip() const {
    return hostsim::HostImage::Read<float>(hostsim::HostImage::kRenderCamera +
                                           hostsim::kRenderCameraNearClip);
  }

  // The world the host's line, sphere and water tests answer from.
  static hostsim::HostWorld& World() { return hostsim::Host().world; }
  // Switches the world to answers given in call order.
  static hostsim::ScriptedAnswers& Script() {
    if (!World().script) World().script.emplace();
    return *World().script;
  }

  // The recorded calls of one host function, in order.
  static std::vector<hostsim::HostCall> CallsOf(const std::string& name) {
    std::vector<hostsim::HostCall> found;
    for (const hostsim::HostCall& call : hostsim::Host().calls) {
      if (call.name == name) found.push_back(call);
    }
    return found;
  }
  static void ForgetCalls() { hostsim::Host().calls.clear(); }
  // The host functions the plug-in called, in order.
  static const std::vector<hostsim::HostCall>& Calls() { return hostsim::Host().calls; }

  void TearDown() override {
    scene_.reset();
    HostTest::TearDown();
  }

  HostKind kind_ = HostKind::Title3;
  std::optional<hostsim::HostScene> scene_;
};

// A float argument word as a float.
inline float FloatArg(uint32_t word) {
  float value;
  std::memcpy(&value, &word, sizeof value);
  return value;
}

// The fraction of the way from a to b at which the segment enters the box, if
// it passes through its inside.
inline std::optional<double> SegmentEntry(const Vec3& a, const Vec3& b, const hostsim::Box& box) {
  double enter = 0.0, leave = 1.0;
  for (int axis = 0; axis < 3; ++axis) {
    const double d = static_cast<double>(b[axis]) - a[axis];
    if (d == 0.0) {
      if (a[axis] <= box.min[axis] || a[axis] >= box.max[axis]) return std::nullopt;
      continue;
    }
    double t0 = (box.min[axis] - a[axis]) / d;
    double t1 = (box.max[axis] - a[axis]) / d;
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
  }
  if (enter >= leave) return std::nullopt;
  return enter;
}

// Whether the segment from a to b passes through the inside of the box.
inline bool SegmentEntersBox(const Vec3& a, const Vec3& b, const hostsim::Box& box) {
  return SegmentEntry(a, b, box).has_value();
}

}  // namespace follow_callsite
