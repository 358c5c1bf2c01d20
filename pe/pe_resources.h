// The version resource of a PE image, as Windows' file properties read it: RT_VERSION's first
// name and language, a VS_VERSIONINFO block whose value is the fixed file information.
//
// Portable like pe_headers.h: it reads bytes and maps nothing.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "pe/pe_headers.h"

namespace pe {

// The four parts of a file version (major, minor, patch, build).
using FileVersion = std::array<uint16_t, 4>;

// "1.0.0.0", as Windows shows a file version.
std::string VersionText(const FileVersion& version);

// Reads the file version of a laid-out image's version resource. False with the reason when the
// image has none or it does not hold a fixed file information block.
bool ReadVersionResource(std::span<const uint8_t> image, const Headers& headers,
                         FileVersion* version, std::string* problem);

// The same for a PE file's bytes: its headers read, its sections laid out as an image.
bool ReadFileVersion(std::span<const uint8_t> file, FileVersion* version, std::string* problem);

}  // namespace pe
