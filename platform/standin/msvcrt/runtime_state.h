// What the parts of our msvcrt share among themselves.
#pragma once

#include "platform/standin/msvcrt/msvcrt.h"

namespace standin::msvcrt {

// The handler __setusermatherr installed, or null.
MathErrorHandler UserMathErrorHandler();

}  // namespace standin::msvcrt
