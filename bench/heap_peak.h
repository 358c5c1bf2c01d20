// Heap accounting for the benchmarks: the program replaces operator new and
// delete (heap_peak.cpp) and counts what is live and the peak since a mark.
#pragma once

#include <cstddef>

namespace bench {

// Bytes allocated through operator new and not yet freed.
std::size_t LiveHeapBytes();

// Starts measuring a peak from what is live now.
void MarkHeapPeak();

// The most bytes live at once since the mark, above what was live at it.
std::size_t HeapPeakSinceMark();

}  // namespace bench
