// The simulated host as a program file: the image as built, before any plug-in loads, written
// out as the 32-bit PE program a game's folder holds, so that tools reading a game's program
// (check-game) read the very host the plug-ins run in.
#pragma once

#include <cstdint>
#include <vector>

namespace hostsim {

class HostImage;

// The program file's bytes: headers, then three sections (code, read-only data, data) whose
// file data is their memory up to its last non-zero byte, so that each section's file data is
// shorter than its memory and lies at a file offset other than its address's.
std::vector<uint8_t> ProgramFileBytes(const HostImage& image);

}  // namespace hostsim
