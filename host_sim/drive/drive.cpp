/*
 * Runs a camera plug-in through a scenario inside the simulated host and turns each frame into a
 * trace row. Construction prepares the host's memory and world, then loads the libraries; after
 * that RunAll repeats RunFrame until the scenario is finished. A frame applies its timed events,
 * places the vehicle, makes the host's camera calls, reads the camera state back and then advances
 * the motion, so a row pairs the camera with the pose it was given. The session talks to the
 * plug-in through host memory and library exports, and failures it detects end the run as a
 * DriveError.
 */
#include "host_sim/drive/drive.h"
#include "host_sim/plugins/plugin_loading.h"

#include <bit>
#include <cmath>
#include <string>

#include "host_sim/core/host_functions.h"
#include "host_sim/core/host_image.h"
#include "host_sim/drive/geometry.h"
#include "host_sim/platform/host_platform.h"
#include "host_sim/plugins/plugin_symbols.h"
#include "platform/win_api.h"

namespace hostsim::drive {

namespace {

// The menu category the camera plug-in registers its settings under.
constexpr const char* kMenuCategory = "Orvane";
// The host's defaults for what the scenario does not set.
constexpr uint8_t kDefaultWheelContacts = 4;
constexpr float kDefaultMouseSensitivity = 0.0025f;
// The near clip the host's own camera code gives the render camera every frame.
constexpr float kFrameNearClip = 0.9f;
// Look directions the host reports while a look control is held; 3 is forward.
constexpr int32_t kLookForward = 3;
// Indexed like Host().padQuery: control i held gives code kLookCodes[i]. The list skips 3 because
// that code means no control is held.
constexpr int32_t kLookCodes[4] = {0, 1, 2, 4};
// The entity kind of the scenario's objects.
constexpr uint8_t kKindObject = 3;

// One visitor out of several lambdas.
template <class... Fns>
struct Overloaded : Fns... {
  using Fns::operator()...;
};

// The argument word of a pointer.
uint32_t Word(const void* pointer) {
  // Call arguments are 32-bit words, so the address has to fit in 32 bits to survive the cast.
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

// A function or variable of a loaded library by name, or null.
void* Export(void* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<win::Module>(module), name));
}

// "frame N: ", to start an error message.
std::string AtFrame(int frame) {
  return "frame " + std::to_string(frame) + ": ";
}

// The host's world answers the line, sphere and water tests from the
// scenario's walls, kind-3 objects and water.
void InstallWorld(const World& world) {
  // Fills the world of the running host, so the host image must exist first. Objects get entity
  // records in scenario order, while walls stay without one.
  HostWorld& host = Host().world;
  for (const Box& box : world.boxes) AddBox(host, box);
  for (const Box& object : world.objects) AddEntity(host, kKindObject, object);
  for (const WaterRegion& water : world.water) AddWater(host, water);
}

}  // namespace

DriveFiles FilesBesideProgram() {
  return {BuiltFileBesideProgram("Orvane.asi"), platform::BuiltOutsideLibrary("GInputByName.asi")};
}

DriveSession::DriveSession(const Scenario& scenario, const DriveFiles& files)
    : scenario_(scenario),
      host_(scenario.host),
      scene_(&host_.scene()),
      motion_(scenario.motion, scenario.world) {
  // Memory and world are set up before any library loads, so code that runs during loading already
  // finds the vehicle, screen and walls in place.
  SetUpHost();
  LoadLibraries(files);
}

// The session takes the scene, the libraries and the image down.
DriveSession::~DriveSession() = default;

void DriveSession::SetUpHost() {
  const HostRecord vehicle = scene_->vehicle();
  // Defaults go in before the first frame, so a scenario event that sets the same value overrides
  // them.
  vehicle.Set<uint8_t>("wheelContactCount", kDefaultWheelContacts);
  HostImage::Poke<float>(scene_->globals().mouseSensitivity, kDefaultMouseSensitivity);
  if (scenario_.screen) {
    const auto [width, height] = *scenario_.screen;
    scene_->SetScreen(width, height);
    // The casts keep the fraction: 1920 by 1080 gives about 1.78, where integer division would
    // give 1.
    scene_->SetAspect(static_cast<float>(width) / static_cast<float>(height));
  }
  InstallWorld(scenario_.world);
  PlaceVehicle(motion_.Pose());
  // The follow mode has just started: the host asks for a reset, as it does
  // whenever a camera mode starts.
  scene_->mode().Set<uint8_t>("resetRequest", 1);
}

float DriveSession::screenAspect() const {
  const CameraGlobals& globals = scene_->globals();
  // This host's ratio is worked out from the screen size in its memory, 640 by 480 giving about
  // 1.33; for the others the stored ratio is read.
  if (IsTitle3(scenario_.host)) {
    return static_cast<float>(HostImage::Read<int32_t>(globals.screenWidth)) /
           static_cast<float>(HostImage::Read<int32_t>(globals.screenHeight));
  }
  return HostImage::Read<float>(globals.aspectRatio);
}

float DriveSession::vehicleSize() const {
  return scene_->bounds().Get<float>("sizeExtent");
}

void DriveSession::LoadLibraries(const DriveFiles& files) {
  // The outside gamepad library is running before the camera first follows a vehicle.
  if (scenario_.gamepad) {
    gamepadModule_ = host_.Load(files.gamepad);
    if (gamepadModule_ == nullptr ||
        !BindGInputStandin([this](const char* name) { return Export(gamepadModule_, name); },
                           gamepad_)) {
      throw DriveError("cannot load the stand-in gamepad library " + files.gamepad);
    }
  }
  // Recording starts after the gamepad library is in and just before the plug-in loads, so the
  // count below leaves out the gamepad library's own loading.
  host_.StartRecordingWrites();
  plugin_ = host_.Load(files.plugin);
  if (plugin_ == nullptr) throw DriveError(host_.LoadFailure(files.plugin));
  for (const platform::HostWrite& write : host_.writes()) {
    // A write below the end of the host's code counts as a hook, one per recorded write; writes to
    // data above it are left out.
    if (write.address < scene_->tables().codeEnd) ++hooksInstalled_;
  }
  // Serves twice: a missing symbol shows that the file is some other library, and the pointer is
  // kept for Record to read every frame, so the plug-in must stay loaded as long as the session
  // runs.
  lastCameraModeId_ = static_cast<int32_t*>(PluginSymbol(plugin_, symbols::kLastCameraModeId));
  if (lastCameraModeId_ == nullptr) {
    throw DriveError(files.plugin + " is not the camera plug-in (it has no camera mode record)");
  }
}

std::vector<TraceRow> DriveSession::RunAll(const std::function<void(int frame)>& progress) {
  std::vector<TraceRow> rows;
  // Counts the frames still to run, since RunFrame may have been called before. frame_ must not be
  // past the scenario's end, or the cast would turn a negative count into a huge size.
  rows.reserve(static_cast<std::size_t>(scenario_.frames - frame_));
  while (!finished()) {
    rows.push_back(RunFrame());
    // RunFrame has already moved the counter on, so the first call after a fresh start gets 1, the
    // number of frames done.
    if (progress) progress(frame_);
  }
  return rows;
}

TraceRow DriveSession::RunFrame() {
  // The host's chained call runs every frame; the plug-in binds its menu on the first.
  RunCaller(host_.image().binderCaller(), 0, {});
  // Written before the camera code runs, so the near clip that Record reads later is this value
  // unless something changed it during the frame.
  HostImage::Poke<float>(HostImage::kRenderCamera + kRenderCameraNearClip, kFrameNearClip);
  // Events must be sorted by frame. With frames 0, 5, 3 the last would be reached after frame 3
  // had passed, match nothing and hold back everything behind it. Events of one frame apply in
  // list order.
  while (nextEvent_ < scenario_.events.size() && scenario_.events[nextEvent_].frame == frame_) {
    Apply(scenario_.events[nextEvent_++]);
  }
  // Taken after the events, which may steer the motion, and kept for the trace row so that it
  // shows the pose the camera worked from.
  const VehiclePose pose = motion_.Pose();
  PlaceVehicle(pose);
  // Emptied here so that the line and sphere test counts in the row cover this frame alone.
  Host().calls.clear();
  RunHostCameras();
  // A stack that does not balance means the called code and its caller disagree about the
  // arguments, so the run stops instead of going on with a shifted stack.
  if (const int32_t delta = scene_->CallFollow(0); delta != 0) {
    throw DriveError(AtFrame(frame_) + "the stack is off by " + std::to_string(delta) +
                     " bytes after the follow call");
  }
  if (const std::string problems = TakeCallProblems(); !problems.empty()) {
    throw DriveError(AtFrame(frame_) + problems);
  }
  // Must come before EndFrame, which moves the motion, the frame number and the look direction on
  // to the next frame.
  TraceRow row = Record(pose);
  EndFrame();
  return row;
}

void DriveSession::RunHostCameras() {
  const VehiclePose pose = motion_.Pose();
  // Floats travel as their bit patterns, 0.5f as 0x3F000000, because the caller takes plain words.
  // The angle and speed are passed by address and belong to the session, so what is written to
  // them lasts into the next frame.
  const CallOutcome outcome = RunCaller(
      host_.image().smoothingCaller(), 0,
      {std::bit_cast<uint32_t>(pose.heading), Word(&hostCameraAngle_), Word(&hostCameraSpeed_),
       std::bit_cast<uint32_t>(0.1f), std::bit_cast<uint32_t>(0.5f), 1});
  if (outcome.stackDelta != 0) {
    throw DriveError(AtFrame(frame_) + "the stack is off after the angle-smoothing call");
  }
}

void DriveSession::PlaceVehicle(const VehiclePose& pose) {
  // Overwrites the whole pose every frame, so changes made to these fields during a frame do not
  // carry over; the motion model is the one source of the vehicle's place. Fields set by vehicle
  // events are left alone.
  const HostRecord vehicle = scene_->vehicle();
  vehicle.SetVec("right", pose.right);
  vehicle.SetVec("forward", pose.forward);
  vehicle.SetVec("upAxis", pose.up);
  vehicle.SetVec("position", pose.position);
  vehicle.SetVec("velocity", pose.velocity);
  vehicle.SetVec("turnVelocity", pose.turnVelocity);
  scene_->SetTargetPoint(pose.position);
}

TraceRow DriveSession::Record(const VehiclePose& pose) {
  const HostRecord mode = scene_->mode();
  TraceRow row;
  row.frame = frame_;
  row.step = step_;
  row.vehiclePosition = pose.position;
  row.vehicleHeading = pose.heading;
  row.vehicleSpeed = pose.speed;
  // From here on the camera values are read back from host memory, after the follow call; the
  // vehicle values above come from the pose that was put in.
  row.source = mode.GetVec("source");
  row.front = mode.GetVec("front");
  row.up = mode.GetVec("up");
  row.fieldOfView = mode.Get<float>("fieldOfView");
  row.alpha = mode.Get<float>("alpha");
  row.beta = mode.Get<float>("beta");
  row.alphaSpeed = mode.Get<float>("alphaSpeed");
  row.betaSpeed = mode.Get<float>("betaSpeed");
  row.followDistance = mode.Get<float>("followDistance");
  row.targetPosition = mode.GetVec("targetPosition");
  row.nearClip = HostImage::Read<float>(HostImage::kRenderCamera + kRenderCameraNearClip);
  row.lastCameraModeId = *lastCameraModeId_;
  for (const HostCall& call : Host().calls) {
    if (call.name == "HostLineOfSight") ++row.lineTests;
    if (call.name == "HostSphereTest") ++row.sphereTests;
  }
  row.turretYaw = scene_->vehicle().Get<float>("turretYaw");
  row.turretPitch = scene_->vehicle().Get<float>("turretPitch");
  row.wallClearance = WallClearance(scenario_.world, row.source);
  return row;
}

void DriveSession::EndFrame() {
  if (lookDirectionAuto_) {
    int32_t direction = kLookForward;
    // Counts down so that the lowest held control is written last and wins: with 1 and 3 held,
    // direction becomes 4 and then 1. Set after the follow call, it is what the next frame's
    // camera sees.
    for (int i = 3; i >= 0; --i) {
      if (Host().padQuery[i] != 0) direction = kLookCodes[i];
    }
    scene_->mode().Set<int32_t>("lookDirection", direction);
  }
  // With a count of 2 the event's own frame leaves 1 and the next leaves 0 and clears the
  // movement, so two frames see it. A count of 0 does not reach the clearing and holds the
  // movement until another mouse event.
  if (mouseFramesLeft_ > 0 && --mouseFramesLeft_ == 0) {
    HostImage::Poke<float>(scene_->tables().mouseState + 0x8, 0.0f);
    HostImage::Poke<float>(scene_->tables().mouseState + 0xC, 0.0f);
  }
  // Uses the step as this frame's events left it, so a step event already affects the move to the
  // next frame.
  motion_.Advance(step_);
  ++frame_;
}

void DriveSession::Apply(const TimedEvent& timed) {
  // The lambdas must cover every event type, or the visit does not compile. Optional fields that
  // an event leaves empty keep their present value in the host.
  std::visit(Overloaded{
                 [this](const PadEvent& event) {
                   if (event.orbitX) Host().orbitX = *event.orbitX;
                   if (event.orbitY) Host().orbitY = *event.orbitY;
                   if (event.steer) Host().steer = *event.steer;
                   if (event.invert)
                     HostImage::Poke<uint8_t>(scene_->globals().invertLook, *event.invert);
                 },
                 [](const LookEvent& event) {
                   for (int i = 0; i < 4; ++i) {
                     if (event.pressed[i]) Host().padQuery[i] = *event.pressed[i] ? 1 : 0;
                   }
                 },
                 [this](const LookDirectionEvent& event) {
                   // A given direction also stops EndFrame from deriving one from the held
                   // controls; an event without a direction hands control back to it.
                   lookDirectionAuto_ = !event.direction;
                   if (event.direction)
                     scene_->mode().Set<int32_t>("lookDirection", *event.direction);
                 },
                 [this](const ResetEvent&) { scene_->mode().Set<uint8_t>("resetRequest", 1); },
                 [this](const MouseEvent& event) { ApplyMouse(event); },
                 [this](const ZoomEvent& event) {
                   if (event.level) scene_->camera().Set<float>("zoomLevel", *event.level);
                   if (event.value) scene_->camera().Set<float>("zoomValue", *event.value);
                 },
                 [this](const GamepadEvent& event) { ApplyGamepad(event); },
                 [this, &timed](const SettingEvent& event) { ApplySetting(event, timed.line); },
                 [this](const StepEvent& event) {
                   // Stored in the session for the motion and in the scene for the host; both must
                   // change together, or vehicle and camera would run at different speeds.
                   step_ = event.step;
                   scene_->SetTimeStep(step_);
                 },
                 [this](const VehicleEvent& event) {
                   for (const VehicleSetting& setting : event.settings) ApplyVehicle(setting);
                 },
                 [this](const DriveEvent& event) { motion_.Control(event); },
             },
             timed.event);
}

void DriveSession::ApplyMouse(const MouseEvent& event) {
  const TitleTables& tables = scene_->tables();
  // Giving one of the two is enough to restart the count, and the other becomes 0 instead of
  // keeping its old value: dx 4 alone writes 4 and 0.
  if (event.dx || event.dy) {
    mouseFramesLeft_ = event.frames;
    HostImage::Poke<float>(tables.mouseState + 0x8, event.dx.value_or(0));
    HostImage::Poke<float>(tables.mouseState + 0xC, event.dy.value_or(0));
  }
  if (event.active) HostImage::Poke<uint8_t>(tables.mouseActiveFlag, *event.active);
  if (event.camera) HostImage::Poke<uint8_t>(tables.mouseCameraFlag, *event.camera);
  if (event.block) {
    HostImage::Poke<uint8_t>(tables.pad + scene_->globals().padMouseOrbitBlock, *event.block);
  }
  if (event.sensitivity)
    HostImage::Poke<float>(scene_->globals().mouseSensitivity, *event.sensitivity);
}

// The library's answers change, and it tells the handler the plug-in registered.
void DriveSession::ApplyGamepad(const GamepadEvent& event) {
  gamepadActive_ = event.active.value_or(gamepadActive_);
  gamepadInvert_ = event.invert.value_or(gamepadInvert_);
  // The answers are in place before the handler runs, so a handler that asks the library again
  // gets the new ones.
  gamepad_.setAnswers(gamepadActive_, gamepadInvert_);
  gamepad_.fireHandler();
}

// Steps the menu entry as a user would until it shows the wanted value.
void DriveSession::ApplySetting(const SettingEvent& event, int line) {
  const std::string where = "line " + std::to_string(line) + ": ";
  void* menu = platform::FindLoadedLibrary("debugmenu.dll");
  DebugMenuStandinApi api;
  if (menu == nullptr ||
      !BindDebugMenuStandin([menu](const char* name) { return Export(menu, name); }, api)) {
    throw DriveError(where + "the stand-in debug menu (debugmenu.dll) is not loaded");
  }
  const std::string label = SettingLabel(event.setting);
  for (int32_t i = 0; i < api.entryCount(); ++i) {
    const DebugMenuStandinEntry* entry = api.entryAt(i);
    // Both label and category must match, so an entry of the same name registered under another
    // category is passed over.
    if (label != entry->label || std::string(kMenuCategory) != entry->category) continue;
    // An entry that already shows the wanted value is not touched. Otherwise it gets up to three
    // flips, and a value still wrong after the third is an error, which keeps a stuck entry from
    // looping for ever.
    for (int flips = 0; api.value(i) != (event.on ? 1 : 0); ++flips) {
      if (flips == 3) throw DriveError(where + "the menu entry '" + label + "' does not change");
      api.flip(i);
    }
    return;
  }
  throw DriveError(where + "the plug-in registered no menu entry '" + label + "'");
}

void DriveSession::ApplyVehicle(const VehicleSetting& setting) {
  const HostRecord vehicle = scene_->vehicle();
  const HostRecord bounds = scene_->bounds();
  const double value = setting.value;
  switch (setting.field) {
    case VehicleField::Model:
      return scene_->SetModelIndex(static_cast<int16_t>(value));
    case VehicleField::Type:
      return vehicle.Set<int32_t>("vehicleType", static_cast<int32_t>(value));
    case VehicleField::Handling:
      return scene_->SetHandlingFlags(static_cast<uint32_t>(value));
    case VehicleField::Status: {
      // The byte shares its low three bits with the entity kind, which must survive. The status is
      // expected in place above them: 0x18 with kind 2 gives 0x1A.
      const uint8_t kind = vehicle.Get<uint8_t>("typeAndStatus") & 7;
      return vehicle.Set<uint8_t>("typeAndStatus", static_cast<uint8_t>(value) | kind);
    }
    case VehicleField::Size:
      return bounds.Set<float>("sizeExtent", static_cast<float>(value));
    case VehicleField::Raise:
      return bounds.Set<float>("raiseExtent", static_cast<float>(value));
    case VehicleField::SlopeBase:
      return bounds.Set<float>("slopeHeightBase", static_cast<float>(value));
    case VehicleField::SlopeReach:
      return bounds.Set<float>("slopeReach", static_cast<float>(value));
    case VehicleField::SlopeHeight:
      return vehicle.Set<float>("slopeHeight", static_cast<float>(value));
    case VehicleField::Passenger:
      return scene_->SetPassenger(value != 0);
    case VehicleField::Wheels:
      return vehicle.Set<uint8_t>("wheelContactCount", static_cast<uint8_t>(value));
    case VehicleField::BikeWheels:
      return vehicle.Set<uint8_t>("bikeContactCount", static_cast<uint8_t>(value));
    case VehicleField::Linked:
      // One reserved number stands for no linked entity and becomes an empty optional; other
      // values are passed on as the state.
      return scene_->SetLinkedEntityState(
          value == kNoLinkedEntity ? std::nullopt
                                   : std::optional<int32_t>(static_cast<int32_t>(value)));
    case VehicleField::TurretYaw:
      return vehicle.Set<float>("turretYaw", static_cast<float>(value));
    case VehicleField::TurretPitch:
      return vehicle.Set<float>("turretPitch", static_cast<float>(value));
    case VehicleField::TurretFrame:
      return scene_->SetTurretFrame(value != 0);
    case VehicleField::NotifyKey:
      return vehicle.Set<int32_t>("turnNotifyKey", static_cast<int32_t>(value));
  }
}

DriveSummary Summarise(const std::vector<TraceRow>& rows, int hooksInstalled) {
  DriveSummary summary;
  summary.frames = static_cast<int>(rows.size());
  summary.hooksInstalled = hooksInstalled;
  for (const TraceRow& row : rows) {
    // Rows without a clearance are skipped, and the strict comparison keeps the earliest frame on
    // a tie: 1.5, 0.8, 0.8 reports the second row.
    if (row.wallClearance && (!summary.closestWall || *row.wallClearance < *summary.closestWall)) {
      summary.closestWall = row.wallClearance;
      summary.closestWallFrame = row.frame;
    }
  }
  // The first row seeds both ends of the range; with no rows the summary keeps its initial values.
  // As fmin and fmax prefer a number over NaN, a NaN in one row does not spoil the range.
  if (!rows.empty()) {
    summary.fieldOfViewLow = summary.fieldOfViewHigh = rows.front().fieldOfView;
    for (const TraceRow& row : rows) {
      summary.fieldOfViewLow = std::fmin(summary.fieldOfViewLow, row.fieldOfView);
      summary.fieldOfViewHigh = std::fmax(summary.fieldOfViewHigh, row.fieldOfView);
    }
  }
  return summary;
}

}  // namespace hostsim::drive
