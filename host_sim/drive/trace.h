// The drive's record: one row per frame with the vehicle, every camera-mode
// field the follow update writes, and what the host saw of the update.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host_sim/drive/scenario.h"

namespace hostsim::drive {

struct TraceRow {
  int frame = 0;
  float step = 0;
  // The vehicle, as the host moved it this frame.
  Vec3 vehiclePosition{};
  float vehicleHeading = 0;
  float vehicleSpeed = 0;
  // The follow camera-mode record after the update.
  Vec3 source{}, front{}, up{};
  float fieldOfView = 0, alpha = 0, beta = 0, alphaSpeed = 0, betaSpeed = 0;
  float followDistance = 0;
  Vec3 targetPosition{};
  // The render camera, the plug-in's record of the mode, the host's tests.
  float nearClip = 0;
  int32_t lastCameraModeId = 0;
  int lineTests = 0;
  int sphereTests = 0;
  // The followed vehicle's turret, as the update left it.
  float turretYaw = 0, turretPitch = 0;
  // Camera to the nearest box (negative: inside one); empty without boxes.
  std::optional<float> wallClearance;
};

// Distance from the camera to the point it follows.
float CameraDistance(const TraceRow& row);

// The CSV header line's column names, in order.
std::vector<std::string> TraceColumns();

// Writes the header and one line per row.
void WriteTraceCsv(std::ostream& out, const std::vector<TraceRow>& rows);

// A trace read back from CSV: column names and one number per cell (NaN for
// an empty cell).
struct TraceTable {
  std::vector<std::string> columns;
  std::vector<std::vector<double>> rows;

  // The index of a column; throws for an unknown name.
  std::size_t Column(const std::string& name) const;
  double At(std::size_t row, const std::string& name) const { return rows.at(row)[Column(name)]; }
};

// Reads a trace written by WriteTraceCsv; throws on a malformed line.
TraceTable ReadTraceCsv(std::istream& in);

}  // namespace hostsim::drive
