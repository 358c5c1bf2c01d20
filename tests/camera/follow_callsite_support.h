// Whole frames of the follow camera run through a simulated title's own
// follow-camera call site, for the orbit, obstruction and turret phases. The
// tests see the camera only as the host does (its records, its recorded
// calls) plus the plug-in's per-title state, found by its symbol.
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

#include "host_sim/host_functions.h"
#include "host_sim/host_image.h"
#include "host_sim/host_records.h"
#include "host_sim/host_scene.h"
#include "host_sim/world.h"
#include "outside_libs/ginput/ginput_standin.h"
#include "tests/camera/host_fixture.h"

namespace follow_callsite {

using camera_test::HostTest;
using hostsim::HostKind;
using hostsim::Vec3;

// ---- Plug-in globals, by symbol --------------------------------------------

inline constexpr char kFollowStateTitle3[] = "_ZN6orvane17followStateTitle3E";
inline constexpr char kFollowStateTitleV[] = "_ZN6orvane17followStateTitleVE";
inline constexpr char kLastCameraModeId[] = "_ZN6orvane16lastCameraModeIdE";
inline constexpr char kDontKeepOverWater[] = "_ZN6orvane17dontKeepOverWaterE";
inline constexpr char kFixClipping[] = "_ZN6orvane23fixClippingThroughModelE";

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

// The class rows' columns that these phases use.
struct ClassRow {
  float orbitSmoothing, maxOrbitSpeed, orbitInputGain, pitchUpLimit, pitchDownLimit;
};
inline constexpr ClassRow kClass0{0.85f, 0.2f, 0.8f, 0.7854f, 1.5533f};
inline constexpr ClassRow kClass7{0.85f, 0.2f, 0.8f, -0.18f, 0.7f};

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

// A speed below the snap threshold is zero.
inline float Snapped(float v) {
  return std::fabs(v) < 0.0001f ? 0.0f : v;
}

// ---- Vectors -------------------------------------------------------------------

inline Vec3 Sub(const Vec3& a, const Vec3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline Vec3 Add(const Vec3& a, const Vec3& b) {
  return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
inline Vec3 Scale(const Vec3& v, float s) {
  return {v[0] * s, v[1] * s, v[2] * s};
}
inline double Dot(const Vec3& a, const Vec3& b) {
  return static_cast<double>(a[0]) * b[0] + static_cast<double>(a[1]) * b[1] +
         static_cast<double>(a[2]) * b[2];
}
inline double Length(const Vec3& v) {
  return std::sqrt(Dot(v, v));
}
// v scaled to unit length, in double then narrowed.
inline Vec3 Unit(const Vec3& v) {
  const double l = Length(v);
  return {static_cast<float>(v[0] / l), static_cast<float>(v[1] / l), static_cast<float>(v[2] / l)};
}
// The point `distance` from `from` towards `to`.
inline Vec3 PointToward(const Vec3& from, const Vec3& to, double distance) {
  const Vec3 u = Unit(Sub(to, from));
  return {static_cast<float>(from[0] + u[0] * distance),
          static_cast<float>(from[1] + u[1] * distance),
          static_cast<float>(from[2] + u[2] * distance)};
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

// Whether the segment from a to b passes through the inside of the box.
inline bool SegmentEntersBox(const Vec3& a, const Vec3& b, const hostsim::Box& box) {
  double enter = 0.0, leave = 1.0;
  for (int axis = 0; axis < 3; ++axis) {
    const double d = static_cast<double>(b[axis]) - a[axis];
    if (d == 0.0) {
      if (a[axis] <= box.min[axis] || a[axis] >= box.max[axis]) return false;
      continue;
    }
    double t0 = (box.min[axis] - a[axis]) / d;
    double t1 = (box.max[axis] - a[axis]) / d;
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
  }
  return enter < leave;
}

}  // namespace follow_callsite
