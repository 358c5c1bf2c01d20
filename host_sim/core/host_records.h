// The simulated host's records, field by field, for both titles: the camera
// mode, the camera director, vehicles and their model bounds. Our own
// description of the host, kept apart from the plug-in's on purpose.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace hostsim {

enum class FieldType { U8, I16, I32, F32, Vec3, Ptr };

// A named field and its offset in each title (kNone: the title lacks it).
struct FieldDef {
  std::string_view name;
  FieldType type;
  uint32_t title3;
  uint32_t titleV;
};
constexpr uint32_t kNone = 0xFFFFFFFF;

// Record kinds the tests and tools can address by name.
enum class RecordKind { CameraMode, Camera, Vehicle, Bounds };

std::span<const FieldDef> FieldsOf(RecordKind kind);
std::optional<FieldDef> FindField(RecordKind kind, std::string_view name);

// Offset of a field in the given title, or kNone.
inline uint32_t OffsetIn(const FieldDef& field, bool title3) {
  return title3 ? field.title3 : field.titleV;
}

// Globals of the follow camera that are not in the plug-in's address table.
struct CameraGlobals {
  uint32_t mouseSensitivity;
  uint32_t invertLook;   // title V only (0 on title 3)
  uint32_t aspectRatio;  // title V only
  uint32_t screenWidth;  // title 3 only
  uint32_t screenHeight;
  uint32_t padMouseOrbitBlock;  // offset in the pad object
  uint32_t linkedEntityState;   // offset in the linked entity
};
const CameraGlobals& CameraGlobalsOf(bool title3);

// Offset of an entity's type-and-status byte (bits 0..2: the entity kind).
constexpr uint32_t kEntityTypeAndStatus = 0x50;
constexpr uint8_t kEntityKindVehicle = 2;
// The render camera's near clip, and the turret part's host matrix.
constexpr uint32_t kRenderCameraNearClip = 0x80;
constexpr uint32_t kTurretMatrixOffset = 0x10;
// A model-info record's pointer to its bounds.
constexpr uint32_t kModelInfoBounds = 0x1C;

}  // namespace hostsim
