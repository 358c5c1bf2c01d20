// The steps of a PE load that live in their own files, as pe_image.cpp calls them.
#pragma once

#include <span>
#include <vector>

#include "platform/standin/pe_loader/pe_module.h"

namespace standin::detail {

// Writes the address of each imported function into its slot. Only KERNEL32.dll and
// msvcrt.dll are offered (any case, ".dll" optional). False with a failure naming every
// DLL!function we do not provide. Sets usesMsvcrt when the image imports from msvcrt.
bool BindImports(std::span<uint8_t> image, const std::vector<pe::ImportedModule>& imports,
                 bool* usesMsvcrt, PeLoadFailure* failure);

// Gives a module with TLS data its static TLS index (written where its TLS directory says)
// and a copy of its TLS data in every thread. False when no index is free.
bool GiveModuleStaticTls(PeModule& module, std::span<const uint8_t> image, PeLoadFailure* failure);

// Frees a module's TLS data in every thread and its index.
void TakeModuleStaticTls(PeModule& module);

// msvcrt stays loaded while a PE module that imports it is loaded; when the last one goes,
// msvcrt runs its exit list and flushes its streams, as the unloading msvcrt.dll does.
void MsvcrtUserArrived();
void MsvcrtUserLeft();

}  // namespace standin::detail
