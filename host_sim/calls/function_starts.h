// Where the compiled function holding a code address begins.
//
// The reading of a caller's argument words (caller_words.h) decodes the
// caller from the start of its function. Code of ELF modules is found through
// the unwind tables the process has registered; a PE module loaded by the
// stand-in registers none, so its own frame table (the `.eh_frame` section the
// MinGW build carries) is searched instead.
#pragma once

#include <cstdint>

namespace hostsim {

// A function's code: [start, end).
struct FunctionRange {
  uint32_t start = 0;
  uint32_t end = 0;
};

// The function holding `address`, or {0, 0} when no table covers it.
FunctionRange FunctionAt(uint32_t address);

// The function holding `address` in a frame table (`.eh_frame` layout) of
// `size` bytes at `table`, or {0, 0}.
FunctionRange FunctionInFrameTable(uint32_t table, uint32_t size, uint32_t address);

}  // namespace hostsim
