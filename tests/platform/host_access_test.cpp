// Which host pages the plug-ins' guarded reads count as readable: every committed page whose
// protection allows reading, copy-on-write included, unless it is a guard page or has no access.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>

#include "platform/host_access.h"
#include "platform/standin/standin.h"
#include "platform/win_api.h"
#include "tests/platform/platform_test_support.h"
#include "tests/test_case_name.h"

namespace {

using test_support::PrintTo;

using platform_test::AddressPointer;

constexpr uint32_t kPage = 0x1000;
constexpr uint32_t kHostPage = 0x32000000;  // the page under test, two pages mapped
constexpr uint32_t kWord = 0x12345678;

struct ReadableCase {
  const char* name;
  win::Dword protect;
  bool readable;
};

// A host word at the end of a page, the page registered with the case's protection.
class HostPageReadable : public testing::TestWithParam<ReadableCase> {
 protected:
  void SetUp() override {
    void* mapped = mmap(AddressPointer(kHostPage), 2 * kPage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    ASSERT_EQ(mapped, AddressPointer(kHostPage));
    // The word goes in before the page is registered, since registering can take write access, or
    // all access, away from the mapping.
    std::memcpy(AddressPointer(kHostPage + 0x10), &kWord, sizeof kWord);
    standin::RegisterRegion(kHostPage, kPage, GetParam().protect);
    // The second page is readable in every case, so the result of the straddling test depends on
    // the first page alone.
    standin::RegisterRegion(kHostPage + kPage, kPage, win::kPageReadOnly);
  }
  void TearDown() override {
    standin::ForgetRegions();
    munmap(AddressPointer(kHostPage), 2 * kPage);
  }
};

TEST_P(HostPageReadable, FollowsTheProtectionVirtualQueryReports) {
  EXPECT_EQ(hostaccess::IsReadable(kHostPage + 0x10, 4), GetParam().readable);
}

// Two of the four bytes lie in the case's page, at offsets 0xFFE and 0xFFF, and two in the
// read-only page after it. One unreadable page is enough to make the whole range unreadable.
TEST_P(HostPageReadable, WordStraddlingIntoThePageNeedsItReadableToo) {
  EXPECT_EQ(hostaccess::IsReadable(kHostPage + kPage - 2, 4), GetParam().readable);
}

// A refused read must return false without faulting on the page and without storing anything else
// in the output, so value keeps its 0.
TEST_P(HostPageReadable, ReadsTheWordOnlyWhenReadable) {
  uint32_t value = 0;
  const bool read = hostaccess::ReadHostWord(kHostPage + 0x10, &value);
  EXPECT_EQ(read, GetParam().readable);
  EXPECT_EQ(value, read ? kWord : 0u);
}

// The guard bit turns each protection listed with it from readable to unreadable, and the right to
// execute alone does not grant reading.
INSTANTIATE_TEST_SUITE_P(
    Protections, HostPageReadable,
    testing::Values(
        ReadableCase{"ReadOnly", win::kPageReadOnly, true},
        ReadableCase{"ReadWrite", win::kPageReadWrite, true},
        ReadableCase{"WriteCopy", win::kPageWriteCopy, true},
        ReadableCase{"ExecuteRead", win::kPageExecuteRead, true},
        ReadableCase{"ExecuteReadWrite", win::kPageExecuteReadWrite, true},
        ReadableCase{"ExecuteWriteCopy", win::kPageExecuteWriteCopy, true},
        ReadableCase{"NoAccess", win::kPageNoAccess, false},
        ReadableCase{"ExecuteOnly", win::kPageExecute, false},
        ReadableCase{"ReadOnlyGuard", win::kPageReadOnly | win::kPageGuard, false},
        ReadableCase{"ReadWriteGuard", win::kPageReadWrite | win::kPageGuard, false},
        ReadableCase{"WriteCopyGuard", win::kPageWriteCopy | win::kPageGuard, false},
        ReadableCase{"ExecuteReadGuard", win::kPageExecuteRead | win::kPageGuard, false},
        ReadableCase{"ExecuteWriteCopyGuard", win::kPageExecuteWriteCopy | win::kPageGuard, false}),
    platform_test::CaseName());

// A range counts as readable only when its first and its last byte are: a readable page with
// a page of no access after it.
struct RangeCase {
  const char* name;
  uint32_t offset;  // from the readable page's start
  uint32_t size;
  bool readable;
};

class ReadablePageThenNoAccess : public testing::Test {
 protected:
  void SetUp() override {
    void* mapped = mmap(AddressPointer(kHostPage), 2 * kPage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    ASSERT_EQ(mapped, AddressPointer(kHostPage));
    standin::RegisterRegion(kHostPage, kPage, win::kPageReadOnly);
    standin::RegisterRegion(kHostPage + kPage, kPage, win::kPageNoAccess);
  }
  void TearDown() override {
    standin::ForgetRegions();
    munmap(AddressPointer(kHostPage), 2 * kPage);
  }
};

class HostRangeReadable : public ReadablePageThenNoAccess,
                          public testing::WithParamInterface<RangeCase> {};

TEST_P(HostRangeReadable, NeedsItsFirstAndLastByteReadable) {
  EXPECT_EQ(hostaccess::IsReadable(kHostPage + GetParam().offset, GetParam().size),
            GetParam().readable);
}

INSTANTIATE_TEST_SUITE_P(Ranges, HostRangeReadable,
                         testing::Values(RangeCase{"WordEndingAtThePageEnd", kPage - 4, 4, true},
                                         RangeCase{"WordOneByteIntoTheNextPage", kPage - 3, 4,
                                                   false},
                                         RangeCase{"LastByteAlone", kPage - 1, 1, true},
                                         RangeCase{"ByteOfTheNextPage", kPage, 1, false},
                                         RangeCase{"NothingAtAll", 0x10, 0, false}),
                         platform_test::CaseName());

// A bracketed write answers whether it wrote: true with the bytes in place on a page whose
// protection could be changed, false (and nothing written) where it could not.
TEST_F(ReadablePageThenNoAccess, BracketedWriteSaysWhetherItWrote) {
  const uint32_t word = kWord;
  EXPECT_TRUE(hostaccess::WriteBracketed(kHostPage + 0x20, &word, sizeof word));
  uint32_t written = 0;
  std::memcpy(&written, AddressPointer(kHostPage + 0x20), sizeof written);
  EXPECT_EQ(written, kWord);
  EXPECT_FALSE(hostaccess::WriteBracketed(0x32100000, &word, sizeof word));
}

// The address lies outside the two pages the fixture maps, so there is no page whose protection
// could allow the read. ReadHostWord has to answer false where a direct read would crash.
TEST(HostAccessUnmapped, AddressWithNothingMappedIsNotReadable) {
  uint32_t value = 0;
  EXPECT_FALSE(hostaccess::IsReadable(0x32100000, 4));
  EXPECT_FALSE(hostaccess::ReadHostWord(0x32100000, &value));
}

}  // namespace
