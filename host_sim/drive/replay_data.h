// What the replay page knows of a drive: the world the scenario built, the
// followed vehicle's shape, the screen's aspect, and every frame's trace row
// with the vehicle's axes. A JSON object; the frames travel as packed floats
// (packed_floats.h), one column after the other.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host_sim/drive/scenario.h"
#include "host_sim/drive/trace.h"

namespace hostsim::drive {

// The drive as the host ran it, beyond its scenario and trace.
struct DriveFacts {
  std::string title;       // heads the page
  float screenAspect = 1;  // width over height, as the camera is given it
  float vehicleSize = 2;   // the model's `sizeExtent`
};

// The vehicle drawn as a box around its centre: half its length along its
// forward axis, half its width along its right axis, and how far its floor
// and roof are below and above the centre.
struct VehicleShape {
  float halfLength, halfWidth, below, above;
};
VehicleShape VehicleShapeFor(float sizeExtent);

// The names of the per-frame columns: the trace's, then the vehicle's
// forward and up axes.
std::vector<std::string> ReplayColumns();

// The page's data for a drive.
nlohmann::ordered_json ReplayData(const DriveFacts& facts, const Scenario& scenario,
                                  const std::vector<TraceRow>& rows);

}  // namespace hostsim::drive
