/*
 * Holds the single definition of the shared mode identifier, 0 until first written.
 */
#include "camera_plugin/last_camera_mode.h"

namespace orvane {

int32_t lastCameraModeId = 0;

}  // namespace orvane
