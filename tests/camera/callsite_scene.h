// A followed vehicle in a simulated title, described by one value and driven
// frame by frame through the host's own follow-camera call sites. The tests
// see the camera only through host memory and the host's recorded calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "host_sim/host_functions.h"
#include "host_sim/host_image.h"
#include "host_sim/host_scene.h"
#include "tests/camera/host_fixture.h"

namespace camera_test {

using hostsim::Vec3;

// Plug-in globals by symbol: the five settings and what the update records.
inline constexpr char kZoomOnWidescreenSymbol[] = "_ZN6orvane16zoomOnWidescreenE";
inline constexpr char kBikeRaiseSymbol[] = "_ZN6orvane22bikeRaiseWithPassengerE";
inline constexpr char kLcsAlphaAnglesSymbol[] = "_ZN6orvane17useLcsAlphaAnglesE";
inline constexpr char kFixClippingSymbol[] = "_ZN6orvane23fixClippingThroughModelE";
inline constexpr char kDontKeepOverWaterSymbol[] = "_ZN6orvane17dontKeepOverWaterE";
inline constexpr char kLastCameraModeIdSymbol[] = "_ZN6orvane16lastCameraModeIdE";
inline constexpr char kGInputSetupStateSymbol[] = "_ZN6orvane16gInputSetupStateE";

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

// Prints the parts of a description that tell cases apart.
inline void PrintTo(const CallSiteSetup& s, std::ostream* os) {
  *os << "model " << s.model << ", handling 0x" << std::hex << s.handlingFlags << std::dec
      << ", type " << s.vehicleType << ", status " << int{s.status} << ", class " << s.vehicleClass
      << ", zoom " << s.zoomLevel << "/" << s.zoomValue;
}

// A loaded plug-in in a simulated title with one followed vehicle.
class CallSiteTest : public HostTest {
 protected:
  // Builds the host, loads Orvane and applies the whole description.
  void Prepare(HostKind kind, const CallSiteSetup& setup) {
    BuildAndLoad(kind);
    scene_.emplace(*image_);
    ApplySettings(setup);
    ApplyVehicle(setup);
    ApplyHostInputs(setup);
  }

  // Writes the settings into the plug-in's globals.
  void ApplySettings(const CallSiteSetup& setup) {
    Global<uint8_t>(kZoomOnWidescreenSymbol) = setup.zoomOnWidescreen;
    Global<uint8_t>(kBikeRaiseSymbol) = setup.bikeRaiseWithPassenger;
    Global<uint8_t>(kLcsAlphaAnglesSymbol) = setup.useLcsAlphaAngles;
    Global<uint8_t>(kFixClippingSymbol) = setup.fixClippingThroughModel;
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

  // A plug-in global by its symbol.
  template <class T>
  T& Global(const char* symbol) {
    static T missing{};
    T* global = PluginGlobal<T>(module_, symbol);
    if (global != nullptr) return *global;
    ADD_FAILURE() << "no plug-in global " << symbol;
    return missing;
  }

  hostsim::HostRecord mode() const { return scene_->mode(); }
  hostsim::HostRecord camera() const { return scene_->camera(); }
  hostsim::HostRecord vehicle() const { return scene_->vehicle(); }

  // One host frame through the follow call at `site`, checking the stack.
  void Frame(std::size_t site = 0) {
    EXPECT_EQ(scene_->CallFollow(site), 0) << "stack unbalanced after follow call " << site;
  }

  // The host functions the plug-in called, in order.
  static const std::vector<hostsim::HostCall>& Calls() { return hostsim::Host().calls; }

  void TearDown() override {
    scene_.reset();
    HostTest::TearDown();
  }

  std::optional<hostsim::HostScene> scene_;
};

}  // namespace camera_test
