// The number of argument words each host function records, for calls from
// compiled code (built like the plug-in: GCC -O2, pushes with alignment
// padding, floats stored below ESP) and from the simulator's caller routines.
#include <sys/mman.h>

#include <cstring>
#include <functional>
#include <vector>

#include "host_sim/call_sites.h"
#include "host_sim/caller_words.h"
#include "host_sim/world.h"
#include "tests/hostsim/hostsim_test_support.h"

namespace hostsim_test {
namespace {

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
}

INSTANTIATE_TEST_SUITE_P(Titles, CallerRoutines,
                         ::testing::Values(HostKind::Title3, HostKind::TitleV), TitleName);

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
