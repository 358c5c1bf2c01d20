#include "host_sim/frames.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <istream>
#include <limits>
#include <nlohmann/json.hpp>
#include <ostream>

#include "host_sim/host_functions.h"
#include "host_sim/host_records.h"
#include "host_sim/host_scene.h"
#include "host_sim/platform/host_platform.h"
#include "host_sim/plugin_symbols.h"
#include "outside_libs/ginput/ginput_standin.h"
#include "platform/win_api.h"

namespace hostsim {

using Json = nlohmann::ordered_json;

namespace {

// The message of a bad-input error: the line, the key if any, the problem.
std::string ErrorMessage(int line, const std::string& key, const std::string& problem) {
  std::string message = "line " + std::to_string(line) + ": ";
  if (!key.empty()) message += "key \"" + key + "\": ";
  return message + problem;
}

}  // namespace

FramesInputError::FramesInputError(int line, const std::string& key, const std::string& problem)
    : std::runtime_error(ErrorMessage(line, key, problem)), line_(line), key_(key) {}

namespace {

// ---- The keys a frame can set ---------------------------------------------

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

const char* const kGroups[] = {"mode", "camera", "vehicle", "bounds", "pad", "mouse"};

// The type a host record field is given and shown with.
ValueType TypeOf(FieldType type) {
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
    keys.push_back({"pad", "q" + std::to_string(i + 1), ValueType::Flag, Place::PadQuery,
                    RecordKind::CameraMode, i});
  }
  const char* const axes[] = {"orbitX", "orbitY", "steer"};
  for (uint32_t i = 0; i < 3; ++i) {
    keys.push_back({"pad", axes[i], ValueType::Int16, Place::PadAxis, RecordKind::CameraMode, i});
  }
  const auto global = [&](const char* group, const char* name, ValueType type, Place place,
                          uint32_t address) {
    keys.push_back({group, name, type, place, RecordKind::CameraMode, address});
  };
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
  if (!title3) global("invertLook", ValueType::Byte, Place::HostByte, globals.invertLook);
  global("timeStep", ValueType::Float, Place::HostFloat, tables.timeStep);
  if (title3) {
    global("screen", ValueType::ScreenSize, Place::Screen, 0);
  } else {
    global("aspect", ValueType::Float, Place::HostFloat, globals.aspectRatio);
  }
  global("stampSource", ValueType::Int32, Place::HostInt32, tables.stampSource);
  global("nearClip", ValueType::Float, Place::HostFloat,
         HostImage::kRenderCamera + kRenderCameraNearClip);
  global("target", ValueType::Vector, Place::HostVector, SceneAddresses::kTargetPoint);
}

// The keys a frame can set on one title, in the order the output shows them.
std::vector<FrameKey> KeysFor(bool title3) {
  const TitleTables& tables = title3 ? Title3Tables() : TitleVTables();
  const CameraGlobals& globals = CameraGlobalsOf(title3);
  std::vector<FrameKey> keys;
  AddRecordKeys(keys, "mode", RecordKind::CameraMode);
  keys.push_back({"mode", "targetKind", ValueType::Kind, Place::TargetKind});
  AddRecordKeys(keys, "camera", RecordKind::Camera);
  AddVehicleKeys(keys);
  AddRecordKeys(keys, "bounds", RecordKind::Bounds);
  AddPadAndMouseKeys(keys, tables, globals);
  AddTopLevelKeys(keys, tables, globals, title3);
  return keys;
}

// The index of a key in the table, or -1.
int FindKey(const std::vector<FrameKey>& keys, const std::string& group, const std::string& name) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].group == group && keys[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// ---- Reading values ------------------------------------------------------

// How an error names a key: "group.name", or "name" at the top level.
std::string Path(const std::string& group, const std::string& name) {
  return group.empty() ? name : group + "." + name;
}

// The integer a JSON value holds, if it holds one within [low, high].
std::optional<int64_t> IntegerIn(const Json& value, int64_t low, int64_t high) {
  if (!value.is_number()) return std::nullopt;
  const double number = value.get<double>();
  if (number != std::floor(number) || number < double(low) || number > double(high)) {
    return std::nullopt;
  }
  return static_cast<int64_t>(number);
}

// A JSON number as a float, or an error naming the key.
float NumberAt(const Json& value, int line, const std::string& key) {
  if (!value.is_number()) throw FramesInputError(line, key, "expected a number");
  return value.get<float>();
}

// A JSON [x, y, z] as floats, or an error naming the key.
std::array<float, 3> VectorAt(const Json& value, int line, const std::string& key) {
  if (!value.is_array() || value.size() != 3) {
    throw FramesInputError(line, key, "expected [x, y, z]");
  }
  std::array<float, 3> vector;
  for (int i = 0; i < 3; ++i) vector[i] = NumberAt(value[i], line, key);
  return vector;
}

// A JSON boolean (or 0 / 1), or an error naming the key.
bool FlagAt(const Json& value, int line, const std::string& key) {
  if (value.is_boolean()) return value.get<bool>();
  const std::optional<int64_t> number = IntegerIn(value, 0, 1);
  if (!number) throw FramesInputError(line, key, "expected true or false");
  return *number != 0;
}

// A JSON integer within [low, high], or an error naming the key.
int64_t IntegerAt(const Json& value, int64_t low, int64_t high, int line, const std::string& key) {
  const std::optional<int64_t> number = IntegerIn(value, low, high);
  if (!number) {
    throw FramesInputError(
        line, key,
        "expected an integer from " + std::to_string(low) + " to " + std::to_string(high));
  }
  return *number;
}

// A frame key's value read and checked by the key's type.
FrameValue ValueAt(const Json& json, ValueType type, int line, const std::string& key) {
  constexpr int64_t kInt32Low = std::numeric_limits<int32_t>::min();
  constexpr int64_t kWordHigh = std::numeric_limits<uint32_t>::max();
  FrameValue value;
  switch (type) {
    case ValueType::Float:
      value.number = NumberAt(json, line, key);
      break;
    case ValueType::Vector:
      value.vector = VectorAt(json, line, key);
      break;
    case ValueType::Flag:
      value.number = FlagAt(json, line, key);
      break;
    case ValueType::Byte:
      value.number = json.is_boolean() ? json.get<bool>() : IntegerAt(json, 0, 255, line, key);
      break;
    case ValueType::Kind:
      value.number = IntegerAt(json, 0, 7, line, key);
      break;
    case ValueType::Int16:
      value.number = IntegerAt(json, -32768, 32767, line, key);
      break;
    case ValueType::Int32:
      value.number = IntegerAt(json, kInt32Low, kWordHigh, line, key);
      break;
    case ValueType::Bits32:
      value.number = IntegerAt(json, 0, kWordHigh, line, key);
      break;
    case ValueType::OptionalInt32:
      value.null = json.is_null();
      if (!value.null) value.number = IntegerAt(json, kInt32Low, kWordHigh, line, key);
      break;
    case ValueType::ScreenSize:
      if (!json.is_array() || json.size() != 2)
        throw FramesInputError(line, key, "expected [width, height]");
      for (int i = 0; i < 2; ++i)
        value.size[i] = static_cast<int32_t>(IntegerAt(json[i], 1, 100000, line, key));
      break;
  }
  return value;
}

// ---- Reading a file ------------------------------------------------------

// One line of the file as a JSON object, or an error naming the line.
Json ParseLine(const std::string& text, int line) {
  Json json;
  try {
    json = Json::parse(text);
  } catch (const nlohmann::json::parse_error& error) {
    throw FramesInputError(line, "", std::string("not valid JSON: ") + error.what());
  }
  if (!json.is_object()) throw FramesInputError(line, "", "expected a JSON object");
  return json;
}

// The value itself when it is an object, or an error naming the key.
const Json& ObjectAt(const Json& value, int line, const std::string& key) {
  if (!value.is_object()) throw FramesInputError(line, key, "expected an object");
  return value;
}

// The value itself when it is a list, or an error naming the key.
const Json& ArrayAt(const Json& value, int line, const std::string& key) {
  if (!value.is_array()) throw FramesInputError(line, key, "expected a list");
  return value;
}

// The plug-in settings line 1 may set.
const char* const kSettings[] = {"zoomOnWidescreen", "bikeRaiseWithPassenger", "useLcsAlphaAngles",
                                 "fixClippingThroughModel", "dontKeepOverWater"};

// Line 1's outside pad: null for none, or what its pad answers.
std::optional<GInputSetup> GInputAt(const Json& json, int line) {
  if (json.is_null()) return std::nullopt;
  GInputSetup setup;
  for (const auto& [name, value] : ObjectAt(json, line, "gInput").items()) {
    const std::string key = "gInput." + name;
    if (name == "active") {
      setup.active = FlagAt(value, line, key);
    } else if (name == "invert") {
      setup.invert = FlagAt(value, line, key);
    } else {
      throw FramesInputError(line, key, "unknown key (active, invert)");
    }
  }
  return setup;
}

// Line 1: the host, the plug-in settings and the outside pad.
FramesSetup SetupAt(const Json& json, int line) {
  FramesSetup setup;
  if (!json.contains("host")) throw FramesInputError(line, "host", "missing");
  for (const auto& [name, value] : json.items()) {
    if (name == "host") {
      const std::optional<HostKind> kind =
          value.is_string() ? ParseHostKind(value.get<std::string>()) : std::nullopt;
      if (!kind || !(IsTitle3(*kind) || IsTitleV(*kind))) {
        throw FramesInputError(line, "host",
                               "expected \"title3\", \"titleV\" or \"titleV-lcs\""
                               " (each also with \"-protected\")");
      }
      setup.host = *kind;
    } else if (name == "settings") {
      for (const auto& [setting, flag] : ObjectAt(value, line, "settings").items()) {
        const std::string key = "settings." + setting;
        if (std::find(std::begin(kSettings), std::end(kSettings), setting) == std::end(kSettings)) {
          throw FramesInputError(line, key, "unknown setting");
        }
        setup.settings.emplace_back(setting, FlagAt(flag, line, key) ? 1 : 0);
      }
    } else if (name == "gInput") {
      setup.gInput = GInputAt(value, line);
    } else {
      throw FramesInputError(line, name, "unknown key (host, settings, gInput)");
    }
  }
  return setup;
}

// Checks that an answer object holds only the keys named.
void OnlyKeys(const Json& json, std::initializer_list<const char*> allowed, int line,
              const std::string& key) {
  for (const auto& [name, value] : ObjectAt(json, line, key).items()) {
    bool known = false;
    for (const char* candidate : allowed) known = known || name == candidate;
    if (!known) throw FramesInputError(line, key + "." + name, "unknown key");
  }
}

// One scripted answer of the line test.
LineAnswer LineAnswerAt(const Json& json, int line, const std::string& key) {
  OnlyKeys(json, {"hit", "point", "kind"}, line, key);
  LineAnswer answer;
  answer.hit = FlagAt(json.value("hit", Json(false)), line, key + ".hit");
  if (!answer.hit) return answer;
  if (!json.contains("point")) throw FramesInputError(line, key + ".point", "missing for a hit");
  answer.point = VectorAt(json["point"], line, key + ".point");
  if (json.contains("kind") && !json["kind"].is_null()) {
    answer.kind = static_cast<uint8_t>(IntegerAt(json["kind"], 0, 7, line, key + ".kind"));
  }
  return answer;
}

// One scripted answer of the sphere test.
SphereAnswer SphereAnswerAt(const Json& json, int line, const std::string& key) {
  OnlyKeys(json, {"hit", "point"}, line, key);
  SphereAnswer answer;
  answer.hit = FlagAt(json.value("hit", Json(false)), line, key + ".hit");
  if (!answer.hit) return answer;
  if (!json.contains("point")) throw FramesInputError(line, key + ".point", "missing for a hit");
  answer.point = VectorAt(json["point"], line, key + ".point");
  return answer;
}

// One scripted answer of the water query.
WaterAnswer WaterAnswerAt(const Json& json, int line, const std::string& key) {
  OnlyKeys(json, {"found", "level"}, line, key);
  WaterAnswer answer;
  answer.found = FlagAt(json.value("found", Json(false)), line, key + ".found");
  if (json.contains("level")) answer.level = NumberAt(json["level"], line, key + ".level");
  if (answer.found && !answer.level)
    throw FramesInputError(line, key + ".level", "missing for water found");
  return answer;
}

// A list of answers; `single` also takes one object as a list of one.
template <class Answer, class Read>
std::deque<Answer> AnswersAt(const Json& json, int line, const std::string& key, Read read,
                             bool single) {
  std::deque<Answer> answers;
  if (single && json.is_object()) {
    answers.push_back(read(json, line, key));
    return answers;
  }
  for (std::size_t i = 0; i < ArrayAt(json, line, key).size(); ++i) {
    answers.push_back(read(json[i], line, key + "[" + std::to_string(i) + "]"));
  }
  return answers;
}

// A frame's `answers`: the lists it replaces.
void ReadAnswers(const Json& json, int line, FrameInput& frame) {
  for (const auto& [name, value] : ObjectAt(json, line, "answers").items()) {
    const std::string key = "answers." + name;
    if (name == "lineOfSight") {
      frame.lineOfSight = AnswersAt<LineAnswer>(value, line, key, LineAnswerAt, false);
    } else if (name == "sphere") {
      frame.sphere = AnswersAt<SphereAnswer>(value, line, key, SphereAnswerAt, false);
    } else if (name == "water") {
      frame.water = AnswersAt<WaterAnswer>(value, line, key, WaterAnswerAt, true);
    } else {
      throw FramesInputError(line, key, "unknown key (lineOfSight, sphere, water)");
    }
  }
}

// One call through the angle-smoothing routine.
SmoothingCall SmoothingAt(const Json& json, int line, const std::string& key) {
  OnlyKeys(json, {"target", "angle", "speed", "gain", "response", "wrap", "modeId"}, line, key);
  for (const char* name : {"target", "angle", "speed", "gain", "response", "wrap"}) {
    if (!json.contains(name)) throw FramesInputError(line, key + "." + name, "missing");
  }
  SmoothingCall call{NumberAt(json["target"], line, key + ".target"),
                     NumberAt(json["angle"], line, key + ".angle"),
                     NumberAt(json["speed"], line, key + ".speed"),
                     NumberAt(json["gain"], line, key + ".gain"),
                     NumberAt(json["response"], line, key + ".response"),
                     FlagAt(json["wrap"], line, key + ".wrap") ? 1u : 0u,
                     std::nullopt};
  if (json.contains("modeId")) {
    call.modeId =
        static_cast<int16_t>(IntegerAt(json["modeId"], -32768, 32767, line, key + ".modeId"));
  }
  return call;
}

// An override key: found in the run's table, or why not.
int OverrideKey(const std::vector<FrameKey>& keys, const std::string& group,
                const std::string& name, bool title3, int line) {
  const int index = FindKey(keys, group, name);
  if (index >= 0) return index;
  const bool otherTitle = FindKey(KeysFor(!title3), group, name) >= 0;
  throw FramesInputError(
      line, Path(group, name),
      otherTitle ? std::string("not on ") + (title3 ? "title 3" : "title V") : "unknown key");
}

// One override of a frame, added to its assignments.
void ReadOverride(const std::vector<FrameKey>& keys, const std::string& group,
                  const std::string& name, const Json& value, bool title3, int line,
                  FrameInput& frame) {
  const int index = OverrideKey(keys, group, name, title3, line);
  frame.assignments.push_back({index, ValueAt(value, keys[index].type, line, Path(group, name))});
}

// A frame line: overrides, answers and smoothing calls.
FrameInput FrameAt(const Json& json, int line, const std::vector<FrameKey>& keys, bool title3) {
  FrameInput frame;
  frame.line = line;
  for (const auto& [name, value] : json.items()) {
    if (name == "answers") {
      ReadAnswers(value, line, frame);
    } else if (name == "smoothAngle") {
      for (std::size_t i = 0; i < ArrayAt(value, line, name).size(); ++i) {
        frame.smoothing.push_back(
            SmoothingAt(value[i], line, name + "[" + std::to_string(i) + "]"));
      }
    } else if (std::find(std::begin(kGroups), std::end(kGroups), name) != std::end(kGroups)) {
      for (const auto& [field, fieldValue] : ObjectAt(value, line, name).items()) {
        ReadOverride(keys, name, field, fieldValue, title3, line, frame);
      }
    } else {
      ReadOverride(keys, "", name, value, title3, line, frame);
    }
  }
  return frame;
}

// Whether a line holds nothing but white space.
bool IsBlank(const std::string& text) {
  return text.find_first_not_of(" \t\r") == std::string::npos;
}

// ---- Host values ---------------------------------------------------------

// The scene's record of a kind.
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

// Writes a value into a host record field with the field's width.
void SetRecordField(const FrameKey& key, const FrameValue& value, const HostScene& scene) {
  const HostRecord record = RecordOf(scene, key.record);
  const uint32_t word = static_cast<uint32_t>(static_cast<int64_t>(value.number));
  switch (key.type) {
    case ValueType::Float:
      record.Set<float>(key.name, static_cast<float>(value.number));
      break;
    case ValueType::Vector:
      record.SetVec(key.name, value.vector);
      break;
    case ValueType::Byte:
      record.Set<uint8_t>(key.name, static_cast<uint8_t>(word));
      break;
    case ValueType::Int16:
      record.Set<int16_t>(key.name, static_cast<int16_t>(word));
      break;
    default:
      record.Set<uint32_t>(key.name, word);
      break;
  }
}

// The stick value the host's axis query `index` answers: orbit x, orbit y, steering.
int16_t& PadAxis(uint32_t index) {
  return index == 0 ? Host().orbitX : index == 1 ? Host().orbitY : Host().steer;
}

// Writes a frame's value into the host.
void Apply(const FrameKey& key, const FrameValue& value, HostScene& scene) {
  const uint32_t word = static_cast<uint32_t>(static_cast<int64_t>(value.number));
  switch (key.place) {
    case Place::Record:
      SetRecordField(key, value, scene);
      break;
    case Place::HostFloat:
      HostImage::Poke<float>(key.address, static_cast<float>(value.number));
      break;
    case Place::HostByte:
      HostImage::Poke<uint8_t>(key.address, static_cast<uint8_t>(word));
      break;
    case Place::HostInt32:
      HostImage::Poke<uint32_t>(key.address, word);
      break;
    case Place::HostVector:
      HostImage::Poke<Vec3>(key.address, value.vector);
      break;
    case Place::Screen:
      scene.SetScreen(value.size[0], value.size[1]);
      break;
    case Place::TargetKind:
      scene.SetTargetKind(static_cast<uint8_t>(word));
      break;
    case Place::ModelIndex:
      scene.SetModelIndex(static_cast<int16_t>(word));
      break;
    case Place::HandlingFlags:
      scene.SetHandlingFlags(word);
      break;
    case Place::Passenger:
      scene.SetPassenger(word != 0);
      break;
    case Place::LinkedEntityState:
      scene.SetLinkedEntityState(value.null ? std::nullopt : std::optional<int32_t>(int32_t(word)));
      break;
    case Place::TurretFrame:
      scene.SetTurretFrame(word != 0);
      break;
    case Place::PadQuery:
      Host().padQuery[key.address] = static_cast<uint8_t>(word);
      break;
    case Place::PadAxis:
      PadAxis(key.address) = static_cast<int16_t>(word);
      break;
  }
}

// A float as JSON: nine significant digits, so it reads back to the same bits.
Json FloatJson(float value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  return std::strtod(text, nullptr);
}

// Three floats as [x, y, z].
Json VectorJson(const float* values) {
  return Json::array({FloatJson(values[0]), FloatJson(values[1]), FloatJson(values[2])});
}

// A host word as "0x%08X".
std::string Hex(uint32_t word) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", word);
  return text;
}

// A raw host value of the key's type as JSON.
Json WordJson(ValueType type, uint32_t word) {
  switch (type) {
    case ValueType::Flag:
      return word != 0;
    case ValueType::Byte:
    case ValueType::Kind:
      return word & 0xFF;
    case ValueType::Int16:
      return static_cast<int16_t>(word);
    case ValueType::Bits32:
      return word;
    default:
      return static_cast<int32_t>(word);
  }
}

// A host record field as JSON.
Json ReadRecordField(const FrameKey& key, const HostScene& scene) {
  const HostRecord record = RecordOf(scene, key.record);
  switch (key.type) {
    case ValueType::Float:
      return FloatJson(record.Get<float>(key.name));
    case ValueType::Vector:
      return VectorJson(record.GetVec(key.name).data());
    case ValueType::Byte:
      return record.Get<uint8_t>(key.name);
    case ValueType::Int16:
      return record.Get<int16_t>(key.name);
    default:
      return record.Get<int32_t>(key.name);
  }
}

// A vehicle key that is not a plain field of the vehicle record, as JSON.
Json ReadVehicleSpecial(const FrameKey& key, const HostScene& scene) {
  const HostRecord vehicle = scene.vehicle();
  switch (key.place) {
    case Place::TargetKind:
      return vehicle.Get<uint8_t>("typeAndStatus") & 7;
    case Place::ModelIndex:
      return vehicle.Get<int16_t>("modelIndex");
    case Place::HandlingFlags: {
      const FieldDef field = *FindField(RecordKind::Vehicle, "handlingFlags");
      return HostImage::Read<uint32_t>(vehicle.Get<uint32_t>("handling") +
                                       OffsetIn(field, scene.title3()));
    }
    case Place::Passenger:
      return vehicle.Get<uint32_t>("passenger") != 0;
    case Place::TurretFrame:
      return vehicle.Get<uint32_t>("turretFrame") != 0;
    default: {
      const uint32_t linked = vehicle.Get<uint32_t>("linkedEntity");
      if (linked == 0) return nullptr;
      return HostImage::Read<int32_t>(linked + scene.globals().linkedEntityState);
    }
  }
}

// What the host holds for a key now, as JSON.
Json Read(const FrameKey& key, const HostScene& scene) {
  switch (key.place) {
    case Place::Record:
      return ReadRecordField(key, scene);
    case Place::HostFloat:
      return FloatJson(HostImage::Read<float>(key.address));
    case Place::HostByte:
      return HostImage::Read<uint8_t>(key.address);
    case Place::HostInt32:
      return WordJson(key.type, HostImage::Read<uint32_t>(key.address));
    case Place::HostVector:
      return VectorJson(HostImage::Read<Vec3>(key.address).data());
    case Place::Screen:
      return Json::array({HostImage::Read<int32_t>(scene.globals().screenWidth),
                          HostImage::Read<int32_t>(scene.globals().screenHeight)});
    case Place::PadQuery:
      return Host().padQuery[key.address] != 0;
    case Place::PadAxis:
      return PadAxis(key.address);
    default:
      return ReadVehicleSpecial(key, scene);
  }
}

// ---- The plug-in's globals -----------------------------------------------

// Our description of the follow camera's per-title state record, which the
// plug-in keeps in one global per title binding.
struct StateField {
  const char* name;
  FieldType type;
  uint32_t offset;
};
constexpr StateField kFollowStateFields[] = {
    {"passengerRaise", FieldType::F32, 0},   {"laggedSource", FieldType::Vec3, 4},
    {"distanceAnchor", FieldType::Vec3, 16}, {"mouseHoldTimer", FieldType::F32, 28},
    {"autoLevelLatch", FieldType::U8, 32},   {"smoothedTargetSpeed", FieldType::F32, 36},
    {"previousAlpha", FieldType::F32, 40},   {"previousBeta", FieldType::F32, 44},
};
constexpr uint32_t kFollowStateSize = 48;
// The order the output shows them in, with the process-wide globals.
const char* const kPluginStateOrder[] = {
    "lastCameraModeId",    "laggedSource",  "distanceAnchor", "mouseHoldTimer", "autoLevelLatch",
    "smoothedTargetSpeed", "previousAlpha", "previousBeta",   "passengerRaise", "gInputSetupState"};

// The follow state of each title binding.
const char* FollowStateSymbol(bool title3) {
  return title3 ? symbols::kFollowStateTitle3 : symbols::kFollowStateTitleV;
}

// The plug-in's camera globals, found by symbol (null: the library does not expose one).
struct PluginGlobals {
  const int32_t* lastCameraModeId = nullptr;
  const int32_t* gInputSetupState = nullptr;
  const uint8_t* followState = nullptr;
};

// The size the plug-in's symbol table gives a symbol; 0 where the file records none (a PE file).
uint32_t SymbolSize(void* module, const char* symbol) {
  uint32_t size = 0;
  platform::FindSymbol(static_cast<win::Module>(module), symbol, &size);
  return size;
}

// Finds the plug-in's camera globals; a follow state of another size is an error.
PluginGlobals FindPluginGlobals(void* module, bool title3) {
  PluginGlobals globals;
  globals.lastCameraModeId =
      static_cast<const int32_t*>(PluginSymbol(module, symbols::kLastCameraModeId));
  globals.gInputSetupState =
      static_cast<const int32_t*>(PluginSymbol(module, symbols::kGInputSetupState));
  globals.followState =
      static_cast<const uint8_t*>(PluginSymbol(module, FollowStateSymbol(title3)));
  if (globals.followState == nullptr) {
    std::fprintf(stderr,
                 "host-sim frames: the plug-in has no symbol %s; its follow state shows as null\n",
                 FollowStateSymbol(title3));
  } else if (const uint32_t size = SymbolSize(module, FollowStateSymbol(title3));
             size != 0 && size != kFollowStateSize) {
    throw std::runtime_error("the plug-in's follow state is " + std::to_string(size) +
                             " bytes; this harness reads a " + std::to_string(kFollowStateSize) +
                             "-byte record");
  }
  return globals;
}

// One field of the follow state as JSON (null without the state).
Json StateFieldJson(const StateField& field, const uint8_t* state) {
  if (state == nullptr) return nullptr;
  const uint8_t* at = state + field.offset;
  float values[3];
  switch (field.type) {
    case FieldType::U8:
      return *at;
    case FieldType::Vec3:
      std::memcpy(values, at, sizeof values);
      return VectorJson(values);
    default:
      std::memcpy(values, at, sizeof(float));
      return FloatJson(values[0]);
  }
}

// The plug-in's camera state in the output's order.
Json PluginStateJson(const PluginGlobals& globals) {
  Json state = Json::object();
  for (const char* name : kPluginStateOrder) {
    const std::string key = name;
    if (key == "lastCameraModeId" || key == "gInputSetupState") {
      const int32_t* value =
          key == "lastCameraModeId" ? globals.lastCameraModeId : globals.gInputSetupState;
      state[key] = value ? Json(*value) : Json(nullptr);
      continue;
    }
    for (const StateField& field : kFollowStateFields) {
      if (key == field.name) state[key] = StateFieldJson(field, globals.followState);
    }
  }
  return state;
}

// ---- Calls ---------------------------------------------------------------

// A value a host function gave back, shown by its kind.
Json ValueJson(const HostValue& value) {
  switch (value.kind) {
    case ValueKind::Flag:
      return value.words.at(0) != 0;
    case ValueKind::Integer:
      return static_cast<int32_t>(value.words.at(0));
    case ValueKind::Address:
      return Hex(value.words.at(0));
    case ValueKind::Floats:
      break;
  }
  std::vector<float> floats;
  for (uint32_t word : value.words) floats.push_back(std::bit_cast<float>(word));
  if (floats.size() == 1) return FloatJson(floats[0]);
  if (floats.size() == 3) return VectorJson(floats.data());
  Json rows = Json::array();
  for (std::size_t i = 0; i + 2 < floats.size(); i += 3) rows.push_back(VectorJson(&floats[i]));
  return rows;
}

// One host call as the output shows it.
Json CallJson(const HostCall& call) {
  Json json = Json::object();
  json["name"] = call.name;
  if (call.object != 0) json["object"] = Hex(call.object);
  json["argWords"] = call.argWords;
  json["args"] = Json::array();
  for (uint32_t word : call.args) json["args"].push_back(Hex(word));
  if (call.floatArgs != 0) {
    json["floats"] = Json::array();
    for (std::size_t i = 0; i < call.args.size(); ++i) {
      const bool isFloat = i < 32 && (call.floatArgs >> i & 1u) != 0;
      json["floats"].push_back(isFloat ? FloatJson(std::bit_cast<float>(call.args[i]))
                                       : Json(nullptr));
    }
  }
  for (const HostValue& value : call.values) json[value.name] = ValueJson(value);
  if (!call.problems.empty()) json["problems"] = call.problems;
  return json;
}

// ---- Running -------------------------------------------------------------

// A stack at a fixed address for the frames, so every address the plug-in
// passes from its own stack is the same from run to run.
class FrameStack {
 public:
  static constexpr uint32_t kBase = 0x00C00000;
  static constexpr uint32_t kSize = 0x00100000;

  FrameStack() { platform::MapFixed(kBase, kSize, "the frames' stack"); }
  ~FrameStack() { platform::UnmapFixed(kBase, kSize); }
  FrameStack(const FrameStack&) = delete;
  FrameStack& operator=(const FrameStack&) = delete;

  // Runs job(context) on this stack; returns when it has finished.
  void Run(void (*job)(void*), void* context) { platform::RunOnStack(kBase, kSize, job, context); }
};

// One follow-camera frame through the host's first follow call site.
struct FollowJob {
  const HostScene* scene;
  int32_t stackDelta = 0;
  std::exception_ptr error;
};

// Runs a FollowJob (on the frame stack), keeping any exception for the caller.
void RunFollowJob(void* context) {
  FollowJob& job = *static_cast<FollowJob*>(context);
  try {
    job.stackDelta = job.scene->CallFollow(0);
  } catch (...) {
    job.error = std::current_exception();
  }
}

// Where the smoothing calls keep their angle and speed.
constexpr uint32_t kSmoothingAngle = 0x9C8000;
constexpr uint32_t kSmoothingSpeed = 0x9C8004;

// One call of the host's angle-smoothing routine, with the given mode active.
Json RunSmoothing(const HostImage& image, const HostScene& scene, const SmoothingCall& call) {
  const uint32_t activeIndex = scene.camera().AddressOf("activeModeIndex");
  const uint8_t active = HostImage::Read<uint8_t>(activeIndex);
  if (call.modeId) {
    // Another camera mode, the record after the follow mode's, is active during the call.
    const HostRecord otherMode(RecordKind::CameraMode,
                               scene.ModeAddress() + scene.tables().modeRecordSize, scene.title3());
    otherMode.Set<int16_t>("modeId", *call.modeId);
    HostImage::Poke<uint8_t>(activeIndex, 1);
  }
  HostImage::Poke<float>(kSmoothingAngle, call.angle);
  HostImage::Poke<float>(kSmoothingSpeed, call.speed);
  const CallOutcome outcome = RunCaller(
      image.smoothingCaller(), 0,
      {std::bit_cast<uint32_t>(call.target), kSmoothingAngle, kSmoothingSpeed,
       std::bit_cast<uint32_t>(call.gain), std::bit_cast<uint32_t>(call.response), call.wrap});
  HostImage::Poke<uint8_t>(activeIndex, active);
  if (outcome.stackDelta != 0) throw std::runtime_error("the smoothing call unbalanced the stack");
  return Json{{"angle", FloatJson(HostImage::Read<float>(kSmoothingAngle))},
              {"speed", FloatJson(HostImage::Read<float>(kSmoothingSpeed))}};
}

// Replaces the answer lists a frame gives; the others carry on.
void UpdateScript(ScriptedAnswers& script, const FrameInput& frame) {
  if (frame.lineOfSight) script.lineOfSight = *frame.lineOfSight;
  if (frame.sphere) script.sphere = *frame.sphere;
  if (frame.water) script.water = *frame.water;
}

// Loads the stand-in pad library and sets what its pad answers.
void LoadGInput(const GInputSetup& setup, const std::string& path) {
  void* module = LoadPlugin(path);
  if (module == nullptr) throw std::runtime_error("cannot load the outside pad library " + path);
  GInputStandinApi api;
  const auto lookup = [module](const char* name) {
    return GetProcAddress(static_cast<win::Module>(module), name);
  };
  if (!BindGInputStandin(lookup, api)) {
    throw std::runtime_error(path + " lacks the stand-in's control functions");
  }
  api.setAnswers(setup.active ? 1 : 0, setup.invert ? 1 : 0);
}

// Writes line 1's settings into the plug-in's variables.
void ApplySettings(void* module, const FramesSetup& setup) {
  for (const auto& [name, value] : setup.settings) {
    auto* setting =
        static_cast<uint8_t*>(PluginSymbol(module, symbols::OrvaneGlobal(name).c_str()));
    if (setting == nullptr) throw std::runtime_error("the plug-in has no setting " + name);
    *setting = value;
  }
}

// The output line of one frame.
Json FrameJson(int number, const std::vector<FrameKey>& keys, const HostScene& scene,
               const PluginGlobals& globals, Json smoothing) {
  Json frame = Json::object();
  frame["frame"] = number;
  for (const FrameKey& key : keys) {
    if (key.group.empty()) {
      frame[key.name] = Read(key, scene);
    } else {
      frame[key.group][key.name] = Read(key, scene);
    }
  }
  frame["plugin"] = PluginStateJson(globals);
  if (!smoothing.empty()) frame["smoothAngle"] = std::move(smoothing);
  frame["calls"] = Json::array();
  for (const HostCall& call : Host().calls) frame["calls"].push_back(CallJson(call));
  return frame;
}

// One run: the host, its scene, the frame stack and what carries from frame to frame.
struct FrameRun {
  explicit FrameRun(const FramesSetup& setup)
      : keys(KeysFor(IsTitle3(setup.host))), image(setup.host), scene(image) {}

  std::vector<FrameKey> keys;
  HostImage image;
  HostScene scene;
  FrameStack stack;
  PluginGlobals globals;
  ScriptedAnswers answers;
  int number = 0;
};

// Sets up one frame's host state, runs its smoothing calls and its follow
// update, and returns its output line.
Json RunFrame(FrameRun& run, const FrameInput& frame) {
  ++run.number;
  for (const FrameAssignment& assignment : frame.assignments) {
    Apply(run.keys[assignment.key], assignment.value, run.scene);
  }
  UpdateScript(run.answers, frame);
  Host().world.script = run.answers;
  Host().calls.clear();
  Json smoothing = Json::array();
  for (const SmoothingCall& call : frame.smoothing) {
    smoothing.push_back(RunSmoothing(run.image, run.scene, call));
  }
  FollowJob job{&run.scene, 0, nullptr};
  run.stack.Run(&RunFollowJob, &job);
  if (job.error) std::rethrow_exception(job.error);
  if (job.stackDelta != 0) {
    throw std::runtime_error("frame " + std::to_string(run.number) + " (line " +
                             std::to_string(frame.line) + "): the follow call left the stack " +
                             std::to_string(job.stackDelta) + " bytes off");
  }
  return FrameJson(run.number, run.keys, run.scene, run.globals, std::move(smoothing));
}

}  // namespace

FrameScript ParseFrames(std::istream& in, std::optional<HostKind> host) {
  FrameScript script;
  std::vector<FrameKey> keys;
  bool haveSetup = false;
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    if (IsBlank(text)) continue;
    const Json json = ParseLine(text, line);
    if (!haveSetup) {
      script.setup = SetupAt(json, line);
      if (host) script.setup.host = *host;
      keys = KeysFor(IsTitle3(script.setup.host));
      haveSetup = true;
      continue;
    }
    script.frames.push_back(FrameAt(json, line, keys, IsTitle3(script.setup.host)));
  }
  if (!haveSetup) throw FramesInputError(std::max(line, 1), "host", "the file has no set-up line");
  return script;
}

void RunFrames(const FrameScript& script, const FramesOptions& options, std::ostream& out) {
  FrameRun run(script.setup);
  void* module = LoadPlugin(options.plugin);
  if (module == nullptr) {
    throw std::runtime_error(PluginLoadFailure(options.plugin, script.setup.host));
  }
  ApplySettings(module, script.setup);
  if (script.setup.gInput) LoadGInput(*script.setup.gInput, options.gInputLibrary);
  run.globals = FindPluginGlobals(module, run.scene.title3());
  for (const FrameInput& frame : script.frames) {
    out << RunFrame(run, frame).dump() << '\n';
    // The frame's line shows the wrong call; the run stops there.
    const std::string problems = TakeCallProblems();
    if (!problems.empty()) {
      throw std::runtime_error("frame " + std::to_string(run.number) + " (line " +
                               std::to_string(frame.line) + "): " + problems);
    }
  }
}

int RunFramesFile(std::istream& in, const FramesOptions& options, std::ostream& out,
                  std::ostream& errors) {
  FrameScript script;
  try {
    script = ParseFrames(in, options.host);
  } catch (const FramesInputError& error) {
    errors << error.what() << '\n';
    return 1;
  }
  try {
    RunFrames(script, options, out);
  } catch (const std::exception& error) {
    errors << error.what() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace hostsim
