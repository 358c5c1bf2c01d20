// The host functions' entries check how they were called: each wrong call
// below is made the way a faulty plug-in would make it, and must be named.
#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "host_sim/calls/call_sites.h"
#include "host_sim/calls/host_entry.h"
#include "tests/hostsim/hostsim_test_support.h"

namespace hostsim_test {
namespace {

// An executable page of our own for hand-assembled bodies and their entries.
class CodePage {
 public:
  CodePage()
      : page_(mmap(nullptr, 0x1000, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0)) {}
  ~CodePage() { munmap(page_, 0x1000); }
  uint32_t base() const { return Address(page_); }

 private:
  void* page_;
};

// ---- Wrong calls from compiled code ---------------------------------------
//
// A caller that gets the stack wrong leaves ESP off after the call; these keep
// a frame pointer so their own return does not depend on it.
#define WRONG_CALLER __attribute__((noinline, optimize("no-omit-frame-pointer")))

// Where a wrong caller's branch leads, so the call's result is tested by a jump.
__attribute__((noinline)) void Noted() {
  asm volatile("");
}

using WaterThreeWordsFn = uint8_t(CC_CDECL*)(float, float, float);
WRONG_CALLER void WaterWithThreeWords(const hostsim::TitleTables& t) {
  At<WaterThreeWordsFn>(t.waterLevelAt)(1, 2, 3);
}

using WaterStdcallFn = uint8_t(CC_STDCALL*)(float, float, float, float*);
WRONG_CALLER void WaterAsStdcall(const hostsim::TitleTables& t) {
  float level = 0;
  if (At<WaterStdcallFn>(t.waterLevelAt)(1, 2, 3, &level) != 0) Noted();
}

using PadAxisFn = int16_t(CC_THISCALL*)(void*);
WRONG_CALLER void SteerOnAnotherObject(const hostsim::TitleTables& t) {
  At<PadAxisFn>(t.padSteer)(reinterpret_cast<void*>(0x12345678));
}

WRONG_CALLER void QueryOnAnotherObject(const hostsim::TitleTables& t) {
  using QueryFn = uint8_t(CC_THISCALL*)(void*);
  At<QueryFn>(t.padQuery[0])(HostImage::At(t.pad + 4));
}

using TurretTwoWordsFn = void(CC_THISCALL*)(void*, uint32_t, uint32_t);
WRONG_CALLER void TurretWithTwoWords(const hostsim::TitleTables& t) {
  At<TurretTwoWordsFn>(t.notifyTurret)(HostImage::At(t.turretNotifyTarget), 1, 2);
}

// A caller routine that removes the three words itself after the call.
void TurretAsFreeFunction(const hostsim::TitleTables& t) {
  CodePage page;
  hostsim::CodeWriter code(page.base());
  const hostsim::HostCaller caller = hostsim::EmitCaller(
      code, "turret call", page.base() + 0x800, t.notifyTurret, hostsim::CallForm::Cdecl, 3);
  EXPECT_EQ(hostsim::RunCaller(caller, t.turretNotifyTarget, {1, 2, 0}).stackDelta, 12)
      << "the host removed its three words and the caller again";
}

struct WrongCall {
  const char* name;
  std::function<void(const hostsim::TitleTables&)> call;
  // The messages the call must give (each a whole message, "%08X" for the
  // host address `object` names).
  std::vector<std::string> messages;
  enum Object { None, Pad, Turret } object = None;
};

const WrongCall kWrongCalls[] = {
    {"water query with three words",
     WaterWithThreeWords,
     {"HostWaterLevelAt: called with 3 argument words, takes 4"}},
    {"water query as stdcall",
     WaterAsStdcall,
     {"HostWaterLevelAt: the caller expects the host to remove the argument words; a free "
      "function leaves them to the caller"}},
    {"steering stick on another object",
     SteerOnAnotherObject,
     {"HostPadSteerAxis: object 0x12345678 is not the pad 0x%08X"},
     WrongCall::Pad},
    {"look control on another object",
     QueryOnAnotherObject,
     {"HostPadButtonQuery1: object 0x%08X is not the pad 0x%08X"},
     WrongCall::Pad},
    {"turret notification with two words",
     TurretWithTwoWords,
     {"HostNotifyTurretTurn: called with 2 argument words, takes 3"}},
    {"turret notification as a free function",
     TurretAsFreeFunction,
     {"HostNotifyTurretTurn: the caller removes the argument words itself; a member function "
      "removes its own 3"}},
};

// A message with the object addresses filled in.
std::string Expected(const std::string& format, const WrongCall& c, const hostsim::TitleTables& t) {
  char text[256];
  if (c.object == WrongCall::Pad && format.find("HostPadButtonQuery1") == 0) {
    std::snprintf(text, sizeof text, format.c_str(), t.pad + 4, t.pad);
  } else {
    std::snprintf(text, sizeof text, format.c_str(), t.pad);
  }
  return c.object == WrongCall::None ? format : std::string(text);
}

class WrongCalls : public TitleTest {};

TEST_P(WrongCalls, AreNamedWithTheFunctionAndTheFault) {
  for (const WrongCall& c : kWrongCalls) {
    SCOPED_TRACE(c.name);
    hostsim::Host().calls.clear();
    c.call(tables());
    const std::vector<std::string> problems = TakeProblems();
    for (const std::string& message : c.messages) {
      const std::string expected = Expected(message, c, tables());
      EXPECT_NE(std::find(problems.begin(), problems.end(), expected), problems.end())
          << "missing: " << expected
          << "\nfirst seen: " << (problems.empty() ? "none" : problems[0]);
    }
    ASSERT_FALSE(calls().empty());
    EXPECT_FALSE(calls().back().problems.empty()) << "the call's record shows its problems";
  }
}

// The same functions called rightly give no message (the fixture fails on any).
TEST_P(WrongCalls, RightCallsGiveNone) {
  float level = 0;
  At<WaterLevelAtFn>(tables().waterLevelAt)(1, 2, 3, &level);
  At<PadAxisFn>(tables().padSteer)(HostImage::At(tables().pad));
  At<NotifyTurretFn>(tables().notifyTurret)(HostImage::At(tables().turretNotifyTarget), 1, 2, 0.5f);
  ASSERT_EQ(calls().size(), 3u);
  for (const hostsim::HostCall& call : calls()) EXPECT_TRUE(call.problems.empty()) << call.name;
}

INSTANTIATE_TEST_SUITE_P(Titles, WrongCalls, ::testing::Values(HostKind::Title3, HostKind::TitleV),
                         TitleName);

// ---- The body's side: registers and stack ----------------------------------

struct BodyCase {
  const char* name;
  std::vector<uint8_t> body;
  hostsim::HostForm form;
  int words;
  const char* message;  // the start of the message, or null for none
};

const BodyCase kBodyCases[] = {
    {"a body that keeps the registers",
     {0xB8, 0x07, 0, 0, 0, 0xC3},
     hostsim::HostForm::Free,
     0,
     nullptr},
    {"a body that changes EBX",
     {0xBB, 0xDE, 0xC0, 0xAD, 0x0B, 0xC3},
     hostsim::HostForm::Free,
     0,
     "HostTestFunction: EBX changed across the call (0x"},
    {"a body that changes ESI",
     {0xBE, 0xDE, 0xC0, 0xAD, 0x0B, 0xC3},
     hostsim::HostForm::Free,
     0,
     "HostTestFunction: ESI changed across the call (0x"},
    {"a body that changes EDI",
     {0xBF, 0xDE, 0xC0, 0xAD, 0x0B, 0xC3},
     hostsim::HostForm::Free,
     0,
     "HostTestFunction: EDI changed across the call (0x"},
    {"a body that changes EBP",
     {0xBD, 0xDE, 0xC0, 0xAD, 0x0B, 0xC3},
     hostsim::HostForm::Free,
     0,
     "HostTestFunction: EBP changed across the call (0x"},
    {"a free body that removes a word",
     {0xC2, 0x04, 0x00},
     hostsim::HostForm::Free,
     1,
     "HostTestFunction: the host's body left ESP 4 bytes off its call form"},
    {"a member body that leaves its word",
     {0xC3},
     hostsim::HostForm::Member,
     1,
     "HostTestFunction: the host's body left ESP -4 bytes off its call form"},
};

// Calls an entry as its form says, with one argument word when it takes one.
uint32_t CallEntry(uint32_t entry, hostsim::HostForm form, int words) {
  if (form == hostsim::HostForm::Member) {
    return At<uint32_t(CC_THISCALL*)(void*, uint32_t)>(entry)(reinterpret_cast<void*>(0x1000), 5);
  }
  if (words == 1) return At<uint32_t(CC_CDECL*)(uint32_t)>(entry)(5);
  return At<uint32_t(CC_CDECL*)()>(entry)();
}

TEST(HostEntryBody, ChecksTheRegistersAndTheStackItLeaves) {
  for (const BodyCase& c : kBodyCases) {
    SCOPED_TRACE(c.name);
    CodePage page;
    std::copy(c.body.begin(), c.body.end(), HostImage::At(page.base()));
    hostsim::CodeWriter code(page.base() + 0x100);
    const uint32_t entry =
        hostsim::EmitHostEntry(code, {"HostTestFunction", c.form, c.words, 0, "", page.base()});
    const uint32_t result = CallEntry(entry, c.form, c.words);
    std::vector<std::string> problems;
    problems.swap(hostsim::Host().callProblems);
    if (c.message == nullptr) {
      EXPECT_TRUE(problems.empty()) << problems.front();
      EXPECT_EQ(result, 7u) << "the entry returns the body's result";
      continue;
    }
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].rfind(c.message, 0), 0u) << problems[0];
    if (c.body[0] != 0xC2 && c.body[0] != 0xC3) {
      EXPECT_NE(problems[0].find("then 0x0BADC0DE)"), std::string::npos) << problems[0];
    }
  }
  hostsim::ForgetHostEntries();
}

}  // namespace
}  // namespace hostsim_test
