// The camera mode the plug-in last saw run: written by the angle-smoothing
// replacement and by the follow update, read by the follow update. Tools that
// watch the camera read it by its symbol.
#pragma once

#include <cstdint>

namespace orvane {

// The camera-mode identifier last seen active by SmoothAngle, or last updated
// by the follow camera.
extern int32_t lastCameraModeId;

}  // namespace orvane
