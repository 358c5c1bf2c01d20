// Byte-level findings of each physical line: its length, NUL and control
// bytes, bytes from 0x80, and CR bytes without LF. Gathered from the pieces
// the reader takes, reported when the line ends.
#pragma once

#include "tools/brenmoth-check/check_pass.h"

namespace brenmoth::check {

// Takes note of the bytes of one piece (the reader gives a line's pieces in order).
void AddPieceBytes(CheckPass& pass, const LineNote& note);

// Reports the findings of the line whose bytes were gathered.
void CheckLineBytes(CheckPass& pass);

}  // namespace brenmoth::check
