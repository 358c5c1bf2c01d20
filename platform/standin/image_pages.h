// The pages of a loaded PE image in the stand-in's protection record, so VirtualQuery reports
// them as Windows reports an image (MEM_IMAGE, allocation base = module handle, allocation
// protection PAGE_EXECUTE_WRITECOPY; a written copy-on-write page as PAGE_READWRITE) and
// VirtualProtect works on them. The image's own writes are not host writes: they are never
// recorded in HostWrites.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win_api.h"

namespace standin::detail {

// One page of an image: its protection, and whether the loader already wrote it (relocations,
// import slots), which makes a copy-on-write page private, as on Windows.
struct ImagePage {
  win::Dword protect;
  bool written;
};

// Records each page of an image at base (its Linux protection is set by the caller).
void RegisterImagePages(uint32_t base, const std::vector<ImagePage>& pages);

// Forgets the pages of the image at base.
void ForgetImagePages(uint32_t base);

}  // namespace standin::detail
