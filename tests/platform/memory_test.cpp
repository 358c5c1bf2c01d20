// VirtualProtect, VirtualQuery and the record of host writes.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <vector>

#include "platform/standin/standin.h"
#include "platform/win_api.h"
#include "tests/platform/platform_test_support.h"
#include "tests/test_case_name.h"

namespace {

using test_support::PrintTo;

using platform_test::AddressPointer;
using platform_test::MapsPermissions;

// The addresses are fixed so that the case tables can work out their expectations at compile time.
// Code (0x30000000 to 0x30001FFF) and data (0x30002000 to 0x30003FFF) touch, which lets a single
// range cross from one protection into the other, while kImageEnd gives a range that starts mapped
// and ends unmapped.
constexpr uint32_t kPage = 0x1000;
constexpr uint32_t kCodeBase = 0x30000000;      // two pages registered as PAGE_EXECUTE_READ
constexpr uint32_t kDataBase = 0x30002000;      // two pages registered as PAGE_READWRITE
constexpr uint32_t kImageEnd = 0x30004000;      // first unmapped page after them
constexpr uint32_t kLoosePage = 0x30010000;     // mapped read-only, never registered
constexpr uint32_t kUnmappedPage = 0x30020000;  // never mapped
constexpr uint32_t kIsolatedPage = 0x30030000;  // registered alone, unmapped neighbours
// Put into output variables before a call, so a test can tell "not written" from any real
// protection value.
constexpr win::Dword kUntouched = 0xDEADBEEF;

// The byte the fixture leaves at an address, so every test knows the "before" contents.
uint8_t PatternByte(uint32_t address) {
  // Only the low byte survives the cast, so the pattern repeats every 256 bytes, and no two
  // addresses within such a stretch share a value because 7 is odd. For 0x30000010 the low byte of
  // the product is 0x70, and 0x70 ^ 0x5A gives 0x2A. The multiplication may wrap in 32 bits
  // without affecting that byte.
  return static_cast<uint8_t>((address * 7) ^ 0x5A);
}

// The fixture's bytes of a range.
std::vector<uint8_t> PatternBytes(uint32_t address, uint32_t size) {
  std::vector<uint8_t> bytes;
  for (uint32_t i = 0; i < size; ++i) bytes.push_back(PatternByte(address + i));
  return bytes;
}

// Maps pages at a fixed address, filled with the pattern, with their final Linux protection.
void MapFilled(uint32_t base, uint32_t size, int protection) {
  // The pages start out writable whatever protection was asked for, because the pattern has to be
  // copied in first. MAP_FIXED_NOREPLACE makes the call fail on an occupied address instead of
  // silently replacing a mapping the test program uses.
  void* mapped = mmap(AddressPointer(base), size, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  // Comparing with the requested address covers both an outright failure and a mapping placed
  // somewhere else, as a kernel that treats the flag as a hint would do.
  ASSERT_EQ(mapped, AddressPointer(base));
  const std::vector<uint8_t> pattern = PatternBytes(base, size);
  std::memcpy(mapped, pattern.data(), size);
  // Has to come after the copy: with PROT_READ, as for the loose page, the memcpy would fault.
  ASSERT_EQ(mprotect(mapped, size, protection), 0);
}

// A host-like image of code and data pages, a loose page, and an isolated registered page.
class MemoryTest : public testing::Test {
 protected:
  // Runs before each test, so each one starts from fresh pattern bytes and the registered
  // protections, whatever the previous test wrote or changed. Pages are mapped before they are
  // registered because registration applies its protection to them at once.
  void SetUp() override {
    // One mapping of 0x4000 bytes covers code and data together; the registrations below then
    // narrow it to execute-read and read-write.
    MapFilled(kCodeBase, kImageEnd - kCodeBase, PROT_READ | PROT_WRITE | PROT_EXEC);
    MapFilled(kLoosePage, kPage, PROT_READ);
    MapFilled(kIsolatedPage, kPage, PROT_READ | PROT_WRITE);
    // The failure and query cases depend on this page being free, so a stray mapping there stops
    // the setup instead of giving puzzling results later.
    ASSERT_EQ(MapsPermissions(kUnmappedPage), "");
    standin::RegisterRegion(kCodeBase, 2 * kPage, win::kPageExecuteRead);
    standin::RegisterRegion(kDataBase, 2 * kPage, win::kPageReadWrite);
    standin::RegisterRegion(kIsolatedPage, kPage, win::kPageReadWrite);
    // Comes last so that the tests can count calls and writes from zero.
    standin::ClearRecords();
  }

  void TearDown() override {
    // The regions are forgotten while their pages still exist, so no registration outlives its
    // memory.
    standin::ForgetRegions();
    standin::ClearRecords();
    // Needed for the next test too: MapFilled refuses an occupied address, so a mapping left
    // behind would make the next SetUp fail.
    munmap(AddressPointer(kCodeBase), kImageEnd - kCodeBase);
    munmap(AddressPointer(kLoosePage), kPage);
    munmap(AddressPointer(kIsolatedPage), kPage);
  }

  // Makes a range writable, writes the bytes, and restores the protection, as a plug-in does.
  static void BracketedWrite(uint32_t address, const std::vector<uint8_t>& bytes) {
    // The first VirtualProtect opens the bracket and the second closes it; a host write is
    // expected in the record only once the bracket is closed. The range should stay within pages
    // of one protection, since the value reported for the first page is put back on all of them.
    const auto size = static_cast<uint32_t>(bytes.size());
    win::Dword previous = 0;
    // Without this call the copy would fault on the execute-read code pages and on the read-only
    // loose page.
    ASSERT_TRUE(
        VirtualProtect(AddressPointer(address), size, win::kPageExecuteReadWrite, &previous));
    std::memcpy(AddressPointer(address), bytes.data(), size);
    // A variable is needed although nobody reads it, because VirtualProtect fails when the
    // old-protection pointer is null.
    win::Dword ignored = 0;
    ASSERT_TRUE(VirtualProtect(AddressPointer(address), size, previous, &ignored));
  }
};

// ---- VirtualProtect: previous protection and the pages it changes ----------------------

struct ProtectCase {
  const char* name;
  uint32_t address;
  uint32_t size;
  win::Dword protect;
  win::Dword expectedPrevious;  // of the first page touched
  // Page base addresses, both inclusive; they are equal when the range touches a single page.
  uint32_t firstPage;           // the pages the call must change
  uint32_t lastPage;
};

class VirtualProtectChange : public MemoryTest, public testing::WithParamInterface<ProtectCase> {};

// Checks the touched pages, the page on either side and then a second call, so a change that
// reaches too far or not far enough is caught.
TEST_P(VirtualProtectChange, ReportsFirstPageAndChangesEveryTouchedPage) {
  const ProtectCase& c = GetParam();
  // Taken before the call to prove later that the neighbours kept their protection. An unmapped
  // neighbour works as well, since ProtectionAt gives 0 for it both times.
  const win::Dword before = standin::ProtectionAt(c.firstPage - kPage);
  const win::Dword after = standin::ProtectionAt(c.lastPage + kPage);

  win::Dword previous = kUntouched;
  ASSERT_TRUE(VirtualProtect(AddressPointer(c.address), c.size, c.protect, &previous));

  EXPECT_EQ(previous, c.expectedPrevious);
  for (uint32_t page = c.firstPage; page <= c.lastPage; page += kPage) {
    EXPECT_EQ(standin::ProtectionAt(page), c.protect) << std::hex << page;
  }
  EXPECT_EQ(standin::ProtectionAt(c.firstPage - kPage), before);
  EXPECT_EQ(standin::ProtectionAt(c.lastPage + kPage), after);
  // A second call over the same range must report what the first one set, which shows that the new
  // protection was really stored and not just returned.
  win::Dword again = kUntouched;
  ASSERT_TRUE(VirtualProtect(AddressPointer(c.address), c.size, c.expectedPrevious, &again));
  EXPECT_EQ(again, c.protect);
}

// SpanFromCodeIntoData covers 0x30001FFE to 0x30002002, so five bytes touch two pages: both
// change, but only the execute-read of the code page is reported. ZeroSizeTouchesItsPage starts at
// 0x30003008 with no bytes and still changes the whole page at 0x30003000. The loose page has no
// registration, so its previous protection has to come from its Linux mapping.
INSTANTIATE_TEST_SUITE_P(
    Ranges, VirtualProtectChange,
    testing::Values(ProtectCase{"CodeWord", kCodeBase + kPage + 0x10, 4, win::kPageExecuteReadWrite,
                                win::kPageExecuteRead, kCodeBase + kPage, kCodeBase + kPage},
                    ProtectCase{"DataWord", kDataBase + 0x20, 4, win::kPageReadOnly,
                                win::kPageReadWrite, kDataBase, kDataBase},
                    ProtectCase{"SpanFromCodeIntoData", kDataBase - 2, 5,
                                win::kPageExecuteReadWrite, win::kPageExecuteRead,
                                kDataBase - kPage, kDataBase},
                    ProtectCase{"ZeroSizeTouchesItsPage", kDataBase + kPage + 8, 0,
                                win::kPageNoAccess, win::kPageReadWrite, kDataBase + kPage,
                                kDataBase + kPage},
                    ProtectCase{"UnregisteredPageFromMaps", kLoosePage + 0x100, 16,
                                win::kPageReadWrite, win::kPageReadOnly, kLoosePage, kLoosePage}),
    platform_test::CaseName());

// ---- VirtualProtect: the Linux protection follows the Windows one ----------------------

struct LinuxProtectionCase {
  const char* name;
  win::Dword protect;
  // Read, write and execute in that order, with a dash for each right that is missing.
  const char* permissions;
};

class VirtualProtectLinuxProtection : public MemoryTest,
                                      public testing::WithParamInterface<LinuxProtectionCase> {};

// The call names four bytes inside the page, yet the page as a whole is checked, because Linux can
// only protect full pages. The check goes through MapsPermissions and not ProtectionAt, so
// bookkeeping alone would not pass.
TEST_P(VirtualProtectLinuxProtection, AppliesEquivalentToThePage) {
  win::Dword previous = 0;
  ASSERT_TRUE(VirtualProtect(AddressPointer(kIsolatedPage + 4), 4, GetParam().protect, &previous));
  EXPECT_EQ(MapsPermissions(kIsolatedPage), GetParam().permissions);
}

INSTANTIATE_TEST_SUITE_P(
    Protections, VirtualProtectLinuxProtection,
    testing::Values(LinuxProtectionCase{"NoAccess", win::kPageNoAccess, "---"},
                    LinuxProtectionCase{"ReadOnly", win::kPageReadOnly, "r--"},
                    LinuxProtectionCase{"ReadWrite", win::kPageReadWrite, "rw-"},
                    LinuxProtectionCase{"Execute", win::kPageExecute, "--x"},
                    LinuxProtectionCase{"ExecuteRead", win::kPageExecuteRead, "r-x"},
                    LinuxProtectionCase{"ExecuteReadWrite", win::kPageExecuteReadWrite, "rwx"}),
    platform_test::CaseName());

// The fixture has already registered this page as read-write, so this also shows that a later
// registration of the same page takes over.
TEST_F(MemoryTest, RegisterRegionAppliesItsProtectionAtOnce) {
  standin::RegisterRegion(kIsolatedPage, kPage, win::kPageExecuteRead);
  EXPECT_EQ(MapsPermissions(kIsolatedPage), "r-x");
  EXPECT_EQ(standin::ProtectionAt(kIsolatedPage), win::kPageExecuteRead);
}

// The copy is the real check: if only the recorded protection changed, writing to the execute-read
// page would crash the test program.
TEST_F(MemoryTest, ProtectionMadeWritableLetsTheRangeBeWritten) {
  win::Dword previous = 0;
  ASSERT_TRUE(VirtualProtect(AddressPointer(kCodeBase), 4, win::kPageExecuteReadWrite, &previous));
  const uint32_t word = 0x90909090;
  std::memcpy(AddressPointer(kCodeBase), &word, sizeof word);
  EXPECT_EQ(std::memcmp(AddressPointer(kCodeBase), &word, sizeof word), 0);
}

// ---- VirtualProtect: failures ----------------------------------------------------------

struct ProtectFailureCase {
  const char* name;
  uint32_t address;
  uint32_t size;
  win::Dword protect;
  // False passes a null pointer for the old protection.
  bool passOld;
  win::Dword expectedError;
};

class VirtualProtectFailure : public MemoryTest,
                              public testing::WithParamInterface<ProtectFailureCase> {};

// A failed call must leave no trace except its error code and one entry in the record of calls.
TEST_P(VirtualProtectFailure, FailsWithLastErrorAndChangesNothing) {
  const ProtectFailureCase& c = GetParam();
  // For the unmapped case this is 0, and it has to be 0 again afterwards.
  const win::Dword protectionBefore = standin::ProtectionAt(c.address);
  // Cleared so that the code read below can only come from the call under test.
  SetLastError(win::kErrorSuccess);

  win::Dword previous = kUntouched;
  const win::Bool result =
      VirtualProtect(AddressPointer(c.address), c.size, c.protect, c.passOld ? &previous : nullptr);

  EXPECT_EQ(result, win::kFalse);
  EXPECT_EQ(GetLastError(), c.expectedError);
  EXPECT_EQ(previous, kUntouched);
  // Matters most for the range running off the image: its first page is mapped and could have been
  // changed before the unmapped one was reached.
  EXPECT_EQ(standin::ProtectionAt(c.address), protectionBefore);
  // Failed calls are recorded too, with the arguments exactly as passed and not rounded to pages.
  ASSERT_EQ(standin::ProtectionChanges().size(), 1u);
  const standin::ProtectionChange& change = standin::ProtectionChanges().front();
  EXPECT_EQ(change.address, c.address);
  EXPECT_EQ(change.size, c.size);
  EXPECT_EQ(change.requested, c.protect);
  EXPECT_FALSE(change.succeeded);
}

// RangeRunningOffTheImage starts at 0x30003FFC, so four of its eight bytes lie in the data page
// and four in the unmapped page at 0x30004000; one bad page is enough to fail the whole call. The
// last two cases show that a protection has to be exactly one of the constants, neither none nor a
// combination.
INSTANTIATE_TEST_SUITE_P(
    Failures, VirtualProtectFailure,
    testing::Values(ProtectFailureCase{"UnmappedPage", kUnmappedPage + 4, 4, win::kPageReadWrite,
                                       true, win::kErrorInvalidAddress},
                    ProtectFailureCase{"RangeRunningOffTheImage", kImageEnd - 4, 8,
                                       win::kPageExecuteRead, true, win::kErrorInvalidAddress},
                    ProtectFailureCase{"NullOldProtection", kCodeBase, 4,
                                       win::kPageExecuteReadWrite, false, win::kErrorNoAccess},
                    ProtectFailureCase{"ZeroProtection", kCodeBase, 4, 0, true,
                                       win::kErrorInvalidParameter},
                    ProtectFailureCase{"TwoProtectionsAtOnce", kCodeBase, 4,
                                       win::kPageReadOnly | win::kPageReadWrite, true,
                                       win::kErrorInvalidParameter}),
    platform_test::CaseName());

// ---- The records of calls and of host writes --------------------------------------------

TEST_F(MemoryTest, RecordsEveryCallWithWhatItReported) {
  // The bracket makes two calls. The second has to report execute-read-write as previous, which
  // links the two entries: each one sees the state the call before it left.
  BracketedWrite(kCodeBase + 0x40, {0xE9, 0x00, 0x00, 0x00, 0x00});

  const std::vector<standin::ProtectionChange>& changes = standin::ProtectionChanges();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].address, kCodeBase + 0x40);
  EXPECT_EQ(changes[0].size, 5u);
  EXPECT_EQ(changes[0].requested, win::kPageExecuteReadWrite);
  EXPECT_EQ(changes[0].previous, win::kPageExecuteRead);
  EXPECT_TRUE(changes[0].succeeded);
  EXPECT_EQ(changes[1].address, kCodeBase + 0x40);
  EXPECT_EQ(changes[1].requested, win::kPageExecuteRead);
  EXPECT_EQ(changes[1].previous, win::kPageExecuteReadWrite);
  EXPECT_TRUE(changes[1].succeeded);
}

struct HostWriteCase {
  const char* name;
  uint32_t address;
  std::vector<uint8_t> bytes;  // empty: write back the bytes already there
  bool expectRecorded;
};

class HostWriteRecord : public MemoryTest, public testing::WithParamInterface<HostWriteCase> {};

// Each case makes one bracketed write, which must lead to one record or to none.
TEST_P(HostWriteRecord, RecordsChangedBytesOfRegisteredRanges) {
  const HostWriteCase& c = GetParam();
  // Four bytes are enough here, as this copy is only written back when the case brings no bytes of
  // its own. Memory holds the pattern at this point because SetUp has just filled it.
  const std::vector<uint8_t> before = PatternBytes(c.address, 4);
  const std::vector<uint8_t> written = c.bytes.empty() ? before : c.bytes;

  BracketedWrite(c.address, written);

  if (!c.expectRecorded) {
    EXPECT_TRUE(standin::HostWrites().empty());
    return;
  }
  ASSERT_EQ(standin::HostWrites().size(), 1u);
  const standin::HostWrite& write = standin::HostWrites().front();
  EXPECT_EQ(write.address, c.address);
  // Sized by what was written and not by the four bytes above, since the jump case writes five.
  EXPECT_EQ(write.before, PatternBytes(c.address, static_cast<uint32_t>(written.size())));
  EXPECT_EQ(write.after, written);
}

// The writing cases use bytes that differ from the pattern at every position, so the expected
// record covers the full range. SameBytesAgain opens and closes a bracket without changing
// anything and leaves no record. UnregisteredPage does change its bytes, but lies outside the
// registered regions.
INSTANTIATE_TEST_SUITE_P(
    Writes, HostWriteRecord,
    testing::Values(
        HostWriteCase{"CodeJump", kCodeBase + 0x10, {0xE9, 0x11, 0x22, 0x33, 0x44}, true},
        HostWriteCase{"DataWordOfWritablePage", kDataBase + 0x20, {1, 2, 3, 4}, true},
        HostWriteCase{"SameBytesAgain", kCodeBase + 0x30, {}, false},
        HostWriteCase{"UnregisteredPage", kLoosePage + 0x8, {9, 9, 9, 9}, false}),
    platform_test::CaseName());

// The first and third writes hit the same address. The third must show the bytes of the first as
// its "before", not the fixture's pattern, so the old contents have to be captured anew for each
// bracket.
TEST_F(MemoryTest, HostWritesKeepTheOrderTheyWereMadeIn) {
  BracketedWrite(kDataBase + 0x100, {0xAA, 0xBB, 0xCC, 0xDD});
  BracketedWrite(kCodeBase + 0x200, {0xE8, 0x01, 0x02, 0x03, 0x04});
  BracketedWrite(kDataBase + 0x100, {0x11, 0x22, 0x33, 0x44});

  const std::vector<standin::HostWrite>& writes = standin::HostWrites();
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0].address, kDataBase + 0x100);
  EXPECT_EQ(writes[1].address, kCodeBase + 0x200);
  EXPECT_EQ(writes[2].address, kDataBase + 0x100);
  EXPECT_EQ(writes[2].before, (std::vector<uint8_t>{0xAA, 0xBB, 0xCC, 0xDD}));
  EXPECT_EQ(writes[2].after, (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
}

// The bytes have changed, but no second VirtualProtect has closed the range, so nothing is listed
// yet. A test that looks for host writes must restore the protection first.
TEST_F(MemoryTest, RangeLeftWritableIsNotYetAWrite) {
  win::Dword previous = 0;
  ASSERT_TRUE(VirtualProtect(AddressPointer(kCodeBase), 4, win::kPageExecuteReadWrite, &previous));
  std::memset(AddressPointer(kCodeBase), 0xCC, 4);
  EXPECT_TRUE(standin::HostWrites().empty());
}

// ---- VirtualQuery -----------------------------------------------------------------------

struct QueryCase {
  const char* name;
  uint32_t address;
  uint32_t expectedBase;
  uint32_t expectedAllocationBase;
  // Counted from expectedBase, not from the start of the allocation.
  uint32_t expectedRegionSize;
  win::Dword expectedState;
  win::Dword expectedProtect;
  win::Dword expectedType;
};

class VirtualQueryPage : public MemoryTest, public testing::WithParamInterface<QueryCase> {};

// On success the call returns the number of bytes it filled in, hence the comparison with the
// structure's size.
TEST_P(VirtualQueryPage, DescribesThePage) {
  const QueryCase& c = GetParam();
  win::MemoryBasicInformation info{};
  ASSERT_EQ(VirtualQuery(AddressPointer(c.address), &info, sizeof info), sizeof info);
  EXPECT_EQ(info.baseAddress, AddressPointer(c.expectedBase));
  EXPECT_EQ(info.allocationBase, AddressPointer(c.expectedAllocationBase));
  EXPECT_EQ(info.regionSize, c.expectedRegionSize);
  EXPECT_EQ(info.state, c.expectedState);
  EXPECT_EQ(info.protect, c.expectedProtect);
  EXPECT_EQ(info.type, c.expectedType);
}

// SecondCodePage asks about 0x30001234: the base is rounded down to 0x30001000, the allocation
// base stays at 0x30000000, and one page is left before the data region. DataPages starts at its
// first page and so gets both, 0x2000 bytes. The free range runs from 0x30020000 to the isolated
// page, 0x10000 bytes, and needs that gap to hold no other mapping.
INSTANTIATE_TEST_SUITE_P(
    Pages, VirtualQueryPage,
    testing::Values(QueryCase{"SecondCodePage", kCodeBase + kPage + 0x234, kCodeBase + kPage,
                              kCodeBase, kPage, win::kMemCommit, win::kPageExecuteRead,
                              win::kMemImage},
                    QueryCase{"DataPages", kDataBase + 0x10, kDataBase, kDataBase, 2 * kPage,
                              win::kMemCommit, win::kPageReadWrite, win::kMemImage},
                    QueryCase{"UnregisteredMappedPage", kLoosePage + 0x10, kLoosePage, kLoosePage,
                              kPage, win::kMemCommit, win::kPageReadOnly, win::kMemPrivate},
                    QueryCase{"UnmappedPageUpToNextMapping", kUnmappedPage + 0x10, kUnmappedPage, 0,
                              kIsolatedPage - kUnmappedPage, win::kMemFree, win::kPageNoAccess, 0}),
    platform_test::CaseName());

// Changing four bytes splits the two code pages: the first now forms a region of 0x1000 bytes
// instead of 0x2000, and the second keeps its protection.
TEST_F(MemoryTest, VirtualQuerySeesProtectionChangedPageByPage) {
  win::Dword previous = 0;
  ASSERT_TRUE(
      VirtualProtect(AddressPointer(kCodeBase + 8), 4, win::kPageExecuteReadWrite, &previous));

  win::MemoryBasicInformation first{};
  win::MemoryBasicInformation second{};
  ASSERT_EQ(VirtualQuery(AddressPointer(kCodeBase), &first, sizeof first), sizeof first);
  ASSERT_EQ(VirtualQuery(AddressPointer(kCodeBase + kPage), &second, sizeof second), sizeof second);
  EXPECT_EQ(first.protect, win::kPageExecuteReadWrite);
  EXPECT_EQ(first.regionSize, kPage);
  // Still the protection given at registration, unlike the current one checked above.
  EXPECT_EQ(first.allocationProtect, win::kPageExecuteRead);
  EXPECT_EQ(second.protect, win::kPageExecuteRead);
}

class VirtualQueryShortLength : public MemoryTest, public testing::WithParamInterface<uint32_t> {};

TEST_P(VirtualQueryShortLength, FailsWithInvalidParameter) {
  win::MemoryBasicInformation info{};
  SetLastError(win::kErrorSuccess);
  EXPECT_EQ(VirtualQuery(AddressPointer(kCodeBase), &info, GetParam()), 0u);
  EXPECT_EQ(GetLastError(), win::kErrorInvalidParameter);
}

// Lengths the query has to refuse, from no room at all up to 27 bytes; the result is 0 and not a
// partly filled structure.
INSTANTIATE_TEST_SUITE_P(Lengths, VirtualQueryShortLength, testing::Values(0u, 4u, 27u),
                         [](const testing::TestParamInfo<uint32_t>& info) {
                           return "Bytes" + std::to_string(info.param);
                         });

// Zero is not a protection VirtualProtect accepts, so it cannot be confused with a real one.
// VirtualQuery describes the same page differently, as free with no access.
TEST_F(MemoryTest, ProtectionAtUnmappedAddressIsZero) {
  EXPECT_EQ(standin::ProtectionAt(kUnmappedPage + 0x800), 0u);
}

}  // namespace
