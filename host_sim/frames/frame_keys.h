// The keys of a frame file (docs/frames.md): every host value a frame line may set and the
// output shows, where it lives in the host, and how it is written. One table per title.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host_sim/core/host_records.h"
#include "host_sim/core/host_scene.h"

namespace hostsim::frames {

// How a key's value is written in the file and shown in the output.
enum class ValueType {
  Float,
  Vector,  // [x, y, z]
  Flag,    // true / false (0 / 1 accepted)
  Byte,    // 0..255 (true / false accepted)
  Kind,    // 0..7
  Int16,
  Int32,          // any 32-bit value, shown signed
  Bits32,         // any 32-bit value, shown unsigned
  OptionalInt32,  // a number, or null
  ScreenSize,     // [width, height]
};

// Where a key's value lives in the host.
enum class Place {
  Record,     // a field of a host record, named as in host_records
  HostFloat,  // a host global at `address`
  HostByte,
  HostInt32,
  HostVector,
  Screen,             // title 3's screen width and height
  TargetKind,         // bits 0..2 of the followed entity's type byte
  ModelIndex,         // the vehicle's model (and its model-info entry)
  HandlingFlags,      // the vehicle's handling record's flags
  Passenger,          // whether the vehicle carries a passenger
  LinkedEntityState,  // the state of the vehicle's linked entity, or none
  TurretFrame,        // whether the vehicle has a turret part
  PadQuery,           // the answer of look-control query `index`
  PadAxis,            // stick `index`: orbit x, orbit y, steering
};

struct FrameKey {
  std::string group;  // "mode", "camera", "vehicle", "bounds", "pad", "mouse", or "" (top level)
  std::string name;
  ValueType type;
  Place place;
  RecordKind record = RecordKind::CameraMode;  // Place::Record
  uint32_t address = 0;                        // host globals; PadQuery and PadAxis: the index
};

// The groups a key may belong to; a key outside them stands at the top level.
inline constexpr const char* kGroups[] = {"mode", "camera", "vehicle", "bounds", "pad", "mouse"};

// The keys a frame can set on one title, in the order the output shows them.
std::vector<FrameKey> KeysFor(bool title3);

// The index of a key in the table, or -1.
int FindKey(const std::vector<FrameKey>& keys, const std::string& group, const std::string& name);

// The scene's record of a kind.
HostRecord RecordOf(const HostScene& scene, RecordKind kind);

// The stick value the host's axis query `index` answers: orbit x, orbit y, steering.
int16_t& PadAxis(uint32_t index);

}  // namespace hostsim::frames
