// Our KERNEL32 services that PE images import, as Windows documents them: critical sections,
// semaphores and handles, TLS slots, code page conversions, ids and clocks, module handles.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/standin/standin.h"
#include "tests/platform/platform_test_support.h"
#include "tests/platform/services.h"
#include "tests/platform/wine_differences.h"
#include "tests/test_case_name.h"

namespace {

using test_support::PrintTo;

namespace k32 = services::kernel32;

// ---- Critical sections -------------------------------------------------------------------

TEST(CriticalSection, IsRecursiveAndKeepsItsOwnerAndCount) {
  k32::CriticalSection section;
  k32::InitializeCriticalSection(&section);

  // The second call comes from the thread that already owns the section, so it must raise the
  // count instead of blocking.
  k32::EnterCriticalSection(&section);
  k32::EnterCriticalSection(&section);

  EXPECT_EQ(section.recursionCount, 2);
  // The field has a handle's type but holds the owner's thread id, hence the cast.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(section.owningThread), k32::GetCurrentThreadId());
  // Each enter needs its own leave: the count goes from 2 to 1 to 0, and the owner is cleared with
  // the last one.
  k32::LeaveCriticalSection(&section);
  k32::LeaveCriticalSection(&section);
  EXPECT_EQ(section.recursionCount, 0);
  EXPECT_EQ(section.owningThread, nullptr);
  k32::DeleteCriticalSection(&section);
}

TEST(CriticalSection, AnotherThreadCannotEnterWhileItIsHeld) {
  k32::CriticalSection section;
  ASSERT_TRUE(k32::InitializeCriticalSectionAndSpinCount(&section, 4000));
  EXPECT_EQ(section.spinCount, 4000u);
  k32::EnterCriticalSection(&section);
  // Both results start as the opposite of what is expected, so a thread that stored nothing would
  // fail the test.
  win::Bool enteredWhileHeld = win::kTrue;
  win::Bool enteredAfterwards = win::kFalse;

  // Has to be another thread, since the owner could enter again. It tries instead of entering
  // because this thread waits in join while holding the section, and a blocking enter would never
  // return.
  std::thread([&] { enteredWhileHeld = k32::TryEnterCriticalSection(&section); }).join();
  k32::LeaveCriticalSection(&section);
  std::thread([&] {
    enteredAfterwards = k32::TryEnterCriticalSection(&section);
    // Without this the thread would end as the owner and the section would be deleted while held.
    if (enteredAfterwards) k32::LeaveCriticalSection(&section);
  }).join();

  EXPECT_FALSE(enteredWhileHeld);
  EXPECT_TRUE(enteredAfterwards);
  k32::DeleteCriticalSection(&section);
}

// ---- Semaphores and handles ----------------------------------------------------------------

struct BadSemaphoreCase {
  const char* name;
  // Valid counts have a maximum of at least 1 and an initial count from 0 up to that maximum; each
  // case breaks one of these bounds.
  int32_t initial;
  int32_t maximum;
};

class BadSemaphore : public testing::TestWithParam<BadSemaphoreCase> {};

TEST_P(BadSemaphore, IsRefusedWithInvalidParameter) {
  SetLastError(win::kErrorSuccess);
  EXPECT_EQ(k32::CreateSemaphoreW(nullptr, GetParam().initial, GetParam().maximum, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), win::kErrorInvalidParameter);
}

// PrintToStringParamName takes the printed form of a case as its name, so what PrintTo prints must
// be usable in a test name.
INSTANTIATE_TEST_SUITE_P(Counts, BadSemaphore,
                         testing::Values(BadSemaphoreCase{"ZeroMaximum", 0, 0},
                                         BadSemaphoreCase{"NegativeInitial", -1, 3},
                                         BadSemaphoreCase{"InitialAboveMaximum", 4, 3}),
                         testing::PrintToStringParamName());

TEST(Semaphore, CountsReleasesAndWaits) {
  const win::Handle semaphore = k32::CreateSemaphoreW(nullptr, 1, 2, nullptr);
  ASSERT_NE(semaphore, nullptr);
  // Starts at a value no count can have, so the 0 expected later must have been stored by the
  // release.
  int32_t previous = -1;

  // The count starts at 1: this wait takes it to 0, and the next, with no time to wait, reports a
  // timeout. Releasing 2 brings it to the maximum of 2 and reports the earlier 0. One more would
  // make 3, which is refused.
  EXPECT_EQ(k32::WaitForSingleObject(semaphore, 0), k32::kWaitObject0);
  EXPECT_EQ(k32::WaitForSingleObject(semaphore, 0), k32::kWaitTimeout);
  EXPECT_TRUE(k32::ReleaseSemaphore(semaphore, 2, &previous));
  EXPECT_EQ(previous, 0);
  SetLastError(win::kErrorSuccess);
  EXPECT_FALSE(k32::ReleaseSemaphore(semaphore, 1, &previous));
  EXPECT_EQ(GetLastError(), k32::kErrorTooManyPosts);
  EXPECT_TRUE(k32::CloseHandle(semaphore));
}

TEST(Semaphore, ReleasingNothingIsRefused) {
  SKIP_WHERE_WINE_DIFFERS();
  const win::Handle semaphore = k32::CreateSemaphoreW(nullptr, 0, 2, nullptr);
  ASSERT_NE(semaphore, nullptr);
  SetLastError(win::kErrorSuccess);
  // The count is 0 of 2, so there is room for a release; the amount of zero is the sole reason for
  // the refusal.
  EXPECT_FALSE(k32::ReleaseSemaphore(semaphore, 0, nullptr));
  EXPECT_EQ(GetLastError(), win::kErrorInvalidParameter);
  EXPECT_TRUE(k32::CloseHandle(semaphore));
}

TEST(Semaphore, WaitEndsWhenAnotherThreadReleases) {
  const win::Handle semaphore = k32::CreateSemaphoreW(nullptr, 0, 1, nullptr);
  ASSERT_NE(semaphore, nullptr);
  std::thread releaser([&] {
    // The delay makes it likely that the main thread is already blocked when the release comes.
    // The result doesn't depend on it: an earlier release leaves a count of 1 for the wait to
    // take.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    k32::ReleaseSemaphore(semaphore, 1, nullptr);
  });

  EXPECT_EQ(k32::WaitForSingleObject(semaphore, k32::kInfinite), k32::kWaitObject0);
  // Joined before the handle is closed, so the other thread can't still be using it in its
  // release.
  releaser.join();
  EXPECT_TRUE(k32::CloseHandle(semaphore));
}

TEST(Semaphore, SameNameOpensTheSameSemaphore) {
  const win::Handle first = k32::CreateSemaphoreW(nullptr, 0, 5, u"Local\\shared");
  ASSERT_NE(first, nullptr);
  // Creating and opening both return a handle, so the last error is how a caller tells a new
  // semaphore from an existing one.
  EXPECT_EQ(GetLastError(), win::kErrorSuccess);

  // When the name exists, Windows ignores the counts passed, so 3 and 9 don't replace the 0 and 5
  // given at creation.
  const win::Handle second = k32::CreateSemaphoreW(nullptr, 3, 9, u"Local\\shared");

  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(GetLastError(), k32::kErrorAlreadyExists);
  // Adds a count through one handle so that the wait can take it through the other.
  EXPECT_TRUE(k32::ReleaseSemaphore(first, 1, nullptr));
  EXPECT_EQ(k32::WaitForSingleObject(second, 0), k32::kWaitObject0) << "one count, two handles";
  EXPECT_TRUE(k32::CloseHandle(first));
  EXPECT_TRUE(k32::CloseHandle(second));
}

TEST(Handles, UnknownOrClosedHandlesAreRefused) {
  const win::Handle semaphore = k32::CreateSemaphoreW(nullptr, 0, 1, nullptr);
  // The test makes no handle after this, so the old value isn't given out again and the calls
  // below meet a closed handle.
  ASSERT_TRUE(k32::CloseHandle(semaphore));
  SetLastError(win::kErrorSuccess);

  EXPECT_FALSE(k32::CloseHandle(semaphore));
  EXPECT_EQ(GetLastError(), win::kErrorInvalidHandle);
  // A bad handle has its own result, distinct from the timeout that a valid semaphore with no
  // count would give.
  EXPECT_EQ(k32::WaitForSingleObject(semaphore, 0), k32::kWaitFailed);
  EXPECT_FALSE(k32::ReleaseSemaphore(semaphore, 1, nullptr));
  EXPECT_EQ(GetLastError(), win::kErrorInvalidHandle);
}

TEST(Sleep, WaitsAtLeastTheTimeAsked) {
  k32::LargeInteger before = 0;
  k32::LargeInteger after = 0;
  k32::LargeInteger frequency = 0;
  ASSERT_TRUE(k32::QueryPerformanceFrequency(&frequency));
  ASSERT_TRUE(k32::QueryPerformanceCounter(&before));

  k32::Sleep(20);
  // A zero time gives up the rest of the time slice and returns, so the 20 ms must come from the
  // call before.
  k32::Sleep(0);

  ASSERT_TRUE(k32::QueryPerformanceCounter(&after));
  // Multiplies before dividing to keep the milliseconds: at 10,000,000 ticks a second, 200,000
  // ticks give 20, while 199,999 are cut down to 19 and fail.
  EXPECT_GE((after - before) * 1000 / frequency, 20);
}

// ---- TLS slots -------------------------------------------------------------------------------

TEST(TlsSlots, EachThreadHoldsItsOwnValue) {
  const win::Dword slot = k32::TlsAlloc();
  ASSERT_NE(slot, k32::kTlsOutOfIndexes);
  int mine = 0;
  // Starts as a non-null pointer, so the null expected below must come from the other thread's own
  // read of the slot.
  void* seenByOther = &mine;

  ASSERT_TRUE(k32::TlsSetValue(slot, &mine));
  std::thread([&] { seenByOther = k32::TlsGetValue(slot); }).join();

  EXPECT_EQ(k32::TlsGetValue(slot), &mine);
  EXPECT_EQ(seenByOther, nullptr);
  EXPECT_TRUE(k32::TlsFree(slot));
}

TEST(TlsSlots, GetValueClearsTheLastErrorSoANullCanBeTrusted) {
  const win::Dword slot = k32::TlsAlloc();
  ASSERT_NE(slot, k32::kTlsOutOfIndexes);
  // Leaves an error behind on purpose. Null is both a stored value and the failure result, so
  // callers look at the last error, and a successful read has to reset it.
  SetLastError(win::kErrorInvalidHandle);

  EXPECT_EQ(k32::TlsGetValue(slot), nullptr);
  EXPECT_EQ(GetLastError(), win::kErrorSuccess);
  EXPECT_TRUE(k32::TlsFree(slot));
}

TEST(TlsSlots, FreedSlotIsClearedAndGivenOutAgain) {
  const win::Dword slot = k32::TlsAlloc();
  int value = 0;
  ASSERT_TRUE(k32::TlsSetValue(slot, &value));
  ASSERT_TRUE(k32::TlsFree(slot));

  // The slot was the lowest free one when first given out and is free again now, so the same index
  // returns. The pointer stored before the free must not show through.
  const win::Dword again = k32::TlsAlloc();

  EXPECT_EQ(again, slot) << "the lowest free slot";
  EXPECT_EQ(k32::TlsGetValue(again), nullptr);
  EXPECT_TRUE(k32::TlsFree(again));
  SetLastError(win::kErrorSuccess);
  // A second free of the same slot is an error, not a silent success.
  EXPECT_FALSE(k32::TlsFree(again));
  EXPECT_EQ(GetLastError(), win::kErrorInvalidParameter);
}

TEST(TlsSlots, BeyondTheFirstSixtyFourSlotsTheExpansionSlotsServe) {
  std::vector<win::Dword> slots;
  // Seventy different indexes can't fit in 0 to 63, and with the lowest free slot given first, the
  // last one lies beyond them.
  for (int i = 0; i < 70; ++i) slots.push_back(k32::TlsAlloc());
  const win::Dword high = slots.back();
  ASSERT_GE(high, 64u);

  ASSERT_TRUE(k32::TlsSetValue(high, &slots));
  EXPECT_EQ(k32::TlsGetValue(high), &slots);
  // Slots belong to the whole process: any left allocated would lower the number that
  // RunOutAfterAllOfThem counts.
  for (win::Dword slot : slots) k32::TlsFree(slot);
}

TEST(TlsSlots, RunOutAfterAllOfThem) {
  SKIP_WHERE_WINE_DIFFERS();
  std::vector<win::Dword> slots;
  win::Dword slot = 0;
  // The limit of 5000 ends the loop if allocation never fails. The failing result isn't added to
  // the list but stays in slot, which shows below that the loop ended by running out.
  while ((slot = k32::TlsAlloc()) != k32::kTlsOutOfIndexes && slots.size() < 5000) {
    slots.push_back(slot);
  }

  // 64 slots in the thread block and 1024 expansion slots, none taken before in this process.
  EXPECT_EQ(slots.size(), 1088u);
  EXPECT_EQ(slot, k32::kTlsOutOfIndexes);
  EXPECT_EQ(GetLastError(), k32::kErrorNoMoreItems);
  // Valid indexes run from 0 to 1087, so 1088 is the first one out of range.
  EXPECT_FALSE(k32::TlsSetValue(1088, nullptr));
  EXPECT_EQ(GetLastError(), win::kErrorInvalidParameter);
  for (win::Dword used : slots) k32::TlsFree(used);
}

// ---- Code pages ------------------------------------------------------------------------------

struct ToWideCase {
  const char* name;
  uint32_t codePage;
  // In the cases below, 8 turns malformed input from a replacement into a refusal, and 1 is a flag
  // UTF-8 doesn't take.
  win::Dword flags;
  std::string text;
  int32_t length;  // as passed (-1: up to the terminator)
  int32_t room;    // wide characters the target holds (0: ask the size)
  int32_t expectedResult;
  std::u16string expectedWide;  // what the target holds afterwards, when it was given
  win::Dword expectedError;     // when the result is 0
};

class ToWide : public testing::TestWithParam<ToWideCase> {};

TEST_P(ToWide, ConvertsAsWindowsDoes) {
  SKIP_WHERE_WINE_DIFFERS();
  const ToWideCase& c = GetParam();
  // Always 16 characters, whatever room the call is told of; TooSmallATarget claims 2 of them.
  std::u16string target(16, u'#');
  SetLastError(win::kErrorSuccess);

  const int32_t result = k32::MultiByteToWideChar(c.codePage, c.flags, c.text.c_str(), c.length,
                                                  c.room == 0 ? nullptr : target.data(), c.room);

  EXPECT_EQ(result, c.expectedResult);
  if (result == 0) {
    EXPECT_EQ(GetLastError(), c.expectedError);
  } else if (c.room != 0) {
    // Compares just the characters the call counted, since the rest of the target is still filler.
    EXPECT_EQ(target.substr(0, static_cast<size_t>(result)), c.expectedWide);
  }
}

// Results count 16-bit units. SizeQuery: the two bytes of the accented letter become one unit, so
// five letters and the terminator make 6. SurrogatePair: four bytes become two units. The expected
// text of the terminated case is built with a length of 3, as a plain literal would stop at its
// null.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToWide,
    testing::Values(
        ToWideCase{"CountedAscii", 65001, 0, "abc", 3, 16, 3, u"abc", 0},
        ToWideCase{"TerminatedIncludesTheTerminator", 65001, 0, "ab", -1, 16, 3, {u"ab\0", 3}, 0},
        ToWideCase{"SizeQuery", 65001, 0, "h\xc3\xa9llo", -1, 0, 6, u"", 0},
        ToWideCase{"AnsiCodePageIsUtf8", 0, 0, "\xc3\xa9", 2, 16, 1, u"\u00e9", 0},
        ToWideCase{"SurrogatePair", 65001, 0, "\xf0\x9f\x98\x80", 4, 16, 2, u"\U0001F600", 0},
        ToWideCase{"MalformedByteBecomesReplacement", 65001, 0, "a\xff", 2, 16, 2, u"a\ufffd", 0},
        ToWideCase{"MalformedRefusedWhenAsked", 65001, 8, "a\xff", 2, 16, 0, u"", 1113},
        ToWideCase{"TooSmallATarget", 65001, 0, "abcd", 4, 2, 0, u"", 122},
        ToWideCase{"EmptySourceIsInvalid", 65001, 0, "", 0, 16, 0, u"", 87},
        ToWideCase{"FlagsUtf8DoesNotTake", 65001, 1, "a", 1, 16, 0, u"", 1004},
        ToWideCase{"CodePageNotInstalled", 932, 0, "a", 1, 16, 0, u"", 87}),
    testing::PrintToStringParamName());

struct ToNarrowCase {
  const char* name;
  win::Dword flags;
  std::u16string wide;
  // Counted in 16-bit units, so a surrogate pair counts as two; -1 reads up to and including the
  // terminator.
  int32_t length;
  int32_t room;
  // Passes both a default character and a place for the used flag; UTF-8 accepts neither, so the
  // call is refused even for plain text.
  bool withDefaultChar;
  int32_t expectedResult;
  std::string expectedText;
  win::Dword expectedError;
};

class ToNarrow : public testing::TestWithParam<ToNarrowCase> {};

TEST_P(ToNarrow, ConvertsAsWindowsDoes) {
  SKIP_WHERE_WINE_DIFFERS();
  const ToNarrowCase& c = GetParam();
  std::string target(16, '#');
  win::Bool usedDefault = win::kFalse;
  SetLastError(win::kErrorSuccess);

  const int32_t result = k32::WideCharToMultiByte(
      65001, c.flags, c.wide.c_str(), c.length, c.room == 0 ? nullptr : target.data(), c.room,
      c.withDefaultChar ? "?" : nullptr, c.withDefaultChar ? &usedDefault : nullptr);

  EXPECT_EQ(result, c.expectedResult);
  if (result == 0) {
    EXPECT_EQ(GetLastError(), c.expectedError);
  } else if (c.room != 0) {
    EXPECT_EQ(target.substr(0, static_cast<size_t>(result)), c.expectedText);
  }
}

// Results count bytes. Counted: 1 for the h and 2 for the accented letter make 3. SizeQuery: 4 for
// the character and 1 for the terminator make 5. The unpaired surrogate becomes the 3-byte
// replacement character, which with the a makes 4. In TooSmallATarget 3 bytes don't fit in 2, and
// the result is 0, not a partial count.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToNarrow,
    testing::Values(
        ToNarrowCase{"Counted", 0, u"h\u00e9", 2, 16, false, 3, "h\xc3\xa9", 0},
        ToNarrowCase{"TerminatedIncludesTheTerminator", 0, u"ok", -1, 16, false, 3, {"ok\0", 3}, 0},
        ToNarrowCase{"SizeQuery", 0, u"\U0001F600", -1, 0, false, 5, "", 0},
        ToNarrowCase{"UnpairedSurrogateBecomesReplacement", 0, u"a\xd800", 2, 16, false, 4,
                     "a\xef\xbf\xbd", 0},
        ToNarrowCase{"UnpairedSurrogateRefusedWhenAsked", 0x80, u"a\xd800", 2, 16, false, 0, "",
                     1113},
        ToNarrowCase{"DefaultCharacterIsInvalidForUtf8", 0, u"a", 1, 16, true, 0, "", 87},
        ToNarrowCase{"TooSmallATarget", 0, u"abc", 3, 2, false, 0, "", 122}),
    testing::PrintToStringParamName());

TEST(CodePages, AnsiCodePageIsUtf8AndHasNoLeadBytes) {
  SKIP_WHERE_WINE_DIFFERS();
  EXPECT_EQ(k32::GetACP(), 65001u);
  SetLastError(win::kErrorSuccess);
  EXPECT_FALSE(k32::IsDBCSLeadByteEx(0, 0x81));
  // 0xE3 starts a three-byte sequence in UTF-8, but lead bytes in this sense exist only in
  // double-byte code pages, so the answer is still no.
  EXPECT_FALSE(k32::IsDBCSLeadByteEx(65001, 0xE3));
  EXPECT_EQ(GetLastError(), win::kErrorSuccess);
  // Here false means failure, not an answer: the code page isn't installed. Only the last error
  // tells the two apart, which is why it is checked as unchanged before this call.
  EXPECT_FALSE(k32::IsDBCSLeadByteEx(932, 0x81));
  EXPECT_EQ(GetLastError(), win::kErrorInvalidParameter);
}

// ---- Ids, clocks and module handles ---------------------------------------------------------

TEST(ProcessFacts, IdsAreThisProcessesAndEachThreadsOwn) {
  EXPECT_EQ(k32::GetCurrentProcessId(), static_cast<win::Dword>(getpid()));
  // Starts as this thread's id, so the comparison fails unless the other thread stored a different
  // one.
  win::Dword otherThread = k32::GetCurrentThreadId();
  std::thread([&] { otherThread = k32::GetCurrentThreadId(); }).join();
  EXPECT_NE(otherThread, k32::GetCurrentThreadId());
  EXPECT_NE(k32::GetCurrentThreadId(), 0u);
}

TEST(ProcessFacts, ClocksMoveForward) {
  SKIP_WHERE_WINE_DIFFERS();
  k32::LargeInteger frequency = 0;
  ASSERT_TRUE(k32::QueryPerformanceFrequency(&frequency));
  // One tick is 100 ns.
  EXPECT_EQ(frequency, 10'000'000);
  k32::LargeInteger first = 0;
  k32::LargeInteger second = 0;
  const win::Dword tickBefore = k32::GetTickCount();
  ASSERT_TRUE(k32::QueryPerformanceCounter(&first));
  k32::Sleep(15);
  ASSERT_TRUE(k32::QueryPerformanceCounter(&second));
  EXPECT_GT(second, first);
  // Asks for 10 ms after a sleep of 15 because the tick count may advance in coarse steps. The
  // unsigned difference stays right when the counter wraps to 0.
  EXPECT_GE(k32::GetTickCount() - tickBefore, 10u);
}

TEST(ModuleHandles, NamesFindModulesWithoutAddingReferences) {
  const win::Module kernel = LoadLibraryA("kernel32");
  ASSERT_NE(kernel, nullptr);

  // Names match regardless of case, and one without an extension is taken to end in .dll, so both
  // spellings find the same module.
  EXPECT_EQ(k32::GetModuleHandleA("KERNEL32.DLL"), kernel);
  EXPECT_EQ(k32::GetModuleHandleW(u"kernel32"), kernel);
  win::Module program = nullptr;
  // A null name stands for the program itself; the flag keeps this lookup from adding a reference
  // that would have to be released.
  ASSERT_TRUE(GetModuleHandleExA(win::kModuleFlagUnchangedRefcount, nullptr, &program));
  EXPECT_EQ(k32::GetModuleHandleA(nullptr), program);
  SetLastError(win::kErrorSuccess);
  // Asking for a handle never loads a module, so a name that isn't loaded gives null.
  EXPECT_EQ(k32::GetModuleHandleW(u"libgcc_s_dw2-1.dll"), nullptr);
  EXPECT_EQ(GetLastError(), win::kErrorModNotFound);
}

}  // namespace
