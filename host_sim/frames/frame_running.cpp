// Running a frame file: a fresh host and plug-in, then each frame's host state written in, its
// smoothing calls and its follow update run through the host's real call site.
#include <bit>
#include <exception>
#include <ostream>
#include <stdexcept>

#include "host_sim/core/host_functions.h"
#include "host_sim/core/host_scene.h"
#include "host_sim/frames/frame_keys.h"
#include "host_sim/frames/frame_printing.h"
#include "host_sim/frames/frames.h"
#include "host_sim/platform/host_platform.h"
#include "host_sim/plugins/plugin_symbols.h"
#include "host_sim/session/host_session.h"
#include "outside_libs/ginput/ginput_standin.h"
#include "platform/win_api.h"

namespace hostsim {

namespace {

using frames::FloatJson;
using frames::FrameKey;
using frames::Json;
using frames::KeysFor;
using frames::PadAxis;
using frames::Place;
using frames::PluginGlobals;
using frames::RecordOf;
using frames::ValueType;

// ---- Writing a frame's values into the host --------------------------------

// Writes a value into a host record field with the field's width.
void SetRecordField(const FrameKey& key, const FrameValue& value, const HostScene& scene) {
  const HostRecord record = RecordOf(scene, key.record);
  const uint32_t word = static_cast<uint32_t>(static_cast<int64_t>(value.number));
  switch (key.type) {
    case ValueType::Float:
      record.Set<float>(key.name, static_cast<float>(value.number));
      break;
    case ValueType::Vector:
      record.SetVec(key.name, value.vector);
      break;
    case ValueType::Byte:
      record.Set<uint8_t>(key.name, static_cast<uint8_t>(word));
      break;
    case ValueType::Int16:
      record.Set<int16_t>(key.name, static_cast<int16_t>(word));
      break;
    default:
      record.Set<uint32_t>(key.name, word);
      break;
  }
}

// Writes a frame's value into the host.
void Apply(const FrameKey& key, const FrameValue& value, HostScene& scene) {
  const uint32_t word = static_cast<uint32_t>(static_cast<int64_t>(value.number));
  switch (key.place) {
    case Place::Record:
      SetRecordField(key, value, scene);
      break;
    case Place::HostFloat:
      HostImage::Poke<float>(key.address, static_cast<float>(value.number));
      break;
    case Place::HostByte:
      HostImage::Poke<uint8_t>(key.address, static_cast<uint8_t>(word));
      break;
    case Place::HostInt32:
      HostImage::Poke<uint32_t>(key.address, word);
      break;
    case Place::HostVector:
      HostImage::Poke<Vec3>(key.address, value.vector);
      break;
    case Place::Screen:
      scene.SetScreen(value.size[0], value.size[1]);
      break;
    case Place::TargetKind:
      scene.SetTargetKind(static_cast<uint8_t>(word));
      break;
    case Place::ModelIndex:
      scene.SetModelIndex(static_cast<int16_t>(word));
      break;
    case Place::HandlingFlags:
      scene.SetHandlingFlags(word);
      break;
    case Place::Passenger:
      scene.SetPassenger(word != 0);
      break;
    case Place::LinkedEntityState:
      scene.SetLinkedEntityState(value.null ? std::nullopt : std::optional<int32_t>(int32_t(word)));
      break;
    case Place::TurretFrame:
      scene.SetTurretFrame(word != 0);
      break;
    case Place::PadQuery:
      Host().padQuery[key.address] = static_cast<uint8_t>(word);
      break;
    case Place::PadAxis:
      PadAxis(key.address) = static_cast<int16_t>(word);
      break;
  }
}

// ---- Running -------------------------------------------------------------

// A stack at a fixed address for the frames, so every address the plug-in
// passes from its own stack is the same from run to run.
class FrameStack {
 public:
  static constexpr uint32_t kBase = 0x00C00000;
  static constexpr uint32_t kSize = 0x00100000;

  FrameStack() { platform::MapFixed(kBase, kSize, "the frames' stack"); }
  ~FrameStack() { platform::UnmapFixed(kBase, kSize); }
  FrameStack(const FrameStack&) = delete;
  FrameStack& operator=(const FrameStack&) = delete;

  // Runs job(context) on this stack; returns when it has finished.
  void Run(void (*job)(void*), void* context) { platform::RunOnStack(kBase, kSize, job, context); }
};

// One follow-camera frame through the host's first follow call site.
struct FollowJob {
  const HostScene* scene;
  int32_t stackDelta = 0;
  std::exception_ptr error;
};

// Runs a FollowJob (on the frame stack), keeping any exception for the caller.
void RunFollowJob(void* context) {
  FollowJob& job = *static_cast<FollowJob*>(context);
  try {
    job.stackDelta = job.scene->CallFollow(0);
  } catch (...) {
    job.error = std::current_exception();
  }
}

// Where the smoothing calls keep their angle and speed.
constexpr uint32_t kSmoothingAngle = 0x9C8000;
constexpr uint32_t kSmoothingSpeed = 0x9C8004;

// One call of the host's angle-smoothing routine, with the given mode active.
Json RunSmoothing(const HostImage& image, const HostScene& scene, const SmoothingCall& call) {
  const uint32_t activeIndex = scene.camera().AddressOf("activeModeIndex");
  const uint8_t active = HostImage::Read<uint8_t>(activeIndex);
  if (call.modeId) {
    // Another camera mode, the record after the follow mode's, is active during the call.
    const HostRecord otherMode(RecordKind::CameraMode,
                               scene.ModeAddress() + scene.tables().modeRecordSize, scene.title3());
    otherMode.Set<int16_t>("modeId", *call.modeId);
    HostImage::Poke<uint8_t>(activeIndex, 1);
  }
  HostImage::Poke<float>(kSmoothingAngle, call.angle);
  HostImage::Poke<float>(kSmoothingSpeed, call.speed);
  const CallOutcome outcome = RunCaller(
      image.smoothingCaller(), 0,
      {std::bit_cast<uint32_t>(call.target), kSmoothingAngle, kSmoothingSpeed,
       std::bit_cast<uint32_t>(call.gain), std::bit_cast<uint32_t>(call.response), call.wrap});
  HostImage::Poke<uint8_t>(activeIndex, active);
  if (outcome.stackDelta != 0) throw std::runtime_error("the smoothing call unbalanced the stack");
  return Json{{"angle", FloatJson(HostImage::Read<float>(kSmoothingAngle))},
              {"speed", FloatJson(HostImage::Read<float>(kSmoothingSpeed))}};
}

// Replaces the answer lists a frame gives; the others carry on.
void UpdateScript(ScriptedAnswers& script, const FrameInput& frame) {
  if (frame.lineOfSight) script.lineOfSight = *frame.lineOfSight;
  if (frame.sphere) script.sphere = *frame.sphere;
  if (frame.water) script.water = *frame.water;
}

// Loads the stand-in pad library and sets what its pad answers.
void LoadGInput(HostSession& host, const GInputSetup& setup, const std::string& path) {
  void* module = host.Load(path);
  if (module == nullptr) throw std::runtime_error("cannot load the outside pad library " + path);
  GInputStandinApi api;
  const auto lookup = [module](const char* name) {
    return GetProcAddress(static_cast<win::Module>(module), name);
  };
  if (!BindGInputStandin(lookup, api)) {
    throw std::runtime_error(path + " lacks the stand-in's control functions");
  }
  api.setAnswers(setup.active ? 1 : 0, setup.invert ? 1 : 0);
}

// Writes line 1's settings into the plug-in's variables.
void ApplySettings(void* module, const FramesSetup& setup) {
  for (const auto& [name, value] : setup.settings) {
    auto* setting =
        static_cast<uint8_t*>(PluginSymbol(module, symbols::OrvaneGlobal(name).c_str()));
    if (setting == nullptr) {
      const std::string missing = platform::MissingSymbolFile(module);
      throw std::runtime_error(missing.empty() ? "the plug-in has no setting " + name
                                               : "cannot set " + name + ": " + missing);
    }
    *setting = value;
  }
}

// One run: the host, its scene, the frame stack and what carries from frame to frame.
struct FrameRun {
  explicit FrameRun(const FramesSetup& setup)
      : keys(KeysFor(IsTitle3(setup.host))), host(setup.host), scene(host.scene()) {}

  std::vector<FrameKey> keys;
  HostSession host;
  HostScene& scene;
  FrameStack stack;
  PluginGlobals globals;
  ScriptedAnswers answers;
  int number = 0;
};

// Sets up one frame's host state, runs its smoothing calls and its follow
// update, and returns its output line.
Json RunFrame(FrameRun& run, const FrameInput& frame) {
  ++run.number;
  for (const FrameAssignment& assignment : frame.assignments) {
    Apply(run.keys[assignment.key], assignment.value, run.scene);
  }
  UpdateScript(run.answers, frame);
  Host().world.script = run.answers;
  Host().calls.clear();
  Json smoothing = Json::array();
  for (const SmoothingCall& call : frame.smoothing) {
    smoothing.push_back(RunSmoothing(run.host.image(), run.scene, call));
  }
  FollowJob job{&run.scene, 0, nullptr};
  run.stack.Run(&RunFollowJob, &job);
  if (job.error) std::rethrow_exception(job.error);
  if (job.stackDelta != 0) {
    throw std::runtime_error("frame " + std::to_string(run.number) + " (line " +
                             std::to_string(frame.line) + "): the follow call left the stack " +
                             std::to_string(job.stackDelta) + " bytes off");
  }
  return frames::FrameJson(run.number, run.keys, run.scene, run.globals, std::move(smoothing));
}

}  // namespace

void RunFrames(const FrameScript& script, const FramesOptions& options, std::ostream& out) {
  FrameRun run(script.setup);
  void* module = run.host.Load(options.plugin);
  if (module == nullptr) throw std::runtime_error(run.host.LoadFailure(options.plugin));
  ApplySettings(module, script.setup);
  if (script.setup.gInput) LoadGInput(run.host, *script.setup.gInput, options.gInputLibrary);
  run.globals = frames::FindPluginGlobals(module, run.scene.title3());
  for (const FrameInput& frame : script.frames) {
    out << RunFrame(run, frame).dump() << '\n';
    // The frame's line shows the wrong call; the run stops there.
    const std::string problems = TakeCallProblems();
    if (!problems.empty()) {
      throw std::runtime_error("frame " + std::to_string(run.number) + " (line " +
                               std::to_string(frame.line) + "): " + problems);
    }
  }
}

int RunFramesFile(std::istream& in, const FramesOptions& options, std::ostream& out,
                  std::ostream& errors) {
  FrameScript script;
  try {
    script = ParseFrames(in, options.host);
  } catch (const FramesInputError& error) {
    errors << error.what() << '\n';
    return 1;
  }
  try {
    RunFrames(script, options, out);
  } catch (const std::exception& error) {
    errors << error.what() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace hostsim
