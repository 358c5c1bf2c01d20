// Math functions: the values come from the Linux C library (they may differ from msvcrt's in
// the last bit). A domain error goes to the handler __setusermatherr installed, as msvcrt's
// math functions call _matherr; the handler may replace the result, else errno becomes EDOM.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/standin/msvcrt/msvcrt.h"
#include "platform/standin/msvcrt/runtime_state.h"

namespace standin::msvcrt {

static_assert(offsetof(MathException, arg1) == 8 && offsetof(MathException, arg2) == 16 &&
                  offsetof(MathException, retval) == 24 && sizeof(MathException) == 32,
              "msvcrt layout");

namespace {

// The x86 "indefinite" NaN msvcrt returns for a domain error (prints as -1.#IND).
double Indefinite() {
  const uint64_t bits = 0xFFF8000000000000ull;
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Reports a domain error of a math function and gives the result.
double DomainError(const char* name, double arg1, double arg2) {
  MathException exception{kMathDomain, name, arg1, arg2, Indefinite()};
  const MathErrorHandler handler = UserMathErrorHandler();
  if (handler != nullptr && handler(&exception) != 0) return exception.retval;
  SetErrno(kEdom);
  return exception.retval;
}

}  // namespace

double asin(double x) {
  return std::fabs(x) > 1.0 ? DomainError("asin", x, 0.0) : ::asin(x);
}

double acos(double x) {
  return std::fabs(x) > 1.0 ? DomainError("acos", x, 0.0) : ::acos(x);
}

double atan(double x) {
  return ::atan(x);
}

double atan2(double y, double x) {
  return ::atan2(y, x);
}

double sin(double x) {
  return std::isinf(x) ? DomainError("sin", x, 0.0) : ::sin(x);
}

double cos(double x) {
  return std::isinf(x) ? DomainError("cos", x, 0.0) : ::cos(x);
}

double tan(double x) {
  return std::isinf(x) ? DomainError("tan", x, 0.0) : ::tan(x);
}

double sqrt(double x) {
  return x < 0.0 ? DomainError("sqrt", x, 0.0) : ::sqrt(x);
}

double floor(double x) {
  return ::floor(x);
}

double ceil(double x) {
  return ::ceil(x);
}

double fabs(double x) {
  return ::fabs(x);
}

}  // namespace standin::msvcrt
