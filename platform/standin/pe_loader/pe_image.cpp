// Mapping a PE image: at its preferred base when that is free, else anywhere with its base
// relocations applied; then its imports bound and its pages protected as Windows does.
#include <sys/mman.h>

#include "platform/standin/image_pages.h"
#include "platform/standin/module_table.h"
#include "platform/standin/pe_loader/pe_image_parts.h"
#include "platform/standin/pe_loader/pe_module.h"
#include "platform/standin/proc_maps.h"

namespace standin::detail {

namespace {

// The protection Windows gives a section's pages, from its characteristics: writable sections
// are copy-on-write, as in every mapped image.
win::Dword SectionProtection(uint32_t characteristics) {
  const bool execute = (characteristics & pe::kSectionMemExecute) != 0;
  const bool read = (characteristics & pe::kSectionMemRead) != 0;
  const bool write = (characteristics & pe::kSectionMemWrite) != 0;
  if (write) return execute ? win::kPageExecuteWriteCopy : win::kPageWriteCopy;
  if (execute) return read ? win::kPageExecuteRead : win::kPageExecute;
  return read ? win::kPageReadOnly : win::kPageNoAccess;
}

// The protection of every page: the headers read-only, each section as its flags say, and
// pages no section covers inaccessible. Pages the loader wrote are private already.
std::vector<ImagePage> PageProtections(const PeModule& module,
                                       const std::vector<uint32_t>& written) {
  const pe::Headers& headers = module.headers;
  std::vector<ImagePage> pages(headers.sizeOfImage / pe::kPageSize, {win::kPageNoAccess, false});
  const uint32_t headerPages = (headers.sizeOfHeaders + pe::kPageSize - 1) / pe::kPageSize;
  for (uint32_t i = 0; i < headerPages; ++i) pages[i].protect = win::kPageReadOnly;
  for (const pe::Section& section : headers.sections) {
    const uint32_t first = section.rva / pe::kPageSize;
    for (uint32_t i = 0; i < section.span / pe::kPageSize; ++i) {
      pages[first + i].protect = SectionProtection(section.characteristics);
    }
  }
  for (uint32_t rva : written) pages[rva / pe::kPageSize].written = true;
  return pages;
}

// Gives each run of equal pages its Linux protection and records them all.
void ProtectPages(const PeModule& module, const std::vector<uint32_t>& written) {
  const std::vector<ImagePage> pages = PageProtections(module, written);
  for (size_t first = 0; first < pages.size();) {
    size_t end = first;
    while (end < pages.size() && pages[end].protect == pages[first].protect) ++end;
    mprotect(reinterpret_cast<void*>(uintptr_t{module.base} + first * pe::kPageSize),
             (end - first) * pe::kPageSize, LinuxProtection(pages[first].protect));
    first = end;
  }
  RegisterImagePages(module.base, pages);
}

// Reserves the image's pages, writable while it is being built: at the preferred base when it
// is free, else wherever there is room. Null when there is no room.
uint8_t* ReserveImage(const pe::Headers& headers) {
  const int access = PROT_READ | PROT_WRITE;
  const int flags = MAP_PRIVATE | MAP_ANONYMOUS;
  void* preferred = reinterpret_cast<void*>(uintptr_t{headers.imageBase});
  void* image = mmap(preferred, headers.sizeOfImage, access, flags | MAP_FIXED_NOREPLACE, -1, 0);
  if (image != MAP_FAILED && image != preferred) {
    // A kernel without MAP_FIXED_NOREPLACE takes the address as a hint only.
    munmap(image, headers.sizeOfImage);
    image = MAP_FAILED;
  }
  if (image == MAP_FAILED) image = mmap(nullptr, headers.sizeOfImage, access, flags, -1, 0);
  return image == MAP_FAILED ? nullptr : static_cast<uint8_t*>(image);
}

// Reads the directories, relocates and binds the laid-out image; false with the failure.
// written receives the RVA of every word the loader changed.
bool PrepareImage(PeModule& module, std::span<uint8_t> image, std::vector<uint32_t>* written,
                  PeLoadFailure* failure) {
  std::vector<pe::ImportedModule> imports;
  std::vector<pe::Relocation> relocations;
  std::string problem;
  if (!pe::ReadImports(image, module.headers, &imports, &problem) ||
      !pe::ReadRelocations(image, module.headers, &relocations, &problem) ||
      !pe::ReadExports(image, module.headers, &module.exports, &problem) ||
      !pe::ReadTls(image, module.headers, &module.tls, &problem)) {
    *failure = {problem, win::kErrorBadExeFormat};
    return false;
  }
  const uint32_t delta = module.base - module.headers.imageBase;
  const bool relocatable = (module.headers.characteristics & pe::kFileRelocsStripped) == 0 &&
                           module.headers.directories[pe::kDirectoryBaseReloc].size != 0;
  if (delta != 0 && !relocatable) {
    *failure = {"its preferred base " + pe::Hex(module.headers.imageBase) +
                    " is taken and it has no base relocations to load elsewhere",
                win::kErrorInvalidAddress};
    return false;
  }
  if (delta != 0) {
    pe::ApplyRelocations(image, relocations, delta);
    for (const pe::Relocation& relocation : relocations) written->push_back(relocation.rva);
  }
  if (!BindImports(image, imports, &module.usesMsvcrt, failure)) return false;
  for (const pe::ImportedModule& dll : imports) {
    for (const pe::ImportedFunction& function : dll.functions) written->push_back(function.slotRva);
  }
  if (module.tls.indexRva != 0) written->push_back(module.tls.indexRva);
  return GiveModuleStaticTls(module, image, failure);
}

}  // namespace

std::unique_ptr<PeModule> MapPeModule(const std::string& linuxPath,
                                      const std::vector<uint8_t>& file, PeLoadFailure* failure) {
  auto module = std::make_unique<PeModule>();
  module->linuxPath = linuxPath;
  std::string problem;
  if (!pe::ReadHeaders(file, &module->headers, &problem)) {
    *failure = {problem, win::kErrorBadExeFormat};
    return nullptr;
  }
  uint8_t* image = ReserveImage(module->headers);
  if (image == nullptr) {
    *failure = {"no room for its " + pe::Hex(module->headers.sizeOfImage) + "-byte image",
                win::kErrorNotEnoughMemory};
    return nullptr;
  }
  module->base = AddressOf(image);
  module->size = module->headers.sizeOfImage;
  const std::span<uint8_t> bytes(image, module->size);
  pe::LayOutImage(file, module->headers, bytes);
  std::vector<uint32_t> written;
  if (!PrepareImage(*module, bytes, &written, failure)) {
    module->usesMsvcrt = false;  // msvcrt has not counted it yet
    UnmapPeModule(*module);
    return nullptr;
  }
  ProtectPages(*module, written);
  if (module->usesMsvcrt) MsvcrtUserArrived();
  return module;
}

void UnmapPeModule(PeModule& module) {
  if (module.base == 0) return;
  TakeModuleStaticTls(module);
  ForgetImagePages(module.base);
  munmap(reinterpret_cast<void*>(uintptr_t{module.base}), module.size);
  module.base = 0;
  if (module.usesMsvcrt) MsvcrtUserLeft();
}

bool PeHolds(const PeModule& module, uint32_t address) {
  return address >= module.base && address - module.base < module.size;
}

}  // namespace standin::detail
