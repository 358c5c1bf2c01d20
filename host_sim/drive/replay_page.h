// The replay page: one self-contained HTML file that plays a drive back
// through the camera's eyes, with a top view, the camera's curves over time
// and the frame's numbers. It needs no network and no other file.
#pragma once

#include <ostream>
#include <vector>

#include "host_sim/drive/replay_data.h"

namespace hostsim::drive {

// Writes the page for a drive.
void WriteReplayPage(std::ostream& out, const DriveFacts& facts, const Scenario& scenario,
                     const std::vector<TraceRow>& rows);

}  // namespace hostsim::drive
