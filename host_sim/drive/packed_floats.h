// Many floats as one short text: their 32-bit IEEE bytes, little-endian, in
// base64. A page decodes them into a Float32Array exactly, at a fraction of
// the size and parse time of decimal numbers.
#pragma once

#include <string>
#include <vector>

namespace hostsim::drive {

// The floats' little-endian bytes in base64 (RFC 4648, with padding).
std::string PackFloats(const std::vector<float>& values);

}  // namespace hostsim::drive
