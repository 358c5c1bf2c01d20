// FindSymbol: a module's functions and variables by name, exported or not, for the simulated
// host and the tests.
#include <dlfcn.h>
#include <link.h>

#include "pe/pe_symbol_file.h"
#include "platform/standin/module_table.h"
#include "platform/standin/pe_loader/pe_module.h"
#include "platform/standin/standin.h"

namespace standin {

namespace {

// The COFF symbols of a PE module, its file's or its symbol file's, read on first need.
const std::vector<pe::CoffSymbol>& SymbolsOf(detail::PeModule& module) {
  if (!module.symbols) module.symbols = pe::ReadSymbolsOf(module.linuxPath);
  return *module.symbols;
}

// A PE module's symbol: an external one before a file-local one of the same name, else an
// export of that name.
bool FindPeSymbol(detail::PeModule& module, const std::string& name, SymbolInfo* out) {
  const pe::CoffSymbol* local = nullptr;
  for (const pe::CoffSymbol& symbol : SymbolsOf(module)) {
    if (pe::LinuxSpelling(symbol.name) != name) continue;
    if (symbol.external) {
      *out = {module.base + symbol.rva, 0};
      return true;
    }
    if (local == nullptr) local = &symbol;
  }
  if (local != nullptr) {
    *out = {module.base + local->rva, 0};
    return true;
  }
  void* exported = detail::PeExport(module, name.c_str());
  if (exported == nullptr) return false;
  *out = {detail::AddressOf(exported), 0};
  return true;
}

// An ELF module's own dynamic symbol, with the size its symbol table records.
bool FindElfSymbol(const detail::ModuleRecord& record, const std::string& name, SymbolInfo* out) {
  void* found = detail::OwnExport(record, name.c_str());
  if (found == nullptr) return false;
  Dl_info info{};
  void* entry = nullptr;
  uint32_t size = 0;
  if (dladdr1(found, &info, &entry, RTLD_DL_SYMENT) != 0 && entry != nullptr) {
    size = static_cast<const ElfW(Sym)*>(entry)->st_size;
  }
  *out = {detail::AddressOf(found), size};
  return true;
}

}  // namespace

bool FindSymbol(win::Module module, const std::string& name, SymbolInfo* out) {
  detail::ModuleTable& table = detail::Modules();
  std::lock_guard<std::recursive_mutex> lock(table.loaderLock);
  detail::ModuleRecord* record = detail::FindByHandle(table, module);
  if (record == nullptr || out == nullptr) return false;
  if (record->pe != nullptr) return FindPeSymbol(*record->pe, name, out);
  return record->library != nullptr && FindElfSymbol(*record, name, out);
}

}  // namespace standin
