// The plug-in's per-frame follow update, bound once per title's record layouts.
#pragma once

#include <cstdint>

#include "camera_plugin/follow/follow_state.h"

namespace orvane {

// The update's memory, one per title binding (a process runs one title).
// Plain external names, so tools that watch the camera can find them.
extern FollowState followStateTitle3;
extern FollowState followStateTitleV;

struct Title3Layout;
struct TitleVLayout;

// Replaces the host's vehicle follow-camera update for one camera-mode record.
// `mode` is the host's camera-mode record, `targetPoint` the host's three-float
// target point, `camera` the title's camera director.
template <class Layout>
void FollowCameraUpdate(uint8_t* mode, const float* targetPoint, uint8_t* camera);

extern template void FollowCameraUpdate<Title3Layout>(uint8_t*, const float*, uint8_t*);
extern template void FollowCameraUpdate<TitleVLayout>(uint8_t*, const float*, uint8_t*);

}  // namespace orvane
