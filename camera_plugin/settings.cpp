/*
 * Defines each switch once, so all code including the header shares one byte.
 */
#include "camera_plugin/settings.h"

namespace orvane {

uint8_t zoomOnWidescreen = 1;
uint8_t bikeRaiseWithPassenger = 0;
uint8_t useLcsAlphaAngles = 1;
uint8_t fixClippingThroughModel = 1;
uint8_t dontKeepOverWater = 0;

}  // namespace orvane
