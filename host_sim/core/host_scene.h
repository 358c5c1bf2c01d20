// A followed vehicle in a simulated title, with its model, handling record,
// the follow camera-mode record and the host's per-frame inputs, and the
// host's frame that calls the follow camera through its real call site.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "host_sim/calls/call_sites.h"
#include "host_sim/core/host_image.h"
#include "host_sim/core/host_records.h"
#include "host_sim/core/world.h"

namespace hostsim {

using Vec3 = std::array<float, 3>;

// One host record of a known kind at a host address, addressed by field name.
class HostRecord {
 public:
  HostRecord(RecordKind kind, uint32_t base, bool title3)
      : kind_(kind), base_(base), title3_(title3) {}

  uint32_t base() const { return base_; }
  // Host address of a named field (throws for an unknown name).
  uint32_t AddressOf(std::string_view field) const;

  template <class T>
  T Get(std::string_view field) const {
    return HostImage::Read<T>(AddressOf(field));
  }
  template <class T>
  void Set(std::string_view field, T value) const {
    HostImage::Poke<T>(AddressOf(field), value);
  }
  Vec3 GetVec(std::string_view field) const { return Get<Vec3>(field); }
  void SetVec(std::string_view field, const Vec3& value) const { Set<Vec3>(field, value); }

 private:
  RecordKind kind_;
  uint32_t base_;
  bool title3_;
};

// Where the scene keeps its records in the image's data area.
struct SceneAddresses {
  static constexpr uint32_t kVehicle = 0x9C0000;
  static constexpr uint32_t kHandling = 0x9C1000;
  static constexpr uint32_t kModelInfo = 0x9C1400;
  static constexpr uint32_t kBounds = 0x9C1800;
  static constexpr uint32_t kLinkedEntity = 0x9C2000;
  static constexpr uint32_t kPassenger = 0x9C2400;
  static constexpr uint32_t kTurretFrame = 0x9C2800;
  static constexpr uint32_t kTargetPoint = 0x9C3000;
};

class HostScene {
 public:
  // Places a plain car (model 90, type 0, a car-sized body in the host's
  // world) on a supported title's image, with the follow mode as the active
  // camera mode and a 1.0 time step.
  explicit HostScene(HostImage& image);

  bool title3() const { return title3_; }
  const TitleTables& tables() const { return tables_; }
  const CameraGlobals& globals() const { return CameraGlobalsOf(title3_); }

  HostRecord mode() const { return {RecordKind::CameraMode, ModeAddress(), title3_}; }
  HostRecord camera() const { return {RecordKind::Camera, tables_.camera, title3_}; }
  HostRecord vehicle() const { return {RecordKind::Vehicle, SceneAddresses::kVehicle, title3_}; }
  HostRecord bounds() const { return {RecordKind::Bounds, SceneAddresses::kBounds, title3_}; }

  // The follow mode record: index 0 of the director's camera-mode array.
  uint32_t ModeAddress() const { return tables_.camera + tables_.modeArrayOffset; }

  void SetModelIndex(int16_t model);
  void SetHandlingFlags(uint32_t flags);
  void SetPassenger(bool present);
  // A linked entity with the given state, or none.
  void SetLinkedEntityState(std::optional<int32_t> state);
  void SetTurretFrame(bool present);
  // The kind bits of the followed entity (2 is a vehicle).
  void SetTargetKind(uint8_t kind);

  void SetTimeStep(float step) const { HostImage::Poke<float>(tables_.timeStep, step); }
  void SetTargetPoint(const Vec3& point) const {
    HostImage::Poke<Vec3>(SceneAddresses::kTargetPoint, point);
  }
  // Title 3: screen size; title V: the aspect value.
  void SetScreen(int32_t width, int32_t height) const;
  void SetAspect(float aspect) const;

  // The followed vehicle's body stands around the target point along the
  // vehicle's axes, as the host's collision model does.
  BodyPose VehicleBodyPose() const;

  // One host frame: the vehicle's body moves to where the car now is, then the
  // host's follow call (site `site`) with the mode, the target point and three
  // further words. Returns the stack delta.
  int32_t CallFollow(std::size_t site = 0) const;

 private:
  HostImage& image_;
  const TitleTables& tables_;
  bool title3_;
};

}  // namespace hostsim
