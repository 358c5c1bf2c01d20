// What `host-sim frames` prints of a frame (docs/frames.md): every key's host value, the
// plug-in's camera state found by its symbols, and every host call the frame made.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "host_sim/core/host_scene.h"
#include "host_sim/frames/frame_keys.h"

namespace hostsim::frames {

using Json = nlohmann::ordered_json;

// A float as JSON: nine significant digits, so it reads back to the same bits.
Json FloatJson(float value);

// The plug-in's camera globals, found by symbol (null: the library does not expose one).
struct PluginGlobals {
  const int32_t* lastCameraModeId = nullptr;
  const int32_t* gInputSetupState = nullptr;
  const uint8_t* followState = nullptr;
};

// Finds the plug-in's camera globals; a follow state of another size is an error.
PluginGlobals FindPluginGlobals(void* module, bool title3);

// The output line of one frame: the keys' host values, the plug-in's state, the smoothing
// calls' results (when any) and the frame's host calls.
Json FrameJson(int number, const std::vector<FrameKey>& keys, const HostScene& scene,
               const PluginGlobals& globals, Json smoothing);

}  // namespace hostsim::frames
