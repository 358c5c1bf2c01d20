// The drive as a picture: a top view of the world with the vehicle's path and
// the camera's places and view lines, and beside it the camera's field of
// view, angles and distance over the frames. Plain SVG.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "host_sim/drive/scenario.h"
#include "host_sim/drive/trace.h"

namespace hostsim::drive {

// Writes the plot of a drive; `title` heads the picture.
void WritePlotSvg(std::ostream& out, const std::string& title, const World& world,
                  const std::vector<TraceRow>& rows);

}  // namespace hostsim::drive
