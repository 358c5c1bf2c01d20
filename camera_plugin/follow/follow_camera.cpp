#include "camera_plugin/follow/follow_camera.h"

namespace orvane {

struct Title3Layout {};
struct TitleVLayout {};

// Placeholder until the follow update lands: the host's record is left as it is.
template <class Layout>
void FollowCameraUpdate(uint8_t*, const float*, uint8_t*) {}

template void FollowCameraUpdate<Title3Layout>(uint8_t*, const float*, uint8_t*);
template void FollowCameraUpdate<TitleVLayout>(uint8_t*, const float*, uint8_t*);

}  // namespace orvane
