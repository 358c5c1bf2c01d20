/*
 * Stores the follow camera's switches, one writable byte each.
 */
#include "camera_plugin/settings.h"

namespace orvane {

// These are constant-initialised, so the defaults hold before any dynamic initialiser runs.
uint8_t zoomOnWidescreen = kDefaultZoomOnWidescreen;
uint8_t bikeRaiseWithPassenger = kDefaultBikeRaiseWithPassenger;
uint8_t useLcsAlphaAngles = kDefaultUseLcsAlphaAngles;
uint8_t fixClippingThroughModel = kDefaultFixClippingThroughModel;
uint8_t dontKeepOverWater = kDefaultDontKeepOverWater;

}  // namespace orvane
