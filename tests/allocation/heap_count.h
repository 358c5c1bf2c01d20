// Counts the heap allocations made anywhere in this test process, the loaded
// camera plug-in included: the program defines the allocator's entry points
// itself (and exports them), so every module's malloc, calloc, realloc, aligned
// forms and operator new arrive here first.
#pragma once

#include <cstdint>

namespace allocation_test {

// Allocations made since the process started.
uint64_t HeapAllocations();

}  // namespace allocation_test
