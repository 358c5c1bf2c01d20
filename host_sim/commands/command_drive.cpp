// host-sim drive: run a scenario with the camera plug-in and report what the
// follow camera did, as a summary, a CSV trace, an SVG plot and a replay page.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <string>

#include "host_sim/commands/commands.h"
#include "host_sim/drive/drive.h"
#include "host_sim/drive/plot.h"
#include "host_sim/drive/replay_page.h"
#include "host_sim/drive/trace.h"

namespace hostsim {

namespace {

// Runs at least this many frames before it reports progress on stderr.
constexpr int kProgressFrom = 1000;

// Prints "drive: frame N of M" on stderr about every tenth of a long run.
std::function<void(int)> ProgressReporter(int frames) {
  if (frames < kProgressFrom) return {};
  const int every = frames / 10;
  return [frames, every](int done) {
    if (done % every == 0 || done == frames) {
      std::fprintf(stderr, "drive: frame %d of %d\n", done, frames);
    }
  };
}

// Opens an output file or fails with its name. Lines end in LF on every system, so the trace,
// plot and page of either build compare byte for byte.
std::ofstream OpenOutput(const std::string& path) {
  std::ofstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot write " + path);
  return file;
}

// The summary lines: scenario, plug-in file, host, hooks, frames, closest wall, field-of-view
// range.
void PrintSummary(const std::string& path, const std::string& plugin,
                  const drive::Scenario& scenario, const drive::DriveSummary& summary) {
  std::printf("scenario: %s\n", path.c_str());
  std::printf("plug-in: %s\n", plugin.c_str());
  std::printf("host: %s, %d hook sites installed\n", HostKindName(scenario.host),
              summary.hooksInstalled);
  std::printf("frames: %d\n", summary.frames);
  if (summary.closestWall) {
    std::printf("closest camera-to-wall distance: %.2f (frame %d)\n", *summary.closestWall,
                summary.closestWallFrame);
  } else {
    std::printf("closest camera-to-wall distance: no walls\n");
  }
  std::printf("field of view: %.2f .. %.2f degrees\n", summary.fieldOfViewLow,
              summary.fieldOfViewHigh);
}

// The files a drive writes; an empty path: not asked for.
struct DriveOutputs {
  std::string trace, plot, html;
};

// Runs a scenario file and writes the trace, plot and page asked for.
int RunDrive(const std::string& path, const drive::DriveFiles& files, const DriveOutputs& outputs) {
  const drive::Scenario scenario = drive::LoadScenario(path);
  drive::DriveSession session(scenario, files);
  const std::vector<drive::TraceRow> rows = session.RunAll(ProgressReporter(scenario.frames));
  PrintSummary(path, files.plugin, scenario, drive::Summarise(rows, session.hooksInstalled()));
  const std::string title = path + " on " + HostKindName(scenario.host);
  if (!outputs.trace.empty()) {
    std::ofstream file = OpenOutput(outputs.trace);
    drive::WriteTraceCsv(file, rows);
    std::printf("trace: %s\n", outputs.trace.c_str());
  }
  if (!outputs.plot.empty()) {
    std::ofstream file = OpenOutput(outputs.plot);
    drive::WritePlotSvg(file, title, scenario.world, rows);
    std::printf("plot: %s\n", outputs.plot.c_str());
  }
  if (!outputs.html.empty()) {
    std::ofstream file = OpenOutput(outputs.html);
    drive::WriteReplayPage(file, {title, session.screenAspect(), session.vehicleSize()}, scenario,
                           rows);
    std::printf("page: %s\n", outputs.html.c_str());
  }
  return 0;
}

}  // namespace

void AddDriveCommand(CLI::App& app, int& exitCode) {
  auto* command = app.add_subcommand(
      "drive", "Run a scenario with the camera plug-in and record what the follow camera does");
  static std::string scenario;
  static DriveOutputs outputs;
  static drive::DriveFiles files = drive::FilesBesideProgram();
  command->add_option("--scenario", scenario, "The scenario file (see docs/scenarios.md)")
      ->required()
      ->check(CLI::ExistingFile);
  command
      ->add_option("--plugin", files.plugin,
                   "The camera plug-in to load: Orvane.asi as shipped, or the Linux build")
      ->check(CLI::ExistingFile);
  command->add_option("--trace", outputs.trace, "Write one CSV row per frame to this file");
  command->add_option("--plot", outputs.plot, "Draw the drive into this SVG file");
  command->add_option("--html", outputs.html,
                      "Write a replay page to this HTML file: the drive through the camera's "
                      "eyes, frame by frame, to open in a browser");
  command->callback([&exitCode] {
    try {
      exitCode = RunDrive(scenario, files, outputs);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "host-sim drive: %s\n", error.what());
      exitCode = 1;
    }
  });
}

}  // namespace hostsim
