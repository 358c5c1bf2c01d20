// The number of argument words each host function records, for calls from
// compiled code (built like the plug-in: GCC -O2, pushes with alignment
// padding, floats stored below ESP) and from the simulator's caller routines.
#include <sys/mman.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "host_sim/calls/call_sites.h"
#include "host_sim/calls/caller_words.h"
#include "host_sim/calls/function_starts.h"
#include "host_sim/calls/x86_decoding.h"
#include "host_sim/core/world.h"
#include "tests/hostsim/hostsim_test_support.h"
#include "tests/test_case_name.h"

namespace hostsim_test {
namespace {

using test_support::PrintTo;

// ---- Compiled callers -----------------------------------------------------

// Each calls a host function through its address the way a plug-in's thunk
// does, with the argument list the name says.
__attribute__((noinline)) void LineOfSight11(const hostsim::TitleTables& t, uint32_t slow) {
  const float from[3] = {0, 0, 1}, to[3] = {0, 20, 1};
  uint8_t record[hostsim::kHitRecordSize];
  void* entity = nullptr;
  At<LineOfSight11Fn>(t.lineOfSight)(from, to, record, &entity, 1, slow, 0, 1, 0, 1, 0);
}

__attribute__((noinline)) void LineOfSight12(const hostsim::TitleTables& t, uint32_t slow) {
  const float from[3] = {0, 0, 1}, to[3] = {0, 20, 1};
  uint8_t record[hostsim::kHitRecordSize];
  void* entity = nullptr;
  At<LineOfSight12Fn>(t.lineOfSight)(from, to, record, &entity, 1, slow, 0, 1, 0, 1, 0, 1);
}

// Sphere tests in a loop with computed centres, like the near-plane search.
__attribute__((noinline)) void SphereLoop(const hostsim::TitleTables& t, const float* source,
                                          const float* front, float near) {
  for (int i = 0; i < 2; ++i) {
    const float c[3] = {source[0] + front[0] * near, source[1] + front[1] * near,
                        source[2] + front[2] * near};
    At<SphereTestFn>(t.sphereTest)(c[0], c[1], c[2], near * 0.5f, 0, 1, 1, 0, 1, 0, 0);
    near *= 0.5f;
  }
}

__attribute__((noinline)) void WaterQuery(const hostsim::TitleTables& t, const float* at) {
  float level = -6000.0f;
  At<WaterLevelAtFn>(t.waterLevelAt)(at[0], at[1], at[2], &level);
}

__attribute__((noinline)) void SetNearClipOn(const hostsim::TitleTables& t, float distance) {
  At<SetNearClipFn>(t.setNearClip)(HostImage::At(HostImage::kRenderCamera), distance * 0.5f);
}

__attribute__((noinline)) void NotifyTurret(const hostsim::TitleTables& t, uint32_t key,
                                            float amount) {
  At<NotifyTurretFn>(t.notifyTurret)(HostImage::At(t.turretNotifyTarget), key, 26, amount);
}

__attribute__((noinline)) void AttachAndUpdate(const hostsim::TitleTables& t) {
  alignas(16) uint8_t wrapper[hostsim::kMatrixWrapperSize] = {};
  uint8_t matrix[hostsim::kHostMatrixSize] = {};
  At<MatrixAttachFn>(t.matrixAttach)(wrapper, matrix, 0);
  At<MatrixUpdateFn>(t.matrixUpdate)(wrapper);
}

struct CompiledCase {
  const char* name;
  std::function<void(const hostsim::TitleTables&)> call;
  const char* function;  // the last host function the call reaches
  int words;
};

const float kSource[3] = {1, 2, 3};
const float kFront[3] = {0, 1, 0};

const CompiledCase kCompiledCases[] = {
    {"line test, 11 words", [](auto& t) { LineOfSight11(t, 1); }, "HostLineOfSight", 11},
    {"line test, 12 words", [](auto& t) { LineOfSight12(t, 0); }, "HostLineOfSight", 12},
    {"sphere test in a loop", [](auto& t) { SphereLoop(t, kSource, kFront, 0.9f); },
     "HostSphereTest", 11},
    {"water query", [](auto& t) { WaterQuery(t, kSource); }, "HostWaterLevelAt", 4},
    {"near-clip setter", [](auto& t) { SetNearClipOn(t, 0.7f); }, "HostSetCameraNearClip", 2},
    {"turret notification", [](auto& t) { NotifyTurret(t, 77, 0.015f); }, "HostNotifyTurretTurn",
     3},
    {"matrix update after attach", [](auto& t) { AttachAndUpdate(t); }, "HostMatrixUpdate", 0},
};

class CompiledCallers : public TitleTest {};

TEST_P(CompiledCallers, RecordExactlyTheWordsPushed) {
  for (const CompiledCase& c : kCompiledCases) {
    SCOPED_TRACE(c.name);
    hostsim::Host().calls.clear();
    c.call(tables());
    ASSERT_FALSE(calls().empty());
    for (const hostsim::HostCall& call : calls()) {
      if (call.name == c.function) {
        EXPECT_EQ(call.argWords, c.words);
      }
    }
    EXPECT_EQ(calls().back().name, c.function);
  }
  // The line test takes the running title's words: the other count is a wrong call.
  EXPECT_EQ(TakeProblems(),
            (std::vector<std::string>{
                title3() ? "HostLineOfSight: called with 12 argument words, takes 11"
                         : "HostLineOfSight: called with 11 argument words, takes 12"}));
}

TEST_P(CompiledCallers, MatrixAttachRecordsItsTwoWords) {
  AttachAndUpdate(tables());
  ASSERT_EQ(calls().size(), 2u);
  EXPECT_EQ(calls()[0].name, "HostMatrixAttach");
  EXPECT_EQ(calls()[0].argWords, 2);
}

// The host reads the words its own title takes, and keeps what the caller
// pushed beyond them, so a title mismatch shows in both numbers.
TEST_P(CompiledCallers, LineTestKeepsTheTitlesWordsAndTheCount) {
  const std::size_t taken = title3() ? 11 : 12;
  LineOfSight11(tables(), 1);
  LineOfSight12(tables(), 1);
  ASSERT_EQ(calls().size(), 2u);
  EXPECT_EQ(calls()[0].argWords, 11);
  EXPECT_EQ(calls()[0].args.size(), taken);
  EXPECT_EQ(calls()[1].argWords, 12);
  EXPECT_EQ(calls()[1].args.size(), 12u);
  const std::vector<uint32_t> flags(calls()[1].args.begin() + 4, calls()[1].args.end());
  EXPECT_EQ(flags, (std::vector<uint32_t>{1, 1, 0, 1, 0, 1, 0, 1}));
  const std::size_t wrong = title3() ? 1 : 0;
  EXPECT_EQ(calls()[wrong].problems.size(), 1u);
  EXPECT_TRUE(calls()[1 - wrong].problems.empty());
  EXPECT_EQ(TakeProblems().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Titles, CompiledCallers,
                         ::testing::Values(HostKind::Title3, HostKind::TitleV), TitleName);

// ---- The simulator's caller routines ----------------------------------------

// A page of our own for caller routines (outside the image, without unwind tables).
class RoutinePage {
 public:
  RoutinePage()
      : page_(mmap(nullptr, 0x1000, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0)) {}
  ~RoutinePage() { munmap(page_, 0x1000); }
  uint32_t base() const { return Address(page_); }

 private:
  void* page_;
};

class CallerRoutines : public TitleTest {};

// Runs a caller routine for the line test with `words` argument words.
void RunLineTest(const hostsim::TitleTables& t, uint32_t base, int words) {
  hostsim::CodeWriter code(base);
  const hostsim::HostCaller caller = hostsim::EmitCaller(
      code, "line test", base + 0x800, t.lineOfSight, hostsim::CallForm::Cdecl, words);
  static const float from[3] = {0, 0, 1}, to[3] = {0, 20, 1};
  static uint8_t record[hostsim::kHitRecordSize];
  static void* entity;
  std::vector<uint32_t> args = {Address(from), Address(to), Address(record), Address(&entity)};
  args.resize(words, 1);
  EXPECT_EQ(hostsim::RunCaller(caller, 0, args).stackDelta, 0);
}

TEST_P(CallerRoutines, LineTestCountsTheRoutinesCleanUp) {
  RoutinePage page;
  for (int words : {11, 12}) {
    SCOPED_TRACE(words);
    hostsim::Host().calls.clear();
    RunLineTest(tables(), page.base(), words);
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].argWords, words);
  }
  EXPECT_EQ(TakeProblems().size(), 1u) << "the count the title does not take";
}

INSTANTIATE_TEST_SUITE_P(Titles, CallerRoutines,
                         ::testing::Values(HostKind::Title3, HostKind::TitleV), TitleName);

// ---- Hand-assembled callers of both compilers ------------------------------

// A caller's code up to and including its call, and what follows the call.
struct ReadingCase {
  const char* name;
  std::vector<uint8_t> toCall;
  std::vector<uint8_t> afterCall;
  int words;
  hostsim::Removal removal;
};

std::string ReadingName(const ::testing::TestParamInfo<ReadingCase>& info) {
  std::string name;
  for (const char* at = info.param.name; *at != '\0'; ++at) {
    if (std::isalnum(static_cast<unsigned char>(*at))) name += *at;
  }
  return name;
}

// Joins byte lists.
std::vector<uint8_t> Code(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> code;
  for (const std::vector<uint8_t>& part : parts) code.insert(code.end(), part.begin(), part.end());
  return code;
}

// GCC for Linux: push ebp; mov ebp, esp; sub esp, 0x18 (its locals). MinGW's
// prologue reserves its argument area too: sub esp, 0x28.
const std::vector<uint8_t> kGccPrologue = {0x55, 0x89, 0xE5, 0x83, 0xEC, 0x18};
const std::vector<uint8_t> kMingwPrologue = {0x55, 0x89, 0xE5, 0x83, 0xEC, 0x28};
// MinGW realigning the stack first: lea ecx, [esp+4]; and esp, -16; push [ecx-4];
// push ebp; mov ebp, esp; push ecx; sub esp, 0x100.
const std::vector<uint8_t> kMingwRealigned = {0x8D, 0x4C, 0x24, 0x04, 0x83, 0xE4, 0xF0,
                                              0xFF, 0x71, 0xFC, 0x55, 0x89, 0xE5, 0x51,
                                              0x81, 0xEC, 0x00, 0x01, 0x00, 0x00};
const std::vector<uint8_t> kCall = {0xE8, 0x00, 0x00, 0x00, 0x00};
const std::vector<uint8_t> kPushEax = {0x50};
const std::vector<uint8_t> kLeaveRet = {0xC9, 0xC3};
// mov [esp+k], eax
std::vector<uint8_t> StoreEaxAt(uint8_t k) {
  if (k == 0) return {0x89, 0x04, 0x24};
  return {0x89, 0x44, 0x24, k};
}
// The line test's eleven words, stored from the last to the first.
std::vector<uint8_t> ElevenStores() {
  std::vector<uint8_t> code;
  for (int k = 40; k >= 0; k -= 4) {
    const std::vector<uint8_t> store = StoreEaxAt(static_cast<uint8_t>(k));
    code.insert(code.end(), store.begin(), store.end());
  }
  return code;
}

using hostsim::Removal;
const ReadingCase kReadingCases[] = {
    {"GCC pushes four words and removes them",
     Code({kGccPrologue, kPushEax, kPushEax, kPushEax, kPushEax, kCall}),
     Code({{0x83, 0xC4, 0x10}, kLeaveRet}), 4, Removal::ByCaller},
    {"GCC pads two words for a member and releases only the padding",
     Code({kGccPrologue, {0x83, 0xEC, 0x08, 0x6A, 0x00}, kPushEax, kCall}),
     Code({{0x58, 0x5A}, kLeaveRet}), 2, Removal::ByCallee},
    {"GCC pushes four words and branches as if the callee removed them",
     Code({kGccPrologue, kPushEax, kPushEax, kPushEax, kPushEax, kCall}),
     Code({{0x84, 0xC0, 0x74, 0x00}, kLeaveRet}), 4, Removal::ByCallee},
    {"GCC pushes two words and stores two floats below them",
     Code({kGccPrologue,
           kPushEax,
           kPushEax,
           {0x83, 0xEC, 0x08},
           {0xF3, 0x0F, 0x11, 0x44, 0x24, 0x04},
           {0xF3, 0x0F, 0x11, 0x04, 0x24},
           kCall}),
     Code({{0x83, 0xC4, 0x10}, kLeaveRet}), 4, Removal::ByCaller},
    {"MinGW stores four words and goes on using the area",
     Code({kMingwPrologue,
           {0xC7, 0x44, 0x24, 0x0C, 0, 0, 0, 0},
           {0xF3, 0x0F, 0x11, 0x44, 0x24, 0x08},
           StoreEaxAt(4),
           StoreEaxAt(0),
           kCall}),
     Code({{0xC7, 0x04, 0x24, 1, 0, 0, 0}, kLeaveRet}), 4, Removal::ByCaller},
    {"MinGW stores four words and reserves them again after the call",
     Code({kMingwPrologue, StoreEaxAt(12), StoreEaxAt(8), StoreEaxAt(4), StoreEaxAt(0), kCall}),
     Code({{0x83, 0xEC, 0x10}, kLeaveRet}), 4, Removal::ByCallee},
    {"MinGW stores the line tests eleven words in a realigned frame",
     Code({kMingwRealigned, ElevenStores(), kCall}), Code({{0x85, 0xC0, 0x74, 0x00}, kLeaveRet}),
     11, Removal::Unknown},
    {"MinGW reads back past a conditional jump that leads elsewhere",
     Code({kMingwPrologue, StoreEaxAt(4), {0x75, 0x40}, StoreEaxAt(0), kCall}), kLeaveRet, 2,
     Removal::Unknown},
    {"MinGW cannot read words another path joins",
     Code({kMingwPrologue, StoreEaxAt(4), {0x75, 0x00}, StoreEaxAt(0), kCall}), kLeaveRet, -1,
     Removal::Unknown},
    {"GCC cannot read a call another path jumps to",
     Code({kGccPrologue, {0x74, 0x02}, kPushEax, kPushEax, kCall}),
     Code({{0x83, 0xC4, 0x10}, kLeaveRet}), -1, Removal::Unknown},
    {"MinGW cannot read a call reached by a jump",
     Code({kMingwPrologue, StoreEaxAt(4), {0xEB, 0x00}, StoreEaxAt(0), kCall}), kLeaveRet, -1,
     Removal::Unknown},
    {"MinGW counts only the words written since the previous call",
     Code({kMingwPrologue, StoreEaxAt(8), StoreEaxAt(4), kCall, StoreEaxAt(0), kCall}), kLeaveRet,
     1, Removal::Unknown},
    {"MinGW takes no local beyond a gap for an argument",
     Code({kMingwPrologue, StoreEaxAt(16), StoreEaxAt(4), StoreEaxAt(0), kCall}), kLeaveRet, 2,
     Removal::Unknown},
};

class HandAssembledCallers : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(HandAssembledCallers, ReadTheWordsAndWhoRemovesThem) {
  const ReadingCase& c = GetParam();
  std::vector<uint8_t> code = Code({c.toCall, c.afterCall, std::vector<uint8_t>(16, 0x90)});
  const uint32_t start = Address(code.data());
  const hostsim::CallReading reading = hostsim::ReadCallInFunction(
      start, start + static_cast<uint32_t>(c.toCall.size() + c.afterCall.size()),
      start + static_cast<uint32_t>(c.toCall.size()));
  EXPECT_EQ(reading.words, c.words);
  EXPECT_EQ(reading.removal, c.removal);
}

INSTANTIATE_TEST_SUITE_P(BothCompilers, HandAssembledCallers, ::testing::ValuesIn(kReadingCases),
                         ReadingName);

// ---- Function starts from a frame table --------------------------------------

// Appends a little-endian word.
void AddWord(std::vector<uint8_t>& bytes, uint32_t word) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
}

TEST(FrameTable, GivesTheFunctionThatHoldsAnAddress) {
  // A common entry ("zR", pointers relative to their field), then two
  // functions' entries: [0x10001000, +0x40) and [0x10002000, +0x100).
  std::vector<uint8_t> table;
  table.reserve(256);
  AddWord(table, 0x14);
  AddWord(table, 0);
  for (int b : {1, int{'z'}, int{'R'}, 0, 1, 0x7C, 8, 1, 0x1B, 0x0C, 4, 4, 0x88, 1, 0, 0}) {
    table.push_back(static_cast<uint8_t>(b));
  }
  const uint32_t base = Address(table.data());
  for (auto [begin, range] :
       {std::pair<uint32_t, uint32_t>{0x10001000, 0x40}, {0x10002000, 0x100}}) {
    const uint32_t at = static_cast<uint32_t>(table.size());
    AddWord(table, 0x10);
    AddWord(table, at + 4);  // back to the common entry at 0
    AddWord(table, begin - (base + at + 8));
    AddWord(table, range);
    table.insert(table.end(), 4, 0);
  }
  AddWord(table, 0);
  const auto size = static_cast<uint32_t>(table.size());
  const auto startOf = [&](uint32_t address) {
    return hostsim::FunctionInFrameTable(base, size, address).start;
  };
  EXPECT_EQ(startOf(0x10001000), 0x10001000u);
  EXPECT_EQ(startOf(0x1000103F), 0x10001000u);
  EXPECT_EQ(hostsim::FunctionInFrameTable(base, size, 0x10002080).end, 0x10002100u);
  EXPECT_EQ(startOf(0x10001040), 0u);
  table[4] = 1;  // no common entry first: not a frame table
  EXPECT_EQ(startOf(0x10001000), 0u);
}

// ---- Instruction lengths ----------------------------------------------------

struct LengthCase {
  std::vector<uint8_t> bytes;
  int length;
};

// Encodings from the x86 manual's tables (0: not an instruction the reader takes).
const LengthCase kLengthCases[] = {
    {{0x6A, 0x01}, 2},                                      // push 1
    {{0x68, 0x00, 0x00, 0x80, 0x3F}, 5},                    // push imm32
    {{0xFF, 0x10}, 2},                                      // call [eax]
    {{0xFF, 0x93, 0x10, 0x00, 0x00, 0x00}, 6},              // call [ebx+0x10]
    {{0x83, 0xC4, 0x30}, 3},                                // add esp, 0x30
    {{0x81, 0xEC, 0x00, 0x01, 0x00, 0x00}, 6},              // sub esp, 0x100
    {{0xF3, 0x0F, 0x11, 0x44, 0x24, 0x0C}, 6},              // movss [esp+0xc], xmm0
    {{0xF2, 0x0F, 0x11, 0x04, 0x24}, 5},                    // movsd [esp], xmm0
    {{0x8D, 0xB4, 0x26, 0x00, 0x00, 0x00, 0x00}, 7},        // lea esi, [esi+0]
    {{0x0F, 0x1F, 0x44, 0x00, 0x00}, 5},                    // nop dword [eax+eax]
    {{0x66, 0x90}, 2},                                      // xchg ax, ax
    {{0xC7, 0x44, 0x24, 0x08, 0x00, 0x00, 0x80, 0x3F}, 8},  // mov dword [esp+8], imm32
    {{0x66, 0xC7, 0x40, 0x02, 0x00, 0x00}, 6},              // mov word [eax+2], imm16
    {{0xF7, 0x44, 0x24, 0x04, 0x01, 0x00, 0x00, 0x00}, 8},  // test dword [esp+4], 1
    {{0xF6, 0xC1, 0x07}, 3},                                // test cl, 7
    {{0xDD, 0x1C, 0x24}, 3},                                // fstp qword [esp]
    {{0x66, 0x0F, 0x2E, 0xC1}, 4},                          // ucomisd xmm0, xmm1
    {{0x0F, 0xB6, 0xC0}, 3},                                // movzx eax, al
    {{0x0F, 0x84, 0x00, 0x01, 0x00, 0x00}, 6},              // je rel32
    {{0x66, 0x0F, 0x3A, 0x0B, 0xC1, 0x04}, 6},              // roundsd xmm0, xmm1, 4
    {{0x8B, 0x04, 0x85, 0x00, 0x10, 0x00, 0x00}, 7},        // mov eax, [eax*4+0x1000]
    {{0xC2, 0x10, 0x00}, 3},                                // ret 0x10
    {{0xC8, 0x10, 0x00, 0x00}, 4},                          // enter 0x10, 0
    {{0x67, 0x8B, 0x00}, 0},                                // 16-bit addressing
    {{0x0F, 0x04}, 0},                                      // no such opcode
};

TEST(InstructionLength, ReadsTheEncodingsGccEmits) {
  for (const LengthCase& c : kLengthCases) {
    std::vector<uint8_t> padded = c.bytes;
    padded.resize(16, 0x90);
    EXPECT_EQ(hostsim::InstructionLength(padded.data()), c.length)
        << "first byte " << std::hex << int(c.bytes[0]);
  }
}

}  // namespace
}  // namespace hostsim_test
