// VirtualProtect and VirtualQuery on the pages of a loaded DLL image and on private memory, as
// Windows documents them: the protection a call reports and changes, page by page, and the
// calls it refuses with their last error.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win_api.h"
#include "tests/platform/pe_test_images.h"
#include "tests/platform/platform_test_support.h"
#include "tests/platform/wine_differences.h"
#include "tests/test_case_name.h"

namespace {

using test_support::PrintTo;

using namespace platform_test;

constexpr uint32_t kPage = 0x1000;
// Preloaded into the old-protection output, so a refused call that still stored something there
// shows up as a changed value.
constexpr win::Dword kUntouched = 0xDEADBEEF;

// Keeps the low 32 bits, so it holds only for pointers below 4 GiB, the range in which the tests
// do their address arithmetic.
uint32_t AddressOf(const void* pointer) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

// Returns a value, so it can't use the ASSERT macros: a failed query is recorded and the test
// carries on with whatever info holds, zeros if nothing was written.
win::MemoryBasicInformation QueryPage(uint32_t address) {
  win::MemoryBasicInformation info{};
  EXPECT_EQ(VirtualQuery(AddressPointer(address), &info, sizeof info), sizeof info);
  return info;
}

// The small DLL of the loader tests, loaded from the test's program folder.
class ImageMemory : public LibraryFolderTest {
 protected:
  // The base fixture goes first because the DLL is written into its folder. The load leaves out
  // the extension, which the loader adds as .dll. If the load fails, the fatal failure keeps the
  // test body from running with a null module.
  void SetUp() override {
    LibraryFolderTest::SetUp();
    dll_ = MakeSmallDll();
    WriteFile(programFolder_ / "memory.dll", BuildPe(dll_.layout));
    module_ = LoadLibraryA("memory");
    ASSERT_NE(module_, nullptr) << WhyLoadFailed();
  }

  // A module handle is the address the image was loaded at, so adding an RVA gives the address in
  // memory.
  uint32_t At(uint32_t rva) const { return AddressOf(module_) + rva; }
  uint32_t Code() const { return At(SectionRva(kTextSection)); }
  uint32_t Data() const { return At(SectionRva(kDataSection)); }
  // The number of sections is one more than the last section's index, so this asks for the place
  // where a further section would start.
  uint32_t ImageEnd() const {
    return At(SectionRva(static_cast<int>(dll_.layout.sections.size())));
  }

  SmallDll dll_;
  win::Module module_ = nullptr;
};

// ---- Changes -------------------------------------------------------------------------------

TEST_F(ImageMemory, ProtectReportsThePreviousProtectionAndChangesOnlyTheTouchedPage) {
  SKIP_WHERE_WINE_DIFFERS();
  win::Dword previous = kUntouched;

  // Protection is kept per page: naming four bytes at offset 8 changes the whole code page.
  ASSERT_TRUE(VirtualProtect(AddressPointer(Code() + 8), 4, win::kPageExecuteReadWrite, &previous));

  EXPECT_EQ(previous, win::kPageExecuteRead);
  const win::MemoryBasicInformation code = QueryPage(Code());
  EXPECT_EQ(code.protect, win::kPageExecuteReadWrite);
  // The region is one page long because the next page, the data section, has another protection
  // and so can't be merged into it.
  EXPECT_EQ(code.regionSize, kPage);
  // Records the protection given when the image was mapped, so it doesn't follow later changes.
  EXPECT_EQ(code.allocationProtect, win::kPageExecuteWriteCopy);
  EXPECT_EQ(QueryPage(Data()).protect, win::kPageWriteCopy);
  // The new protection is passed by value, so previous can be both the value to restore and the
  // place for the one being replaced.
  ASSERT_TRUE(VirtualProtect(AddressPointer(Code() + 8), 4, previous, &previous));
  EXPECT_EQ(previous, win::kPageExecuteReadWrite);
  EXPECT_EQ(QueryPage(Code()).protect, win::kPageExecuteRead);
}

TEST_F(ImageMemory, ProtectOfARangeAcrossTwoPagesReportsTheFirstAndChangesBoth) {
  win::Dword previous = kUntouched;

  // Offsets 0xFFC to 0x1003 from the code section: four bytes in the code page and four in the
  // data page right after it. One old value comes back, that of the first page.
  ASSERT_TRUE(VirtualProtect(AddressPointer(Code() + kPage - 4), 8, win::kPageReadOnly, &previous));

  EXPECT_EQ(previous, win::kPageExecuteRead);
  EXPECT_EQ(QueryPage(Code()).protect, win::kPageReadOnly);
  EXPECT_EQ(QueryPage(Data()).protect, win::kPageReadOnly);
  // The entry point runs from the code page when the DLL unloads.
  ASSERT_TRUE(VirtualProtect(AddressPointer(Code()), 4, win::kPageExecuteRead, &previous));
}

TEST_F(ImageMemory, ImageCodePageTakesTheCopyOnWriteProtection) {
  win::Dword previous = kUntouched;

  // Needs no restoring afterwards: the page stays executable, so the entry point can still run at
  // unload.
  ASSERT_TRUE(VirtualProtect(AddressPointer(Code()), 4, win::kPageExecuteWriteCopy, &previous));

  EXPECT_EQ(previous, win::kPageExecuteRead);
  EXPECT_EQ(QueryPage(Code()).protect, win::kPageExecuteWriteCopy);
}

// ---- Refusals ------------------------------------------------------------------------------

enum class Where { Code, LastImageBytes, PageAfterTheImage };

struct RefusalCase {
  const char* name;
  Where where;
  uint32_t size;
  win::Dword protect;
  // False passes a null pointer for the old protection; the check that previous is untouched then
  // holds by itself.
  bool passOld;
  win::Dword expectedError;
};

class ImageMemoryRefusal : public ImageMemory, public testing::WithParamInterface<RefusalCase> {};

TEST_P(ImageMemoryRefusal, FailsWithLastErrorAndChangesNothing) {
  SKIP_WHERE_WINE_DIFFERS();
  const RefusalCase& c = GetParam();
  // The last bytes of the image run on into the free page after it.
  if (c.where != Where::Code) {
    // If something were mapped right behind the image, the ranges reaching past its end could be
    // valid and the refusal would not come.
    ASSERT_EQ(MemoryState(ImageEnd()), win::kMemFree);
  }
  const uint32_t address = c.where == Where::Code             ? Code()
                           : c.where == Where::LastImageBytes ? ImageEnd() - 4
                                                              : ImageEnd() + 0x10;
  win::MemoryBasicInformation before{};
  // For LastImageBytes this is the image's last page, so comparing it with the later query shows
  // that a range failing in its second page leaves the first unchanged too.
  VirtualQuery(AddressPointer(address), &before, sizeof before);
  SetLastError(win::kErrorSuccess);
  win::Dword previous = kUntouched;

  EXPECT_EQ(
      VirtualProtect(AddressPointer(address), c.size, c.protect, c.passOld ? &previous : nullptr),
      win::kFalse);

  EXPECT_EQ(GetLastError(), c.expectedError);
  EXPECT_EQ(previous, kUntouched);
  win::MemoryBasicInformation after{};
  VirtualQuery(AddressPointer(address), &after, sizeof after);
  EXPECT_EQ(after.protect, before.protect);
}

// Each row breaks one rule and is valid otherwise, so the error belongs to that rule.
// RangeRunningOffTheImage starts 4 bytes before the end with size 8, which puts 4 bytes in the
// free page.
INSTANTIATE_TEST_SUITE_P(
    Calls, ImageMemoryRefusal,
    testing::Values(
        RefusalCase{"UnmappedPage", Where::PageAfterTheImage, 4, win::kPageReadWrite, true,
                    win::kErrorInvalidAddress},
        RefusalCase{"RangeRunningOffTheImage", Where::LastImageBytes, 8, win::kPageReadOnly, true,
                    win::kErrorInvalidAddress},
        RefusalCase{"NullOldProtection", Where::Code, 4, win::kPageExecuteReadWrite, false,
                    win::kErrorNoAccess},
        RefusalCase{"ZeroProtection", Where::Code, 4, 0, true, win::kErrorInvalidParameter},
        RefusalCase{"TwoProtectionsAtOnce", Where::Code, 4,
                    win::kPageReadOnly | win::kPageReadWrite, true, win::kErrorInvalidParameter}),
    platform_test::CaseName());

class ShortQueryLength : public ImageMemory, public testing::WithParamInterface<uint32_t> {};

TEST_P(ShortQueryLength, FailsWithInvalidParameter) {
  SKIP_WHERE_WINE_DIFFERS();
  win::MemoryBasicInformation info{};
  SetLastError(win::kErrorSuccess);

  // VirtualQuery returns the number of bytes it stored, so 0 means failure. The longest length
  // tried, 27, is one byte short of the 32-bit structure's 28.
  EXPECT_EQ(VirtualQuery(AddressPointer(Code()), &info, GetParam()), 0u);

  EXPECT_EQ(GetLastError(), win::kErrorInvalidParameter);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ShortQueryLength, testing::Values(0u, 4u, 27u),
                         [](const testing::TestParamInfo<uint32_t>& info) {
                           return "Bytes" + std::to_string(info.param);
                         });

// ---- Private memory ------------------------------------------------------------------------

// A whole page of heap memory, which belongs to no image.
class PrivateMemory : public testing::Test {
 protected:
  // Rounds up to a page boundary: data at 0x5010 gives 0x600F, masked to 0x6000. At most 0xFFF
  // bytes are skipped, so of the three pages allocated at least two whole ones follow the result.
  uint32_t Page() const { return (AddressOf(heap_.data()) + kPage - 1) & ~(kPage - 1); }
  std::vector<uint8_t> heap_ = std::vector<uint8_t>(3 * kPage);
};

TEST_F(PrivateMemory, RefusesTheCopyOnWriteProtections) {
  // Copy-on-write needs a mapped image or file behind the page, so private memory refuses what the
  // image's code page accepts.
  for (const win::Dword protect : {win::kPageWriteCopy, win::kPageExecuteWriteCopy}) {
    SetLastError(win::kErrorSuccess);
    win::Dword previous = kUntouched;

    EXPECT_FALSE(VirtualProtect(AddressPointer(Page()), kPage, protect, &previous)) << protect;

    EXPECT_EQ(GetLastError(), win::kErrorInvalidParameter) << protect;
    EXPECT_EQ(QueryPage(Page()).protect, win::kPageReadWrite) << protect;
  }
}

TEST_F(PrivateMemory, QueryDescribesItAsCommittedPrivateReadWrite) {
  const win::MemoryBasicInformation info = QueryPage(Page());

  // The query reports the start of the page asked about, which equals the address because Page()
  // is already aligned. The region size goes unchecked: neighbouring heap pages with the same
  // attributes would count in it.
  EXPECT_EQ(info.baseAddress, AddressPointer(Page()));
  EXPECT_EQ(info.state, win::kMemCommit);
  EXPECT_EQ(info.protect, win::kPageReadWrite);
  EXPECT_EQ(info.type, win::kMemPrivate);
}

}  // namespace
