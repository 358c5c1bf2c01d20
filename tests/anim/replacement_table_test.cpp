// The replacement table: one host-layout entry per group, pointing into the
// records, never promising the host more than the records hold.
#include "anim_plugin/replacement_table.h"

#include <cstring>

#include "tests/anim/anim_test_support.h"

namespace anim_test {
namespace {

using brenmoth::BuildReplacementTable;
using brenmoth::HostAnimGroupEntry;
using brenmoth::ReplacementTable;

// The name and descriptor arrays are compared by address, not by content: the table borrows the
// records' vectors, so `groups` must outlive it and those vectors must not be resized while it is
// in use.
TEST(ReplacementTable, PointsEachEntryAtItsRecordsOwnBuffers) {
  // A `%` line gives group name, block name, first model index and animation count. The lines
  // after it give one animation each, so `bb 1 2` becomes descriptor 1 with animId 1.
  brenmoth::GroupList groups = ReadText("%g b 4 2\na 0 1\nbb 1 2\n%h c 3 0\n");
  const ReplacementTable table = BuildReplacementTable(groups, nullptr, 0);
  // Fatal on mismatch, because the checks below index into the entries.
  ASSERT_EQ(table.count, 2u);

  const HostAnimGroupEntry& first = table.entries[0];
  EXPECT_EQ(first.groupName, groups[0].groupName);
  EXPECT_EQ(first.blockName, groups[0].blockName);
  EXPECT_EQ(first.initModelIndex, 4);
  EXPECT_EQ(first.groupAnimCount, 2u);
  EXPECT_EQ(first.animNames, groups[0].animNamePointers.data());
  EXPECT_EQ(first.animNames[0], groups[0].animNamePointers[0]);
  EXPECT_STREQ(first.animNames[0], "a");
  EXPECT_STREQ(first.animNames[1], "bb");
  // Slot 2 holds the null that closes the two names; groupAnimCount leaves it out.
  EXPECT_EQ(first.animNames[2], nullptr);
  EXPECT_EQ(first.animDescriptors, groups[0].animDescriptors.data());
  EXPECT_EQ(first.animDescriptors[1].animId, 1);
}

TEST(ReplacementTable, AGroupWithoutAnimationsHasNoDescriptorsAndAnUnsetNameArray) {
  brenmoth::GroupList groups = ReadText("%h c 3 0\n");
  const ReplacementTable table = BuildReplacementTable(groups, nullptr, 0);
  ASSERT_EQ(table.count, 1u);
  EXPECT_EQ(table.entries[0].groupAnimCount, 0u);
  // An empty vector's data() need not be null, so this null is a promise of the table itself.
  EXPECT_EQ(table.entries[0].animDescriptors, nullptr);
  // The name array still exists with its closing null as sole content, so a walk over the names
  // ends at once.
  ASSERT_EQ(table.entries[0].animNames, groups[0].animNamePointers.data());
  EXPECT_EQ(table.entries[0].animNames[0], nullptr);
}

TEST(ReplacementTable, SizesTheNameArrayToTheCountBeyond500) {
  std::string bytes = "%big blk 0 600\n";
  // Numbered names make each slot distinguishable, so a truncated or shifted array shows up at
  // index 599.
  for (int index = 0; index < 600; ++index) bytes += "n" + std::to_string(index) + " 0 0\n";
  brenmoth::GroupList groups = ReadText(bytes);
  const ReplacementTable table = BuildReplacementTable(groups, nullptr, 0);
  ASSERT_EQ(table.entries[0].groupAnimCount, 600u);
  // 600 names plus the closing null, which makes index 600 the last readable slot.
  EXPECT_EQ(groups[0].animNamePointers.size(), 601u);
  EXPECT_STREQ(table.entries[0].animNames[599], "n599");
  EXPECT_EQ(table.entries[0].animNames[600], nullptr);
}

TEST(ReplacementTable, NeverInstallsMoreAnimationsThanTheRecordHolds) {
  // Filled by hand so that the three sizes disagree: 10 declared, 3 names with no closing null, 2
  // descriptors. The smallest, 2, is installed.
  brenmoth::GroupList groups(1);
  brenmoth::AnimGroupRecord& record = groups[0];
  record.groupAnimCount = 10;
  record.animNamePointers = {"a", "b", "c"};
  record.animDescriptors = {{0, 0, 0}, {1, 0, 0}};
  const ReplacementTable table = BuildReplacementTable(groups, nullptr, 0);
  EXPECT_EQ(table.entries[0].groupAnimCount, 2u);
}

// The count is the least of the declared count, the names (a closing null is
// no name) and the descriptors, whether or not the names are closed yet.
TEST(ReplacementTable, InstalledCountIsTheLeastOfDeclaredNamesAndDescriptors) {
  struct Case {
    uint32_t declared;
    std::vector<const char*> names;
    std::size_t descriptors;
    uint32_t installed;
  };
  // Each limit gets its turn. In the first row three slots hold two names, so 10, 2 and 3 give 2;
  // in the last a lone null counts as no name, so four descriptors still give 0.
  const Case cases[] = {
      {10, {"a", "b", nullptr}, 3, 2}, {10, {"a", "b"}, 3, 2}, {10, {"a", "b", "c", nullptr}, 2, 2},
      {1, {"a", "b", nullptr}, 3, 1},  {5, {}, 0, 0},          {5, {nullptr}, 4, 0},
  };
  for (const Case& test : cases) {
    brenmoth::AnimGroupRecord record;
    record.groupAnimCount = test.declared;
    record.animNamePointers = test.names;
    // Only the number of descriptors matters here; their contents stay value-initialised.
    record.animDescriptors.resize(test.descriptors);
    EXPECT_EQ(brenmoth::InstalledAnimCount(record), test.installed)
        << "declared " << test.declared << ", " << test.names.size() << " name slots, "
        << test.descriptors << " descriptors";
  }
}

TEST(ReplacementTable, WithoutAHostTableHoldsOnlyTheGroupsRead) {
  brenmoth::GroupList none;
  EXPECT_EQ(BuildReplacementTable(none, nullptr, 0).count, 0u);
  brenmoth::GroupList one = ReadText("%g b 7 0\n");
  // A null host table outweighs its stated count of 4: nothing is filled in from it.
  EXPECT_EQ(BuildReplacementTable(one, nullptr, 4).count, 1u);
}

// A host table of four entries with recognisable contents.
struct FakeHostTable {
  // Name and model index differ from entry to entry, so a byte comparison catches a copy taken
  // from the wrong position.
  HostAnimGroupEntry entries[4] = {{"h0", "b", 0, 0, nullptr, nullptr},
                                   {"h1", "b", 1, 0, nullptr, nullptr},
                                   {"h2", "b", 2, 0, nullptr, nullptr},
                                   {"h3", "b", 3, 0, nullptr, nullptr}};
};

TEST(ReplacementTable, CompletesAShortFileWithTheHostsOwnEntries) {
  // Two groups against four host entries: the file's take indexes 0 and 1, and the host's fill 2
  // and 3 by position, not by name.
  brenmoth::GroupList groups = ReadText("%g b 7 0\n%h b 8 0\n");
  FakeHostTable host;
  const ReplacementTable table = BuildReplacementTable(groups, host.entries, 4);
  ASSERT_EQ(table.count, 4u);
  EXPECT_STREQ(table.entries[0].groupName, "g");
  EXPECT_STREQ(table.entries[1].groupName, "h");
  EXPECT_EQ(std::memcmp(&table.entries[2], &host.entries[2], 2 * sizeof(HostAnimGroupEntry)), 0);
}

TEST(ReplacementTable, KeepsEveryGroupOfALongerFile) {
  // Five groups against four host entries: the longer side sets the count, and no host entry is
  // appended.
  brenmoth::GroupList groups = ReadText("%a b 0 0\n%b b 0 0\n%c b 0 0\n%d b 0 0\n%e b 0 0\n");
  FakeHostTable host;
  const ReplacementTable table = BuildReplacementTable(groups, host.entries, 4);
  ASSERT_EQ(table.count, 5u);
  EXPECT_STREQ(table.entries[4].groupName, "e");
}

TEST(ReplacementTable, AnEmptyListGivesTheHostItsOwnTable) {
  brenmoth::GroupList groups;
  FakeHostTable host;
  const ReplacementTable table = BuildReplacementTable(groups, host.entries, 4);
  ASSERT_EQ(table.count, 4u);
  EXPECT_EQ(std::memcmp(table.entries.get(), host.entries, sizeof host.entries), 0);
}

}  // namespace
}  // namespace anim_test
