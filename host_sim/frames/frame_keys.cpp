/*
 * Builds the table that says which host values exist on a title, each row pairing a group and name
 * with a value type and a place to find it. KeysFor picks the title's address tables and lets the
 * helpers append to one vector, so the order of the calls is the order of the table. A row
 * describes a value and never holds one: its user resolves it against the live host, through
 * RecordOf for record fields and PadAxis for the sticks.
 */
#include "host_sim/frames/frame_keys.h"

#include "host_sim/core/host_functions.h"
#include "host_sim/core/title_tables.h"

namespace hostsim::frames {

namespace {

// The type a host record field is given and shown with.
ValueType TypeOf(FieldType type) {
  // A pointer leaves the switch and becomes a plain 32-bit word. AddRecordKeys drops pointers
  // beforehand, so this path is only for a pointer field that a caller names itself.
  switch (type) {
    case FieldType::U8:
      return ValueType::Byte;
    case FieldType::I16:
      return ValueType::Int16;
    case FieldType::I32:
      return ValueType::Int32;
    case FieldType::F32:
      return ValueType::Float;
    case FieldType::Vec3:
      return ValueType::Vector;
    case FieldType::Ptr:
      break;
  }
  return ValueType::Bits32;
}

// The key of a host record field, typed as host_records gives it.
FrameKey RecordKey(const char* group, RecordKind record, const std::string& name) {
  // The lookup result is dereferenced straight away, so name must be a field that host_records
  // lists for this record.
  const FieldDef field = *FindField(record, name);
  return {group, name, TypeOf(field.type), Place::Record, record};
}

// Every field of a record except its pointers.
void AddRecordKeys(std::vector<FrameKey>& keys, const char* group, RecordKind record) {
  for (const FieldDef& field : FieldsOf(record)) {
    if (field.type != FieldType::Ptr)
      keys.push_back(RecordKey(group, record, std::string(field.name)));
  }
}

// The vehicle keys: its own fields and those kept in records it points to.
void AddVehicleKeys(std::vector<FrameKey>& keys) {
  const auto field = [&](const char* name) {
    keys.push_back(RecordKey("vehicle", RecordKind::Vehicle, name));
  };
  // Here place alone selects how the value is read, so the caller states the type, and record and
  // address keep their defaults.
  const auto special = [&](const char* name, ValueType type, Place place) {
    keys.push_back({"vehicle", name, type, place});
  };
  for (const char* name : {"right", "forward", "upAxis", "positionZ", "typeAndStatus"}) field(name);
  special("modelIndex", ValueType::Int16, Place::ModelIndex);
  field("vehicleType");
  field("velocity");
  field("turnVelocity");
  special("handlingFlags", ValueType::Bits32, Place::HandlingFlags);
  special("passenger", ValueType::Flag, Place::Passenger);
  special("linkedEntityState", ValueType::OptionalInt32, Place::LinkedEntityState);
  for (const char* name :
       {"bikeContactCount", "wheelContactCount", "slopeHeight", "turretYaw", "turretPitch"}) {
    field(name);
  }
  special("turretFrame", ValueType::Flag, Place::TurretFrame);
  field("turnNotifyKey");
}

// The pad answers, the pad and mouse bytes, the mouse movement and sensitivity.
void AddPadAndMouseKeys(std::vector<FrameKey>& keys, const TitleTables& tables,
                        const CameraGlobals& globals) {
  for (uint32_t i = 0; i < 4; ++i) {
    // Names count from 1 and indexes from 0, so q1 is slot 0 and q4 is slot 3. CameraMode only
    // fills the position before the index.
    keys.push_back({"pad", "q" + std::to_string(i + 1), ValueType::Flag, Place::PadQuery,
                    RecordKind::CameraMode, i});
  }
  // The order must match PadAxis, or one stick's value would appear under another's name.
  const char* const axes[] = {"orbitX", "orbitY", "steer"};
  for (uint32_t i = 0; i < 3; ++i) {
    keys.push_back({"pad", axes[i], ValueType::Int16, Place::PadAxis, RecordKind::CameraMode, i});
  }
  const auto global = [&](const char* group, const char* name, ValueType type, Place place,
                          uint32_t address) {
    keys.push_back({group, name, type, place, RecordKind::CameraMode, address});
  };
  // padMouseOrbitBlock is an offset added to the pad's base, while mouseSensitivity below is used
  // as a full address.
  global("pad", "mouseOrbitBlock", ValueType::Byte, Place::HostByte,
         tables.pad + globals.padMouseOrbitBlock);
  global("mouse", "x", ValueType::Float, Place::HostFloat, tables.mouseState + 0x8);
  global("mouse", "y", ValueType::Float, Place::HostFloat, tables.mouseState + 0xC);
  global("mouse", "activeFlag", ValueType::Byte, Place::HostByte, tables.mouseActiveFlag);
  global("mouse", "cameraFlag", ValueType::Byte, Place::HostByte, tables.mouseCameraFlag);
  global("mouse", "sensitivity", ValueType::Float, Place::HostFloat, globals.mouseSensitivity);
}

// The host globals outside the groups; some exist on one title only.
void AddTopLevelKeys(std::vector<FrameKey>& keys, const TitleTables& tables,
                     const CameraGlobals& globals, bool title3) {
  const auto global = [&](const char* name, ValueType type, Place place, uint32_t address) {
    keys.push_back({"", name, type, place, RecordKind::CameraMode, address});
  };
  // Title 3 gets no invertLook row, so FindKey answers -1 for it there.
  if (!title3) global("invertLook", ValueType::Byte, Place::HostByte, globals.invertLook);
  global("timeStep", ValueType::Float, Place::HostFloat, tables.timeStep);
  if (title3) {
    // The address is a filler: a Screen key is read through the scene's two screen size globals.
    global("screen", ValueType::ScreenSize, Place::Screen, 0);
  } else {
    global("aspect", ValueType::Float, Place::HostFloat, globals.aspectRatio);
  }
  global("stampSource", ValueType::Int32, Place::HostInt32, tables.stampSource);
  global("nearClip", ValueType::Float, Place::HostFloat,
         HostImage::kRenderCamera + kRenderCameraNearClip);
  global("target", ValueType::Vector, Place::HostVector, SceneAddresses::kTargetPoint);
}

}  // namespace

std::vector<FrameKey> KeysFor(bool title3) {
  const TitleTables& tables = title3 ? Title3Tables() : TitleVTables();
  const CameraGlobals& globals = CameraGlobalsOf(title3);
  std::vector<FrameKey> keys;
  AddRecordKeys(keys, "mode", RecordKind::CameraMode);
  // Listed with the mode's values, although its bits are read from the vehicle record.
  keys.push_back({"mode", "targetKind", ValueType::Kind, Place::TargetKind});
  AddRecordKeys(keys, "camera", RecordKind::Camera);
  AddVehicleKeys(keys);
  AddRecordKeys(keys, "bounds", RecordKind::Bounds);
  AddPadAndMouseKeys(keys, tables, globals);
  AddTopLevelKeys(keys, tables, globals, title3);
  return keys;
}

int FindKey(const std::vector<FrameKey>& keys, const std::string& group, const std::string& name) {
  // Group and name must both match; if a pair were listed twice, the first index would win.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].group == group && keys[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

HostRecord RecordOf(const HostScene& scene, RecordKind kind) {
  switch (kind) {
    case RecordKind::CameraMode:
      return scene.mode();
    case RecordKind::Camera:
      return scene.camera();
    case RecordKind::Vehicle:
      return scene.vehicle();
    case RecordKind::Bounds:
      return scene.bounds();
  }
  return scene.mode();
}

// The reference points into the shared host state, so assigning through it changes the stick
// itself. Index 2 and anything above it select steer.
int16_t& PadAxis(uint32_t index) {
  return index == 0 ? Host().orbitX : index == 1 ? Host().orbitY : Host().steer;
}

}  // namespace hostsim::frames
