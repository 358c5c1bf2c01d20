// Host memory access for the anim plug-in: the build check and the only code
// that writes into the host.
#pragma once

#include <cstdint>

#include "anim_plugin/anim_data.h"
#include "anim_plugin/host_sites.h"
#include "platform/host_access.h"
#include "platform/win_api.h"

namespace brenmoth {

using hostaccess::AddressOf;
using hostaccess::HostPointer;

// Writes one 4-byte value at a host code address under its own protection
// bracket. False, with nothing written, when the page cannot be made writable.
bool PatchHostWord(HostAddress address, uint32_t value);

// Whether the host is the title-V build whose table we replace; an address
// that is not mapped and readable counts as no match.
bool IsSupportedHost();

// Points the eight host operands at the fields of the table's first entry.
void RedirectHostTable(const HostAnimGroupEntry* table);

}  // namespace brenmoth
