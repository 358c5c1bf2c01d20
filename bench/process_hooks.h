// Hooks the follow-update benchmark puts into its own process: it interposes
// the heap allocator and the math library functions the camera plug-in
// imports, so it can count the plug-in's allocations and record its
// transcendental calls (with their arguments) while it runs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bench {

// The math library functions the follow update calls.
enum class MathFunction : uint8_t { Asin, Atan2, Cos, Sin, Tan, Pow, Sincos };

// One recorded call: which function and its arguments.
struct MathCall {
  MathFunction function;
  double a;
  double b;  // second argument of atan2 and pow
};

// Heap allocations (malloc, calloc, realloc, aligned forms, operator new)
// made since the process started.
uint64_t AllocationCount();

// Starts recording math calls into a fixed buffer (nothing is allocated), or stops.
void StartRecordingMath();
void StopRecordingMath();
std::size_t RecordedMathCallCount();
const MathCall* RecordedMathCalls();

// Calls one recorded function with its arguments through the same interposed
// entry the plug-in reaches, and answers its result (sin + cos for sincos).
double ReplayMathCall(const MathCall& call);

}  // namespace bench
