// Lines outside every group: what the game ignores, and above all the group
// headers it does not see (a "%" lost or mistyped, a header hidden behind a
// NUL), which move every later group into the wrong slot.
#pragma once

#include <string>

#include "tools/brenmoth-check/check_pass.h"

namespace brenmoth::check {

// A line outside every group that is not one of a list's left-out lines.
void OnLineOutside(CheckPass& pass, const LineNote& note);

// Ends a run of animation-like lines outside every group, reporting it.
void CloseOutside(CheckPass& pass);

// Whether a line reads like a group header that lost its "%", or that was
// turned into a comment: not more animations of the group before it.
bool ReadsLikeLostHeader(const char* text);

// The fix for such a line: the "%" it lacks, or the "#" that hides it.
std::string FixOfLostHeader(const char* text);

}  // namespace brenmoth::check
