/*
 * Takes each float's bit pattern apart by shifts, lowest byte first, so the text is the same
 * whatever the byte order of the machine. The bytes then go through Base64 in groups of three. For
 * example, 1.0f gives the bytes 00 00 80 3F and the text AACAPw==.
 */
#include "host_sim/drive/packed_floats.h"

#include <bit>
#include <cstdint>

namespace hostsim::drive {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Base64 of a byte string.
std::string Base64(const std::vector<uint8_t>& bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t group = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) text += kAlphabet[(group >> shift) & 63];
  }
  const std::size_t left = bytes.size() - i;
  if (left > 0) {
    // One byte left over gives two characters and two padding signs; two bytes give three and one.
    const uint32_t group = bytes[i] << 16 | (left == 2 ? bytes[i + 1] << 8 : 0);
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += left == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    text += '=';
  }
  return text;
}

}  // namespace

std::string PackFloats(const std::vector<float>& values) {
  std::vector<uint8_t> bytes;
  bytes.reserve(values.size() * 4);
  for (float value : values) {
    const uint32_t word = std::bit_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
      bytes.push_back(static_cast<uint8_t>(word >> shift));
  }
  return Base64(bytes);
}

}  // namespace hostsim::drive
