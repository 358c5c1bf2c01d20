// Group headers and their animation lists: the fields of each line, the
// counts against the lines the modder wrote, and what the game makes of a
// count that is too high or too low.
#pragma once

#include "tools/brenmoth-check/check_pass.h"

namespace brenmoth::check {

// A line the reader took as a group header.
void OnHeader(CheckPass& pass, const LineNote& note);

// A line the reader took as an animation of the open group.
void OnAnim(CheckPass& pass, const LineNote& note);

// A line outside every list: true when it is one of the lines right after a
// list that look like more of its animations (the checks of lines outside
// every group then leave it alone).
bool OnLineAfterList(CheckPass& pass, const LineNote& note);

// The end of reading: lists left open, and the groups against the game's 61.
void FinishGroups(CheckPass& pass, bool endedAtCtrlZ, uint32_t ctrlZLine);

// The checks of a line's fields, for a header (after its "%") or an
// animation line; `what` names the line in messages.
void CheckFields(CheckPass& pass, uint32_t line, const char* text, const FieldScan& scan,
                 bool header);

// The finding for a line whose fields stop before the last.
void ReportMissingField(CheckPass& pass, uint32_t line, const char* text, const FieldScan& scan,
                        bool header);

}  // namespace brenmoth::check
