// The commented template written into an empty "Brenmoth.dat", listing the
// host's built-in anim groups.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "anim_plugin/anim_data.h"

namespace brenmoth {

// The comment lines that open the template, in order.
inline constexpr std::array<const char*, 10> kTemplateComments = {
    "# Usage: %man ped    1  173",
    "# man - GroupName, ped - BlockName, 1 - InitModelIndex, 173 - GroupAnimCount",
    "# then there's a list of animations with id and flags(173 lines, ids from 0 to 172).",
    "# To add another animation, increase GroupAnimCount and add animation name at the end of "
    "the list.",
    "# For example: ",
    "# %man ped    1  174",
    "# ..................",
    "# walk_civi 173 354",
    "# now you can use id 173 in game.",
    "# DON'T FORGET TO INCREASE GroupAnimCount!",
};

// Columns in which the numbers of the template's lines end.
constexpr int kHeaderNumberWidth = 5;
constexpr int kAnimIdEndColumn = 45;
constexpr int kFlagsWidth = 45;

// "%man ped    1  173": both numbers right-aligned in 5 columns.
std::string FormatHeaderLine(const char* groupName, const char* blockName, int32_t initModelIndex,
                             int32_t groupAnimCount);
// The name, the id ending in column 45, the flags ending in column 90.
std::string FormatAnimLine(const char* name, int32_t animId, uint16_t flags);

// The whole template for a table of `groups` entries, lines ending in "\n".
std::string TemplateText(const HostAnimGroupEntry* table, uint32_t groups);

// Writes the template into the file at `path` when it is missing or empty;
// a file with any content is left as it is.
void WriteTemplate(const char* path, const HostAnimGroupEntry* table, uint32_t groups);

}  // namespace brenmoth
