// The replay page's own files (host_sim/drive/replay/), built into host-sim:
// the HTML template, its style sheet and its scripts joined in order.
#pragma once

namespace hostsim::drive {

extern const char* const kReplayTemplate;
extern const char* const kReplayStyle;
extern const char* const kReplayScript;

}  // namespace hostsim::drive
