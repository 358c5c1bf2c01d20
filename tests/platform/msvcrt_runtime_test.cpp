// msvcrt's runtime: start-up tables, its exit list, locks, the "C" locale, the heap, fatal
// exits, and math functions reporting domain errors through the user's matherr handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/services.h"
#include "tests/test_case_name.h"

namespace {

using test_support::PrintTo;

namespace crt = services::msvcrt;

// A global log, because the callbacks take no argument through which to reach a test's own.
// Entries stay from one test to the next, so both tests that use it clear it first.
std::vector<int> calls;

void First() {
  calls.push_back(1);
}
void Second() {
  calls.push_back(2);
}
// _onexit takes functions that return int, unlike the void ones given to atexit.
int OnexitThree() {
  calls.push_back(3);
  return 0;
}

TEST(MsvcrtRuntime, InittermCallsEachEntryInOrderSkippingNulls) {
  calls.clear();
  // The null stands in the middle to show that it is stepped over and does not end the walk. First
  // appears twice because a repeated entry runs each time.
  crt::Function table[] = {&First, nullptr, &Second, &First};

  // The end pointer is one past the last entry.
  crt::_initterm(table, table + 4);

  EXPECT_EQ(calls, (std::vector<int>{1, 2, 1}));
}

TEST(MsvcrtRuntime, ExitListRunsLatestFirstOnceWhenMsvcrtUnloads) {
  calls.clear();
  EXPECT_EQ(crt::atexit(&First), 0);
  // On success _onexit answers with the function itself, where atexit answers 0. Both add to one
  // list: registered as 1, 3, 2, it runs as 2, 3, 1.
  EXPECT_EQ(crt::_onexit(&OnexitThree), &OnexitThree);
  EXPECT_EQ(crt::atexit(&Second), 0);
  EXPECT_TRUE(calls.empty());

  crt::RunExitProcessing();
  // The second run must find nothing left; if entries stayed listed, the log would hold six
  // numbers instead of three.
  crt::RunExitProcessing();

  EXPECT_EQ(calls, (std::vector<int>{2, 3, 1}));
}

TEST(MsvcrtRuntime, LocksAreRecursiveAndHeldUntilTheLastUnlock) {
  crt::_lock(8);
  crt::_lock(8);  // a second take by the same thread does not wait
  // Two takes and one release leave the lock held once, so the other thread must still wait.
  crt::_unlock(8);
  std::atomic<bool> released{false};
  bool sawRelease = false;
  // sawRelease can be a plain bool because it is read after join, which orders the two threads;
  // released is read and written while both run, so it is atomic.
  std::thread other([&] {
    crt::_lock(8);
    sawRelease = released.load();
    crt::_unlock(8);
  });
  // Gives the other thread time to reach its _lock. If the lock had been given up too early, that
  // thread would then get it while released is still false. A slow start cannot make the test
  // fail, it just makes the check weaker.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Must come before the unlock, otherwise the other thread could take the lock and still read
  // false.
  released = true;
  crt::_unlock(8);
  other.join();
  EXPECT_TRUE(sawRelease) << "the other thread got the lock before its holder's last unlock";
}

TEST(MsvcrtRuntime, FatalErrorsEndTheProcessAsMsvcrtDoes) {
  // EXPECT_EXIT runs the call in a child process, so the test program itself goes on, and matches
  // the text against the child's stderr. The argument 17 appears there as R6017.
  EXPECT_EXIT(crt::_amsg_exit(17), testing::ExitedWithCode(255), "runtime error R6017");
  EXPECT_EXIT(crt::abort(), testing::KilledBySignal(SIGABRT), "terminate it in an unusual way");
}

// ---- The "C" locale --------------------------------------------------------------------------

struct LocaleCase {
  const char* name;
  int category;
  const char* requested;  // null: a query
  const char* expected;   // null: refused
};

class MsvcrtSetlocale : public testing::TestWithParam<LocaleCase> {};

TEST_P(MsvcrtSetlocale, KnowsOnlyTheCLocale) {
  // The category is checked before the request: -1 is refused even for a query, and 6 even for
  // "C". An empty name asks for the user's default and gets "C" as well.
  const char* result = crt::setlocale(GetParam().category, GetParam().requested);
  if (GetParam().expected == nullptr) {
    EXPECT_EQ(result, nullptr);
  } else {
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(result, GetParam().expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, MsvcrtSetlocale,
    testing::Values(LocaleCase{"QueryAll", 0, nullptr, "C"}, LocaleCase{"SetAllToC", 0, "C", "C"},
                    LocaleCase{"UsersDefaultIsC", 4, "", "C"},
                    LocaleCase{"OtherLocaleRefused", 2, "German_Germany", nullptr},
                    LocaleCase{"CategoryBeyondTimeRefused", 6, "C", nullptr},
                    LocaleCase{"NegativeCategoryRefused", -1, nullptr, nullptr}),
    testing::PrintToStringParamName());

TEST(MsvcrtLocale, ConventionsAreTheCLocales) {
  const crt::LocaleConventions* conventions = crt::localeconv();
  EXPECT_STREQ(conventions->decimalPoint, ".");
  EXPECT_STREQ(conventions->thousandsSep, "");
  EXPECT_STREQ(conventions->currencySymbol, "");
  // CHAR_MAX is how C says that a numeric convention is not available in the locale.
  EXPECT_EQ(conventions->fracDigits, CHAR_MAX);
  EXPECT_EQ(conventions->nSignPosn, CHAR_MAX);
  EXPECT_EQ(crt::mbCurMax, 1);
  // The function hands out the address of the variable, so both ways of reading the value agree.
  EXPECT_EQ(crt::___mb_cur_max_func(), &crt::mbCurMax);
}

// ---- The heap --------------------------------------------------------------------------------

TEST(MsvcrtHeap, AllocatesZeroesResizesAndFrees) {
  auto* block = static_cast<char*>(crt::malloc(8));
  ASSERT_NE(block, nullptr);
  // Seven digits and the NUL fill the 8 bytes exactly.
  std::memcpy(block, "1234567", 8);
  // Growing this far may move the block, so the old pointer is replaced and the text is checked
  // again through the new one.
  block = static_cast<char*>(crt::realloc(block, 4096));
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(block, "1234567");
  auto* zeroes = static_cast<uint8_t*>(crt::calloc(16, 4));
  ASSERT_NE(zeroes, nullptr);
  EXPECT_EQ(std::count(zeroes, zeroes + 64, 0), 64);
  // The null result means that the block is gone, so it is not passed to free below.
  EXPECT_EQ(crt::realloc(block, 0), nullptr) << "realloc to 0 frees the block";
  crt::free(zeroes);
  crt::free(nullptr);
}

TEST(MsvcrtHeap, FailureSetsEnomem) {
  *crt::_errno() = 0;
  // 0x40000000 * 16 is 2^34, which wraps to 0 in 32 bits. The product has to be refused, not
  // allocated at its wrapped size.
  EXPECT_EQ(crt::calloc(0x40000000, 16), nullptr);
  EXPECT_EQ(*crt::_errno(), crt::kEnomem);
}

// ---- Math --------------------------------------------------------------------------------------

// What the handler saw, and what it answers.
crt::MathException seen;
// Sets both what RecordingHandler returns and whether it replaces the result: any non-zero value
// does both. A global, as the handler receives nothing but the exception.
int handlerAnswer = 0;

int CC_CDECL RecordingHandler(crt::MathException* exception) {
  // Copied before retval is changed, so seen holds the error as the math function reported it.
  seen = *exception;
  // The name gets its own copy, so the test can read it after the call whatever becomes of the
  // original text.
  seen.name = exception->name != nullptr ? strdup(exception->name) : nullptr;
  if (handlerAnswer != 0) exception->retval = 7.0;
  return handlerAnswer;
}

struct DomainCase {
  const char* name;
  double (*function)(double);
  double argument;
  const char* expectedName;
};

class MathDomainError : public testing::TestWithParam<DomainCase> {
 protected:
  // The handler outlives the test that sets it, so it is removed here, which also covers a test
  // that an ASSERT ends early.
  void TearDown() override { crt::__setusermatherr(nullptr); }
};

TEST_P(MathDomainError, WithoutAHandlerSetsEdomAndAnswersIndefinite) {
  crt::__setusermatherr(nullptr);
  *crt::_errno() = 0;

  const double result = GetParam().function(GetParam().argument);

  uint64_t bits = 0;
  // A NaN compares unequal even to itself, so the bits are compared; that checks the sign too.
  std::memcpy(&bits, &result, sizeof bits);
  EXPECT_EQ(bits, 0xFFF8000000000000ull);
  EXPECT_EQ(*crt::_errno(), crt::kEdom);
}

TEST_P(MathDomainError, HandlerSeesTheErrorAndMayReplaceTheResult) {
  crt::__setusermatherr(&RecordingHandler);
  seen = {};
  handlerAnswer = 1;
  *crt::_errno() = 0;

  const double result = GetParam().function(GetParam().argument);

  // 7.0 is what the handler stored in retval, so the function must return that field after the
  // handler has run and not its own NaN.
  EXPECT_EQ(result, 7.0);
  EXPECT_EQ(*crt::_errno(), 0) << "a handler that answers non-zero settles the error";
  EXPECT_EQ(seen.type, crt::kMathDomain);
  ASSERT_NE(seen.name, nullptr);
  EXPECT_STREQ(seen.name, GetParam().expectedName);
  EXPECT_EQ(seen.arg1, GetParam().argument);
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(Functions, MathDomainError,
                         testing::Values(DomainCase{"AsinAboveOne", crt::asin, 2.0, "asin"},
                                         DomainCase{"AcosBelowMinusOne", crt::acos, -1.5, "acos"},
                                         DomainCase{"SqrtOfNegative", crt::sqrt, -4.0, "sqrt"},
                                         DomainCase{"SinOfInfinity", crt::sin, kInfinity, "sin"},
                                         DomainCase{"CosOfInfinity", crt::cos, -kInfinity, "cos"},
                                         DomainCase{"TanOfInfinity", crt::tan, kInfinity, "tan"}),
                         testing::PrintToStringParamName());

struct ValueCase {
  const char* name;
  double (*function)(double);
  double (*linuxFunction)(double);
  double argument;
};

class MathValue : public testing::TestWithParam<ValueCase> {};

// Equality is exact, without a tolerance: the result must be the very value that the host's
// library gives.
TEST_P(MathValue, IsTheLinuxLibrarysWithoutAnError) {
  *crt::_errno() = 0;
  EXPECT_EQ(GetParam().function(GetParam().argument),
            GetParam().linuxFunction(GetParam().argument));
  EXPECT_EQ(*crt::_errno(), 0);
}

// Two cases sit on the edge of a domain: 1.0 is still valid for asin, and -0.0 does not count as
// negative for sqrt, so neither may set errno.
INSTANTIATE_TEST_SUITE_P(Functions, MathValue,
                         testing::Values(ValueCase{"Asin", crt::asin, ::asin, 0.5},
                                         ValueCase{"AsinOfOne", crt::asin, ::asin, 1.0},
                                         ValueCase{"Acos", crt::acos, ::acos, -0.25},
                                         ValueCase{"Atan", crt::atan, ::atan, 3.0},
                                         ValueCase{"Sin", crt::sin, ::sin, 1.0},
                                         ValueCase{"Cos", crt::cos, ::cos, 2.0},
                                         ValueCase{"Tan", crt::tan, ::tan, 0.7},
                                         ValueCase{"Sqrt", crt::sqrt, ::sqrt, 2.0},
                                         ValueCase{"SqrtOfNegativeZero", crt::sqrt, ::sqrt, -0.0},
                                         ValueCase{"Floor", crt::floor, ::floor, -1.5},
                                         ValueCase{"Ceil", crt::ceil, ::ceil, -1.5},
                                         ValueCase{"Fabs", crt::fabs, ::fabs, -3.25}),
                         testing::PrintToStringParamName());

TEST(MathValue, Atan2IsTheLinuxLibrarys) {
  // With y positive and x negative the angle lies in the second quadrant, which shows that the
  // arguments are not swapped and that their signs are kept.
  EXPECT_EQ(crt::atan2(1.0, -2.0), ::atan2(1.0, -2.0));
  EXPECT_EQ(crt::atan2(0.0, 0.0), 0.0);
}

TEST(MathValue, NanArgumentPassesThroughWithoutAnError) {
  *crt::_errno() = 0;
  // A NaN argument is not a domain error: the answer is NaN too, but errno stays 0, unlike with
  // asin(2.0).
  EXPECT_TRUE(std::isnan(crt::asin(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_EQ(*crt::_errno(), 0);
}

}  // namespace
