// The benchmark's interposers. Defined in the executable and exported, they
// take the place of the C library's allocator and the math library's
// functions for every module of the process, the loaded plug-in included.
//
// This file must not include <cmath> or <cstdlib>: it defines the functions
// those headers declare, with C linkage and without their noexcept markings.
#include "bench/process_hooks.h"

#include <dlfcn.h>

#include <new>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* pointer);
}

namespace bench {
namespace {

uint64_t allocations = 0;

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
  return allocations;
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

// ---- Allocator ---------------------------------------------------------------------

void* malloc(std::size_t size) {
  ++bench::allocations;
  return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
  ++bench::allocations;
  return __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size) {
  ++bench::allocations;
  return __libc_realloc(pointer, size);
}

void* memalign(std::size_t alignment, std::size_t size) {
  ++bench::allocations;
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
  ++bench::allocations;
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, std::size_t alignment, std::size_t size) {
  ++bench::allocations;
  *result = __libc_memalign(alignment, size);
  return *result != nullptr ? 0 : 12;  // ENOMEM
}

void free(void* pointer) {
  __libc_free(pointer);
}

}  // extern "C"

// operator new in every form goes through malloc above, so it is counted once.
void* operator new(std::size_t size) {
  void* p = malloc(size != 0 ? size : 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return malloc(size != 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return malloc(size != 0 ? size : 1);
}
void operator delete(void* p) noexcept {
  free(p);
}
void operator delete[](void* p) noexcept {
  free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  free(p);
}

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
