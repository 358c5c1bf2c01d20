// The debug-menu binder, chained into one host call.
#pragma once

#include <cstdint>

#include "camera_plugin/host_memory.h"
#include "platform/win_api.h"

namespace orvane {

// The target the chained host call had before the plug-in redirected it.
extern HostAddress binderChainTarget;

// Reached from the chained host call: registers the settings with the debug
// menu once, then continues with the host's former target and returns its result.
uint32_t CC_CDECL BindDebugMenu();

}  // namespace orvane
