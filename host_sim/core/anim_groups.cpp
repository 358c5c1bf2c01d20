#include "host_sim/core/anim_groups.h"

#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "host_sim/calls/x86_code.h"
#include "host_sim/core/host_memory.h"
#include "platform/win_api.h"

namespace hostsim {

namespace {

// Read-only data below the table holds the names, pointer arrays and
// descriptors the built-in entries point to.
constexpr uint32_t kAnimDataPool = 0x670000;
constexpr uint32_t kAnimDataPoolEnd = 0x685000;
static_assert(kAnimDataPoolEnd <= kAnimGroupTable);

// Bytes of padding the host's descriptors carry after the 16-bit flags; the
// host never reads them, so neither may anything that copies its table.
constexpr uint16_t kDescriptorPadding = 0xA5A5;

// ---- The built-in groups ------------------------------------------------

constexpr const char* kVerbs[] = {"stride", "amble", "jog",     "sprint", "halt", "pivot", "lean",
                                  "crouch", "rise",  "vault",   "climb",  "drop", "roll",  "dodge",
                                  "duck",   "wave",  "point",   "shrug",  "nod",  "peer",  "reach",
                                  "grab",   "toss",  "catch",   "push",   "pull", "kick",  "swing",
                                  "block",  "brace", "stumble", "slump",  "sit",  "stand", "kneel",
                                  "idle",   "yawn",  "stretch", "cough",  "sway", "hop",   "skid"};
constexpr const char* kManners[] = {"",    "_l",   "_r",    "_fast", "_slow",
                                    "_in", "_out", "_loop", "_back", "_side"};
constexpr std::size_t kVerbCount = sizeof kVerbs / sizeof kVerbs[0];

// Groups 2 to 61: names of many lengths, the longest 49 characters.
constexpr const char* kGroupNames =
    "courier dockhand swimmer x cargo_lifter night_watchman_patrol ab bicycle_rider "
    "street_vendor janitor lifeguard crane_operator cook fisher tourist_with_camera mechanic "
    "painter jogger skater drummer busker referee bodyguard diver climber archer florist "
    "mail_sorter ticket_inspector window_cleaner_on_a_rope gardener baker tailor porter usher "
    "valet pilot deckhand surveyor welder plumber roofer sweeper guard_dog_handler juggler mime "
    "librarian barista dj q conductor ferryman miner acrobat falconer k9 "
    "the_tallest_of_the_harbour_crane_operators_guild_ stilt_walker chimney_sweep kite_flyer";

constexpr const char* kBlocks[] = {"ped",
                                   "harbour",
                                   "street",
                                   "sports",
                                   "trades",
                                   "fairground",
                                   "warehouse_district_north_quay_evening_shift_block"};
constexpr int32_t kInitModels[] = {1, -1, 0, 7, 42, 315, 999, 1234, -999, 9999, 12, 88};

// The group whose animation names run through many lengths, up to 42.
constexpr uint32_t kLongNamesGroup = 5;
constexpr const char* kLongNameSource = "reaching_for_the_upper_shelf_then_back_down";

// A spread of 16-bit flags of many magnitudes, most of them above 255.
uint16_t FlagsFor(uint32_t group, uint32_t anim) {
  uint32_t mixed = (group + 1) * 0x9E3779B1u ^ (anim + 1) * 0x85EBCA77u;
  mixed ^= mixed >> 15;
  mixed *= 0x2C1B3C6Du;
  mixed ^= mixed >> 12;
  return static_cast<uint16_t>((mixed & 0xFFFFu) >> ((mixed >> 28) & 7u));
}

// The name of animation `index` of a group made of verbs and manners.
std::string AnimName(uint32_t group, uint32_t index) {
  if (group == kLongNamesGroup) {
    return std::string(kLongNameSource, 1 + (index * 7) % 42);
  }
  const std::size_t shifted = index + group;
  return std::string(kVerbs[shifted % kVerbCount]) + kManners[(shifted / kVerbCount) % 10];
}

// The first group, as the template's usage comment shows it.
BuiltInGroup FirstGroup() {
  BuiltInGroup group{"man", "ped", 1, {}};
  for (uint32_t index = 0; index < 173; ++index) {
    group.anims.push_back({AnimName(0, index), static_cast<int32_t>(index), FlagsFor(0, index)});
  }
  return group;
}

// Group `index` (from 1): sizes from 1 to 64, some with their ids reversed.
BuiltInGroup OtherGroup(uint32_t index, const std::string& name) {
  BuiltInGroup group{name, kBlocks[index % 7], kInitModels[index % 12], {}};
  const uint32_t count = 1 + (index * 37 + 11) % 64;
  for (uint32_t anim = 0; anim < count; ++anim) {
    const uint32_t id = index % 3 == 2 ? count - 1 - anim : anim;
    group.anims.push_back({AnimName(index, anim), static_cast<int32_t>(id), FlagsFor(index, anim)});
  }
  return group;
}

// All 61 groups, in table order.
std::vector<BuiltInGroup> MakeBuiltInGroups() {
  std::vector<BuiltInGroup> groups{FirstGroup()};
  std::istringstream names(kGroupNames);
  std::string name;
  while (names >> name) {
    groups.push_back(OtherGroup(static_cast<uint32_t>(groups.size()), name));
  }
  if (groups.size() != kAnimGroupCount) throw std::logic_error("built-in group names miscounted");
  return groups;
}

// ---- Writing the table --------------------------------------------------

// Hands out aligned room in the read-only data pool.
struct DataPool {
  uint32_t next = kAnimDataPool;

  // Copies bytes into the pool; returns their host address.
  uint32_t Put(const void* bytes, uint32_t size, uint32_t alignment) {
    next = (next + alignment - 1) & ~(alignment - 1);
    if (next + size > kAnimDataPoolEnd) throw std::logic_error("anim-group data pool overflow");
    std::memcpy(HostMemory::At(next), bytes, size);
    const uint32_t address = next;
    next += size;
    return address;
  }
  // Copies a text and its terminator into the pool.
  uint32_t PutText(const std::string& text) {
    return Put(text.c_str(), static_cast<uint32_t>(text.size() + 1), 1);
  }
};

// The host's 24-byte entry and 8-byte descriptor.
struct EntryWords {
  uint32_t groupName, blockName;
  int32_t initModelIndex;
  uint32_t animCount, animNames, animDescriptors;
};
static_assert(sizeof(EntryWords) == kAnimGroupEntrySize);
struct DescriptorWords {
  int32_t id;
  uint16_t flags;
  uint16_t padding;
};
static_assert(sizeof(DescriptorWords) == 8);

// Writes a group's names, pointer array and descriptors; returns its entry.
EntryWords WriteGroupData(DataPool& pool, const BuiltInGroup& group) {
  std::vector<uint32_t> names;
  std::vector<DescriptorWords> descriptors;
  for (const BuiltInAnim& anim : group.anims) {
    names.push_back(pool.PutText(anim.name));
    descriptors.push_back({anim.id, anim.flags, kDescriptorPadding});
  }
  const auto count = static_cast<uint32_t>(group.anims.size());
  return {pool.PutText(group.name),
          pool.PutText(group.block),
          group.initModelIndex,
          count,
          pool.Put(names.data(), 4 * count, 4),
          pool.Put(descriptors.data(), 8 * count, 4)};
}

// Writes the 61 entries at the table's address and their data below it.
void WriteTable() {
  DataPool pool;
  uint32_t entry = kAnimGroupTable;
  for (const BuiltInGroup& group : BuiltInAnimGroups()) {
    const EntryWords words = WriteGroupData(pool, group);
    std::memcpy(HostMemory::At(entry), &words, sizeof words);
    entry += kAnimGroupEntrySize;
  }
}

// ---- The host routines holding the operands -----------------------------

// Every routine starts with ECX = group * 24 (10 bytes), then loads a field
// with "mov reg, [ecx + operand]" (8B /r, 2 bytes before its operand).
constexpr uint32_t kGroupOffsetBytes = 10;
constexpr uint32_t kOperandOffset = 2;
constexpr uint8_t kLoadEax = 0x81;  // ModRM: eax, [ecx + disp32]
constexpr uint8_t kLoadEdx = 0x91;  // ModRM: edx, [ecx + disp32]

constexpr uint32_t EntryBefore(uint32_t site) {
  return site - kOperandOffset - kGroupOffsetBytes;
}

// The host routines, by the operand each one's first load holds.
constexpr uint32_t kGroupNameSite = 0x40598A;
constexpr uint32_t kBlockNameSite = 0x40545F;
constexpr uint32_t kBlockNameForLoadSite = 0x405531;
constexpr uint32_t kInitModelSite = 0x4054C3;
constexpr uint32_t kAnimCountSite = 0x405519;
constexpr uint32_t kAnimNamesSite = 0x40551F;
constexpr uint32_t kDescriptorsSite = 0x4054FF;
constexpr uint32_t kAnimDescriptorSite = 0x405559;
static_assert(kAnimNamesSite == kAnimCountSite + 6, "the two loads follow each other");

// The table field an operand addresses, from the host's own site list.
uint32_t FieldOffsetAt(uint32_t site) {
  for (const AnimOperandSite& operand : kAnimOperandSites) {
    if (operand.address == site) return operand.fieldOffset;
  }
  throw std::logic_error("not an anim-group operand site");
}

// mov ecx, [esp+4]; lea ecx, [ecx+ecx*2]; shl ecx, 3
void EmitGroupOffset(CodeWriter& code) {
  code.Bytes({0x8B, 0x4C, 0x24, 0x04, 0x8D, 0x0C, 0x49, 0xC1, 0xE1, 0x03});
}

// mov reg, [ecx + table field], its operand landing on `site`.
void EmitFieldLoad(CodeWriter& code, uint8_t modrm, uint32_t site) {
  code.Bytes({0x8B, modrm});
  if (code.here() != site) throw std::logic_error("anim-group operand misplaced");
  code.Word(kAnimGroupTable + FieldOffsetAt(site));
}

// uint32_t routine(group): one field of the group's entry.
void EmitFieldRoutine(uint32_t site) {
  CodeWriter code(EntryBefore(site));
  EmitGroupOffset(code);
  EmitFieldLoad(code, kLoadEax, site);
  code.Bytes({0xC3});  // ret
}

// uint64_t routine(group): the anim count in EAX, the name array in EDX.
void EmitAnimListRoutine() {
  CodeWriter code(EntryBefore(kAnimCountSite));
  EmitGroupOffset(code);
  EmitFieldLoad(code, kLoadEax, kAnimCountSite);
  EmitFieldLoad(code, kLoadEdx, kAnimNamesSite);
  code.Bytes({0xC3});
}

// uint32_t routine(group, anim): the address of one anim's descriptor.
void EmitAnimDescriptorRoutine() {
  CodeWriter code(EntryBefore(kAnimDescriptorSite));
  EmitGroupOffset(code);
  EmitFieldLoad(code, kLoadEax, kAnimDescriptorSite);
  code.Bytes({0x8B, 0x54, 0x24, 0x08});  // mov edx, [esp+8]
  code.Bytes({0x8D, 0x04, 0xD0});        // lea eax, [eax+edx*8]
  code.Bytes({0xC3});
}

// Writes the seven host routines holding the eight operands.
void WriteRoutines() {
  for (uint32_t site :
       {kGroupNameSite, kBlockNameSite, kBlockNameForLoadSite, kInitModelSite, kDescriptorsSite}) {
    EmitFieldRoutine(site);
  }
  EmitAnimListRoutine();
  EmitAnimDescriptorRoutine();
}

// ---- Running them -------------------------------------------------------

using GroupWordRoutine = uint32_t(CC_CDECL*)(uint32_t group);
using GroupPairRoutine = uint64_t(CC_CDECL*)(uint32_t group);
using AnimWordRoutine = uint32_t(CC_CDECL*)(uint32_t group, uint32_t anim);

// A host routine at its entry, typed with its call form.
template <class Routine>
Routine RoutineBefore(uint32_t site) {
  return reinterpret_cast<Routine>(static_cast<uintptr_t>(EntryBefore(site)));
}

// Runs the one-field routine whose operand sits at `site`.
uint32_t GroupWord(uint32_t site, uint32_t group) {
  return RoutineBefore<GroupWordRoutine>(site)(group);
}

// The NUL-terminated text at a host address.
std::string TextAt(uint32_t address) {
  return reinterpret_cast<const char*>(static_cast<uintptr_t>(address));
}

// The anims of a group, each descriptor reached through both descriptor routines.
void ReadAnims(HostGroupView& view, uint32_t group, uint32_t names) {
  const uint32_t descriptors = GroupWord(kDescriptorsSite, group);
  for (uint32_t anim = 0; anim < view.count; ++anim) {
    const uint32_t descriptor = RoutineBefore<AnimWordRoutine>(kAnimDescriptorSite)(group, anim);
    if (descriptor != descriptors + 8 * anim && view.disagreement.empty()) {
      view.disagreement = "the two descriptor routines disagree";
    }
    view.anims.push_back({TextAt(HostMemory::Read<uint32_t>(names + 4 * anim)),
                          HostMemory::Read<int32_t>(descriptor),
                          HostMemory::Read<uint16_t>(descriptor + 4)});
  }
}

}  // namespace

const std::vector<BuiltInGroup>& BuiltInAnimGroups() {
  static const std::vector<BuiltInGroup> groups = MakeBuiltInGroups();
  return groups;
}

void BuildAnimGroups(HostImage&) {
  WriteTable();
  WriteRoutines();
}

HostGroupView ReadGroupThroughHostCode(uint32_t group) {
  HostGroupView view;
  view.name = TextAt(GroupWord(kGroupNameSite, group));
  view.block = TextAt(GroupWord(kBlockNameSite, group));
  if (TextAt(GroupWord(kBlockNameForLoadSite, group)) != view.block) {
    view.disagreement = "the two block-name routines disagree";
  }
  view.initModelIndex = static_cast<int32_t>(GroupWord(kInitModelSite, group));
  const uint64_t list = RoutineBefore<GroupPairRoutine>(kAnimCountSite)(group);
  view.count = static_cast<uint32_t>(list);
  ReadAnims(view, group, static_cast<uint32_t>(list >> 32));
  return view;
}

std::vector<HostGroupView> ReadTableThroughHostCode() {
  std::vector<HostGroupView> groups;
  for (uint32_t group = 0; group < kAnimGroupCount; ++group) {
    groups.push_back(ReadGroupThroughHostCode(group));
  }
  return groups;
}

std::string AnimTableJson(const std::vector<HostGroupView>& groups) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const HostGroupView& group : groups) {
    nlohmann::ordered_json anims = nlohmann::ordered_json::array();
    for (const HostAnimView& anim : group.anims) {
      anims.push_back({{"name", anim.name}, {"id", anim.id}, {"flags", anim.flags}});
    }
    list.push_back({{"name", group.name},
                    {"block", group.block},
                    {"initModelIndex", group.initModelIndex},
                    {"count", group.count},
                    {"anims", std::move(anims)}});
  }
  // Names are bytes the plug-in took from a file; never fail on them.
  return list.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace hostsim
