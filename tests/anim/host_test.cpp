// Brenmoth loaded into the simulated title V the way the game's loader does:
// the template it writes, the table the host then reaches through its eight
// operands, and what it leaves alone.
#include <sys/mman.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "host_sim/core/anim_groups.h"
#include "host_sim/core/host_image.h"
#include "host_sim/plugins/plugin_loading.h"
#include "platform/standin/standin.h"
#include "platform/win_api.h"
#include "tests/anim/anim_test_support.h"
#include "tests/anim/heap_budget.h"
#include "tests/rules/brenmoth_template.h"
#include "tests/test_case_name.h"
#include "tools/brenmoth-check/check.h"

namespace anim_test {
namespace {

using test_support::PrintTo;

using hostsim::BuiltInAnimGroups;
using hostsim::BuiltInGroup;
using hostsim::HostGroupView;
using hostsim::HostImage;
using hostsim::HostKind;
using rules::ExpectedTemplate;

// Address of the host's own table. Before the plug-in loads, each operand in kSites holds this
// address plus its field offset, so the operand for offset 20 holds 0x6857C4.
constexpr uint32_t kTable = 0x6857B0;
// 61 entries of 24 bytes, 1464 in all, so the table ends just before 0x685D68. The highest offset
// in kSites, 20, is the last 4-byte field of an entry.
constexpr uint32_t kTableBytes = 61 * 24;

// The eight operands in the order they are written, with the field offset each
// one addresses.
constexpr std::pair<uint32_t, uint32_t> kSites[8] = {{0x40598A, 0},  {0x40545F, 4},  {0x405531, 4},
                                                     {0x4054C3, 8},  {0x405519, 12}, {0x40551F, 16},
                                                     {0x4054FF, 20}, {0x405559, 20}};

// "name/block/init/count[anim:id:flags,...]" of a group as the host reads it.
std::string DescribeHost(const HostGroupView& group) {
  // The count printed is the one stored in the host's entry, not the length of the list. An entry
  // whose count and list differ therefore can't match a text from DescribeBuiltIn, which prints
  // the list's length.
  std::string text = group.name + "/" + group.block + "/" + std::to_string(group.initModelIndex) +
                     "/" + std::to_string(group.count) + "[";
  for (std::size_t index = 0; index < group.anims.size(); ++index) {
    const hostsim::HostAnimView& anim = group.anims[index];
    if (index > 0) text += ",";
    text += anim.name + ":" + std::to_string(anim.id) + ":" + std::to_string(anim.flags);
  }
  return text + "]";
}

// Must keep exactly the format of DescribeHost, since the tests compare the two texts as they are.
std::string DescribeBuiltIn(const BuiltInGroup& group) {
  std::string text = group.name + "/" + group.block + "/" + std::to_string(group.initModelIndex) +
                     "/" + std::to_string(group.anims.size()) + "[";
  for (std::size_t index = 0; index < group.anims.size(); ++index) {
    const hostsim::BuiltInAnim& anim = group.anims[index];
    if (index > 0) text += ",";
    text += anim.name + ":" + std::to_string(anim.id) + ":" + std::to_string(anim.flags);
  }
  return text + "]";
}

// Each test runs with a scratch folder as its current folder, which is where the plug-in looks for
// Brenmoth.dat. A test writes its data file first, if it needs one, then builds the host, loads
// the plug-in and reads the table back.
class BrenmothInHost : public ::testing::Test {
 protected:
  void SetUp() override {
    savedFolder_ = fs::current_path();
    fs::current_path(folder_.path());
  }
  void TearDown() override {
    // The folder is changed back here because TearDown runs before the members are destroyed: the
    // process must no longer stand in the scratch folder when folder_ goes.
    image_.reset();
    standin::UnloadAll();
    fs::current_path(savedFolder_);
  }

  void BuildHost(HostKind kind = HostKind::TitleV) {
    // The records are cleared after the image is built, so the writes and protection changes a
    // test counts start from the finished host.
    image_.emplace(kind);
    standin::ClearRecords();
  }
  void* LoadBrenmoth() { return hostsim::LoadPlugin(BRENMOTH_PATH); }
  // Has to return void, because ASSERT_NE leaves the function with a plain return.
  void BuildAndLoad(HostKind kind = HostKind::TitleV) {
    BuildHost(kind);
    ASSERT_NE(LoadBrenmoth(), nullptr);
  }
  std::string DataFile() const { return folder_.File("Brenmoth.dat"); }

  // Every host group read through the host's code, none with disagreeing reads.
  std::vector<HostGroupView> HostTable() {
    // Offsets 4 and 20 are each reached through two operands, so one entry can be read in two
    // ways. An operand still pointing at the old table could make those reads differ.
    std::vector<HostGroupView> groups = hostsim::ReadTableThroughHostCode();
    for (const HostGroupView& group : groups) EXPECT_EQ(group.disagreement, "") << group.name;
    return groups;
  }

  ScratchFolder folder_;
  fs::path savedFolder_;
  // Optional, so that each test chooses when the image is built and for which kind of host.
  std::optional<HostImage> image_;
};

TEST_F(BrenmothInHost, WritesTheTemplateIntoAMissingFile) {
  BuildAndLoad();
  EXPECT_EQ(ReadBytes(DataFile()), ExpectedTemplate());
}

TEST_F(BrenmothInHost, WritesTheTemplateIntoAnEmptyFile) {
  // A file of no bytes is treated like a missing one. A file holding a single newline is not: the
  // one_empty_line case expects it to stay as it is.
  WriteBytes(DataFile(), "");
  BuildAndLoad();
  EXPECT_EQ(ReadBytes(DataFile()), ExpectedTemplate());
}

TEST_F(BrenmothInHost, TheTemplateReadBackGivesTheHostItsOwnGroups) {
  BuildAndLoad();
  const std::vector<HostGroupView> host = HostTable();
  // Fatal, because the loop uses the same index into the built-in groups.
  ASSERT_EQ(host.size(), 61u);
  for (std::size_t index = 0; index < host.size(); ++index) {
    EXPECT_EQ(DescribeHost(host[index]), DescribeBuiltIn(BuiltInAnimGroups()[index])) << index;
  }
  // Without this check the test would also pass if the plug-in had written nothing, since the
  // host's own table gives the same groups.
  EXPECT_NE(HostImage::Read<uint32_t>(0x40598A), kTable) << "the host still reads its own table";
}

TEST_F(BrenmothInHost, TheTemplateItWritesPassesTheChecker) {
  BuildAndLoad();
  // The checker reads the file afresh, so the template has to satisfy it as well as the plug-in's
  // own loading.
  const brenmoth::check::CheckReport report = brenmoth::check::CheckDataFile(DataFile());
  EXPECT_EQ(brenmoth::check::ExitCodeOf(report), 0);
  EXPECT_TRUE(report.findings.empty());
  EXPECT_EQ(report.groups, 61u);
}

TEST_F(BrenmothInHost, PointsEachOperandAtItsFieldOfTheFirstEntry) {
  BuildAndLoad();
  // The new table's address isn't known beforehand. It is taken from the first operand, whose
  // field offset is 0, and the other seven are checked relative to it.
  const uint32_t table = HostImage::Read<uint32_t>(kSites[0].first);
  const auto& writes = standin::HostWrites();
  ASSERT_EQ(writes.size(), 8u);
  for (std::size_t index = 0; index < 8; ++index) {
    const auto [site, offset] = kSites[index];
    SCOPED_TRACE(testing::Message() << "operand at 0x" << std::hex << site);
    EXPECT_EQ(HostImage::Read<uint32_t>(site), table + offset);
    // The records are compared by position, so the order of kSites is part of what is tested.
    EXPECT_EQ(writes[index].address, site);
    uint32_t before = 0;
    ASSERT_EQ(writes[index].before.size(), 4u);
    // The record holds raw bytes, so they are copied into an integer instead of being read through
    // a cast pointer.
    std::memcpy(&before, writes[index].before.data(), 4);
    EXPECT_EQ(before, kTable + offset);
  }
  // The group name of the first entry is the first group's name.
  EXPECT_STREQ(*reinterpret_cast<const char* const*>(static_cast<uintptr_t>(table)), "man");
}

TEST_F(BrenmothInHost, BracketsEachWriteWithItsOwnProtectionChange) {
  BuildAndLoad();
  const auto& changes = standin::ProtectionChanges();
  // Two changes per operand: number 2 * index opens the page and the next one closes it, so
  // operand 3 owns changes 6 and 7.
  ASSERT_EQ(changes.size(), 16u);
  for (std::size_t index = 0; index < 8; ++index) {
    const uint32_t site = kSites[index].first;
    SCOPED_TRACE(testing::Message() << "operand at 0x" << std::hex << site);
    const standin::ProtectionChange& open = changes[2 * index];
    const standin::ProtectionChange& close = changes[2 * index + 1];
    EXPECT_EQ(open.address, site);
    EXPECT_EQ(open.size, 4u);
    EXPECT_EQ(open.requested, win::kPageExecuteReadWrite);
    // All eight operands lie on one page. A previous protection of read and execute therefore
    // shows that the write before this one had already closed the page again.
    EXPECT_EQ(open.previous, win::kPageExecuteRead);
    EXPECT_EQ(close.address, site);
    EXPECT_EQ(close.size, 4u);
    EXPECT_EQ(close.requested, win::kPageExecuteRead);
    EXPECT_EQ(standin::ProtectionAt(site), win::kPageExecuteRead);
  }
}

TEST_F(BrenmothInHost, LeavesTheBuiltInTableAsItWas) {
  // Host and plug-in are set up in two steps here, because the bytes must be copied between them.
  BuildHost();
  const std::vector<uint8_t> before(HostImage::At(kTable), HostImage::At(kTable + kTableBytes));
  ASSERT_NE(LoadBrenmoth(), nullptr);
  EXPECT_EQ(std::vector<uint8_t>(HostImage::At(kTable), HostImage::At(kTable + kTableBytes)),
            before);
  // The comparison above can't see a write that puts the same bytes back, so the recorded
  // addresses are checked too.
  for (const standin::HostWrite& write : standin::HostWrites()) {
    EXPECT_TRUE(write.address < kTable || write.address >= kTable + kTableBytes);
  }
}

TEST_F(BrenmothInHost, UsesTheAnimationAModderAdds) {
  std::string text = ExpectedTemplate();
  // The group's own header, not the usage comment that shows it.
  const std::size_t header = text.find("\n%man ped    1  173\n") + 1;
  ASSERT_NE(header, 0u);
  // Old and new header are both 18 characters long, so nothing after them moves.
  text.replace(header, 18, "%man ped    1  174");
  // The group's list ends at the first empty line after its header. Adding 1 steps past the last
  // animation's newline, so the new line becomes the 174th of the list, at index 173.
  const std::size_t listEnd = text.find("\n\n", header) + 1;
  text.insert(listEnd, "walk_civi 173 354\n");
  WriteBytes(DataFile(), text);

  BuildAndLoad();
  EXPECT_EQ(ReadBytes(DataFile()), text);
  const std::vector<HostGroupView> host = HostTable();
  ASSERT_EQ(host[0].count, 174u);
  EXPECT_EQ(host[0].anims[173].name, "walk_civi");
  EXPECT_EQ(host[0].anims[173].id, 173);
  EXPECT_EQ(host[0].anims[173].flags, 354);
  // The group after it must be unchanged: a count that didn't match the added line would have
  // shifted where the next header is looked for.
  EXPECT_EQ(DescribeHost(host[1]), DescribeBuiltIn(BuiltInAnimGroups()[1]));
}

struct FileCase {
  const char* name;
  // Written to Brenmoth.dat byte for byte before the load, and expected there unchanged
  // afterwards.
  std::string content;
  std::vector<std::string> hostGroups;  // the first groups, as DescribeHost writes them
};

// Takes WithParamInterface rather than TestWithParam, because BrenmothInHost already brings in
// ::testing::Test and a second copy of that base would be ambiguous.
class HostReadsTheFile : public BrenmothInHost, public ::testing::WithParamInterface<FileCase> {};

// The file is left as it was, the host gets the file's groups first and its
// own after them, and never more animations than the plug-in holds.
TEST_P(HostReadsTheFile, AndTheRestFromItsOwnTable) {
  const FileCase& c = GetParam();
  WriteBytes(DataFile(), c.content);
  BuildAndLoad();
  EXPECT_EQ(ReadBytes(DataFile()), c.content);
  const std::vector<HostGroupView> host = HostTable();
  ASSERT_EQ(host.size(), 61u);
  for (std::size_t index = 0; index < host.size(); ++index) {
    // Groups replace the host's own by position, not by name. In the two_groups case indices 0 and
    // 1 come from the file, and 2 to 60 are the built-in groups at those same indices.
    const std::string expected = index < c.hostGroups.size()
                                     ? c.hostGroups[index]
                                     : DescribeBuiltIn(BuiltInAnimGroups()[index]);
    EXPECT_EQ(DescribeHost(host[index]), expected) << index;
  }
}

// Both are longer than the 49 characters a name keeps, so the long_names case cuts all three names
// while the numbers behind them still convert.
const std::string k60(60, 'g');
const std::string k70(70, 'w');

std::string BigGroup() {
  std::string text = "%big blk 3 600\n";
  for (int index = 0; index < 600; ++index) text += "a" + std::to_string(index) + " 7 9\n";
  return text;
}
// The text DescribeHost should give for BigGroup. Names run from a0 to a599, so a lost or repeated
// line shows up at its index.
std::string BigGroupSeen() {
  std::string text = "big/blk/3/600[";
  for (int index = 0; index < 600; ++index) {
    text += (index > 0 ? ",a" : "a") + std::to_string(index) + ":7:9";
  }
  return text + "]";
}

// In negative_count the -4 reads as 0, so the x line belongs to no group and the next header still
// starts one. In ends_inside_a_list the header promises 9 animations, but the host sees the 2 that
// exist. A header of a lone percent sign still takes a place in the table, with empty names and no
// animations.
INSTANTIATE_TEST_SUITE_P(
    Files, HostReadsTheFile,
    ::testing::Values(
        FileCase{"one_empty_line", "\n", {}},
        FileCase{"two_groups",
                 "%man ped 1 2\nwalk 0 1\nrun 1 2\n\n%z b -1 0\n",
                 {"man/ped/1/2[walk:0:1,run:1:2]", "z/b/-1/0[]"}},
        FileCase{"more_than_500_animations", BigGroup(), {BigGroupSeen()}},
        FileCase{"negative_count",
                 "%neg b 0 -4\nx 0 0\n%after b 0 1\ny 1 1\n",
                 {"neg/b/0/0[]", "after/b/0/1[y:1:1]"}},
        FileCase{"ends_inside_a_list", "%cut b 0 9\na 0 1\nb 1 1", {"cut/b/0/2[a:0:1,b:1:1]"}},
        FileCase{
            "long_names",
            "%" + k60 + " " + k60 + " 5 1\n" + k70 + " 3 4\n",
            {k60.substr(0, 49) + "/" + k60.substr(0, 49) + "/5/1[" + k70.substr(0, 49) + ":3:4]"}},
        FileCase{"fields_that_do_not_convert",
                 "%g b 2 2\na 7 9\nb\n%\n",
                 {"g/b/2/2[a:7:9,b:0:0]", "//0/0[]"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrenmothInHost, AnUnreadableFileLeavesTheHostWithItsOwnGroups) {
  // A folder of that name makes the path exist but gives no file content to read.
  fs::create_directory(DataFile());
  BuildAndLoad();
  const std::vector<HostGroupView> host = HostTable();
  for (std::size_t index = 0; index < host.size(); ++index) {
    EXPECT_EQ(DescribeHost(host[index]), DescribeBuiltIn(BuiltInAnimGroups()[index])) << index;
  }
}

class OtherHosts : public BrenmothInHost, public ::testing::WithParamInterface<HostKind> {};

TEST_P(OtherHosts, AreLeftUntouchedAndGetNoFile) {
  BuildHost(GetParam());
  EXPECT_NE(LoadBrenmoth(), nullptr) << "the plug-in must never refuse to load";
  // Three separate effects are ruled out: a write, even a request to change protection, and a
  // template left in the folder.
  EXPECT_TRUE(standin::HostWrites().empty());
  EXPECT_TRUE(standin::ProtectionChanges().empty());
  EXPECT_FALSE(fs::exists(DataFile()));
}

INSTANTIATE_TEST_SUITE_P(Hosts, OtherHosts,
                         ::testing::Values(HostKind::Title3, HostKind::Release5, HostKind::Release6,
                                           HostKind::Unknown),
                         [](const auto& info) { return hostsim::HostKindName(info.param); });

TEST_F(BrenmothInHost, ServesTheTitleVBuildWithItsMarkerToo) {
  BuildAndLoad(HostKind::TitleVLcs);
  EXPECT_EQ(standin::HostWrites().size(), 8u);
}

// The four code bytes name the build; the host's code goes on after them with whatever it holds.
TEST_F(BrenmothInHost, ServesTheTitleVBuildWhateverCodeFollowsItsFourBytes) {
  // The image is changed between building and loading, so the plug-in meets the altered byte on
  // its first look.
  BuildHost();
  constexpr uint32_t kAfterProbe = 0x667BF5 + 4;
  constexpr uint32_t kProbePage = 0x667000;
  const int protection = standin::LinuxProtectionOf(standin::ProtectionAt(kAfterProbe));
  ASSERT_EQ(mprotect(HostImage::At(kProbePage), 0x1000, PROT_READ | PROT_WRITE), 0);
  *static_cast<uint8_t*>(HostImage::At(kAfterProbe)) = 0xCC;
  ASSERT_EQ(mprotect(HostImage::At(kProbePage), 0x1000, protection), 0);

  EXPECT_NE(LoadBrenmoth(), nullptr);
  EXPECT_EQ(standin::HostWrites().size(), 8u);
}

TEST_F(BrenmothInHost, TakesAnUnreadableProbeAddressForAnotherBuild) {
  BuildHost();
  constexpr uint32_t kProbePage = 0x667000;
  ASSERT_EQ(mprotect(HostImage::At(kProbePage), 0x1000, PROT_NONE), 0);
  standin::RegisterRegion(kProbePage, 0x1000, win::kPageNoAccess);
  EXPECT_NE(LoadBrenmoth(), nullptr);
  EXPECT_TRUE(standin::HostWrites().empty());
  EXPECT_FALSE(fs::exists(DataFile()));
}

// ---- Failures during start-up ---------------------------------------------------

// Groups of animations with long names: reading them allocates some hundred
// kilobytes.
std::string FileOfLongNames(int groups, int anims) {
  // Each name has 42 characters and up to 3 digits, which stays under the 49 where names are cut.
  // For 20 groups of 300 the names alone come to 267,800 characters, about twice the 128 KB limit
  // set below.
  std::string text;
  for (int group = 0; group < groups; ++group) {
    text += "%group" + std::to_string(group) + " ped 0 " + std::to_string(anims) + "\n";
    for (int anim = 0; anim < anims; ++anim) {
      text += "a_long_animation_name_of_forty_characters_" + std::to_string(anim) + " " +
              std::to_string(anim) + " 0\n";
    }
  }
  return text;
}

// What a load leaves on the heap: the stand-in's record of the module and
// whatever the plug-in keeps.
class StartUpHeap : public BrenmothInHost {
 protected:
  // Returns how many bytes the load left allocated. A limit of 0 means none is set.
  std::size_t HeapKeptByLoad(std::size_t limit) {
    BuildHost();
    // Measured after the host is built, so the image's own memory isn't counted.
    const std::size_t before = LiveHeapBytes();
    if (limit != 0) FailAllocationBeyond(limit);
    module_ = LoadBrenmoth();
    // Lifted at once, so that a limit the load didn't reach can't fail an allocation in the test
    // itself. HeapLimitReached keeps its answer.
    LiftHeapLimit();
    return LiveHeapBytes() - before;
  }
  // Kept here because HeapKeptByLoad returns the byte count, and the tests still need to know
  // whether the load succeeded.
  void* module_ = nullptr;
};

TEST_F(StartUpHeap, AStartUpThatSucceedsKeepsWhatItRead) {
  WriteBytes(DataFile(), FileOfLongNames(20, 300));
  EXPECT_GT(HeapKeptByLoad(0), 300u * 1024u) << "the groups the host uses stay";
  EXPECT_EQ(standin::HostWrites().size(), 8u);
}

TEST_F(StartUpHeap, AStartUpThatRunsOutOfMemoryGivesBackWhatItRead) {
  WriteBytes(DataFile(), FileOfLongNames(20, 300));
  // Only the one allocation that crosses the limit fails. The clean-up after it can allocate
  // again, and must still release what had been read up to then.
  const std::size_t kept = HeapKeptByLoad(128 * 1024);
  ASSERT_TRUE(HeapLimitReached()) << "the file must be large enough to run out";
  EXPECT_NE(module_, nullptr) << "the plug-in must never refuse to load";
  EXPECT_LT(kept, 16u * 1024u) << "what the failed start-up read is still held";
  // No operand was touched, so the host goes on with its own table, as the loop below confirms.
  EXPECT_TRUE(standin::HostWrites().empty());
  const std::vector<HostGroupView> host = HostTable();
  for (std::size_t index = 0; index < host.size(); ++index) {
    EXPECT_EQ(DescribeHost(host[index]), DescribeBuiltIn(BuiltInAnimGroups()[index])) << index;
  }
}

TEST_F(BrenmothInHost, AProtectionChangeThatFailsSkipsItsWrite) {
  BuildHost();
  // The eight operands share one code page. It refuses every protection
  // change and stays read and execute only, so a write made all the same
  // would end the test process.
  constexpr uint32_t kOperandPage = 0x405000;
  // Checks the premise of the test: clearing the low 12 bits of each site, as in 0x40598A to
  // 0x405000, must give the page that is refused.
  for (const auto& [site, offset] : kSites) ASSERT_EQ(site & ~0xFFFu, kOperandPage);
  standin::RefuseProtectionChanges(kOperandPage, 0x1000);
  EXPECT_NE(LoadBrenmoth(), nullptr);
  const auto& changes = standin::ProtectionChanges();
  // A successful load records 16 changes, an opening and a closing one for each site.
  ASSERT_EQ(changes.size(), 8u) << "one attempt per site, and no restore after a failed one";
  for (std::size_t index = 0; index < 8; ++index) {
    EXPECT_EQ(changes[index].address, kSites[index].first);
    EXPECT_FALSE(changes[index].succeeded);
  }
  EXPECT_TRUE(standin::HostWrites().empty());
}

TEST_F(BrenmothInHost, DllMainAnswersTrueToEveryNotification) {
  BuildHost();
  void* module = LoadBrenmoth();
  ASSERT_NE(module, nullptr);
  using DllMainFn = win::Bool(CC_STDCALL*)(void*, win::Dword, void*);
  // The cast has to carry the stdcall convention, or on 32-bit x86 the call would leave the stack
  // pointer wrong.
  auto dllMain =
      reinterpret_cast<DllMainFn>(GetProcAddress(static_cast<win::Module>(module), "DllMain"));
  ASSERT_NE(dllMain, nullptr);
  // Counted before the calls, so that the check at the end shows no notification, not even process
  // detach, writes to the host again.
  const std::size_t writes = standin::HostWrites().size();
  for (win::Dword reason : {win::kDllThreadAttach, win::kDllThreadDetach, win::kDllProcessDetach}) {
    EXPECT_EQ(dllMain(module, reason, nullptr), win::kTrue) << reason;
  }
  EXPECT_EQ(standin::HostWrites().size(), writes);
}

// ---- host-sim anim-table ----------------------------------------------------

TEST_F(BrenmothInHost, AnimTableListsTheGroupsTheHostReaches) {
  WriteBytes(DataFile(), "%man ped 1 1\nwalk_civi 173 354\n");
  BuildAndLoad();
  // Parsed before comparing, so key order and spacing in the printed text don't matter.
  const nlohmann::json table = nlohmann::json::parse(hostsim::AnimTableJson(HostTable()));
  ASSERT_EQ(table.size(), 61u);
  const nlohmann::json expected = nlohmann::json::parse(
      R"({"name": "man", "block": "ped", "initModelIndex": 1, "count": 1,
          "anims": [{"name": "walk_civi", "id": 173, "flags": 354}]})");
  EXPECT_EQ(table[0], expected);
  // The file gives one group only, so the last entry must still be the host's own.
  EXPECT_EQ(table[60]["name"], BuiltInAnimGroups()[60].name);
}

TEST(AnimTableCommand, LoadsThePluginInTheGameFolderAndPrintsTheTable) {
  ScratchFolder folder;
  std::string output;
  // Runs host-sim as a separate process, so only its exit status, its output and the files it
  // leaves can be checked.
  const int status = RunBuiltProgram(
      BuiltFile("host-sim") + " anim-table --game-dir " + folder.path().string(), output);
  // Fatal, because text that isn't JSON would make the parse below throw.
  ASSERT_EQ(status, 0) << output;
  const nlohmann::json table = nlohmann::json::parse(output);
  ASSERT_EQ(table.size(), 61u);
  for (std::size_t index = 0; index < table.size(); ++index) {
    const BuiltInGroup& group = BuiltInAnimGroups()[index];
    EXPECT_EQ(table[index]["name"], group.name);
    EXPECT_EQ(table[index]["count"], group.anims.size());
    EXPECT_EQ(table[index]["anims"].size(), group.anims.size());
  }
  // The first group has 173 animations, so index 172 is its last, and the list wasn't cut short.
  EXPECT_EQ(table[0]["anims"][172]["id"], 172);
  // The template in this folder shows that the plug-in ran with the given folder as its current
  // one.
  EXPECT_EQ(ReadBytes(folder.File("Brenmoth.dat")), ExpectedTemplate());
}

struct UnenterableFolder {
  const char* name;
  const char* path;  // inside a scratch folder
  bool makeFile;     // a file stands where the folder should
};

class AnimTableGameDir : public ::testing::TestWithParam<UnenterableFolder> {};

TEST_P(AnimTableGameDir, ThatCannotBeEnteredEndsWithStatusTwo) {
  ScratchFolder folder;
  const std::string path = folder.File(GetParam().path);
  // Otherwise nothing is created, and the path or its parent is simply absent.
  if (GetParam().makeFile) WriteBytes(path, "not a folder");
  std::string output;
  EXPECT_EQ(RunBuiltProgram(BuiltFile("host-sim") + " anim-table --game-dir " + path, output), 2);
  EXPECT_EQ(output, "") << "no table is printed";
}

// In missing_parent neither none nor game exists, and in a_file the path exists but is no folder.
// All three must end the same way.
INSTANTIATE_TEST_SUITE_P(Folders, AnimTableGameDir,
                         ::testing::Values(UnenterableFolder{"missing", "none", false},
                                           UnenterableFolder{"missing_parent", "none/game", false},
                                           UnenterableFolder{"a_file", "game", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace anim_test
