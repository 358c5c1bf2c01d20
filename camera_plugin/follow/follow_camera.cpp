#include "camera_plugin/follow/follow_camera.h"

#include "camera_plugin/entry.h"
#include "camera_plugin/follow/follow_update.h"
#include "camera_plugin/follow/title_binding.h"
#include "camera_plugin/gamepad.h"
#include "camera_plugin/host_address_table.h"
#include "camera_plugin/settings.h"

namespace orvane {

namespace {

// The follow update's view of the running host: the address table's data
// entries and the thunks, on the player's pad.
struct PluginHost {
  // The host's frame time step.
  static float TimeStep() { return *HostPointer<const float>(hostAddressTable.timeStep); }

  // The player's pad object, the object of every pad query.
  static void* Pad() { return HostPointer<void>(hostAddressTable.pad); }

  // The look-behind control.
  static uint8_t PadButtonQuery1() { return HostPadButtonQuery1(Pad()); }
  // The other three look controls.
  static uint8_t PadButtonQuery2() { return HostPadButtonQuery2(Pad()); }
  static uint8_t PadButtonQuery3() { return HostPadButtonQuery3(Pad()); }
  static uint8_t PadButtonQuery4() { return HostPadButtonQuery4(Pad()); }

  // The host's array of model-info pointers.
  static HostAddress ModelInfoTable() { return hostAddressTable.modelInfoTable; }

  // The value a title-3 reset copies into the director.
  static int32_t StampSource() { return *HostPointer<const int32_t>(hostAddressTable.stampSource); }

  // Binds and configures the outside pad on the first vehicle frame.
  static void SetUpGInputPadOnce() { orvane::SetUpGInputPadOnce(); }
};

// The update's memory, one per title binding.
template <class Layout>
FollowState followState{};

// The settings and start-up flags as they stand now.
FollowOptions CurrentOptions() {
  return FollowOptions{
      .zoomOnWidescreen = zoomOnWidescreen != 0,
      .bikeRaiseWithPassenger = bikeRaiseWithPassenger != 0,
      .useLcsAlphaAngles = useLcsAlphaAngles != 0,
      .fixClippingThroughModel = fixClippingThroughModel != 0,
      .dontKeepOverWater = dontKeepOverWater != 0,
      .lcsVariant = lcsVariant != 0,
  };
}

}  // namespace

template <class Layout>
void FollowCameraUpdate(uint8_t* mode, const float* targetPoint, uint8_t* camera) {
  RunFollowUpdate<Layout, PluginHost>(mode, targetPoint, camera, followState<Layout>,
                                      CurrentOptions());
}

template void FollowCameraUpdate<Title3Layout>(uint8_t*, const float*, uint8_t*);
template void FollowCameraUpdate<TitleVLayout>(uint8_t*, const float*, uint8_t*);

}  // namespace orvane
