// The follow camera's five on/off settings. They live only in memory, start at
// these defaults on every load, and the debug menu writes them in place.
#pragma once

#include <cstdint>

namespace orvane {

// The value each setting holds from the plug-in's load until the menu changes it.
constexpr uint8_t kDefaultZoomOnWidescreen = 1;
constexpr uint8_t kDefaultBikeRaiseWithPassenger = 0;
constexpr uint8_t kDefaultUseLcsAlphaAngles = 1;
constexpr uint8_t kDefaultFixClippingThroughModel = 1;
constexpr uint8_t kDefaultDontKeepOverWater = 0;

extern uint8_t zoomOnWidescreen;         // "Zoom on widescreen"
extern uint8_t bikeRaiseWithPassenger;   // "SA bikes cam raise with passenger"
extern uint8_t useLcsAlphaAngles;        // "Use LCS alpha angles"
extern uint8_t fixClippingThroughModel;  // "Fix Camera clipping through the model bug"
extern uint8_t dontKeepOverWater;        // "Don't keep camera over water"

}  // namespace orvane
