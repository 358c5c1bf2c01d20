// Shared pieces of the drive tests: scenarios from text or from the bundled
// files, run in the simulated host with the built plug-in.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host_sim/drive/drive.h"
#include "host_sim/drive/scenario.h"
#include "host_sim/drive/trace.h"

namespace drive_test {

using namespace hostsim::drive;

// The libraries the build puts beside the tests.
inline DriveFiles BuiltFiles() {
  const std::filesystem::path folder = std::filesystem::path(ORVANE_PATH).parent_path();
  return {ORVANE_PATH, (folder / "GInputByName.asi").string()};
}

// The bundled scenario of that name (scenarios/NAME.scn in the source tree).
inline std::string BundledScenarioPath(const std::string& name) {
  const std::filesystem::path source = std::filesystem::path(__FILE__).parent_path();
  return (source.parent_path().parent_path() / "scenarios" / (name + ".scn")).string();
}

inline Scenario ScenarioFromText(const std::string& text) {
  std::istringstream stream(text);
  return ParseScenario(stream);
}

// A scenario and its session in a freshly built host.
struct Drive {
  explicit Drive(Scenario parsed)
      : scenario(std::move(parsed)),
        session(std::make_unique<DriveSession>(scenario, BuiltFiles())) {}

  std::vector<TraceRow> RunAll() { return session->RunAll(); }

  Scenario scenario;
  std::unique_ptr<DriveSession> session;
};

// Runs a whole scenario and returns its trace (the host is gone afterwards).
inline std::vector<TraceRow> RunScenario(const Scenario& scenario) {
  DriveSession session(scenario, BuiltFiles());
  return session.RunAll();
}

}  // namespace drive_test
