// A C heap the camera tests can make refuse one request: the test program
// defines malloc and realloc itself and exports them, so the loaded plug-in's
// calls reach them first. Everything goes on to the C library's own.
#pragma once

#include <cstddef>

namespace camera_test {

// Makes the next malloc or realloc that asks for exactly `bytes` fail as on a
// heap with no room left: it returns null and leaves any block it was given
// as it was. Only that one fails; after it the heap behaves normally again.
void FailNextAllocationOf(std::size_t bytes);
// Lifts the failure if it has not happened.
void LiftAllocationFailure();
// Whether an allocation failed since FailNextAllocationOf.
bool AllocationFailed();

}  // namespace camera_test
