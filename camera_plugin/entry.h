// Start-up of the camera plug-in: title test and hook installation.
#pragma once

#include <cstdint>

namespace orvane {

// 1 when the title-V host carries the "lcs." marker; 0 otherwise.
extern uint8_t lcsVariant;

}  // namespace orvane
