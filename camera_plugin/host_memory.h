// Host addresses and the one way to turn them into pointers, for the camera
// plug-in.
#pragma once

#include "platform/host_access.h"

namespace orvane {

using hostaccess::AddressOf;
using hostaccess::HostAddress;
using hostaccess::HostFunction;
using hostaccess::HostPointer;
using hostaccess::ReadHostWord;

}  // namespace orvane
