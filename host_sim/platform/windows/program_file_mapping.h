// A host laid out as a mapped program file, on Windows.
//
// Windows gives copy-on-write pages (PAGE_WRITECOPY, PAGE_EXECUTE_WRITECOPY) only to a view of
// a mapped file, not to private memory; a program whose sections carry the write flag gets them
// from the loader's image mapping. So a host that asks for them is written out as such a
// program file, with the bytes built so far, and mapped in place of its private memory.
#pragma once

#include <cstdint>

namespace hostsim::platform {

// Replaces the private memory of the image at [base, end), whose code is [codeBegin, codeEnd),
// by a view of its program file, at the same addresses and with the same bytes.
void MapAsProgramFile(uint32_t base, uint32_t end, uint32_t codeBegin, uint32_t codeEnd);
// Whether a program file's view is mapped (at `base`).
bool ProgramFileMapped();
bool IsProgramFileAt(uint32_t base);
// Gives the program file's view back, with the file.
void UnmapProgramFile();

}  // namespace hostsim::platform
