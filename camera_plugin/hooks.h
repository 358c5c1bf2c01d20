// The small functions the host reaches through the rewritten code: the
// angle-smoothing replacement, the orbit-axis guards and the follow entries.
#pragma once

#include <cstdint>

#include "platform/win_api.h"

namespace orvane {

// The modeId of the host's active camera mode.
int16_t ActiveCameraModeId();

// Replaces the host's angle-smoothing routine: moves *angle towards target
// through a rate-limited speed, and records the active camera mode.
void CC_CDECL SmoothAngle(float target, float* angle, float* speed, float gain, float response,
                          uint8_t wrap);

// Stand at the host's orbit-axis calls: a centred stick while the follow
// camera is active, the player's pad otherwise.
int16_t CC_THISCALL GuardOrbitAxisX(void* pad);
int16_t CC_THISCALL GuardOrbitAxisY(void* pad);

// Stand at the host's follow-camera calls and run the follow update.
void CC_THISCALL EnterFollowTitle3(uint8_t* mode, const float* targetPoint, uint32_t, uint32_t,
                                   uint32_t);
void CC_THISCALL EnterFollowTitleV(uint8_t* mode, const float* targetPoint, uint32_t, uint32_t,
                                   uint32_t);

}  // namespace orvane
