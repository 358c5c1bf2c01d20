// Watching the plug-in's protection brackets on Windows: KERNEL32's export of VirtualProtect is
// pointed at a watch that records each write into the host image, taken as the stand-in takes it
// on Linux (a range made writable, then its protection changed back). The record itself is
// host_platform.h's StartWriteRecord and RecordedWrites.
#pragma once

#include <cstdint>

namespace hostsim::platform {

// Points KERNEL32's export of VirtualProtect at the watch, once, so that every library loaded
// from now on binds its import to it; host-sim's own calls, bound at its start, stay direct.
void WatchVirtualProtect();
// The watched writes are those into the pages given an image protection: [begin, end) is one.
void WatchImagePages(uint32_t begin, uint32_t end);
// Forgets the image's pages and the open snapshots (before the pages are given back).
void ForgetWatchedPages();

}  // namespace hostsim::platform
