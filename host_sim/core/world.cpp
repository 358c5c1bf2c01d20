/*
 * Answers the host's line, sphere and water queries, either from boxes, entities, oriented body
 * parts and water rectangles or from queues of scripted answers that replace the geometry. The
 * line and sphere tests try axis-aligned shapes first, then move the query into each body part's
 * frame, use the same box routine there and turn the result back. Entities are known by an address
 * in the image, handed out by a counter in the world. A query can change the world, by using up a
 * scripted answer or logging the ignored entity, so the order of calls matters.
 */
#include "host_sim/core/world.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "host_sim/core/host_memory.h"
#include "host_sim/core/host_records.h"

namespace hostsim {

namespace {

// The kind of world geometry, as the host's entity kinds go (1: a building).
constexpr uint8_t kGeometryKind = 1;

// Gives a record in the image its kind byte.
void PlaceRecord(uint32_t record, uint8_t kind) {
  HostMemory::Poke<uint8_t>(record + kEntityTypeAndStatus, static_cast<uint8_t>(kind & 7));
}

// Whether the box holds the point (its faces included).
bool Contains(const Box& box, const Vec3& point) {
  for (int axis = 0; axis < 3; ++axis) {
    if (point[axis] < box.min[axis] || point[axis] > box.max[axis]) return false;
  }
  return true;
}

// Where the line start + t * direction enters the box, with the face's normal.
struct Entry {
  float t;
  Vec3 normal;
};

// The entry of the line into the box for t in [0, 1], if it enters.
std::optional<Entry> EnterBox(const Box& box, const Vec3& start, const Vec3& direction) {
  // A start inside the box or on a face is no entry. What passes here has to cross a face, so a
  // returned entry has its normal set.
  if (Contains(box, start)) return std::nullopt;
  float enter = 0.0f;
  float leave = 1.0f;
  Vec3 normal{};
  for (int axis = 0; axis < 3; ++axis) {
    // A line parallel to this pair of faces cannot cross them, and dividing by zero would give
    // infinity or NaN; it stays in play just when it already runs between them.
    if (direction[axis] == 0.0f) {
      if (start[axis] < box.min[axis] || start[axis] > box.max[axis]) return std::nullopt;
      continue;
    }
    // The sign of the direction picks which face is met first. From y = 0 with direction 20, faces
    // at 10 and 11 give near 0.5 and far 0.55.
    const float near =
        ((direction[axis] > 0 ? box.min : box.max)[axis] - start[axis]) / direction[axis];
    const float far =
        ((direction[axis] > 0 ? box.max : box.min)[axis] - start[axis]) / direction[axis];
    // The box is entered where the last of the axes comes into range, so a larger near replaces
    // the whole normal; on a tie the earlier axis keeps it.
    if (near > enter) {
      enter = near;
      normal = {};
      normal[axis] = direction[axis] > 0 ? -1.0f : 1.0f;
    }
    // `leave` starts at 1, which drops boxes beyond the end: a near of 1.2 exceeds it. Touching
    // exactly at the end still counts.
    leave = std::min(leave, far);
    if (enter > leave) return std::nullopt;
  }
  return Entry{enter, normal};
}

// The point of the box nearest to `point`.
Vec3 NearestPoint(const Box& box, const Vec3& point) {
  Vec3 nearest;
  for (int axis = 0; axis < 3; ++axis) {
    nearest[axis] = std::clamp(point[axis], box.min[axis], box.max[axis]);
  }
  return nearest;
}

// The squared distance between two points.
float SquaredDistance(const Vec3& a, const Vec3& b) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz;
}

float Dot(const Vec3& a, const Vec3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// A world vector in a body's frame (from its centre when `point`).
Vec3 ToLocal(const BodyPose& pose, const Vec3& v, bool point) {
  const Vec3 d =
      point ? Vec3{v[0] - pose.centre[0], v[1] - pose.centre[1], v[2] - pose.centre[2]} : v;
  return {Dot(d, pose.axes[0]), Dot(d, pose.axes[1]), Dot(d, pose.axes[2])};
}

// A vector of a body's frame in the world (from its centre when `point`).
Vec3 ToWorld(const BodyPose& pose, const Vec3& local, bool point) {
  Vec3 v = point ? pose.centre : Vec3{};
  for (int axis = 0; axis < 3; ++axis) {
    for (int i = 0; i < 3; ++i) v[i] += local[axis] * pose.axes[axis][i];
  }
  return v;
}

// The pose of a record's body (the identity at the origin until it is moved).
BodyPose PoseOf(const HostWorld& world, uint32_t record) {
  for (const auto& [owner, pose] : world.bodyPoses) {
    if (owner == record) return pose;
  }
  return {};
}

// Places the geometry record and the scripted-kind records once per world.
void EnsureRecords(HostWorld& world) {
  // The counter doubles as the flag for this work: 0 in a new world, 9 afterwards, with record 0
  // for the geometry and 1 to 8 for the kinds 0 to 7.
  if (world.entityRecordsUsed >= kFirstFreeEntityRecord) return;
  PlaceRecord(kGeometryRecord, kGeometryKind);
  for (uint8_t kind = 0; kind < 8; ++kind) PlaceRecord(ScriptedEntityRecord(kind), kind);
  world.entityRecordsUsed = kFirstFreeEntityRecord;
}

// A scripted line answer as a hit, or nothing.
std::optional<LineHit> ScriptedLine(ScriptedAnswers& script, const Vec3& start, const Vec3& end) {
  if (script.lineOfSight.empty()) return std::nullopt;
  const LineAnswer answer = script.lineOfSight.front();
  script.lineOfSight.pop_front();
  if (!answer.hit) return std::nullopt;
  const float length = std::sqrt(SquaredDistance(start, end));
  const float fraction = length > 0 ? std::sqrt(SquaredDistance(start, answer.point)) / length : 0;
  const uint32_t entity = answer.kind ? ScriptedEntityRecord(*answer.kind) : 0;
  return LineHit{answer.point, {}, fraction, entity};
}

// The nearest entry among the world's boxes and entities.
std::optional<LineHit> GeometryLine(const HostWorld& world, const Vec3& start, const Vec3& end,
                                    uint32_t ignored) {
  const Vec3 direction{end[0] - start[0], end[1] - start[1], end[2] - start[2]};
  std::optional<LineHit> best;
  auto consider = [&](const Box& box, uint32_t entity) {
    const std::optional<Entry> entry = EnterBox(box, start, direction);
    // On equal fractions the earlier shape stays, so plain boxes win over entities, and both win
    // over body parts.
    if (!entry || (best && best->fraction <= entry->t)) return;
    const Vec3 point{start[0] + direction[0] * entry->t, start[1] + direction[1] * entry->t,
                     start[2] + direction[2] * entry->t};
    best = LineHit{point, entry->normal, entry->t, entity};
  };
  for (const Box& box : world.boxes) consider(box, 0);
  for (const WorldEntity& entity : world.entities) {
    if (ignored == 0 || entity.record != ignored) consider(entity.box, entity.record);
  }
  for (const BodyPart& part : world.bodyParts) {
    if (ignored != 0 && part.record == ignored) continue;
    const BodyPose pose = PoseOf(world, part.record);
    // Turning the line into the part's frame keeps its lengths, so t means the same there as in
    // the world: it can be compared with the best fraction and applied to the world direction.
    const std::optional<Entry> entry =
        EnterBox(part.local, ToLocal(pose, start, true), ToLocal(pose, direction, false));
    if (!entry || (best && best->fraction <= entry->t)) continue;
    const Vec3 point{start[0] + direction[0] * entry->t, start[1] + direction[1] * entry->t,
                     start[2] + direction[2] * entry->t};
    best = LineHit{point, ToWorld(pose, entry->normal, false), entry->t, part.record};
  }
  return best;
}

}  // namespace

void AddBox(HostWorld& world, const Box& box) {
  world.boxes.push_back(box);
}

// Records come from a counter and are not given back. The first is number 9, at 0x9D0900, and 247
// fit before the exception, which leaves the lists and the counter as they were.
uint32_t AddEntity(HostWorld& world, uint8_t kind, const Box& box) {
  EnsureRecords(world);
  if (world.entityRecordsUsed >= kEntityRecordCount) {
    throw std::length_error("the world has no entity record left");
  }
  const uint32_t record = kEntityRecords + kEntityRecordSize * world.entityRecordsUsed++;
  PlaceRecord(record, kind);
  world.entities.push_back({record, box});
  return record;
}

void AddWater(HostWorld& world, const WaterRegion& region) {
  world.water.push_back(region);
}

void AddBodyPart(HostWorld& world, uint32_t record, const Box& local) {
  world.bodyParts.push_back({record, local});
}

uint32_t AddBodyEntity(HostWorld& world, uint8_t kind, const Box& local, const BodyPose& pose) {
  // Called for its record number and kind byte; the empty box it adds is a point at the origin
  // that the tests could hit if it stayed.
  const uint32_t record = AddEntity(world, kind, {});
  world.entities.pop_back();  // the record only: its shape is the body
  AddBodyPart(world, record, local);
  MoveBody(world, record, pose);
  return record;
}

// Replaces the record's pose or adds its first one, keeping one pose per record. Parts hold local
// boxes, so the next query sees the move.
void MoveBody(HostWorld& world, uint32_t record, const BodyPose& pose) {
  for (auto& [owner, placed] : world.bodyPoses) {
    if (owner == record) {
      placed = pose;
      return;
    }
  }
  world.bodyPoses.emplace_back(record, pose);
}

std::optional<LineHit> TraceLine(HostWorld& world, const Vec3& start, const Vec3& end,
                                 uint32_t ignored) {
  EnsureRecords(world);
  // The script is asked before the log is written, so lineTestIgnored lists geometry tests alone
  // and `ignored` has no effect on a scripted answer.
  if (world.script) return ScriptedLine(*world.script, start, end);
  world.lineTestIgnored.push_back(ignored);
  return GeometryLine(world, start, end, ignored);
}

std::optional<SphereHit> TouchSphere(HostWorld& world, const Vec3& centre, float radius) {
  EnsureRecords(world);
  if (world.script) {
    std::deque<SphereAnswer>& answers = world.script->sphere;
    if (answers.empty()) return std::nullopt;
    const SphereAnswer answer = answers.front();
    answers.pop_front();
    if (!answer.hit) return std::nullopt;
    return SphereHit{answer.point, kGeometryRecord};
  }
  std::optional<SphereHit> best;
  // Starting from the squared radius makes this both the touch limit and the best so far: with
  // radius 2, a point at distance 2 tests 4 > 4, which is false, and is a contact. Later equal
  // distances lose to the first.
  float bestDistance = radius * radius;
  auto consider = [&](const Box& box, uint32_t entity) {
    const Vec3 point = NearestPoint(box, centre);
    const float distance = SquaredDistance(point, centre);
    if (distance > bestDistance || (best && distance == bestDistance)) return;
    bestDistance = distance;
    best = SphereHit{point, entity};
  };
  for (const Box& box : world.boxes) consider(box, kGeometryRecord);
  for (const WorldEntity& entity : world.entities) consider(entity.box, entity.record);
  for (const BodyPart& part : world.bodyParts) {
    const BodyPose pose = PoseOf(world, part.record);
    const Vec3 local = NearestPoint(part.local, ToLocal(pose, centre, true));
    const Vec3 point = ToWorld(pose, local, true);
    const float distance = SquaredDistance(point, centre);
    if (distance > bestDistance || (best && distance == bestDistance)) continue;
    bestDistance = distance;
    best = SphereHit{point, part.record};
  }
  return best;
}

WaterResult WaterLevelAt(HostWorld& world, float x, float y, float) {
  if (world.script) {
    std::deque<WaterAnswer>& answers = world.script->water;
    if (answers.empty()) return {false, std::nullopt};
    const WaterAnswer answer = answers.front();
    answers.pop_front();
    return {answer.found, answer.level};
  }
  WaterResult result{false, std::nullopt};
  for (const WaterRegion& region : world.water) {
    const bool over = x >= region.minX && x <= region.maxX && y >= region.minY && y <= region.maxY;
    if (over && (!result.found || region.level > *result.level)) result = {true, region.level};
  }
  return result;
}

void WriteHitRecord(uint8_t* record, const LineHit& hit) {
  // Clears the words at +0x0C and +0x1C, which no copy below reaches; the buffer must hold all
  // 0x28 bytes.
  std::memset(record, 0, kHitRecordSize);
  std::memcpy(record, hit.point.data(), sizeof hit.point);
  std::memcpy(record + kHitRecordNormal, hit.normal.data(), sizeof hit.normal);
  std::memcpy(record + kHitRecordFraction, &hit.fraction, sizeof hit.fraction);
  std::memcpy(record + kHitRecordEntity, &hit.entity, sizeof hit.entity);
}

}  // namespace hostsim
