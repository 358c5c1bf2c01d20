// Copy-on-write and guard pages: what VirtualQuery reports for them, before and after a write,
// and how VirtualProtect takes and restores them.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <string>

#include "platform/standin/standin.h"
#include "platform/win_api.h"
#include "tests/platform/platform_test_support.h"
#include "tests/test_case_name.h"

namespace {

using test_support::PrintTo;

using platform_test::AddressPointer;
using platform_test::MapsPermissions;

// Protection is tracked in units of this size: the tests pass lengths of 4 bytes and expect the
// whole page to change.
constexpr uint32_t kPage = 0x1000;
constexpr uint32_t kImage = 0x31000000;      // three pages, registered per test
constexpr uint32_t kLoosePage = 0x31010000;  // mapped read-write, never registered
// Preset in the variable that receives the old protection, so a test can tell whether
// VirtualProtect wrote to it.
constexpr win::Dword kUntouched = 0xDEADBEEF;

// Three mapped pages filled with a pattern, and a loose page; nothing registered yet.
class CopyOnWriteTest : public testing::Test {
 protected:
  void SetUp() override {
    MapPages(kImage, 3 * kPage);
    MapPages(kLoosePage, kPage);
  }

  // Registrations are dropped before the memory, so none outlives its pages. The pages must go as
  // well, because the next test maps the same fixed addresses and refuses to replace an existing
  // mapping.
  void TearDown() override {
    standin::ForgetRegions();
    standin::ClearRecords();
    munmap(AddressPointer(kImage), 3 * kPage);
    munmap(AddressPointer(kLoosePage), kPage);
  }

  static void MapPages(uint32_t base, uint32_t size) {
    // The addresses are fixed because the tests name them as constants. MAP_FIXED_NOREPLACE fails
    // if something is already mapped there, where MAP_FIXED would silently replace it. The
    // comparison below catches a failure as well as a mapping placed elsewhere.
    void* mapped = mmap(AddressPointer(base), size, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    ASSERT_EQ(mapped, AddressPointer(base));
    // Neighbouring bytes differ, and the values the tests write differ from the pattern at their
    // offsets. At 0x10, for example, the first byte is 16 * 13 + 1 = 209 (0xD1), not 0xE9.
    for (uint32_t i = 0; i < size; ++i) static_cast<uint8_t*>(mapped)[i] = uint8_t(i * 13 + 1);
  }

  // What VirtualQuery reports for the page holding the address.
  static win::MemoryBasicInformation Query(uint32_t address) {
    // VirtualQuery returns the number of bytes it filled in, and 0 when it fails.
    win::MemoryBasicInformation info{};
    EXPECT_EQ(VirtualQuery(AddressPointer(address), &info, sizeof info), sizeof info);
    return info;
  }

  // Changes one byte the way the host writes its own data: straight through the pointer.
  static void WriteByte(uint32_t address) {
    // Adding one guarantees a different value, whatever the byte held; 255 wraps to 0.
    auto* byte = static_cast<uint8_t*>(AddressPointer(address));
    *byte = static_cast<uint8_t>(*byte + 1);
  }

  // A write the way a plug-in makes it: made writable, written, the previous protection restored.
  static void BracketedWrite(uint32_t address, uint32_t value) {
    // The protection reported by the first call is handed to the second unchanged, so what a page
    // ends up as depends on what was reported before the write.
    win::Dword previous = kUntouched;
    ASSERT_TRUE(VirtualProtect(AddressPointer(address), 4, win::kPageExecuteReadWrite, &previous));
    std::memcpy(AddressPointer(address), &value, sizeof value);
    // The old protection is of no interest here, but VirtualProtect fails without a place to store
    // it.
    win::Dword ignored = 0;
    ASSERT_TRUE(VirtualProtect(AddressPointer(address), 4, previous, &ignored));
  }
};

// ---- A copy-on-write page reads as such until written, then as its writable counterpart -------

struct CopyOnWriteCase {
  const char* name;
  win::Dword registered;
  // The same access with copy-on-write turned into plain write: WriteCopy becomes ReadWrite,
  // ExecuteWriteCopy becomes ExecuteReadWrite.
  win::Dword afterWrite;
  const char* permissions;  // the Linux mapping: writable, so the first write goes through
};

// Adds the parameter to the shared fixture, so the plain TEST_F tests further down can use the
// same pages without one.
class CopyOnWritePage : public CopyOnWriteTest,
                        public testing::WithParamInterface<CopyOnWriteCase> {};

TEST_P(CopyOnWritePage, ReadsAsCopyOnWriteUntilItsFirstWrite) {
  standin::RegisterRegion(kImage, 3 * kPage, GetParam().registered);

  EXPECT_EQ(Query(kImage + kPage).protect, GetParam().registered);
  // The allocation protection is the one the region was registered with.
  EXPECT_EQ(Query(kImage + kPage).allocationProtect, GetParam().registered);
  EXPECT_EQ(standin::ProtectionAt(kImage + kPage), GetParam().registered);
  EXPECT_EQ(MapsPermissions(kImage + kPage), GetParam().permissions);
}

TEST_P(CopyOnWritePage, ReadsAsWritableCounterpartOnceWritten) {
  standin::RegisterRegion(kImage, 3 * kPage, GetParam().registered);

  // Writes in the middle page, so that a change spilling over to either neighbour would show.
  WriteByte(kImage + kPage + 0x123);

  EXPECT_EQ(Query(kImage + kPage).protect, GetParam().afterWrite);
  EXPECT_EQ(standin::ProtectionAt(kImage + kPage), GetParam().afterWrite);
  EXPECT_EQ(Query(kImage).protect, GetParam().registered) << "the page before was not written";
  EXPECT_EQ(Query(kImage + 2 * kPage).protect, GetParam().registered) << "nor the page after";
}

TEST_P(CopyOnWritePage, StaysPrivateWhenGivenTheCopyOnWriteProtectionAgain) {
  standin::RegisterRegion(kImage, 3 * kPage, GetParam().registered);
  WriteByte(kImage + 8);
  win::Dword previous = kUntouched;
  // Making the page read-only hides that it was written, but the fact must be remembered. For
  // WriteCopy the reported protections run ReadWrite, ReadOnly, then ReadWrite again, although
  // WriteCopy was requested.
  ASSERT_TRUE(VirtualProtect(AddressPointer(kImage), 4, win::kPageReadOnly, &previous));
  EXPECT_EQ(previous, GetParam().afterWrite);

  ASSERT_TRUE(VirtualProtect(AddressPointer(kImage), 4, GetParam().registered, &previous));

  EXPECT_EQ(previous, win::kPageReadOnly);
  EXPECT_EQ(Query(kImage).protect, GetParam().afterWrite);
}

TEST_P(CopyOnWritePage, PlugInStyleWriteLeavesThePagePrivate) {
  standin::RegisterRegion(kImage, 3 * kPage, GetParam().registered);

  BracketedWrite(kImage + 0x10, 0xE9E9E9E9);

  const auto& changes = standin::ProtectionChanges();
  // Only the two VirtualProtect calls of the bracket are logged; registering the region is not a
  // change.
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].previous, GetParam().registered) << "shared before the write";
  EXPECT_EQ(changes[1].requested, GetParam().registered) << "restored as it was reported";
  EXPECT_TRUE(changes[1].succeeded);
  // The second call asked for copy-on-write, yet the page reads as writable because it was written
  // in between.
  EXPECT_EQ(standin::ProtectionAt(kImage + 0x10), GetParam().afterWrite);
  // The four bytes count as one write, recorded at its first byte.
  ASSERT_EQ(standin::HostWrites().size(), 1u);
  EXPECT_EQ(standin::HostWrites()[0].address, kImage + 0x10);
}

TEST_P(CopyOnWritePage, BracketWithoutAChangeLeavesThePageShared) {
  standin::RegisterRegion(kImage, 3 * kPage, GetParam().registered);
  uint32_t same = 0;
  // Fetches the bytes already there, so the bracket writes without altering anything. Such a write
  // is not counted: the page stays copy-on-write and no host write is recorded.
  std::memcpy(&same, AddressPointer(kImage + 0x10), sizeof same);

  BracketedWrite(kImage + 0x10, same);

  EXPECT_EQ(standin::ProtectionAt(kImage + 0x10), GetParam().registered);
  EXPECT_TRUE(standin::HostWrites().empty());
}

TEST_P(CopyOnWritePage, RegionSizeEndsAtTheWrittenPage) {
  standin::RegisterRegion(kImage, 3 * kPage, GetParam().registered);
  // A region runs from the queried page to the first page with a different protection. Three equal
  // pages make one region of 0x3000 bytes; once the middle one has changed, each page is a region
  // of its own.
  EXPECT_EQ(Query(kImage).regionSize, 3 * kPage);

  WriteByte(kImage + kPage + 4);

  EXPECT_EQ(Query(kImage).regionSize, kPage);
  EXPECT_EQ(Query(kImage + kPage).regionSize, kPage);
  EXPECT_EQ(Query(kImage + 2 * kPage).regionSize, kPage);
}

INSTANTIATE_TEST_SUITE_P(
    Protections, CopyOnWritePage,
    testing::Values(CopyOnWriteCase{"WriteCopy", win::kPageWriteCopy, win::kPageReadWrite, "rw-"},
                    CopyOnWriteCase{"ExecuteWriteCopy", win::kPageExecuteWriteCopy,
                                    win::kPageExecuteReadWrite, "rwx"}),
    platform_test::CaseName());

// ---- Pages that are shared or private from the start -------------------------------------------

TEST_F(CopyOnWriteTest, SharedCodePageBecomesCopyOnWriteOnRequest) {
  standin::RegisterRegion(kImage, 3 * kPage, win::kPageExecuteRead);
  win::Dword previous = kUntouched;
  // No page has been written yet, so the request is taken literally, and only the write below
  // turns the page into a writable one.
  ASSERT_TRUE(VirtualProtect(AddressPointer(kImage), 4, win::kPageExecuteWriteCopy, &previous));
  EXPECT_EQ(previous, win::kPageExecuteRead);
  EXPECT_EQ(Query(kImage).protect, win::kPageExecuteWriteCopy);

  WriteByte(kImage + 2);

  EXPECT_EQ(Query(kImage).protect, win::kPageExecuteReadWrite);
}

TEST_F(CopyOnWriteTest, PageWrittenWhileReadWriteIsPrivateWhenMadeCopyOnWrite) {
  standin::RegisterRegion(kImage, 3 * kPage, win::kPageExecuteRead);
  // The bracket restores ExecuteRead, so the protection no longer shows the write. The request
  // below does: it gives ExecuteReadWrite, where an unwritten page would become ExecuteWriteCopy.
  BracketedWrite(kImage + 0x20, 0x12345678);  // a hook written into shared code
  win::Dword previous = kUntouched;

  ASSERT_TRUE(VirtualProtect(AddressPointer(kImage), 4, win::kPageExecuteWriteCopy, &previous));

  EXPECT_EQ(previous, win::kPageExecuteRead);
  EXPECT_EQ(Query(kImage).protect, win::kPageExecuteReadWrite);
}

TEST_F(CopyOnWriteTest, PageRegisteredReadWriteCountsAsAlreadyPrivate) {
  standin::RegisterRegion(kImage, 3 * kPage, win::kPageReadWrite);
  win::Dword previous = kUntouched;

  // Nothing is written in this test. Having been registered as writable is enough for the
  // copy-on-write request to end up as ReadWrite.
  ASSERT_TRUE(VirtualProtect(AddressPointer(kImage), 4, win::kPageWriteCopy, &previous));

  EXPECT_EQ(previous, win::kPageReadWrite);
  EXPECT_EQ(Query(kImage).protect, win::kPageReadWrite);
}

// ---- Guard pages
// ---------------------------------------------------------------------------------

struct GuardCase {
  const char* name;
  win::Dword registered;
  // The registered protection with the guard bit added; the guard is a modifier, not a protection
  // of its own.
  win::Dword guarded;
};

class GuardPage : public CopyOnWriteTest, public testing::WithParamInterface<GuardCase> {};

TEST_P(GuardPage, IsReportedWithItsProtectionAndRestoredWithout) {
  standin::RegisterRegion(kImage, 3 * kPage, GetParam().registered);
  win::Dword previous = kUntouched;

  // The test never touches the page's memory while it is guarded, since the mapping then allows no
  // access at all.
  ASSERT_TRUE(VirtualProtect(AddressPointer(kImage + kPage), 4, GetParam().guarded, &previous));
  EXPECT_EQ(previous, GetParam().registered);
  EXPECT_EQ(Query(kImage + kPage).protect, GetParam().guarded);
  EXPECT_EQ(MapsPermissions(kImage + kPage), "---") << "any access faults";

  win::Dword again = kUntouched;
  // The value saved before the guard was set has no guard bit, so restoring it removes the guard.
  // The old protection returned here does include the bit.
  ASSERT_TRUE(VirtualProtect(AddressPointer(kImage + kPage), 4, previous, &again));
  EXPECT_EQ(again, GetParam().guarded);
  EXPECT_EQ(Query(kImage + kPage).protect, GetParam().registered);
}

TEST_P(GuardPage, CanBeRegisteredGuarded) {
  // The guard bit may be part of the registration itself and takes effect without any
  // VirtualProtect call.
  standin::RegisterRegion(kImage, kPage, GetParam().guarded);
  EXPECT_EQ(Query(kImage).protect, GetParam().guarded);
  EXPECT_EQ(MapsPermissions(kImage), "---");
}

INSTANTIATE_TEST_SUITE_P(Protections, GuardPage,
                         testing::Values(GuardCase{"ReadOnly", win::kPageReadOnly,
                                                   win::kPageReadOnly | win::kPageGuard},
                                         GuardCase{"ExecuteRead", win::kPageExecuteRead,
                                                   win::kPageExecuteRead | win::kPageGuard},
                                         GuardCase{"WriteCopy", win::kPageWriteCopy,
                                                   win::kPageWriteCopy | win::kPageGuard}),
                         platform_test::CaseName());

// ---- Requests VirtualProtect refuses
// -------------------------------------------------------------

struct RefusedCase {
  const char* name;
  // Selects either the registered image or the loose page, which VirtualProtect treats
  // differently.
  uint32_t address;
  win::Dword protect;
  win::Dword expectedError;
};

class RefusedProtection : public CopyOnWriteTest,
                          public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedProtection, FailsAndChangesNothing) {
  standin::RegisterRegion(kImage, 3 * kPage, win::kPageReadOnly);
  const RefusedCase& c = GetParam();
  // The state is taken before the request, so the same comparison works for the registered page
  // and for the loose one.
  const win::Dword before = standin::ProtectionAt(c.address);
  const std::string permissions = MapsPermissions(c.address);
  // Cleared so that the code checked below must come from this request and not from an earlier
  // failure.
  SetLastError(win::kErrorSuccess);
  win::Dword previous = kUntouched;

  EXPECT_EQ(VirtualProtect(AddressPointer(c.address), 4, c.protect, &previous), win::kFalse);

  EXPECT_EQ(GetLastError(), c.expectedError);
  EXPECT_EQ(previous, kUntouched);
  EXPECT_EQ(standin::ProtectionAt(c.address), before);
  EXPECT_EQ(MapsPermissions(c.address), permissions);
}

// A guard needs an accessible protection to modify, so it is refused alone and with NoAccess.
// Copy-on-write is an invalid parameter for unregistered memory, while a guard there gives a
// different error, not supported.
INSTANTIATE_TEST_SUITE_P(
    Requests, RefusedProtection,
    testing::Values(RefusedCase{"GuardWithNoAccess", kImage, win::kPageNoAccess | win::kPageGuard,
                                win::kErrorInvalidParameter},
                    RefusedCase{"GuardAlone", kImage, win::kPageGuard, win::kErrorInvalidParameter},
                    RefusedCase{"WriteCopyOfUnregisteredMemory", kLoosePage, win::kPageWriteCopy,
                                win::kErrorInvalidParameter},
                    RefusedCase{"ExecuteWriteCopyOfUnregisteredMemory", kLoosePage,
                                win::kPageExecuteWriteCopy, win::kErrorInvalidParameter},
                    RefusedCase{"GuardOfUnregisteredMemory", kLoosePage,
                                win::kPageReadWrite | win::kPageGuard, win::kErrorNotSupported}),
    platform_test::CaseName());

// ---- Pages that refuse every change
// --------------------------------------------------------------

TEST_F(CopyOnWriteTest, RefusingPageFailsEveryChangeAndItsNeighboursDoNot) {
  standin::RegisterRegion(kImage, 3 * kPage, win::kPageExecuteWriteCopy);
  // Four bytes are named, but the refusal covers their whole page: the request at offset 8 below
  // lies outside them and still fails.
  standin::RefuseProtectionChanges(kImage + kPage, 4);
  SetLastError(win::kErrorSuccess);
  win::Dword previous = kUntouched;

  EXPECT_EQ(
      VirtualProtect(AddressPointer(kImage + kPage + 8), 4, win::kPageExecuteReadWrite, &previous),
      win::kFalse);
  EXPECT_EQ(GetLastError(), win::kErrorAccessDenied);
  EXPECT_EQ(previous, kUntouched);
  EXPECT_EQ(standin::ProtectionAt(kImage + kPage), win::kPageExecuteWriteCopy);
  // The range covers the last two bytes of the first page and the first two of the refusing one.
  // The first page must keep its protection too, so a request is never carried out in part.
  EXPECT_EQ(
      VirtualProtect(AddressPointer(kImage + kPage - 2), 4, win::kPageExecuteReadWrite, &previous),
      win::kFalse)
      << "a range reaching into the page fails as a whole";
  EXPECT_EQ(standin::ProtectionAt(kImage), win::kPageExecuteWriteCopy);

  // Ranges that stay within the neighbouring pages are accepted.
  EXPECT_TRUE(VirtualProtect(AddressPointer(kImage + 8), 4, win::kPageExecuteReadWrite, &previous));
  EXPECT_TRUE(VirtualProtect(AddressPointer(kImage + 2 * kPage), 4, win::kPageReadOnly, &previous));
}

TEST_F(CopyOnWriteTest, RegisteringAgainLiftsTheRefusal) {
  standin::RegisterRegion(kImage, 3 * kPage, win::kPageReadOnly);
  standin::RefuseProtectionChanges(kImage, 3 * kPage);
  // Registering the same range with the same protection starts afresh, so the refusal does not
  // carry over to the new registration.
  standin::RegisterRegion(kImage, 3 * kPage, win::kPageReadOnly);
  win::Dword previous = kUntouched;
  EXPECT_TRUE(VirtualProtect(AddressPointer(kImage), 4, win::kPageReadWrite, &previous));
}

}  // namespace
