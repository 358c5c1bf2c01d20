/*
 * Holds the byte offsets of the host's record fields in constant tables with one column per title.
 * FieldsOf picks the table for a record kind, FindField scans it by name, and the caller then
 * takes its title's column with OffsetIn. Addresses and offsets outside those records sit in one
 * further set per title, chosen by CameraGlobalsOf.
 */
#include "host_sim/core/host_records.h"

namespace hostsim {

namespace {

using enum FieldType;

// Each row gives the title 3 offset, then the title V one. The titles agree up to lookDirection,
// differ by 4 from alpha on, and by 0x28 from targetPosition on, so no single shift converts one
// column into the other.
constexpr FieldDef kCameraModeFields[] = {
    {"resetApplied", U8, 0x03, 0x03},
    {"lookBehindGate", U8, 0x07, 0x07},
    {"resetRequest", U8, 0x0A, 0x0A},
    {"resetRequestHigh", U8, 0x0B, 0x0B},
    {"modeId", I16, 0x0C, 0x0C},
    {"lookDirection", I32, 0x28, 0x28},
    {"alpha", F32, 0xA8, 0xAC},
    {"alphaSpeed", F32, 0xAC, 0xB0},
    {"fieldOfView", F32, 0xB0, 0xB4},
    {"beta", F32, 0xB8, 0xBC},
    {"betaSpeed", F32, 0xBC, 0xC0},
    {"resetSentinel", F32, 0xC0, 0xC4},
    {"fixedDistance", F32, 0xC8, 0xCC},
    {"followDistance", F32, 0xCC, 0xD0},
    {"targetPosition", Vec3, 0xF8, 0x120},
    {"front", Vec3, 0x140, 0x168},
    {"source", Vec3, 0x14C, 0x174},
    {"up", Vec3, 0x164, 0x18C},
    {"targetEntity", Ptr, 0x188, 0x1B0},
};

constexpr FieldDef kCameraFields[] = {
    {"lookReleased", U8, 0x4E, 0x4A},     {"lookBehindStarted", U8, 0x4F, 0x4B},
    {"stampOnResetFlag", U8, 0x55, 0x51}, {"keepOrientation", U8, 0x5B, 0x58},
    {"activeModeIndex", U8, 0x76, 0x76},  {"resetStamp", I32, 0x90, 0x94},
    {"zoomLevel", F32, 0xD8, 0xDC},       {"zoomValue", F32, 0xE0, 0xE4},
};

// Some rows overlap on purpose: positionZ is the third float of position, 0x34 + 2 * 4 = 0x3C, so
// writing either one changes the other.
constexpr FieldDef kVehicleFields[] = {
    {"right", Vec3, 0x04, 0x04},
    {"forward", Vec3, 0x14, 0x14},
    {"upAxis", Vec3, 0x24, 0x24},
    {"position", Vec3, 0x34, 0x34},
    {"positionZ", F32, 0x3C, 0x3C},
    {"typeAndStatus", U8, 0x50, 0x50},
    {"modelIndex", I16, 0x5C, 0x5C},
    {"turnNotifyKey", I32, 0x64, 0x64},
    {"velocity", Vec3, 0x78, 0x70},
    {"turnVelocity", Vec3, 0x84, 0x7C},
    {"handling", Ptr, 0x128, 0x120},
    {"linkedEntity", Ptr, 0x1A4, 0x1A8},
    {"passenger", Ptr, 0x1A8, 0x1AC},
    {"vehicleType", I32, 0x284, 0x29C},
    {"turretFrame", Ptr, 0x39C, 0x3B4},
    {"bikeContactCount", U8, 0x4DC, 0x4DC},
    {"slopeHeight", F32, 0x50C, 0x530},
    {"turretYaw", F32, 0x580, 0x5B0},
    {"turretPitch", F32, 0x584, 0x5B4},
    {"wheelContactCount", U8, 0x591, 0x5C4},
    // Not a vehicle field of its own: the handling record's flags, reached
    // through `handling` (offset in the handling record).
    {"handlingFlags", I32, 0xC8, 0xCC},
};

constexpr FieldDef kBoundsFields[] = {
    {"sizeExtent", F32, 0x18, 0x14},
    {"slopeHeightBase", F32, 0x1C, 0x18},
    {"slopeReach", F32, 0x20, 0x1C},
    {"raiseExtent", F32, 0x28, 0x24},
};

// A zero address marks a global this title does not use. Zero lies outside the image, so callers
// check the title before they write through such an entry.
constexpr CameraGlobals kTitle3Globals{
    .mouseSensitivity = 0x6FAE8C,
    .invertLook = 0,
    .aspectRatio = 0,
    .screenWidth = 0x8F4364,
    .screenHeight = 0x8F4368,
    .padMouseOrbitBlock = 0xDF,
    .linkedEntityState = 0x164,
};
constexpr CameraGlobals kTitleVGlobals{
    .mouseSensitivity = 0x94DBD0,
    .invertLook = 0xA10AF7,
    .aspectRatio = 0x94DD38,
    .screenWidth = 0,
    .screenHeight = 0,
    .padMouseOrbitBlock = 0xF0,
    .linkedEntityState = 0x160,
};

}  // namespace

std::span<const FieldDef> FieldsOf(RecordKind kind) {
  switch (kind) {
    case RecordKind::CameraMode:
      return kCameraModeFields;
    case RecordKind::Camera:
      return kCameraFields;
    case RecordKind::Vehicle:
      return kVehicleFields;
    case RecordKind::Bounds:
      return kBoundsFields;
  }
  // Reached only by a value outside the enum; the empty span makes FindField report no match.
  return {};
}

// The result is a copy whose name still views a string literal, so it can be kept freely.
std::optional<FieldDef> FindField(RecordKind kind, std::string_view name) {
  for (const FieldDef& field : FieldsOf(kind)) {
    if (field.name == name) return field;
  }
  return std::nullopt;
}

const CameraGlobals& CameraGlobalsOf(bool title3) {
  return title3 ? kTitle3Globals : kTitleVGlobals;
}

}  // namespace hostsim
