/*
 * Turns the state of the host and the plug-in after a frame into one JSON object. FrameJson walks
 * the key table, and Read picks the way to fetch each value from the key's place, going on to the
 * record or vehicle readers where needed. The plug-in's state and the recorded host calls follow.
 * FindPluginGlobals has to run first: it supplies pointers into the loaded plug-in, not copies, so
 * each frame shows what the globals hold at that moment.
 */
#include "host_sim/frames/frame_printing.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "host_sim/core/host_functions.h"
#include "host_sim/core/host_image.h"
#include "host_sim/platform/host_platform.h"
#include "host_sim/plugins/plugin_symbols.h"

namespace hostsim::frames {

namespace {

// Three floats as [x, y, z].
Json VectorJson(const float* values) {
  return Json::array({FloatJson(values[0]), FloatJson(values[1]), FloatJson(values[2])});
}

// A host word as "0x%08X".
std::string Hex(uint32_t word) {
  // The text is always ten characters and a terminator, which fits the buffer.
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", word);
  return text;
}

// A raw host value of the key's type as JSON.
Json WordJson(ValueType type, uint32_t word) {
  // The type decides how the same bits are shown: 0xFFFFFFFF is -1 as Int32 but 4294967295 as
  // Bits32. Byte and Kind keep only the low eight bits.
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
  // key.type was derived from the field's own type by TypeOf, so each branch reads with the width
  // the field has.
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
      // The low three bits hold the kind, so a byte of 0x1A shows as 2.
      return vehicle.Get<uint8_t>("typeAndStatus") & 7;
    case Place::ModelIndex:
      return vehicle.Get<int16_t>("modelIndex");
    case Place::HandlingFlags: {
      // The field is looked up among the vehicle's, but its offset is applied to the address
      // stored in handling. That pointer must therefore lead to a record by the time a frame is
      // read.
      const FieldDef field = *FindField(RecordKind::Vehicle, "handlingFlags");
      return HostImage::Read<uint32_t>(vehicle.Get<uint32_t>("handling") +
                                       OffsetIn(field, scene.title3()));
    }
    case Place::Passenger:
      return vehicle.Get<uint32_t>("passenger") != 0;
    case Place::TurretFrame:
      return vehicle.Get<uint32_t>("turretFrame") != 0;
    // LinkedEntityState is the one place left for this branch; a new Place without a case in Read
    // or here would be read as a linked entity too.
    default: {
      const uint32_t linked = vehicle.Get<uint32_t>("linkedEntity");
      // Zero means no linked entity. Without this exit the read would use the bare field offset as
      // an address.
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
      // For pad keys, address is an index into the host's answers and not a memory address.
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
// Offsets are bytes from the start of the record, listed in memory order. autoLevelLatch takes one
// byte at 32, and the next float starts at 36 to stay aligned on four bytes.
constexpr StateField kFollowStateFields[] = {
    {"passengerRaise", FieldType::F32, 0},   {"laggedSource", FieldType::Vec3, 4},
    {"distanceAnchor", FieldType::Vec3, 16}, {"mouseHoldTimer", FieldType::F32, 28},
    {"autoLevelLatch", FieldType::U8, 32},   {"smoothedTargetSpeed", FieldType::F32, 36},
    {"previousAlpha", FieldType::F32, 40},   {"previousBeta", FieldType::F32, 44},
};
// The last field starts at 44 and takes four bytes, which gives 48. FindPluginGlobals compares
// this with the symbol's size, so it has to change together with the table.
constexpr uint32_t kFollowStateSize = 48;
// The order the output shows them in, with the process-wide globals.
const char* const kPluginStateOrder[] = {
    "lastCameraModeId",    "laggedSource",  "distanceAnchor", "mouseHoldTimer", "autoLevelLatch",
    "smoothedTargetSpeed", "previousAlpha", "previousBeta",   "passengerRaise", "gInputSetupState"};

// The follow state of each title binding.
const char* FollowStateSymbol(bool title3) {
  return title3 ? symbols::kFollowStateTitle3 : symbols::kFollowStateTitleV;
}

// The size the plug-in's symbol table gives a symbol; 0 where the file records none (a PE file).
uint32_t SymbolSize(void* module, const char* symbol) {
  uint32_t size = 0;
  platform::FindSymbol(module, symbol, &size);
  return size;
}

// One field of the follow state as JSON (null without the state).
Json StateFieldJson(const StateField& field, const uint8_t* state) {
  // Each field becomes null by itself, so the output keeps the same keys when the state was not
  // found.
  if (state == nullptr) return nullptr;
  const uint8_t* at = state + field.offset;
  float values[3];
  switch (field.type) {
    case FieldType::U8:
      return *at;
    case FieldType::Vec3:
      // The state is only known as raw bytes, so the floats are copied out instead of being read
      // through a cast pointer.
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
    // These two are separate globals with their own pointers, not part of the follow state, and
    // either can be null independently.
    if (key == "lastCameraModeId" || key == "gInputSetupState") {
      const int32_t* value =
          key == "lastCameraModeId" ? globals.lastCameraModeId : globals.gInputSetupState;
      state[key] = value ? Json(*value) : Json(nullptr);
      continue;
    }
    for (const StateField& field : kFollowStateFields) {
      // A name in the order list needs an equal name in the field table; otherwise its key would
      // be left out of the output.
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
      // The three single-value kinds need at least one word; only Floats may come with an empty
      // list.
      return value.words.at(0) != 0;
    case ValueKind::Integer:
      return static_cast<int32_t>(value.words.at(0));
    case ValueKind::Address:
      return Hex(value.words.at(0));
    case ValueKind::Floats:
      break;
  }
  std::vector<float> floats;
  // The bits are reinterpreted, not converted: 0x3F800000 becomes 1.0.
  for (uint32_t word : value.words) floats.push_back(std::bit_cast<float>(word));
  if (floats.size() == 1) return FloatJson(floats[0]);
  if (floats.size() == 3) return VectorJson(floats.data());
  Json rows = Json::array();
  // Other counts are shown as rows of three: 12 floats give four rows, and no floats give an empty
  // array. A remainder too short for a row is not shown.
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
      // Bit i of floatArgs marks argument i as a float, so a mask of 6 marks arguments 1 and 2.
      // The i < 32 test comes first to keep the shift within the mask's 32 bits. Unmarked
      // arguments get null, which keeps floats aligned with args.
      const bool isFloat = i < 32 && (call.floatArgs >> i & 1u) != 0;
      json["floats"].push_back(isFloat ? FloatJson(std::bit_cast<float>(call.args[i]))
                                       : Json(nullptr));
    }
  }
  for (const HostValue& value : call.values) json[value.name] = ValueJson(value);
  if (!call.problems.empty()) json["problems"] = call.problems;
  return json;
}

}  // namespace

Json FloatJson(float value) {
  // JSON has no number for NaN or the infinities, so they are written as strings.
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char text[32];
  // Nine significant digits are enough to tell any two floats apart. Going through text gives a
  // double that prints briefly: 0.1f shows as 0.100000001, not 0.10000000149011612.
  std::snprintf(text, sizeof text, "%.9g", value);
  return std::strtod(text, nullptr);
}

PluginGlobals FindPluginGlobals(void* module, bool title3) {
  PluginGlobals globals;
  globals.lastCameraModeId =
      static_cast<const int32_t*>(PluginSymbol(module, symbols::kLastCameraModeId));
  globals.gInputSetupState =
      static_cast<const int32_t*>(PluginSymbol(module, symbols::kGInputSetupState));
  globals.followState =
      static_cast<const uint8_t*>(PluginSymbol(module, FollowStateSymbol(title3)));
  // A missing symbol file is reported first, since it accounts for all the nulls at once. This
  // case and a missing follow state only warn, and the run goes on with nulls.
  if (const std::string missing = platform::MissingSymbolFile(module); !missing.empty()) {
    std::fprintf(stderr, "host-sim frames: %s; the plug-in's globals show as null\n",
                 missing.c_str());
  } else if (globals.followState == nullptr) {
    std::fprintf(stderr,
                 "host-sim frames: the plug-in has no symbol %s; its follow state shows as null\n",
                 FollowStateSymbol(title3));
  } else if (const uint32_t size = SymbolSize(module, FollowStateSymbol(title3));
             size != 0 && size != kFollowStateSize) {
    // A different size means the offsets in kFollowStateFields no longer fit the record, so the
    // run stops instead of showing wrong values. A size of 0 passes, because nothing was recorded
    // to compare.
    throw std::runtime_error("the plug-in's follow state is " + std::to_string(size) +
                             " bytes; this harness reads a " + std::to_string(kFollowStateSize) +
                             "-byte record");
  }
  return globals;
}

Json FrameJson(int number, const std::vector<FrameKey>& keys, const HostScene& scene,
               const PluginGlobals& globals, Json smoothing) {
  Json frame = Json::object();
  frame["frame"] = number;
  for (const FrameKey& key : keys) {
    if (key.group.empty()) {
      frame[key.name] = Read(key, scene);
    } else {
      // The first key of a group creates its object, and later keys of that group are added to it.
      frame[key.group][key.name] = Read(key, scene);
    }
  }
  frame["plugin"] = PluginStateJson(globals);
  if (!smoothing.empty()) frame["smoothAngle"] = std::move(smoothing);
  frame["calls"] = Json::array();
  // The call list is read but not cleared here, so the frame shows whatever it holds at this
  // point.
  for (const HostCall& call : Host().calls) frame["calls"].push_back(CallJson(call));
  return frame;
}

}  // namespace hostsim::frames
