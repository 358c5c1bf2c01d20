// The follow camera allocates nothing on the heap per frame. Many varied
// frames run through each title's own follow call (a car driving past walls,
// an object and water, with the sticks, the mouse, look controls, resets and
// odd time steps; turret vehicles too), and every frame after the first must
// leave this process's allocation count where it was. The first frame may
// allocate: it binds the outside pad library once.
//
// The host's own functions would record each call (and so allocate) in the
// simulated host; here they answer from the same world without recording,
// so what is counted inside a frame is the plug-in's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host_sim/calls/call_sites.h"
#include "host_sim/core/host_functions.h"
#include "host_sim/core/host_image.h"
#include "host_sim/core/host_scene.h"
#include "host_sim/core/world.h"
#include "host_sim/plugins/plugin_loading.h"
#include "platform/standin/standin.h"
#include "platform/win_api.h"
#include "tests/allocation/heap_count.h"
#include "tests/test_case_name.h"

namespace allocation_test {
namespace {

using test_support::PrintTo;

using hostsim::HostImage;
using hostsim::HostKind;
using hostsim::Vec3;

// ---- The host's functions, answering from the world without recording --------

// What the pad answers this frame.
struct PadAnswers {
  uint8_t look[4] = {0, 0, 0, 0};
  int16_t orbitX = 0, orbitY = 0, steer = 0;
};
PadAnswers pad;
uint32_t lineOfSightIgnore = 0;  // the running title's variable
uint32_t sphereHitPoint = 0;     // the running title's vector

// What the frames met, so a run that never reached the world shows.
struct Met {
  int lineHits = 0, sphereHits = 0, water = 0;
};
Met met;

template <int N>
uint8_t CC_THISCALL LookQuery(void*) {
  return pad.look[N];
}
int16_t CC_THISCALL OrbitX(void*) {
  return pad.orbitX;
}
int16_t CC_THISCALL OrbitY(void*) {
  return pad.orbitY;
}
int16_t CC_THISCALL Steer(void*) {
  return pad.steer;
}

uint8_t CC_CDECL LineOfSight(const Vec3* start, const Vec3* end, uint8_t* record,
                             uint32_t* entityOut, ...) {
  const Vec3 from = *start, to = *end;  // the start may be the record itself
  const std::optional<hostsim::LineHit> hit = hostsim::TraceLine(
      hostsim::Host().world, from, to, HostImage::Read<uint32_t>(lineOfSightIgnore));
  *entityOut = hit ? hit->entity : 0;
  if (!hit) return 0;
  ++met.lineHits;
  hostsim::WriteHitRecord(record, *hit);
  return 1;
}

uint32_t CC_CDECL SphereTest(float x, float y, float z, float radius, ...) {
  const std::optional<hostsim::SphereHit> hit =
      hostsim::TouchSphere(hostsim::Host().world, {x, y, z}, radius);
  if (!hit) return 0;
  ++met.sphereHits;
  HostImage::Poke<Vec3>(sphereHitPoint, hit->point);
  return hit->entity;
}

uint8_t CC_CDECL WaterLevelAt(float x, float y, float z, float* level) {
  const hostsim::WaterResult water = hostsim::WaterLevelAt(hostsim::Host().world, x, y, z);
  if (water.level) *level = *water.level;
  met.water += water.found ? 1 : 0;
  return water.found ? 1 : 0;
}

void CC_CDECL SetNearClip(uint8_t* renderCamera, float distance) {
  std::memcpy(renderCamera + hostsim::kRenderCameraNearClip, &distance, sizeof distance);
}

void CC_THISCALL NotifyTurret(void*, uint32_t, uint32_t, float) {}

void CC_THISCALL MatrixAttach(uint8_t* wrapper, uint8_t* matrix, uint32_t flag) {
  std::memcpy(wrapper, matrix, hostsim::kHostMatrixSize);
  std::memcpy(wrapper + hostsim::kWrapperMatrix, &matrix, sizeof matrix);
  std::memcpy(wrapper + hostsim::kWrapperFlag, &flag, sizeof flag);
}

void CC_THISCALL MatrixUpdate(uint8_t* wrapper) {
  uint8_t* matrix;
  std::memcpy(&matrix, wrapper + hostsim::kWrapperMatrix, sizeof matrix);
  std::memcpy(matrix, wrapper, hostsim::kHostMatrixSize);
}

// Points a host function's entry at another body: jmp rel32.
template <class Fn>
void JumpTo(uint32_t entry, Fn* body) {
  const uint32_t target = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(body));
  const uint32_t displacement = target - (entry + 5);
  uint8_t code[5] = {0xE9};
  std::memcpy(code + 1, &displacement, sizeof displacement);
  HostImage::PokeBytes(entry, code, sizeof code);
}

void InstallQuietHostFunctions(const hostsim::TitleTables& t) {
  JumpTo(t.padQuery[0], &LookQuery<0>);
  JumpTo(t.padQuery[1], &LookQuery<1>);
  JumpTo(t.padQuery[2], &LookQuery<2>);
  JumpTo(t.padQuery[3], &LookQuery<3>);
  JumpTo(t.padOrbitX, &OrbitX);
  JumpTo(t.padOrbitY, &OrbitY);
  JumpTo(t.padSteer, &Steer);
  JumpTo(t.lineOfSight, &LineOfSight);
  JumpTo(t.sphereTest, &SphereTest);
  JumpTo(t.waterLevelAt, &WaterLevelAt);
  JumpTo(t.setNearClip, &SetNearClip);
  JumpTo(t.notifyTurret, &NotifyTurret);
  JumpTo(t.matrixAttach, &MatrixAttach);
  JumpTo(t.matrixUpdate, &MatrixUpdate);
  lineOfSightIgnore = t.lineOfSightIgnore;
  sphereHitPoint = t.sphereHitPoint;
}

// ---- The frames -------------------------------------------------------------------

struct Vehicle {
  const char* name;
  HostKind host;
  int16_t model;
  bool turretFrame;
};

const Vehicle kVehicles[] = {
    {"Title3Car", HostKind::Title3, 90, false},
    {"TitleVCar", HostKind::TitleV, 90, false},
    {"TitleVLcsCar", HostKind::TitleVLcs, 90, false},
    {"Title3TurretA", HostKind::Title3, 122, false},
    {"Title3TurretB", HostKind::Title3, 97, false},
    {"TitleVTurretA", HostKind::TitleV, 162, false},
    {"TitleVTurretB", HostKind::TitleV, 137, false},
    {"TitleVLcsTurretBWithItsPart", HostKind::TitleVLcs, 138, true},
};

constexpr int kFrames = 240;
constexpr float kRadius = 12.0f;

// Walls, a kind-3 object and water about the circle the car drives.
void BuildWorld(hostsim::HostWorld& world) {
  hostsim::AddBox(world, {{-20.0f, -20.0f, 0.0f}, {-14.0f, 20.0f, 15.0f}});
  hostsim::AddBox(world, {{13.0f, -3.0f, 0.0f}, {14.0f, 3.0f, 14.0f}});
  hostsim::AddEntity(world, 3, {{-3.0f, 11.0f, 9.0f}, {3.0f, 16.0f, 13.0f}});
  hostsim::AddWater(world, {-30.0f, -30.0f, 0.0f, 0.0f, 10.5f});
  world.lineTestIgnored.reserve(64);
}

// The frame's host inputs: where the car is on the circle, how it moves, the
// player's controls and the time step, all varying from frame to frame.
void SetFrame(hostsim::HostScene& scene, int frame) {
  const float a = 0.05f * static_cast<float>(frame);
  const Vec3 position{kRadius * std::cos(a), kRadius * std::sin(a), 10.0f};
  const Vec3 forward{-std::sin(a), std::cos(a), 0.0f};
  const hostsim::HostRecord car = scene.vehicle();
  car.SetVec("forward", forward);
  car.SetVec("right", {forward[1], -forward[0], 0.0f});
  car.SetVec("upAxis", {0.0f, 0.0f, 1.0f});
  car.SetVec("velocity", {forward[0] * 0.6f, forward[1] * 0.6f, 0.0f});
  car.SetVec("turnVelocity", {0.0f, 0.0f, 0.05f});
  car.Set<float>("positionZ", 9.9f);
  scene.SetTargetPoint(position);

  const int phase = frame % 60;
  pad = {};
  if (phase >= 10 && phase < 20) pad.orbitX = static_cast<int16_t>(100 - 10 * phase);
  if (phase >= 15 && phase < 25) pad.orbitY = static_cast<int16_t>(8 * phase - 120);
  pad.steer = static_cast<int16_t>(frame % 7 * 20 - 60);
  if (phase >= 30 && phase < 34) pad.look[frame / 60 % 4] = 1;  // a look, then its release
  const hostsim::TitleTables& t = scene.tables();
  const bool mouse = phase >= 40 && phase < 45;
  HostImage::Poke<float>(t.mouseState + 0x8, mouse ? 3.0f : 0.0f);
  HostImage::Poke<float>(t.mouseState + 0xC, mouse ? -2.0f : 0.0f);
  HostImage::Poke<uint8_t>(t.mouseActiveFlag, 1);
  HostImage::Poke<uint8_t>(t.mouseCameraFlag, phase >= 50 ? 1 : 0);
  scene.SetTimeStep(phase == 55 ? 0.0f : phase == 56 ? 4.0f : 0.5f + 0.1f * (frame % 10));
  if (phase == 0) scene.mode().Set<uint8_t>("resetRequest", 1);
  // The host's own camera code gives the render camera its near clip each frame.
  HostImage::Poke<float>(HostImage::kRenderCamera + hostsim::kRenderCameraNearClip, 0.9f);
}

class NoAllocation : public ::testing::TestWithParam<Vehicle> {
 protected:
  void TearDown() override {
    scene_.reset();
    image_.reset();
    standin::UnloadAll();
  }

  std::optional<HostImage> image_;
  std::optional<hostsim::HostScene> scene_;
};

TEST_P(NoAllocation, NoFrameAfterTheFirstAllocates) {
  const Vehicle& v = GetParam();
  image_.emplace(v.host);
  standin::ClearRecords();
  ASSERT_NE(hostsim::LoadPlugin(ORVANE_PATH), nullptr);
  scene_.emplace(*image_);
  hostsim::HostScene& scene = *scene_;
  scene.SetModelIndex(v.model);
  scene.SetTurretFrame(v.turretFrame);
  scene.vehicle().Set<uint8_t>("wheelContactCount", 4);
  BuildWorld(hostsim::Host().world);
  InstallQuietHostFunctions(scene.tables());
  met = {};

  const hostsim::HostCaller& caller = image_->followCallers().at(0);
  const std::vector<uint32_t> args{hostsim::SceneAddresses::kTargetPoint, 0, 0, 0};
  const uint32_t mode = scene.ModeAddress();
  hostsim::HostWorld& world = hostsim::Host().world;
  int framesWithAllocations = 0;
  for (int frame = 0; frame < kFrames; ++frame) {
    SetFrame(scene, frame);
    hostsim::MoveBody(world, hostsim::SceneAddresses::kVehicle, scene.VehicleBodyPose());
    world.lineTestIgnored.clear();
    const uint64_t before = HeapAllocations();
    const hostsim::CallOutcome outcome = hostsim::RunCaller(caller, mode, args);
    const uint64_t made = HeapAllocations() - before;
    ASSERT_EQ(outcome.stackDelta, 0) << "frame " << frame;
    if (frame > 0 && made != 0) {
      ++framesWithAllocations;
      ADD_FAILURE() << "frame " << frame << " made " << made << " heap allocations";
    }
    if (framesWithAllocations >= 3) break;
  }
  EXPECT_GT(met.lineHits, 0) << "no frame met a wall or the object";
  EXPECT_GT(met.sphereHits, 0) << "no frame brought the near plane to anything";
  EXPECT_GT(met.water, 0) << "no frame passed over the water";
}

INSTANTIATE_TEST_SUITE_P(Vehicles, NoAllocation, ::testing::ValuesIn(kVehicles),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace allocation_test
