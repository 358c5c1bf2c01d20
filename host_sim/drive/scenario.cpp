/*
 * Turns the text of a scenario into a Scenario, and reports bad input by throwing. ParseScenario
 * splits the text into statements, and ReadStatement finds the reader for each one in two keyword
 * tables: set-up readers write into the shared Parse state, while event readers return an Event
 * that ReadEvent stores with its frame and line. Statements may come in any order, because the
 * rules that span several lines wait for CheckWhole, which has to run after the last line. The
 * events are then sorted by frame, and LoadScenario puts the file's path in front of error
 * messages.
 */
#include "host_sim/drive/scenario.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <string_view>

#include "host_sim/drive/scenario_words.h"

namespace hostsim::drive {

namespace {

// The limits are 64 bits wide so that they share one type with limits beyond int32_t, such as the
// 0xFFFFFFFF of the handling key.
constexpr int64_t kInt16Min = std::numeric_limits<int16_t>::min();
constexpr int64_t kInt16Max = std::numeric_limits<int16_t>::max();
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// ---- Vehicle keys -------------------------------------------------------

enum class ValueKind { Integer, Flag, Float, LinkedState };

// One row per key of the vehicle statement; `kind` decides how VehicleValue reads the text.
struct VehicleKey {
  const char* name;
  VehicleField field;
  ValueKind kind;
  // The limits count for Integer and for the number form of LinkedState. Flag and Float rows fill
  // them in, but VehicleValue does not look at them for those kinds.
  int64_t lowest;
  int64_t highest;
};

// The order of the rows is also the order in which VehicleSettings returns the settings, whatever
// the order on the line.
constexpr VehicleKey kVehicleKeys[] = {
    {"model", VehicleField::Model, ValueKind::Integer, kInt16Min, kInt16Max},
    {"type", VehicleField::Type, ValueKind::Integer, kInt32Min, kInt32Max},
    {"handling", VehicleField::Handling, ValueKind::Integer, 0, 0xFFFFFFFF},
    {"status", VehicleField::Status, ValueKind::Integer, 0, 0xF8},
    {"size", VehicleField::Size, ValueKind::Float, 0, 0},
    {"raise", VehicleField::Raise, ValueKind::Float, 0, 0},
    {"slope-base", VehicleField::SlopeBase, ValueKind::Float, 0, 0},
    {"slope-reach", VehicleField::SlopeReach, ValueKind::Float, 0, 0},
    {"slope-height", VehicleField::SlopeHeight, ValueKind::Float, 0, 0},
    {"passenger", VehicleField::Passenger, ValueKind::Flag, 0, 1},
    {"wheels", VehicleField::Wheels, ValueKind::Integer, 0, 255},
    {"bike-wheels", VehicleField::BikeWheels, ValueKind::Integer, 0, 255},
    {"linked", VehicleField::Linked, ValueKind::LinkedState, kInt32Min, kInt32Max},
    {"turret-yaw", VehicleField::TurretYaw, ValueKind::Float, 0, 0},
    {"turret-pitch", VehicleField::TurretPitch, ValueKind::Float, 0, 0},
    {"turret-frame", VehicleField::TurretFrame, ValueKind::Flag, 0, 1},
    {"notify-key", VehicleField::NotifyKey, ValueKind::Integer, kInt32Min, kInt32Max},
};
// A second, hand-kept copy of the names above. A key added to the table has to be added here too,
// since Finish and RequireSome are given this text and not the table.
constexpr std::string_view kVehicleKeyList =
    "model, type, handling, status, size, raise, slope-base, slope-reach, slope-height, "
    "passenger, wheels, bike-wheels, linked, turret-yaw, turret-pitch, turret-frame, notify-key";

// The value of one vehicle key, read as its kind.
double VehicleValue(StatementReader& reader, const VehicleKey& key) {
  // The readers' results are dereferenced without a check, so the key must be present in the
  // statement; VehicleSettings makes sure of that before it calls.
  switch (key.kind) {
    case ValueKind::Integer: {
      const int64_t value = *reader.Integer(key.name, key.lowest, key.highest);
      // 16 & 7 is 0 and passes; 12 & 7 is 4 and fails. The highest value, 0xF8, is 31 times 8, so
      // the five upper bits of the byte are free to choose.
      if (key.field == VehicleField::Status && (value & 7) != 0) {
        reader.Fail("status: the low three bits hold the entity kind; give a multiple of 8");
      }
      // No value is rounded here: the widest limit, 0xFFFFFFFF, needs 32 bits, and a double holds
      // whole numbers of up to 53 bits exactly.
      return static_cast<double>(value);
    }
    case ValueKind::Flag:
      return *reader.Switch(key.name) ? 1.0 : 0.0;
    case ValueKind::Float:
      return *reader.Float(key.name);
    case ValueKind::LinkedState: {
      // Read as text first because the key takes either the word none or a number; the number is
      // then held to the limits of the key's row.
      const std::string text = *reader.Text(key.name);
      if (text == "none") return kNoLinkedEntity;
      return static_cast<double>(reader.ToInteger(key.name, text, key.lowest, key.highest));
    }
  }
  // Not reached for the four kinds, which all return above; it gives the function a value on its
  // remaining path.
  return 0;
}

// Every vehicle key of a statement, in table order.
std::vector<VehicleSetting> VehicleSettings(const Statement& statement) {
  StatementReader reader(statement);
  reader.Plain(0, 0);
  std::vector<VehicleSetting> settings;
  // Goes through the table and not through the statement's keys, so "vehicle size=2 model=5"
  // yields the model first and then the size.
  for (const VehicleKey& key : kVehicleKeys) {
    // An absent key has to be skipped here, since VehicleValue dereferences what the reader gives
    // back.
    const bool present = std::any_of(statement.keys.begin(), statement.keys.end(),
                                     [&key](const auto& pair) { return pair.first == key.name; });
    if (present) settings.push_back({key.field, VehicleValue(reader, key)});
  }
  reader.Finish(kVehicleKeyList);
  reader.RequireSome(kVehicleKeyList);
  return settings;
}

// ---- Settings ----------------------------------------------------------

struct SettingName {
  // `name` is the word used in a scenario, `label` the text that SettingLabel hands out.
  // SettingStatement's error message lists the names once more, so a new row needs a change there
  // as well.
  const char* name;
  Setting setting;
  const char* label;
};
constexpr SettingName kSettingNames[] = {
    {"zoom-on-widescreen", Setting::ZoomOnWidescreen, "Zoom on widescreen"},
    {"bike-raise-with-passenger", Setting::BikeRaiseWithPassenger,
     "SA bikes cam raise with passenger"},
    {"lcs-alpha-angles", Setting::LcsAlphaAngles, "Use LCS alpha angles"},
    {"fix-clipping", Setting::FixClipping, "Fix Camera clipping through the model bug"},
    {"dont-keep-over-water", Setting::DontKeepOverWater, "Don't keep camera over water"},
};

// ---- Event statements -----------------------------------------------------

Event PadStatement(const Statement& statement) {
  StatementReader reader(statement);
  reader.Plain(0, 0);
  PadEvent event;
  // The fields keep the difference between a key that was left out and one given as 0 or off;
  // CheckWhole relies on it for `invert`.
  event.orbitX = reader.Integer("orbit-x", kInt16Min, kInt16Max);
  event.orbitY = reader.Integer("orbit-y", kInt16Min, kInt16Max);
  event.steer = reader.Integer("steer", kInt16Min, kInt16Max);
  event.invert = reader.Switch("invert");
  reader.Finish("orbit-x, orbit-y, steer, invert");
  reader.RequireSome("orbit-x, orbit-y, steer, invert");
  return event;
}

// "look behind= left= right= fourth=": the look controls held.
Event LookStatement(const Statement& statement) {
  StatementReader reader(statement);
  reader.Plain(0, 0);
  LookEvent event;
  // The position of a name is its index in `pressed`: 0 behind, 1 left, 2 right, 3 fourth.
  // Reordering the names would change which control a key presses.
  const char* names[4] = {"behind", "left", "right", "fourth"};
  for (int i = 0; i < 4; ++i) event.pressed[i] = reader.Switch(names[i]);
  reader.Finish("behind, left, right, fourth");
  reader.RequireSome("behind, left, right, fourth");
  return event;
}

// "look-direction N" or "look-direction auto".
Event LookDirectionStatement(const Statement& statement) {
  StatementReader reader(statement);
  const std::string& word = reader.Plain(1, 1)[0];
  reader.Finish("no keys");
  // The word auto has to be caught before the number is parsed. It gives a default-constructed
  // event, while a number, negative ones included, is stored in it.
  if (word == "auto") return LookDirectionEvent{};
  return LookDirectionEvent{
      static_cast<int32_t>(reader.ToInteger("look-direction", word, kInt32Min, kInt32Max))};
}

// "reset": the host's reset request.
Event ResetStatement(const Statement& statement) {
  StatementReader reader(statement);
  reader.Plain(0, 0);
  reader.Finish("no keys");
  return ResetEvent{};
}

// "mouse dx= dy= for= active= camera= block= sensitivity=".
Event MouseStatement(const Statement& statement) {
  StatementReader reader(statement);
  reader.Plain(0, 0);
  MouseEvent event;
  event.dx = reader.Float("dx");
  event.dy = reader.Float("dy");
  // Without `for` the event covers one frame. The upper limit of 1000000 keeps the cast to int
  // from losing anything.
  event.frames = static_cast<int>(reader.Integer("for", 1, 1000000).value_or(1));
  event.active = reader.Switch("active");
  event.camera = reader.Switch("camera");
  event.block = reader.Switch("block");
  event.sensitivity = reader.Float("sensitivity");
  constexpr std::string_view known = "dx, dy, for, active, camera, block, sensitivity";
  reader.Finish(known);
  reader.RequireSome(known);
  return event;
}

// "zoom level= value=": the camera director's zoom.
Event ZoomStatement(const Statement& statement) {
  StatementReader reader(statement);
  reader.Plain(0, 0);
  ZoomEvent event{reader.Float("level"), reader.Float("value")};
  reader.Finish("level, value");
  reader.RequireSome("level, value");
  return event;
}

// "gamepad active= invert=": the outside gamepad's answers.
Event GamepadStatement(const Statement& statement) {
  StatementReader reader(statement);
  reader.Plain(0, 0);
  // No key is required here, unlike in the pad or look statements: a bare "gamepad" is accepted,
  // and ReadEvent still marks the scenario as having a gamepad.
  GamepadEvent event{reader.Switch("active"), reader.Switch("invert")};
  reader.Finish("active, invert");
  return event;
}

// "setting NAME on|off": a menu setting of the camera plug-in.
Event SettingStatement(const Statement& statement) {
  StatementReader reader(statement);
  const std::vector<std::string>& words = reader.Plain(2, 2);
  reader.Finish("no keys");
  for (const SettingName& name : kSettingNames) {
    // The switch is parsed only once the name has matched, so with both words wrong the message is
    // about the name.
    if (words[0] == name.name)
      return SettingEvent{name.setting, reader.ToSwitch("setting", words[1])};
  }
  // Reached when no name matched. There is no return after it, so Fail must not come back to its
  // caller; the set-up readers below lean on the same rule when they dereference optionals after a
  // check.
  reader.Fail("unknown setting '" + words[0] +
              "' (zoom-on-widescreen, bike-raise-with-passenger, lcs-alpha-angles, "
              "fix-clipping, dont-keep-over-water)");
}

// "step DT": the frame time step, above 0.
Event StepStatement(const Statement& statement) {
  StatementReader reader(statement);
  const float step = reader.ToFloat("step", reader.Plain(1, 1)[0]);
  reader.Finish("no keys");
  // The negated comparison also refuses NaN, which a test for step <= 0 would let through.
  if (!(step > 0)) reader.Fail("step: the time step must be above 0");
  return StepEvent{step};
}

// "vehicle KEY=VALUE ...": properties of the followed vehicle.
Event VehicleStatement(const Statement& statement) {
  return VehicleEvent{VehicleSettings(statement)};
}

// "drive throttle= steer=" or "drive speed=": how the vehicle is driven.
Event DriveStatement(const Statement& statement) {
  StatementReader reader(statement);
  reader.Plain(0, 0);
  DriveEvent event{reader.Float("throttle"), reader.Float("steer"), reader.Float("speed")};
  reader.Finish("throttle, steer, speed");
  reader.RequireSome("throttle, steer, speed");
  // Both ends are allowed, so throttle=-1 passes and throttle=1.5 fails; a key that was left out
  // is skipped. Whether these keys fit the scenario depends on a path that may stand further down,
  // so CheckWhole decides that.
  for (const std::optional<float>& share : {event.throttle, event.steer}) {
    if (share && (*share < -1 || *share > 1)) reader.Fail("throttle and steer lie in -1 .. 1");
  }
  if (event.speed && *event.speed < 0) reader.Fail("speed: must not be negative");
  return event;
}

using EventReader = Event (*)(const Statement&);
struct EventKeyword {
  const char* keyword;
  EventReader read;
};
// Keywords are compared whole, so look does not catch look-direction and the order of the rows is
// free.
constexpr EventKeyword kEventKeywords[] = {
    {"pad", PadStatement},
    {"look", LookStatement},
    {"look-direction", LookDirectionStatement},
    {"reset", ResetStatement},
    {"mouse", MouseStatement},
    {"zoom", ZoomStatement},
    {"gamepad", GamepadStatement},
    {"setting", SettingStatement},
    {"step", StepStatement},
    {"vehicle", VehicleStatement},
    {"drive", DriveStatement},
};

// The event statement of that keyword, or null.
const EventKeyword* FindEventKeyword(std::string_view keyword) {
  for (const EventKeyword& entry : kEventKeywords) {
    if (keyword == entry.keyword) return &entry;
  }
  return nullptr;
}

// ---- Set-up statements ------------------------------------------------------

// The parser's state while it reads one file.
struct Parse {
  Scenario scenario;
  // Holds the keywords of the rows marked `once` that have been read so far.
  std::set<std::string> seen;  // set-up statements that may appear once
  // Lines are counted from 1, so 0 means that no host statement has been read; CheckWhole tests
  // for that.
  int hostLine = 0;
};

// "host title3|titleV|titleV-lcs": a host the camera runs on.
void HostStatement(Parse& parse, const Statement& statement) {
  StatementReader reader(statement);
  const std::string& name = reader.Plain(1, 1)[0];
  reader.Finish("no keys");
  const std::optional<HostKind> kind = ParseHostKind(name);
  // A name can be a known host kind and still be refused, if it belongs to neither title 3 nor
  // title V. The test for an empty `kind` has to come first, because the others dereference it.
  if (!kind || !(IsTitle3(*kind) || IsTitleV(*kind))) {
    reader.Fail("host: '" + name +
                "' is not a host the camera runs on (title3, titleV, titleV-lcs)");
  }
  parse.scenario.host = *kind;
  parse.hostLine = statement.line;
}

// "frames N": how many frames the drive runs.
void FramesStatement(Parse& parse, const Statement& statement) {
  StatementReader reader(statement);
  // The lower limit of 1 leaves 0 free as the sign of a missing frames statement, which is how
  // CheckWhole reads it.
  parse.scenario.frames =
      static_cast<int>(reader.ToInteger("frames", reader.Plain(1, 1)[0], 1, 10000000));
  reader.Finish("no keys");
}

// "screen WIDTH HEIGHT".
void ScreenStatement(Parse& parse, const Statement& statement) {
  StatementReader reader(statement);
  const std::vector<std::string>& words = reader.Plain(2, 2);
  reader.Finish("no keys");
  parse.scenario.screen = std::array<int32_t, 2>{
      static_cast<int32_t>(reader.ToInteger("screen width", words[0], 1, 100000)),
      static_cast<int32_t>(reader.ToInteger("screen height", words[1], 1, 100000))};
}

// "start at=x,y heading=DEGREES": where a freely driven vehicle starts.
void StartStatement(Parse& parse, const Statement& statement) {
  StatementReader reader(statement);
  reader.Plain(0, 0);
  Motion& motion = parse.scenario.motion;
  // A key that is left out keeps the value the motion already has, so "start heading=90" leaves
  // the starting point as it was.
  motion.start = reader.Point2("at").value_or(motion.start);
  motion.startHeading = reader.Float("heading").value_or(motion.startHeading);
  reader.Finish("at, heading");
  reader.RequireSome("at, heading");
}

// "motion max-speed= accel= turn-rate=": how the vehicle answers the controls.
void MotionStatement(Parse& parse, const Statement& statement) {
  StatementReader reader(statement);
  reader.Plain(0, 0);
  Motion& motion = parse.scenario.motion;
  motion.maxSpeed = reader.Float("max-speed").value_or(motion.maxSpeed);
  motion.accel = reader.Float("accel").value_or(motion.accel);
  motion.turnRate = reader.Float("turn-rate").value_or(motion.turnRate);
  reader.Finish("max-speed, accel, turn-rate");
  reader.RequireSome("max-speed, accel, turn-rate");
  // Tested on the merged values, after the keys have replaced the defaults. A max-speed of 0 is
  // allowed, an accel of 0 is not.
  if (motion.maxSpeed < 0 || motion.accel <= 0) {
    reader.Fail("motion: max-speed must not be negative and accel must be above 0");
  }
}

// "path x,y ... speed=": points of the path the vehicle follows.
void PathStatement(Parse& parse, const Statement& statement) {
  StatementReader reader(statement);
  Motion& motion = parse.scenario.motion;
  // Points are appended, so a long path can be spread over several statements: "path 0,0 10,0
  // speed=5" followed by "path 20,0" gives three points, and the speed stays 5. If several lines
  // give a speed, the last one holds.
  for (const std::string& word : reader.Plain(0, 100000)) {
    motion.path.push_back(reader.ToPoint2("path point", word));
  }
  motion.pathSpeed = reader.Float("speed").value_or(motion.pathSpeed);
  reader.Finish("speed");
  // A line with nothing but speed= is refused, even when earlier lines have already given points.
  if (statement.plain.empty()) reader.Fail("path: give the points as x,y words");
  if (motion.pathSpeed < 0) reader.Fail("path: speed must not be negative");
}

// A box from its two corners; fails unless min lies below max on every axis.
Box BoxCorners(StatementReader& reader, const char* keyword) {
  reader.Plain(0, 0);
  const std::optional<Vec3> min = reader.Point3("min");
  const std::optional<Vec3> max = reader.Point3("max");
  reader.Finish("min, max");
  // Has to stand before the loop, which dereferences both corners.
  if (!min || !max)
    reader.Fail(std::string(keyword) + ": give both corners, min=x,y,z and max=x,y,z");
  for (int i = 0; i < 3; ++i) {
    // Equal coordinates fail too, so a box cannot be flat: min=0,0,0 with max=5,5,0 is refused on
    // the z axis. NaN fails as well, since each comparison with it is false.
    if (!((*min)[i] < (*max)[i])) {
      reader.Fail(std::string(keyword) + ": each coordinate of min must be below max's");
    }
  }
  return {*min, *max};
}

// "box min=x,y,z max=x,y,z": a wall.
void BoxStatement(Parse& parse, const Statement& statement) {
  StatementReader reader(statement);
  parse.scenario.world.boxes.push_back(BoxCorners(reader, "box"));
}

// "object min=x,y,z max=x,y,z": a host entity of kind 3.
void ObjectStatement(Parse& parse, const Statement& statement) {
  StatementReader reader(statement);
  parse.scenario.world.objects.push_back(BoxCorners(reader, "object"));
}

// "water min=x,y max=x,y level=z".
void WaterStatement(Parse& parse, const Statement& statement) {
  StatementReader reader(statement);
  reader.Plain(0, 0);
  const std::optional<Vec2> min = reader.Point2("min");
  const std::optional<Vec2> max = reader.Point2("max");
  const std::optional<float> level = reader.Float("level");
  reader.Finish("min, max, level");
  if (!min || !max || !level) reader.Fail("water: give min=x,y, max=x,y and level=z");
  // Strictly below on both axes, so the region has an area; `level` is free to be negative.
  if (!((*min)[0] < (*max)[0] && (*min)[1] < (*max)[1])) {
    reader.Fail("water: each coordinate of min must be below max's");
  }
  parse.scenario.world.water.push_back({(*min)[0], (*min)[1], (*max)[0], (*max)[1], *level});
}

// "hill at=x,y radius= height=".
void HillStatement(Parse& parse, const Statement& statement) {
  StatementReader reader(statement);
  reader.Plain(0, 0);
  const std::optional<Vec2> at = reader.Point2("at");
  const std::optional<float> radius = reader.Float("radius");
  const std::optional<float> height = reader.Float("height");
  reader.Finish("at, radius, height");
  if (!at || !radius || !height) reader.Fail("hill: give at=x,y, radius and height");
  // Only the radius is limited; the height is taken with either sign.
  if (!(*radius > 0)) reader.Fail("hill: radius must be above 0");
  parse.scenario.world.hills.push_back({*at, *radius, *height});
}

// "ramp from=x,y to=x,y rise=".
void RampStatement(Parse& parse, const Statement& statement) {
  StatementReader reader(statement);
  reader.Plain(0, 0);
  const std::optional<Vec2> from = reader.Point2("from");
  const std::optional<Vec2> to = reader.Point2("to");
  const std::optional<float> rise = reader.Float("rise");
  reader.Finish("from, to, rise");
  if (!from || !to || !rise) reader.Fail("ramp: give from=x,y, to=x,y and rise");
  // Refused only when both coordinates match, as the two points then give no direction; from=0,0
  // to=0,5 is a valid ramp along y.
  if ((*from)[0] == (*to)[0] && (*from)[1] == (*to)[1]) reader.Fail("ramp: from and to coincide");
  parse.scenario.world.ramps.push_back({*from, *to, *rise});
}

using SetupReader = void (*)(Parse&, const Statement&);
struct SetupKeyword {
  const char* keyword;
  SetupReader read;
  // True for statements that set single values, where a second one would overwrite the first. The
  // others add to a list and may be repeated.
  bool once;
};
constexpr SetupKeyword kSetupKeywords[] = {
    {"host", HostStatement, true},     {"frames", FramesStatement, true},
    {"screen", ScreenStatement, true}, {"start", StartStatement, true},
    {"motion", MotionStatement, true}, {"path", PathStatement, false},
    {"box", BoxStatement, false},      {"object", ObjectStatement, false},
    {"water", WaterStatement, false},  {"hill", HillStatement, false},
    {"ramp", RampStatement, false},
};

// ---- Statements in general ---------------------------------------------------

// An event statement, at frame 0 or after "at FRAME".
void ReadEvent(Parse& parse, const Statement& statement, int frame) {
  const EventKeyword* keyword = FindEventKeyword(statement.keyword);
  // Comes up only for the "at" form, because ReadStatement has already looked up the keyword of a
  // plain event; hence the wording of the message. It also refuses set-up statements and a second
  // "at" behind a frame number.
  if (keyword == nullptr) {
    throw ScenarioError(statement.line,
                        "'at' is followed by an event, not by '" + statement.keyword + "'");
  }
  Event event = keyword->read(statement);
  // Set for the whole scenario, even if the first gamepad event comes at a late frame.
  if (std::holds_alternative<GamepadEvent>(event)) parse.scenario.gamepad = true;
  // The line is kept with the event so that CheckWhole can still name it once the text has been
  // read.
  parse.scenario.events.push_back({frame, statement.line, std::move(event)});
}

// "at FRAME EVENT ...": the event with the statement's remaining words.
void ReadTimedEvent(Parse& parse, const Statement& statement) {
  StatementReader reader(statement);
  // Guards the accesses to plain[0] and plain[1] below.
  if (statement.plain.size() < 2) reader.Fail("'at' needs a frame and an event: at 120 reset");
  const int frame = static_cast<int>(reader.ToInteger("frame", statement.plain[0], 0, 10000000));
  // The copy keeps the line number and the keys, which belong to the event. For "at 120
  // look-direction 2" the plain words are 120, look-direction and 2; the inner statement gets
  // look-direction as its keyword and 2 as its one plain word, just as if it stood alone.
  Statement inner = statement;
  inner.keyword = statement.plain[1];
  inner.plain.erase(inner.plain.begin(), inner.plain.begin() + 2);
  ReadEvent(parse, inner, frame);
}

// One statement: "at ...", a set-up statement or an event at frame 0.
void ReadStatement(Parse& parse, const Statement& statement) {
  // Tested before the tables, since "at" has a row in neither of them.
  if (statement.keyword == "at") return ReadTimedEvent(parse, statement);
  for (const SetupKeyword& entry : kSetupKeywords) {
    if (statement.keyword != entry.keyword) continue;
    // insert reports false in `second` when the keyword is already in the set. Testing `once`
    // first keeps repeatable statements out of it.
    if (entry.once && !parse.seen.insert(entry.keyword).second) {
      throw ScenarioError(statement.line, "'" + statement.keyword + "' is given twice");
    }
    return entry.read(parse, statement);
  }
  if (FindEventKeyword(statement.keyword) != nullptr) return ReadEvent(parse, statement, 0);
  throw ScenarioError(statement.line, "unknown statement '" + statement.keyword + "'");
}

// Checks that need the whole file: required statements, frames in range, and
// events that fit the host and the motion.
void CheckWhole(const Parse& parse) {
  const Scenario& scenario = parse.scenario;
  if (parse.hostLine == 0)
    throw ScenarioError(0, "no 'host' statement (title3, titleV, titleV-lcs)");
  if (scenario.frames == 0) throw ScenarioError(0, "no 'frames' statement");
  for (const TimedEvent& timed : scenario.events) {
    // Frames count from 0, so with "frames 100" the last one is 99 and "at 100 reset" is refused.
    // An event without "at" has frame 0 and passes, as there is at least one frame.
    if (timed.frame >= scenario.frames) {
      throw ScenarioError(timed.line, "frame " + std::to_string(timed.frame) +
                                          " is after the last frame (" +
                                          std::to_string(scenario.frames - 1) + ")");
    }
    const PadEvent* pad = std::get_if<PadEvent>(&timed.event);
    // Tests whether the key was given and not its value, so invert=off is refused on title 3 as
    // well.
    if (pad != nullptr && pad->invert && IsTitle3(scenario.host)) {
      throw ScenarioError(timed.line, "pad: title 3 has no invert-look setting");
    }
    const DriveEvent* drive = std::get_if<DriveEvent>(&timed.event);
    // The path can be given after the drive event that needs it, so this is tested here and not in
    // DriveStatement. Together with the next test it ties speed to vehicles with a path, and
    // throttle and steer to those without one.
    if (drive != nullptr && drive->speed && scenario.motion.path.empty()) {
      throw ScenarioError(timed.line, "drive: speed is for a vehicle on a path; use throttle");
    }
    if (drive != nullptr && (drive->throttle || drive->steer) && !scenario.motion.path.empty()) {
      throw ScenarioError(timed.line, "drive: throttle and steer are for a vehicle without a path");
    }
  }
}

}  // namespace

Scenario ParseScenario(std::istream& text) {
  Parse parse;
  std::string line;
  // Blank lines count too, so the number matches what an editor shows.
  for (int number = 1; std::getline(text, line); ++number) {
    const Statement statement = SplitLine(line, number);
    if (!statement.keyword.empty()) ReadStatement(parse, statement);
  }
  // Run before the sort, so that of several bad events the one that comes first in the text is
  // reported.
  CheckWhole(parse);
  // The sort has to be stable: events of the same frame keep the order of the text. "at 5 reset",
  // "pad steer=1", "at 5 zoom level=1" become the pad at frame 0, then the reset, then the zoom.
  std::stable_sort(parse.scenario.events.begin(), parse.scenario.events.end(),
                   [](const TimedEvent& a, const TimedEvent& b) { return a.frame < b.frame; });
  // The move is written out because `scenario` is a member of a local variable; a plain return
  // would copy it with its lists.
  return std::move(parse.scenario);
}

Scenario LoadScenario(const std::string& path) {
  std::ifstream file(path);
  // Thrown outside the try block, so the path that is already in this message is not added a
  // second time.
  if (!file) throw ScenarioError(0, path + ": cannot open the scenario");
  try {
    return ParseScenario(file);
  } catch (const ScenarioError& error) {
    const std::string where = error.line() > 0 ? path + ":" + std::to_string(error.line()) : path;
    throw ScenarioError(error.line(), where + ": " + error.what());
  }
}

// The label is a string literal from the table, so it stays valid for the whole run and must not
// be freed.
const char* SettingLabel(Setting setting) {
  for (const SettingName& name : kSettingNames) {
    if (name.setting == setting) return name.label;
  }
  // A setting without a row in the table gets an empty text, not a null pointer, so the result can
  // be printed without a check.
  return "";
}

}  // namespace hostsim::drive
