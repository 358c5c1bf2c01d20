// The benchmark's math interposers. Defined in the executable and exported,
// they take the place of the math library's functions for every module of the
// process, the loaded plug-in included. The allocator's are the allocation
// test's (tests/allocation/heap_count.cpp), linked in beside them.
//
// This file must not include <cmath>: it defines the functions that header
// declares, with C linkage and without their noexcept markings.
#include "bench/process_hooks.h"

#include <dlfcn.h>

#include "tests/allocation/heap_count.h"

namespace bench {
namespace {

constexpr std::size_t kMostRecordedCalls = 256;
MathCall recorded[kMostRecordedCalls];
std::size_t recordedCount = 0;
bool recording = false;

// Notes one call while recording; calls past the buffer are dropped.
void Record(MathFunction function, double a, double b = 0.0) {
  if (!recording || recordedCount == kMostRecordedCalls) return;
  recorded[recordedCount++] = {function, a, b};
}

// The math library's own function of that name, found once.
template <class Fn>
Fn Real(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

using Unary = double (*)(double);
using Binary = double (*)(double, double);
using SinCos = void (*)(double, double*, double*);

}  // namespace

uint64_t AllocationCount() {
  return allocation_test::HeapAllocations();
}

void StartRecordingMath() {
  recordedCount = 0;
  recording = true;
}

void StopRecordingMath() {
  recording = false;
}

std::size_t RecordedMathCallCount() {
  return recordedCount;
}

const MathCall* RecordedMathCalls() {
  return recorded;
}

}  // namespace bench

// ---- Math library ---------------------------------------------------------------

extern "C" {

double asin(double x) {
  static const bench::Unary real = bench::Real<bench::Unary>("asin");
  bench::Record(bench::MathFunction::Asin, x);
  return real(x);
}

double atan2(double y, double x) {
  static const bench::Binary real = bench::Real<bench::Binary>("atan2");
  bench::Record(bench::MathFunction::Atan2, y, x);
  return real(y, x);
}

double cos(double x) {
  static const bench::Unary real = bench::Real<bench::Unary>("cos");
  bench::Record(bench::MathFunction::Cos, x);
  return real(x);
}

double sin(double x) {
  static const bench::Unary real = bench::Real<bench::Unary>("sin");
  bench::Record(bench::MathFunction::Sin, x);
  return real(x);
}

double tan(double x) {
  static const bench::Unary real = bench::Real<bench::Unary>("tan");
  bench::Record(bench::MathFunction::Tan, x);
  return real(x);
}

double pow(double x, double y) {
  static const bench::Binary real = bench::Real<bench::Binary>("pow");
  bench::Record(bench::MathFunction::Pow, x, y);
  return real(x, y);
}

void sincos(double x, double* s, double* c) {
  static const bench::SinCos real = bench::Real<bench::SinCos>("sincos");
  bench::Record(bench::MathFunction::Sincos, x);
  real(x, s, c);
}

}  // extern "C"

namespace bench {

double ReplayMathCall(const MathCall& call) {
  switch (call.function) {
    case MathFunction::Asin:
      return asin(call.a);
    case MathFunction::Atan2:
      return atan2(call.a, call.b);
    case MathFunction::Cos:
      return cos(call.a);
    case MathFunction::Sin:
      return sin(call.a);
    case MathFunction::Tan:
      return tan(call.a);
    case MathFunction::Pow:
      return pow(call.a, call.b);
    case MathFunction::Sincos: {
      double s, c;
      sincos(call.a, &s, &c);
      return s + c;
    }
  }
  return 0.0;
}

}  // namespace bench
