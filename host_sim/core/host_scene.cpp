/*
 * Sets up a followed car in host memory, lets callers change its state, and runs the follow call
 * for one frame. The setters mostly go through named fields, so the same code serves both titles.
 * Records live at the fixed SceneAddresses and are linked by host pointers, so two scenes on one
 * image would share and overwrite the same car.
 */
#include "host_sim/core/host_scene.h"

#include <stdexcept>
#include <string>

#include "host_sim/core/host_functions.h"

namespace hostsim {

// An unknown name and a field the title lacks both throw, so neither turns into a stray address.
uint32_t HostRecord::AddressOf(std::string_view field) const {
  const std::optional<FieldDef> def = FindField(kind_, field);
  if (!def) throw std::invalid_argument("no field " + std::string(field));
  const uint32_t offset = OffsetIn(*def, title3_);
  if (offset == kNone)
    throw std::invalid_argument("field not in this title: " + std::string(field));
  return base_ + offset;
}

// The image must be of a supported title, because its tables pointer is dereferenced here. It must
// also outlive the scene, which keeps a reference to it.
HostScene::HostScene(HostImage& image)
    : image_(image), tables_(*image.tables()), title3_(IsTitle3(image.kind())) {
  const HostRecord car = vehicle();
  car.Set<uint32_t>("handling", SceneAddresses::kHandling);
  car.SetVec("right", {1, 0, 0});
  car.SetVec("forward", {0, 1, 0});
  car.SetVec("upAxis", {0, 0, 1});
  car.Set<int32_t>("vehicleType", 0);
  SetTargetKind(kEntityKindVehicle);
  HostImage::Poke<uint32_t>(SceneAddresses::kModelInfo + kModelInfoBounds, SceneAddresses::kBounds);
  bounds().Set<float>("sizeExtent", 2.0f);
  bounds().Set<float>("raiseExtent", 1.0f);
  SetModelIndex(90);
  AddBodyPart(Host().world, SceneAddresses::kVehicle, kCarBody);

  mode().Set<uint32_t>("targetEntity", SceneAddresses::kVehicle);
  mode().Set<int16_t>("modeId", 18);
  mode().Set<int32_t>("lookDirection", 3);
  mode().Set<float>("fieldOfView", 70.0f);
  camera().Set<uint8_t>("activeModeIndex", 0);
  camera().Set<float>("zoomLevel", 2.0f);
  camera().Set<float>("zoomValue", title3_ ? 1.9f : 2.0f);
  SetTimeStep(1.0f);
  SetScreen(640, 480);
  SetAspect(4.0f / 3.0f);
}

void HostScene::SetModelIndex(int16_t model) {
  vehicle().Set<int16_t>("modelIndex", model);
  // Points the model's table slot at the one shared record: on title 3, model 90 uses 0x83D408 + 4
  // * 90 = 0x83D570. The unsigned cast keeps a negative index from reaching below the table. Slots
  // set earlier stay filled.
  HostImage::Poke<uint32_t>(tables_.modelInfoTable + 4 * static_cast<uint16_t>(model),
                            SceneAddresses::kModelInfo);
}

void HostScene::SetHandlingFlags(uint32_t flags) {
  const FieldDef def = *FindField(RecordKind::Vehicle, "handlingFlags");
  // The offset counts from the handling record, so the vehicle's base would be wrong here. On
  // title 3 the write goes to 0x9C1000 + 0xC8 = 0x9C10C8.
  HostImage::Poke<uint32_t>(SceneAddresses::kHandling + OffsetIn(def, title3_), flags);
}

void HostScene::SetPassenger(bool present) {
  vehicle().Set<uint32_t>("passenger", present ? SceneAddresses::kPassenger : 0);
}

void HostScene::SetLinkedEntityState(std::optional<int32_t> state) {
  vehicle().Set<uint32_t>("linkedEntity", state ? SceneAddresses::kLinkedEntity : 0);
  if (state)
    HostImage::Poke<int32_t>(SceneAddresses::kLinkedEntity + globals().linkedEntityState, *state);
}

void HostScene::SetTurretFrame(bool present) {
  vehicle().Set<uint32_t>("turretFrame", present ? SceneAddresses::kTurretFrame : 0);
}

void HostScene::SetTargetKind(uint8_t kind) {
  const uint8_t status = vehicle().Get<uint8_t>("typeAndStatus");
  // Only the low three bits change: status 0x1A with kind 3 becomes 0x18 | 3 = 0x1B.
  vehicle().Set<uint8_t>("typeAndStatus", static_cast<uint8_t>((status & 0xF8) | (kind & 7)));
}

void HostScene::SetScreen(int32_t width, int32_t height) const {
  // Title V has zeros for these addresses, so the call does nothing there.
  if (!title3_) return;
  HostImage::Poke<int32_t>(globals().screenWidth, width);
  HostImage::Poke<int32_t>(globals().screenHeight, height);
}

void HostScene::SetAspect(float aspect) const {
  if (title3_) return;
  HostImage::Poke<float>(globals().aspectRatio, aspect);
}

BodyPose HostScene::VehicleBodyPose() const {
  const HostRecord car = vehicle();
  // The origin is the target point, not the position field, so moving the car's body takes
  // SetTargetPoint.
  return {HostImage::Read<Vec3>(SceneAddresses::kTargetPoint),
          {car.GetVec("right"), car.GetVec("forward"), car.GetVec("upAxis")}};
}

int32_t HostScene::CallFollow(std::size_t site) const {
  HostWorld& world = Host().world;
  // Moving the body first makes the call see the car where its axes and target point now put it.
  // An index past the last caller throws from at().
  MoveBody(world, SceneAddresses::kVehicle, VehicleBodyPose());
  world.lineTestIgnored.clear();
  const HostCaller& caller = image_.followCallers().at(site);
  return RunCaller(caller, ModeAddress(), {SceneAddresses::kTargetPoint, 0, 0, 0}).stackDelta;
}

}  // namespace hostsim
