// The host's line test, sphere test and water query against small worlds and
// against scripts, called through each title's function address.
#include <cstring>
#include <vector>

#include "host_sim/core/host_records.h"
#include "host_sim/core/world.h"
#include "tests/hostsim/hostsim_test_support.h"

namespace hostsim_test {
namespace {

using hostsim::Box;

// Calls the title's line test as the plug-in does on that title.
uint8_t LineOfSight(const hostsim::TitleTables& tables, bool title3, const float* from,
                    const float* to, void* hit, void** entity) {
  // The first eleven arguments are the same for both titles; the other title takes a twelfth,
  // passed as 1.
  if (title3)
    return At<LineOfSight11Fn>(tables.lineOfSight)(from, to, hit, entity, 1, 0, 0, 1, 0, 1, 0);
  return At<LineOfSight12Fn>(tables.lineOfSight)(from, to, hit, entity, 1, 0, 0, 1, 0, 1, 0, 1);
}

// ---- Line of sight against geometry ----------------------------------------

// What the world holds in one case: a wall across y = 10..11, an entity of
// kind 3 across y = 5..6, both spanning x -5..5 and z 0..4.
struct LineCase {
  const char* name;
  bool wall;
  bool entity;
  // Matters only together with `entity`: without one, the ignore variable is set to 0 either way.
  bool ignoreEntity;
  Vec3 from, to;
  bool hit;
  Vec3 point;      // when hit
  bool entityHit;  // the hit is on the entity (else on the wall)
  // Read only when hit. It points back against the line: a line towards +y enters the wall at y 10
  // with normal -y, and one from behind enters at y 11 with normal +y.
  Vec3 normal;
};

// Only entering a box counts as a hit. A line that starts inside the wall at y 10.5 merely leaves
// it at y 11, so it reports nothing.
const LineCase kLineCases[] = {
    {"wall ahead", true, false, false, {0, 0, 1}, {0, 20, 1}, true, {0, 10, 1}, false, {0, -1, 0}},
    {"wall from behind",
     true,
     false,
     false,
     {0, 20, 1},
     {0, 0, 1},
     true,
     {0, 11, 1},
     false,
     {0, 1, 0}},
    {"line passes beside the wall",
     true,
     false,
     false,
     {6, 0, 1},
     {6, 20, 1},
     false,
     {},
     false,
     {}},
    {"line ends before the wall", true, false, false, {0, 0, 1}, {0, 9, 1}, false, {}, false, {}},
    {"line starts inside the wall",
     true,
     false,
     false,
     {0, 10.5f, 1},
     {0, 20, 1},
     false,
     {},
     false,
     {}},
    {"kind-3 entity before the wall",
     true,
     true,
     false,
     {0, 0, 1},
     {0, 20, 1},
     true,
     {0, 5, 1},
     true,
     {0, -1, 0}},
    {"ignored entity is passed",
     true,
     true,
     true,
     {0, 0, 1},
     {0, 20, 1},
     true,
     {0, 10, 1},
     false,
     {0, -1, 0}},
    {"line over both", true, true, false, {0, 0, 5}, {0, 20, 5}, false, {}, false, {}},
};

class LineOfSightWorld : public TitleTest {};

TEST_P(LineOfSightWorld, FindsTheFirstThingEnteredAndFillsTheHitRecord) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.name);
    hostsim::HostWorld& w = world();
    // SetUp runs once for the whole table, so each case must empty the world itself or it would
    // meet the boxes of the case before.
    w = hostsim::HostWorld{};
    if (c.wall) AddBox(w, Box{{-5, 10, 0}, {5, 11, 4}});
    const uint32_t crate = c.entity ? AddEntity(w, 3, Box{{-5, 5, 0}, {5, 6, 4}}) : 0;
    // Written in every case, zero included, so that an entity ignored in one case is not still
    // ignored in the next. It has to follow AddEntity, which supplies the address.
    HostImage::Poke<uint32_t>(tables().lineOfSightIgnore, c.ignoreEntity ? crate : 0);
    // Emptied so that the count of one call at the end of the loop concerns this case alone.
    hostsim::Host().calls.clear();

    // The record is followed by guard bytes: the host writes exactly its size.
    uint8_t record[hostsim::kHitRecordSize + 8];
    std::memset(record, 0xAB, sizeof record);
    // A value that is neither null nor an entity, so a null afterwards proves that the host wrote
    // the pointer, even on a miss.
    void* entity = reinterpret_cast<void*>(0x1234);
    const uint8_t hit =
        LineOfSight(tables(), title3(), c.from.data(), c.to.data(), record, &entity);

    EXPECT_EQ(hit, c.hit ? 1 : 0);
    // Zero stands for both a miss and a hit on plain geometry; the return value tells those two
    // apart.
    const uint32_t expectedEntity = c.hit && c.entityHit ? crate : 0;
    EXPECT_EQ(Address(entity), expectedEntity) << "the entity pointer is written on every call";
    if (c.hit) {
      Vec3 point, normal;
      std::memcpy(point.data(), record, sizeof point);
      std::memcpy(normal.data(), record + hostsim::kHitRecordNormal, sizeof normal);
      EXPECT_EQ(point, c.point);
      EXPECT_EQ(normal, c.normal);
      uint32_t recordEntity;
      std::memcpy(&recordEntity, record + hostsim::kHitRecordEntity, 4);
      EXPECT_EQ(recordEntity, expectedEntity);
    }
    // After a hit only the guard bytes must still hold the pattern; after a miss the whole record
    // must, since a miss writes nothing to it.
    const std::size_t untouched = c.hit ? hostsim::kHitRecordSize : 0;
    for (std::size_t i = untouched; i < sizeof record; ++i)
      ASSERT_EQ(record[i], 0xAB) << "byte " << i;
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].name, "HostLineOfSight");
  }
}

TEST_P(LineOfSightWorld, EntityRecordsCarryTheirKindForTheCaller) {
  const uint32_t post = AddEntity(world(), 3, Box{{0, 5, 0}, {1, 6, 4}});
  const uint32_t car = AddEntity(world(), hostsim::kEntityKindVehicle, Box{{0, 8, 0}, {1, 9, 4}});
  EXPECT_NE(post, car);
  // The kind is in the low three bits of this byte; the mask drops the other bits, so the test
  // says nothing about them.
  EXPECT_EQ(HostImage::Read<uint8_t>(post + hostsim::kEntityTypeAndStatus) & 7, 3);
  EXPECT_EQ(HostImage::Read<uint8_t>(car + hostsim::kEntityTypeAndStatus) & 7, 2);
}

// The obstruction test's second call passes the hit record as its start.
TEST_P(LineOfSightWorld, StartMayBeTheHitRecordItself) {
  AddEntity(world(), 3, Box{{-5, 5, 0}, {5, 6, 4}});
  AddBox(world(), Box{{-5, 10, 0}, {5, 11, 4}});
  // The host must read the start before it writes the result over it. From y 7 the line enters the
  // wall at y 10; if the record were cleared first, the line would start at y 0 and meet the
  // entity at y 5.
  float record[hostsim::kHitRecordSize / 4] = {0, 7, 1};  // a point past the entity
  const float to[3] = {0, 20, 1};
  void* entity = nullptr;
  ASSERT_EQ(LineOfSight(tables(), title3(), record, to, record, &entity), 1);
  EXPECT_EQ(record[0], 0);
  EXPECT_EQ(record[1], 10);
  EXPECT_EQ(record[2], 1);
  EXPECT_EQ(entity, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Titles, LineOfSightWorld,
                         ::testing::Values(HostKind::Title3, HostKind::TitleV), TitleName);

// ---- Sphere test -------------------------------------------------------------

struct SphereCase {
  const char* name;
  Vec3 centre;
  float radius;
  bool hit;
  bool onEntity;
  // Read only when hit: the point of the box nearest the centre. For the edge case that is (2, 2,
  // 1), about 1.41 from (3, 3, 1) and so within radius 1.5. A centre inside the box is its own
  // contact point.
  Vec3 contact;
};

// A box x 0..2, y 0..2, z 0..2 and a kind-3 entity x 10..11, y 0..1, z 0..1.
const SphereCase kSphereCases[] = {
    {"touches a face", {3, 1, 1}, 1.5f, true, false, {2, 1, 1}},
    {"touches an edge", {3, 3, 1}, 1.5f, true, false, {2, 2, 1}},
    {"short of the face", {3, 1, 1}, 0.5f, false, false, {}},
    {"centre inside", {1, 1, 1}, 0.1f, true, false, {1, 1, 1}},
    {"touches the entity", {10.5f, 0.5f, 2}, 1.5f, true, true, {10.5f, 0.5f, 1}},
};

class SphereTestWorld : public TitleTest {};

TEST_P(SphereTestWorld, AnswersTheThingTouchedAndPlacesTheContactPoint) {
  AddBox(world(), Box{{0, 0, 0}, {2, 2, 2}});
  const uint32_t entity = AddEntity(world(), 3, Box{{10, 0, 0}, {11, 1, 1}});
  for (const SphereCase& c : kSphereCases) {
    SCOPED_TRACE(c.name);
    const Vec3 marker{-1, -1, -1};
    // Put back before each case. No expected contact equals the marker, so a point left by an
    // earlier case cannot pass for a new one.
    HostImage::Poke<Vec3>(tables().sphereHitPoint, marker);
    void* hit = At<SphereTestFn>(tables().sphereTest)(c.centre[0], c.centre[1], c.centre[2],
                                                      c.radius, 0, 1, 1, 0, 1, 0, 0);
    const Vec3 contact = HostImage::Read<Vec3>(tables().sphereHitPoint);
    if (!c.hit) {
      EXPECT_EQ(hit, nullptr);
      EXPECT_EQ(contact, marker) << "a miss leaves the contact point alone";
      continue;
    }
    ASSERT_NE(hit, nullptr);
    // A hit on plain geometry returns a fixed record, because null already means a miss. The line
    // test differs here: it reports a wall with a null entity.
    EXPECT_EQ(Address(hit), c.onEntity ? entity : hostsim::kGeometryRecord);
    EXPECT_EQ(contact, c.contact);
  }
}

INSTANTIATE_TEST_SUITE_P(Titles, SphereTestWorld,
                         ::testing::Values(HostKind::Title3, HostKind::TitleV), TitleName);

// ---- Water -------------------------------------------------------------------

struct WaterCase {
  const char* name;
  float x, y;
  // The region's borders count as water, so the corner (10, -10) is found while x 10.5 is not.
  bool found;
};

const WaterCase kWaterCases[] = {
    {"inside", 0, 0, true},
    {"on the edge", 10, -10, true},
    {"outside in x", 10.5f, 0, false},
    {"outside in y", 0, -11, false},
};

class WaterWorld : public TitleTest {};

TEST_P(WaterWorld, ReportsTheLevelOnlyOverWater) {
  AddWater(world(), {-10, -10, 10, 10, 3.0f});
  for (const WaterCase& c : kWaterCases) {
    SCOPED_TRACE(c.name);
    // A level no region here has; it must survive a query that finds nothing.
    float level = -6000.0f;
    // The height passed is 50, far above the level of 3, and the water is still found: x and y
    // decide.
    const uint8_t found = At<WaterLevelAtFn>(tables().waterLevelAt)(c.x, c.y, 50.0f, &level);
    EXPECT_EQ(found, c.found ? 1 : 0);
    EXPECT_EQ(level, c.found ? 3.0f : -6000.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Titles, WaterWorld, ::testing::Values(HostKind::Title3, HostKind::TitleV),
                         TitleName);

// ---- Scripted answers -------------------------------------------------------

class ScriptedWorld : public TitleTest {};

TEST_P(ScriptedWorld, AnswersInCallOrderThenNoHit) {
  hostsim::ScriptedAnswers script;
  // Each list is used up by its own function, one answer per call. The optional last member of a
  // line answer is the kind of the entity hit; without it the hit is on plain geometry.
  script.lineOfSight = {{true, {1, 2, 3}, 3}, {false, {}, {}}, {true, {4, 5, 6}, std::nullopt}};
  script.sphere = {{true, {7, 8, 9}}};
  script.water = {{false, 50.0f}, {true, 2.5f}};
  world().script = script;
  AddBox(world(), Box{{-100, -100, -100}, {100, 100, 100}});  // ignored while scripted

  const float from[3] = {0, 0, 0}, to[3] = {0, 10, 0};
  float record[hostsim::kHitRecordSize / 4] = {};
  void* entity = nullptr;
  ASSERT_EQ(LineOfSight(tables(), title3(), from, to, record, &entity), 1);
  EXPECT_EQ((Vec3{record[0], record[1], record[2]}), (Vec3{1, 2, 3}));
  ASSERT_NE(entity, nullptr);
  // A scripted hit with a kind yields an entity whose record can be read like that of one added to
  // the world.
  EXPECT_EQ(static_cast<uint8_t*>(entity)[hostsim::kEntityTypeAndStatus] & 7, 3);
  EXPECT_EQ(LineOfSight(tables(), title3(), from, to, record, &entity), 0);
  EXPECT_EQ(LineOfSight(tables(), title3(), from, to, record, &entity), 1);
  EXPECT_EQ(entity, nullptr) << "a hit without a kind is a plain wall";
  EXPECT_EQ(LineOfSight(tables(), title3(), from, to, record, &entity), 0) << "the list ran out";

  // The four line tests above took nothing from the sphere's list, so its single answer is still
  // waiting.
  const auto sphere = At<SphereTestFn>(tables().sphereTest);
  EXPECT_NE(sphere(0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0), nullptr);
  EXPECT_EQ(HostImage::Read<Vec3>(tables().sphereHitPoint), (Vec3{7, 8, 9}));
  // The list is empty now. The centre lies inside the large box, so a test against the world's
  // geometry would have reported a hit.
  EXPECT_EQ(sphere(0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0), nullptr);

  const auto water = At<WaterLevelAtFn>(tables().waterLevelAt);
  float level = 0;
  EXPECT_EQ(water(0, 0, 0, &level), 0);
  EXPECT_EQ(level, 50.0f) << "a scripted level is written even when not found";
  EXPECT_EQ(water(0, 0, 0, &level), 1);
  EXPECT_EQ(level, 2.5f);
  // Reset to tell the two kinds of miss apart: a scripted miss writes its level, but once the list
  // has run out the variable is left alone.
  level = -1;
  EXPECT_EQ(water(0, 0, 0, &level), 0);
  EXPECT_EQ(level, -1.0f);
}

INSTANTIATE_TEST_SUITE_P(Titles, ScriptedWorld,
                         ::testing::Values(HostKind::Title3, HostKind::TitleV), TitleName);

}  // namespace
}  // namespace hostsim_test
