// The follow camera's five on/off settings. They live only in memory, start at
// these defaults on every load, and the debug menu writes them in place.
#pragma once

#include <cstdint>

namespace orvane {

extern uint8_t zoomOnWidescreen;         // "Zoom on widescreen", default 1
extern uint8_t bikeRaiseWithPassenger;   // "SA bikes cam raise with passenger", default 0
extern uint8_t useLcsAlphaAngles;        // "Use LCS alpha angles", default 1
extern uint8_t fixClippingThroughModel;  // "Fix Camera clipping through the model bug", default 1
extern uint8_t dontKeepOverWater;        // "Don't keep camera over water", default 0

}  // namespace orvane
