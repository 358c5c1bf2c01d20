// Reading a frame file: line 1's set-up and each frame line's overrides, answers and smoothing
// calls, checked key by key against the run's key table.
#include <algorithm>
#include <cmath>
#include <istream>
#include <limits>
#include <nlohmann/json.hpp>

#include "host_sim/frames/frame_keys.h"
#include "host_sim/frames/frames.h"

namespace hostsim {

using Json = nlohmann::ordered_json;
using frames::FindKey;
using frames::FrameKey;
using frames::KeysFor;
using frames::ValueType;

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
    } else if (std::find(std::begin(frames::kGroups), std::end(frames::kGroups), name) !=
               std::end(frames::kGroups)) {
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

}  // namespace hostsim
