// The simulated host's world: what its line test, sphere test and water query
// answer. Either geometry (axis-aligned boxes, host entities that fill a box,
// water rectangles) or a script of answers given in call order.
//
// The host functions (host_functions.h) answer from the world of the running
// host, `Host().world`; it starts empty with every new host image. A tool or
// test fills it through the functions below, for example:
//
//   HostWorld& world = Host().world;
//   AddBox(world, {{-5, 10, 0}, {5, 11, 4}});                // a wall, no entity
//   const uint32_t crate = AddEntity(world, 3, {{0, 5, 0}, {1, 6, 1}});  // a kind-3 object
//   AddWater(world, {-100, -100, 100, 100, 3.0f});
//
// Hit records. `HostLineOfSight` writes a hit record of kHitRecordSize bytes
// into the caller's buffer when, and only when, it reports a hit:
//   +0x00  hit point, three floats
//   +0x0C  0 (word)
//   +0x10  the normal of the box face the line entered, three floats
//   +0x1C  0 (word)
//   +0x20  the fraction of the way from start to end at the hit point (float)
//   +0x24  the entity hit (host address), 0 for a plain box
// It writes the entity hit, or 0, through the entity pointer on every call.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace hostsim {

using Vec3 = std::array<float, 3>;

// Everything with min <= p <= max on all three axes.
struct Box {
  Vec3 min;
  Vec3 max;
};

// A host entity the tests can hit: its record in the image (entity kind in
// bits 0..2 of the byte at +0x50, read at each test) and the box it fills.
struct WorldEntity {
  uint32_t record;
  Box box;
};

// A box in an entity's own frame: `min` and `max` along (right, forward, up).
struct BodyPart {
  uint32_t record;
  Box local;
};

// Where an entity stands: its centre and its axes (right, forward, up), unit
// and square to each other.
struct BodyPose {
  Vec3 centre{};
  std::array<Vec3, 3> axes{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
};

// Water over the rectangle minX <= x <= maxX, minY <= y <= maxY, at `level`.
struct WaterRegion {
  float minX, minY, maxX, maxY;
  float level;
};

// One scripted answer of the line test: a hit at `point` on an entity of
// `kind` (0..7), or on a plain wall (no entity) when `kind` is empty.
struct LineAnswer {
  bool hit = false;
  Vec3 point{};
  std::optional<uint8_t> kind;
};

// One scripted answer of the sphere test: a contact at `point`.
struct SphereAnswer {
  bool hit = false;
  Vec3 point{};
};

// One scripted answer of the water query. `level` is written to the caller's
// float when given, even when `found` is false (as a host may do).
struct WaterAnswer {
  bool found = false;
  std::optional<float> level;
};

// Answers consumed in call order; a list that has run out answers "no hit"
// (line, sphere) or "not found" (water).
struct ScriptedAnswers {
  std::deque<LineAnswer> lineOfSight;
  std::deque<SphereAnswer> sphere;
  std::deque<WaterAnswer> water;
};

struct HostWorld {
  std::vector<Box> boxes;
  std::vector<WorldEntity> entities;
  std::vector<WaterRegion> water;
  std::vector<BodyPart> bodyParts;
  // The pose of each record that has body parts, by record.
  std::vector<std::pair<uint32_t, BodyPose>> bodyPoses;
  // The entity each geometry line test was told to ignore, in call order
  // (0 for none); a host may clear it between frames, keeping its capacity.
  std::vector<uint32_t> lineTestIgnored;
  // When set, the three queries answer from the script and ignore the geometry.
  std::optional<ScriptedAnswers> script;
  // Records handed out so far, the fixed ones (geometry, scripted kinds) first.
  int entityRecordsUsed = 0;
};

// The hit record `HostLineOfSight` writes (layout above).
constexpr uint32_t kHitRecordSize = 0x28;
constexpr uint32_t kHitRecordNormal = 0x10;
constexpr uint32_t kHitRecordFraction = 0x20;
constexpr uint32_t kHitRecordEntity = 0x24;

// Where the world keeps its entity records in the image's data area.
constexpr uint32_t kEntityRecords = 0x9D0000;
constexpr uint32_t kEntityRecordSize = 0x100;
constexpr int kEntityRecordCount = 0x100;
// The record that stands for the world's fixed geometry (kind 1): what the
// sphere test answers for a box, which has no entity of its own.
constexpr uint32_t kGeometryRecord = kEntityRecords;
// Records of kind 0..7 that scripted line hits report.
constexpr uint32_t ScriptedEntityRecord(uint8_t kind) {
  return kEntityRecords + kEntityRecordSize * (1u + (kind & 7u));
}
// The first record AddEntity hands out.
constexpr int kFirstFreeEntityRecord = 9;

// A wall or other fixed geometry (hit without an entity).
void AddBox(HostWorld& world, const Box& box);
// A new host entity of `kind` filling `box`; returns its record's host address.
uint32_t AddEntity(HostWorld& world, uint8_t kind, const Box& box);
void AddWater(HostWorld& world, const WaterRegion& region);
// A part of the body of the entity `record`, in its own frame.
void AddBodyPart(HostWorld& world, uint32_t record, const Box& local);
// A new host entity of `kind` with one body part at `pose`; returns its record.
uint32_t AddBodyEntity(HostWorld& world, uint8_t kind, const Box& local, const BodyPose& pose);
// Moves every part of the entity's body with it.
void MoveBody(HostWorld& world, uint32_t record, const BodyPose& pose);

// A plain car's body in its own frame: 2.0 wide, 4.6 long and 1.5 high about
// its centre.
inline constexpr Box kCarBody{{-1.0f, -2.3f, -0.75f}, {1.0f, 2.3f, 0.75f}};

// What a line test found.
struct LineHit {
  Vec3 point;
  Vec3 normal;
  float fraction;
  uint32_t entity;  // 0 for a plain box
};

// What a sphere test found.
struct SphereHit {
  Vec3 point;
  uint32_t entity;  // kGeometryRecord for a box
};

// What a water query found.
struct WaterResult {
  bool found;
  std::optional<float> level;  // the value written for the caller, if any
};

// The first thing the line from `start` to `end` enters, skipping the entity
// `ignored` (a box that holds `start` is not entered).
std::optional<LineHit> TraceLine(HostWorld& world, const Vec3& start, const Vec3& end,
                                 uint32_t ignored);

// Lays a line hit down as the host's hit record (kHitRecordSize bytes, layout above).
void WriteHitRecord(uint8_t* record, const LineHit& hit);
// The nearest box or entity that the sphere touches, with the point of it
// nearest to `centre` (the centre itself when inside).
std::optional<SphereHit> TouchSphere(HostWorld& world, const Vec3& centre, float radius);
// The highest level of the water regions over (x, y); z is not used.
WaterResult WaterLevelAt(HostWorld& world, float x, float y, float z);

}  // namespace hostsim
