// What the simulated host does in a drive, whatever the follow camera does:
// the trace shows the host's records, the timeline reaches the host, the
// debug menu and the outside gamepad, and every bundled scenario runs.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "host_sim/core/host_image.h"
#include "host_sim/plugins/plugin_symbols.h"
#include "platform/standin/standin.h"
#include "platform/win_api.h"
#include "tests/drive/drive_test_support.h"

namespace drive_test {
namespace {

using hostsim::HostImage;

// A global of the loaded plug-in, found by its symbol.
template <class T>
T PluginValue(void* module, const char* symbol) {
  // The symbol has to be exported by the plug-in, because it is looked up by name in the loaded
  // module.
  const void* address =
      reinterpret_cast<const void*>(GetProcAddress(static_cast<win::Module>(module), symbol));
  // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used in a
  // function that returns T.
  EXPECT_NE(address, nullptr) << symbol;
  T value{};
  // Copying the bytes needs T to be trivially copyable, but places no alignment demand on the
  // address. If the symbol is absent, the zero-initialised value is returned and the failure above
  // is what counts.
  if (address != nullptr) std::memcpy(&value, address, sizeof value);
  return value;
}

// ---- The trace against the host -----------------------------------------------

// A trace column and the camera-mode field it shows (component -1: a scalar).
struct ColumnField {
  const char* column;
  const char* field;
  int component;
};
// Vector fields take three rows, one for each component, while scalar fields carry -1 and are read
// whole. A column missing from this table is not compared by the loop that uses it.
constexpr ColumnField kModeColumns[] = {
    {"sourceX", "source", 0},
    {"sourceY", "source", 1},
    {"sourceZ", "source", 2},
    {"frontX", "front", 0},
    {"frontY", "front", 1},
    {"frontZ", "front", 2},
    {"upX", "up", 0},
    {"upY", "up", 1},
    {"upZ", "up", 2},
    {"fieldOfView", "fieldOfView", -1},
    {"alpha", "alpha", -1},
    {"beta", "beta", -1},
    {"alphaSpeed", "alphaSpeed", -1},
    {"betaSpeed", "betaSpeed", -1},
    {"followDistance", "followDistance", -1},
    {"targetPositionX", "targetPosition", 0},
    {"targetPositionY", "targetPosition", 1},
    {"targetPositionZ", "targetPosition", 2},
};

class TraceAgainstHost : public ::testing::TestWithParam<const char*> {};

TEST_P(TraceAgainstHost, LastRowIsWhatTheHostHoldsAfterTheLastFrame) {
  Drive drive(LoadScenario(BundledScenarioPath(GetParam())));
  const std::vector<TraceRow> rows = drive.RunAll();
  // The rows go through the CSV writer and reader before the comparison, so the test covers the
  // text format as well as the recording.
  std::stringstream csv;
  WriteTraceCsv(csv, rows);
  const TraceTable table = ReadTraceCsv(csv);
  ASSERT_EQ(table.rows.size(), static_cast<std::size_t>(drive.scenario.frames));
  // Needs at least one row: with none, the unsigned subtraction would wrap to a huge index.
  const std::size_t last = table.rows.size() - 1;
  const hostsim::HostRecord mode = drive.session->scene().mode();
  for (const ColumnField& c : kModeColumns) {
    const float host =
        c.component < 0 ? mode.Get<float>(c.field) : mode.GetVec(c.field)[c.component];
    // The comparison has no tolerance. The value parsed from the text, narrowed to float, must be
    // the very float the host holds, so the writer has to print enough digits to survive the round
    // trip.
    EXPECT_EQ(static_cast<float>(table.At(last, c.column)), host) << c.column;
  }
  // The near clip is read from the render camera's fixed address, as it is not one of the
  // camera-mode fields in the table above.
  EXPECT_EQ(static_cast<float>(table.At(last, "nearClip")),
            HostImage::Read<float>(HostImage::kRenderCamera + hostsim::kRenderCameraNearClip));
  EXPECT_EQ(table.At(last, "lastCameraModeId"),
            PluginValue<int32_t>(drive.session->plugin(), hostsim::symbols::kLastCameraModeId));
  const hostsim::HostRecord vehicle = drive.session->scene().vehicle();
  EXPECT_EQ(static_cast<float>(table.At(last, "turretYaw")), vehicle.Get<float>("turretYaw"));
  EXPECT_EQ(static_cast<float>(table.At(last, "vehicleY")), vehicle.GetVec("position")[1]);
}

INSTANTIATE_TEST_SUITE_P(Titles, TraceAgainstHost,
                         ::testing::Values("same-drive-title3", "same-drive-titleV", "turret-b"),
                         [](const auto& info) {
                           // GoogleTest does not accept hyphens in test names, so turret-b becomes
                           // turret_b.
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// ---- Every bundled scenario -------------------------------------------------

std::vector<std::string> BundledScenarios() {
  std::vector<std::string> names;
  // The name x is only a placeholder for building a path; parent_path drops it and leaves the
  // scenarios folder, which must exist because directory_iterator throws otherwise.
  const auto folder = std::filesystem::path(BundledScenarioPath("x")).parent_path();
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".scn") names.push_back(entry.path().stem().string());
  }
  // Directory iteration has no specified order, so sorting keeps the order of the generated tests
  // the same across machines.
  std::sort(names.begin(), names.end());
  return names;
}

class BundledScenario : public ::testing::TestWithParam<std::string> {};

TEST_P(BundledScenario, RunsEveryFrameWithTheCameraHooked) {
  Drive drive(LoadScenario(BundledScenarioPath(GetParam())));
  const std::vector<TraceRow> rows = drive.RunAll();
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(drive.scenario.frames));
  // The expected number of hooks depends on the title: 7 for title 3 and 8 otherwise. A hook added
  // to or removed from the plug-in needs a matching change here.
  EXPECT_EQ(drive.session->hooksInstalled(), IsTitle3(drive.scenario.host) ? 7 : 8);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].frame, static_cast<int>(i));
    // The host's own cameras smooth their angles every frame while the follow
    // mode is active, and the plug-in records that mode.
    ASSERT_EQ(rows[i].lastCameraModeId, 18) << "frame " << i;
  }
}

// The folder is read when the tests are registered, so a new .scn file gets its own test without
// an edit here.
INSTANTIATE_TEST_SUITE_P(Files, BundledScenario, ::testing::ValuesIn(BundledScenarios()),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(Drive, APlugInThatDoesNotLoadStopsTheDrive) {
  const Scenario scenario = ScenarioFromText("host title3\nframes 3\n");
  DriveFiles files = BuiltFiles();
  files.plugin = "/nonexistent/Orvane.asi";
  // No frame is run, so the error has to come from the constructor itself.
  EXPECT_THROW(DriveSession(scenario, files), DriveError);
}

// ---- The timeline reaches the host -------------------------------------------

TEST(Timeline, LookDirectionFollowsTheControlsOneFrameLate) {
  // Look controls show one frame late: behind=on at frame 2 is seen as 0 from frame 3, and off at
  // frame 4 brings back 3 at frame 5. A look-direction number takes effect at once, so 7 is seen
  // at frame 6 and hides the left look of frame 7. After auto at frame 9 that frame still sees 7,
  // and the held left look appears as 1 from frame 10.
  Drive drive(
      ScenarioFromText("host titleV\nframes 12\n"
                       "at 2 look behind=on\n"
                       "at 4 look behind=off\n"
                       "at 6 look-direction 7\n"
                       "at 7 look left=on\n"
                       "at 9 look-direction auto\n"));
  // lookDirection as the follow update of each frame sees it.
  const int32_t seen[] = {3, 3, 3, 0, 0, 3, 7, 7, 7, 7, 1, 1};
  for (int frame = 0; frame < 12; ++frame) {
    // Events of the frame are applied when it starts; read what the update saw
    // through the host's record, which the frame's end only changes for the next.
    const int32_t before = drive.session->scene().mode().Get<int32_t>("lookDirection");
    drive.session->RunFrame();
    // In frames 6 to 8 the scripted number is set as the frame starts, after before was read, so
    // it is read again once the frame has run. In other frames the later reading would already
    // hold the next frame's direction.
    const bool manual = frame >= 6 && frame < 9;
    EXPECT_EQ(manual ? drive.session->scene().mode().Get<int32_t>("lookDirection") : before,
              seen[frame])
        << "frame " << frame;
  }
}

TEST(Timeline, SettingsAreSwitchedThroughTheDebugMenu) {
  Drive drive(
      ScenarioFromText("host title3\nframes 8\n"
                       "at 2 setting dont-keep-over-water on\n"
                       "at 4 setting zoom-on-widescreen off\n"
                       "at 6 setting dont-keep-over-water off\n"));
  // Each row describes the state after one more RunFrame, so the rows must be consecutive from
  // frame 0; the frame member only labels failures. A setting switched at frame 2 is already
  // expected in row 2, with no delay. The eighth frame of the scenario is not run.
  const struct {
    int frame;
    uint8_t overWater;
    uint8_t widescreen;
  } expected[] = {{0, 0, 1}, {1, 0, 1}, {2, 1, 1}, {3, 1, 1}, {4, 1, 0}, {5, 1, 0}, {6, 0, 0}};
  for (const auto& e : expected) {
    drive.session->RunFrame();
    void* plugin = drive.session->plugin();
    EXPECT_EQ(PluginValue<uint8_t>(plugin, hostsim::symbols::kDontKeepOverWater), e.overWater)
        << e.frame;
    EXPECT_EQ(PluginValue<uint8_t>(plugin, hostsim::symbols::kZoomOnWidescreen), e.widescreen)
        << e.frame;
  }
}

TEST(Timeline, GamepadAnswersReachThePadAndItsHandler) {
  Drive drive(
      ScenarioFromText("host titleV\nframes 6\n"
                       "gamepad active=on\n"
                       "at 3 gamepad invert=on\n"));
  GInputStandinApi pad;
  // The library is in the module list only because the Drive above has loaded it, so this lookup
  // cannot move ahead of it.
  void* module = standin::FindModule("GInputByName.asi");
  ASSERT_NE(module, nullptr) << "the drive loads the stand-in gamepad library";
  // The binder asks for each function by name through the lambda, which resolves it in the gamepad
  // module. The calls can be read back only if every name was found, hence ASSERT.
  ASSERT_TRUE(BindGInputStandin(
      [module](const char* name) {
        return reinterpret_cast<void*>(GetProcAddress(static_cast<win::Module>(module), name));
      },
      pad));
  drive.RunAll();
  int settingsRequests = 0, handlers = 0;
  // The call log also holds the calls made at set-up, which the counts below rely on: one settings
  // request from set-up plus one from the change at frame 3 makes 2.
  for (int32_t i = 0; i < pad.callCount(); ++i) {
    const GInputStandinCall* call = pad.callAt(i);
    if (call->slot == 5 && call->kind == 7) ++settingsRequests;
    if (call->slot == 4 && call->kind == 2) ++handlers;
  }
  EXPECT_EQ(handlers, 1) << "the plug-in registers its handler once";
  EXPECT_EQ(settingsRequests, 2) << "once at set-up, once when the answers change";
  // Copies 40 bytes of the plug-in's settings block; the check that follows looks at a single bit
  // of byte 5, so other settings may change freely.
  const auto settings = PluginValue<std::array<uint8_t, 40>>(drive.session->plugin(),
                                                             hostsim::symbols::kGInputSettings);
  EXPECT_NE(settings[5] & 0x02, 0) << "the pad's vertical invert reached the plug-in";
}

TEST(Timeline, VehicleSettingsReachTheHostRecords) {
  Drive drive(ScenarioFromText(
      "host titleV\nframes 3\n"
      "vehicle model=131 type=1 handling=0x40000 size=-3 raise=0.7 slope-base=-0.4\n"
      "at 1 vehicle passenger=on wheels=2 bike-wheels=3 linked=16 status=0x50\n"
      "at 1 vehicle turret-yaw=0.5 turret-pitch=-0.25 turret-frame=on notify-key=9 "
      "slope-height=1.5\n"));
  // The undated vehicle line and the events at frame 1 both have to be in the records by the end,
  // so the whole drive is run before anything is read.
  drive.RunAll();
  const hostsim::HostRecord vehicle = drive.session->scene().vehicle();
  const hostsim::HostRecord bounds = drive.session->scene().bounds();
  EXPECT_EQ(vehicle.Get<int16_t>("modelIndex"), 131);
  EXPECT_EQ(vehicle.Get<int32_t>("vehicleType"), 1);
  EXPECT_EQ(bounds.Get<float>("sizeExtent"), -3.0f);
  EXPECT_EQ(bounds.Get<float>("raiseExtent"), 0.7f);
  EXPECT_EQ(bounds.Get<float>("slopeHeightBase"), -0.4f);
  // The script only says that a passenger is present; which address the host stores for it is its
  // own choice, so any non-zero value will do.
  EXPECT_NE(vehicle.Get<uint32_t>("passenger"), 0u);
  EXPECT_EQ(vehicle.Get<uint8_t>("wheelContactCount"), 2);
  EXPECT_EQ(vehicle.Get<uint8_t>("bikeContactCount"), 3);
  // The expected byte joins the scripted status 0x50 with the kind bits 0x02 already in the
  // record, which setting the status must preserve.
  EXPECT_EQ(vehicle.Get<uint8_t>("typeAndStatus"), 0x52) << "status bits over the vehicle kind";
  EXPECT_EQ(vehicle.Get<float>("turretYaw"), 0.5f);
  EXPECT_EQ(vehicle.Get<float>("turretPitch"), -0.25f);
  EXPECT_NE(vehicle.Get<uint32_t>("turretFrame"), 0u);
  EXPECT_EQ(vehicle.Get<int32_t>("turnNotifyKey"), 9);
  EXPECT_EQ(vehicle.Get<float>("slopeHeight"), 1.5f);
  const uint32_t linked = vehicle.Get<uint32_t>("linkedEntity");
  ASSERT_NE(linked, 0u);
  // The record holds the linked entity's address, and the state lies at an offset that depends on
  // the title, taken from the scene's globals. ASSERT above keeps a null address from being read.
  EXPECT_EQ(HostImage::Read<int32_t>(linked + drive.session->scene().globals().linkedEntityState),
            16);
  const uint32_t handling = vehicle.Get<uint32_t>("handling");
  // The flags are not in the vehicle record but in the handling record it points to. The titleV
  // offset is used because this scenario's host is title V.
  EXPECT_EQ(
      HostImage::Read<uint32_t>(
          handling + hostsim::FindField(hostsim::RecordKind::Vehicle, "handlingFlags")->titleV),
      0x40000u);
}

TEST(Timeline, TheSameDriveGivesBothTitlesTheSameHostAndFieldOfView) {
  // The two drives run one after the other, each in its own host, and only their traces are kept
  // for comparison.
  const std::vector<TraceRow> title3 =
      RunScenario(LoadScenario(BundledScenarioPath("same-drive-title3")));
  const std::vector<TraceRow> titleV =
      RunScenario(LoadScenario(BundledScenarioPath("same-drive-titleV")));
  ASSERT_EQ(title3.size(), titleV.size());
  for (std::size_t i = 0; i < title3.size(); ++i) {
    // Exact equality is intended: both scenarios have to feed the same movement to the two hosts,
    // or the fields of view compared next would differ for reasons of input.
    ASSERT_EQ(title3[i].vehiclePosition, titleV[i].vehiclePosition) << "frame " << i;
    // The field of view follows the same rule on both titles.
    ASSERT_EQ(title3[i].fieldOfView, titleV[i].fieldOfView) << "frame " << i;
  }
}

}  // namespace
}  // namespace drive_test
