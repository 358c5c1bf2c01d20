// Cost of one follow-camera update, driven through a simulated title's own
// follow call with host functions that return at once (no look control, the
// sticks centred, nothing hit, no water), against the update's unavoidable
// work: the math library calls one update makes, recorded with their
// arguments and replayed in a plain loop in the same run. Also counts the
// heap allocations the updates make (there must be none); then the same updates with the
// shipped Windows build against the Linux build. Prints figures; asserts
// nothing. Run it natively where the machine can (build/linux-i386/run-i386
// starts it as the configure step decided): under qemu-i386 most of what it
// measures is the emulator, and only the ratios mean anything. A plug-in
// that is missing or does not load ends it with status 1 before it prints
// a figure for it.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/process_hooks.h"
#include "host_sim/core/host_image.h"
#include "host_sim/core/host_scene.h"
#include "host_sim/plugins/plugin_loading.h"
#include "platform/standin/standin.h"

namespace {

using Clock = std::chrono::steady_clock;
using hostsim::HostImage;
using hostsim::HostKind;

constexpr int kUpdatesPerRun = 20000;
constexpr int kRuns = 5;
constexpr int kWarmUpUpdates = 200;

// A vehicle configuration to measure.
struct Configuration {
  const char* name;
  HostKind host;
  int16_t model;  // 90: a plain car; the class-7 model draws its turret too
  bool turretFrame;
};

const Configuration kConfigurations[] = {
    {"title 3, car", HostKind::Title3, 90, false},
    {"title V, car", HostKind::TitleV, 90, false},
    {"title V lcs, turret vehicle", HostKind::TitleVLcs, 138, true},
};

// Replaces a host function's entry with code that returns at once: EAX = 0
// (false, null, a centred stick), removing `stackBytes` for member calls.
void ReturnAtOnce(uint32_t address, uint16_t stackBytes) {
  if (stackBytes == 0) {
    const uint8_t code[] = {0x31, 0xC0, 0xC3};  // xor eax, eax; ret
    HostImage::PokeBytes(address, code, sizeof code);
  } else {
    const uint8_t code[] = {0x31, 0xC0, 0xC2, static_cast<uint8_t>(stackBytes & 0xFF),
                            static_cast<uint8_t>(stackBytes >> 8)};  // xor eax, eax; ret n
    HostImage::PokeBytes(address, code, sizeof code);
  }
}

// Every host function the update can call answers at once.
void MakeHostFunctionsInstant(const hostsim::TitleTables& t) {
  for (uint32_t query : t.padQuery) ReturnAtOnce(query, 0);
  for (uint32_t axis : {t.padOrbitX, t.padOrbitY, t.padSteer}) ReturnAtOnce(axis, 0);
  for (uint32_t free : {t.lineOfSight, t.sphereTest, t.waterLevelAt, t.setNearClip}) {
    ReturnAtOnce(free, 0);
  }
  ReturnAtOnce(t.notifyTurret, 12);
  ReturnAtOnce(t.matrixAttach, 8);
  ReturnAtOnce(t.matrixUpdate, 0);
}

// A car moving ahead and turning a little, so every step of the view and
// heading tracking runs.
void SetUpVehicle(hostsim::HostScene& scene, const Configuration& c) {
  scene.SetModelIndex(c.model);
  scene.SetTurretFrame(c.turretFrame);
  scene.SetLinkedEntityState(0);
  scene.vehicle().SetVec("velocity", {0.05f, 0.3f, 0.0f});
  scene.vehicle().SetVec("turnVelocity", {0.0f, 0.0f, 0.01f});
  scene.vehicle().Set<uint8_t>("wheelContactCount", 4);
  scene.SetTargetPoint({10.0f, 20.0f, 5.0f});
}

double NanosecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

// What one configuration measured.
struct Figures {
  double updateNs = 0;    // best run, per update
  double baselineNs = 0;  // best run, per update's worth of math calls
  double allocationsPerUpdate = 0;
  uint64_t firstUpdateAllocations = 0;   // the one-time outside-pad binding, for comparison
  std::map<std::string, int> mathCalls;  // per update, by function
};

// The name of a recorded function.
const char* MathName(bench::MathFunction f) {
  switch (f) {
    case bench::MathFunction::Asin:
      return "asin";
    case bench::MathFunction::Atan2:
      return "atan2";
    case bench::MathFunction::Cos:
      return "cos";
    case bench::MathFunction::Sin:
      return "sin";
    case bench::MathFunction::Tan:
      return "tan";
    case bench::MathFunction::Pow:
      return "pow";
    case bench::MathFunction::Sincos:
      return "sincos";
  }
  return "?";
}

// A plug-in loaded into a host, its vehicle set up and every host function answering at once;
// Update() runs one follow update through the host's follow call.
class UpdateRig {
 public:
  UpdateRig(const Configuration& c, const char* plugin) : image_(c.host) {
    standin::ClearRecords();
    if (hostsim::LoadPlugin(plugin) == nullptr) {
      std::fprintf(stderr, "%s: %s did not load: %s\n", c.name, plugin,
                   standin::LastLoadError().c_str());
      std::exit(1);
    }
    scene_.emplace(image_);
    SetUpVehicle(*scene_, c);
    MakeHostFunctionsInstant(scene_->tables());
    scene_->mode().Set<uint8_t>("resetRequest", 1);
  }
  void Update() { hostsim::RunCaller(image_.followCallers().at(0), scene_->ModeAddress(), args_); }
  // The time of one update, in the run of kUpdatesPerRun.
  double TimeRun() {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kUpdatesPerRun; ++i) Update();
    return NanosecondsSince(start) / kUpdatesPerRun;
  }

 private:
  HostImage image_;
  std::optional<hostsim::HostScene> scene_;
  // Made once: the update's own allocations are what the benchmark counts.
  const std::vector<uint32_t> args_{hostsim::SceneAddresses::kTargetPoint, 0, 0, 0};
};

// Times the updates and the replayed math calls, alternating runs so both
// see the same machine load.
Figures Measure(const Configuration& c) {
  UpdateRig rig(c, ORVANE_PATH);

  Figures figures;
  const uint64_t beforeFirst = bench::AllocationCount();
  rig.Update();
  figures.firstUpdateAllocations = bench::AllocationCount() - beforeFirst;
  for (int i = 1; i < kWarmUpUpdates; ++i) rig.Update();

  bench::StartRecordingMath();
  rig.Update();
  bench::StopRecordingMath();
  const std::vector<bench::MathCall> calls(
      bench::RecordedMathCalls(), bench::RecordedMathCalls() + bench::RecordedMathCallCount());
  for (const bench::MathCall& call : calls) ++figures.mathCalls[MathName(call.function)];

  figures.updateNs = figures.baselineNs = 1e300;
  uint64_t allocations = 0;
  volatile double sink = 0;
  for (int run = 0; run < kRuns; ++run) {
    const uint64_t before = bench::AllocationCount();
    figures.updateNs = std::min(figures.updateNs, rig.TimeRun());
    allocations += bench::AllocationCount() - before;

    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kUpdatesPerRun; ++i) {
      double sum = 0;
      for (const bench::MathCall& call : calls) sum += bench::ReplayMathCall(call);
      sink = sink + sum;
    }
    figures.baselineNs = std::min(figures.baselineNs, NanosecondsSince(start) / kUpdatesPerRun);
  }
  figures.allocationsPerUpdate = static_cast<double>(allocations) / (kRuns * kUpdatesPerRun);
  return figures;
}

// The best time of one update with the given build of the plug-in, over the same runs as above.
double BestUpdateNs(const Configuration& c, const char* plugin) {
  UpdateRig rig(c, plugin);
  for (int i = 0; i < kWarmUpUpdates; ++i) rig.Update();
  double best = 1e300;
  for (int run = 0; run < kRuns; ++run) best = std::min(best, rig.TimeRun());
  return best;
}

// The shipped .asi against the Linux build, configuration by configuration.
void CompareBuilds() {
  std::printf("the shipped Orvane.asi (PE, mingw, its math linked in) against the Linux build\n");
  std::printf("(best of %d runs of %d updates each, one build after the other)\n\n", kRuns,
              kUpdatesPerRun);
  for (const Configuration& c : kConfigurations) {
    const double linux = BestUpdateNs(c, ORVANE_PATH);
    const double windows = BestUpdateNs(c, ORVANE_ASI_PATH);
    std::printf("%s\n", c.name);
    std::printf("  .so  %10.1f ns\n  .asi %10.1f ns\n  ratio .asi / .so %6.2f\n\n", linux, windows,
                windows / linux);
  }
}

}  // namespace

// Both builds of the plug-in must be there before anything is measured.
bool PluginFilesExist() {
  bool all = true;
  for (const char* file : {ORVANE_PATH, ORVANE_ASI_PATH}) {
    if (std::FILE* probe = std::fopen(file, "rb")) {
      std::fclose(probe);
    } else {
      std::fprintf(
          stderr, "follow_update_bench: %s is missing: build %s first\n", file,
          file == std::string(ORVANE_PATH) ? "the linux-i386 preset" : "the windows preset");
      all = false;
    }
  }
  return all;
}

int main() {
  if (!PluginFilesExist()) return 1;
  std::printf("follow update through the host's follow call, host functions returning at once\n");
  std::printf(
      "(best of %d runs of %d updates; baseline: the update's math library calls,\n"
      " recorded with their arguments and replayed in a plain loop)\n\n",
      kRuns, kUpdatesPerRun);
  for (const Configuration& c : kConfigurations) {
    const Figures f = Measure(c);
    std::string calls;
    int total = 0;
    for (const auto& [name, count] : f.mathCalls) {
      calls += (calls.empty() ? "" : " ") + name + "×" + std::to_string(count);
      total += count;
    }
    std::printf("%s\n", c.name);
    std::printf("  update            %10.1f ns\n", f.updateNs);
    std::printf("  math calls (%2d)   %10.1f ns   %s\n", total, f.baselineNs, calls.c_str());
    std::printf("  ratio              %9.2f\n", f.updateNs / f.baselineNs);
    std::printf(
        "  heap allocations   %9.3f per update (the first update, which binds the\n"
        "                     outside pad once, made %llu)\n\n",
        f.allocationsPerUpdate, static_cast<unsigned long long>(f.firstUpdateAllocations));
  }
  CompareBuilds();
  return 0;
}
