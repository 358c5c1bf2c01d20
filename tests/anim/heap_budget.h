// A heap the anim tests can measure and make run out: the test program
// replaces operator new and delete, and the plug-ins it loads allocate
// through them too.
#pragma once

#include <cstddef>

namespace anim_test {

// Bytes allocated through operator new and not yet freed.
std::size_t LiveHeapBytes();

// Makes the first allocation that would leave more than `bytes` above what
// is live now fail with std::bad_alloc. Only that one fails; after it the heap
// is unlimited again.
void FailAllocationBeyond(std::size_t bytes);
// Lifts the limit if it has not been reached.
void LiftHeapLimit();
// Whether an allocation failed since the limit was set.
bool HeapLimitReached();

}  // namespace anim_test
