#include "camera_plugin/follow/follow_camera.h"

#include <type_traits>

#include "camera_plugin/entry.h"
#include "camera_plugin/follow/follow_update.h"
#include "camera_plugin/follow/title_binding.h"
#include "camera_plugin/gamepad.h"
#include "camera_plugin/host_address_table.h"
#include "camera_plugin/last_camera_mode.h"
#include "camera_plugin/settings.h"

namespace orvane {

FollowState followStateTitle3{};
FollowState followStateTitleV{};

namespace {

// The follow update's view of the running host: the address table's data
// entries and the thunks, on the player's pad, and the camera plug-in's own
// globals the update shares with the hooks and the gamepad binding.
struct PluginHost {
  // The host's frame time step.
  static float TimeStep() { return *HostPointer<const float>(hostAddressTable.timeStep); }

  // The player's pad object, the object of every pad query.
  static void* Pad() { return HostPointer<void>(hostAddressTable.pad); }
  // The same pad as a record, for its mouse-orbit block.
  static const uint8_t* PadRecord() { return HostPointer<const uint8_t>(hostAddressTable.pad); }

  // The look-behind control.
  static uint8_t PadButtonQuery1() { return HostPadButtonQuery1(Pad()); }
  // The other three look controls.
  static uint8_t PadButtonQuery2() { return HostPadButtonQuery2(Pad()); }
  static uint8_t PadButtonQuery3() { return HostPadButtonQuery3(Pad()); }
  static uint8_t PadButtonQuery4() { return HostPadButtonQuery4(Pad()); }

  // The orbit stick, horizontal and vertical, and the steering stick.
  static int16_t PadOrbitAxisX() { return HostPadOrbitAxisX(Pad()); }
  static int16_t PadOrbitAxisY() { return HostPadOrbitAxisY(Pad()); }
  static int16_t PadSteerAxis() { return HostPadSteerAxis(Pad()); }

  // The host's record of this frame's mouse movement.
  static const uint8_t* MouseStateRecord() {
    return HostPointer<const uint8_t>(hostAddressTable.mouseState);
  }
  // Whether the mouse moved the camera this frame, and whether it drives the camera at all.
  static uint8_t MouseActiveFlag() {
    return *HostPointer<const uint8_t>(hostAddressTable.mouseActiveFlag);
  }
  static uint8_t MouseCameraFlag() {
    return *HostPointer<const uint8_t>(hostAddressTable.mouseCameraFlag);
  }

  // The host's array of model-info pointers.
  static HostAddress ModelInfoTable() { return hostAddressTable.modelInfoTable; }

  // The value a title-3 reset copies into the director.
  static int32_t StampSource() { return *HostPointer<const int32_t>(hostAddressTable.stampSource); }

  // Binds and configures the outside pad on the first vehicle frame.
  static void SetUpGInputPadOnce() { orvane::SetUpGInputPadOnce(); }
  // Whether the outside pad was bound and configured.
  static int32_t GInputSetupState() { return gInputSetupState; }
  // The pad's per-frame answer: is the gamepad the player's active input?
  static bool IsPadActiveInput() { return orvane::IsPadActiveInput(); }
  // The outside pad's vertical-invert setting.
  static bool PadInvertsVertical() { return orvane::PadInvertsVertical(); }

  // The camera mode last smoothed or updated.
  static int32_t LastCameraModeId() { return lastCameraModeId; }
  // Records the camera mode this update ran for.
  static void SetLastCameraModeId(int32_t id) { lastCameraModeId = id; }

  // The host's line test; the caller passes the title's flag words.
  template <class... Flags>
  static uint8_t LineOfSight(const Vec3* from, const Vec3* to, void* hitRecord, void** hitEntity,
                             Flags... flags) {
    return HostLineOfSight(&from->x, &to->x, hitRecord, hitEntity, flags...);
  }
  // The entity the host's line tests pass through.
  static void SetLineOfSightIgnore(HostAddress entity) {
    *HostPointer<HostAddress>(hostAddressTable.lineOfSightIgnore) = entity;
  }

  // The host's sphere test; answers the entity touched, or 0.
  static HostAddress SphereTest(float x, float y, float z, float radius, uint32_t f1, uint32_t f2,
                                uint32_t f3, uint32_t f4, uint32_t f5, uint32_t f6, uint32_t f7) {
    return AddressOf(HostSphereTest(x, y, z, radius, f1, f2, f3, f4, f5, f6, f7));
  }
  // Where the last sphere test touched.
  static Vec3 SphereHitPoint() { return *HostPointer<const Vec3>(hostAddressTable.sphereHitPoint); }

  // The render-camera object the host's pointer variable holds.
  static uint8_t* RenderCamera() {
    return HostPointer<uint8_t>(*HostPointer<const HostAddress>(hostAddressTable.renderCamera));
  }
  // Sets the render camera's near-clip distance.
  static void SetCameraNearClip(uint8_t* renderCamera, float distance) {
    HostSetCameraNearClip(renderCamera, distance);
  }

  // The water level below a point, if there is water.
  static uint8_t WaterLevelAt(float x, float y, float z, float* level) {
    return HostWaterLevelAt(x, y, z, level);
  }

  // Tells the host's turret tracker how far a turret turned.
  static void NotifyTurretTurn(uint32_t key, uint32_t code, float amount) {
    HostNotifyTurretTurn(HostPointer<void>(hostAddressTable.turretNotifyTarget), key, code, amount);
  }
  // Binds a zero-filled matrix wrapper to a host matrix.
  static void MatrixAttach(void* wrapper, HostAddress matrix, uint32_t flag) {
    HostMatrixAttach(wrapper, HostPointer<void>(matrix), flag);
  }
  // Writes the wrapper back into its host matrix.
  static void MatrixUpdate(void* wrapper) { HostMatrixUpdate(wrapper); }
};

// The update's memory for a title binding.
template <class Layout>
FollowState& FollowStateOf() {
  if constexpr (std::is_same_v<Layout, Title3Layout>) {
    return followStateTitle3;
  } else {
    return followStateTitleV;
  }
}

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
  RunFollowUpdate<Layout, PluginHost>(mode, targetPoint, camera, FollowStateOf<Layout>(),
                                      CurrentOptions());
}

template void FollowCameraUpdate<Title3Layout>(uint8_t*, const float*, uint8_t*);
template void FollowCameraUpdate<TitleVLayout>(uint8_t*, const float*, uint8_t*);

}  // namespace orvane
