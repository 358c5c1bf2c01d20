#include "platform/standin/module_table.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/mman.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/standin/paths.h"
#include "platform/standin/standin.h"
#include "platform/standin/text.h"

namespace standin {

namespace detail {

namespace {

constexpr uint32_t kPseudoImageSize = 0x1000;

// The running executable's Linux path. qemu-user resolves /proc/self/exe against the current
// folder when it was started with a relative path, so the name the program was started with
// is the fallback; both are right only before the program first changes folder.
std::string ExecutablePath() {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) return path.string();
  const auto* startedAs = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  return startedAs != nullptr ? AbsoluteLinuxPath(startedAs) : std::string();
}

// Reserves one inaccessible page, so a module without an image still has a handle no
// real library can share. Returns its address, or 0.
uint32_t ReservePseudoImage() {
  void* page = mmap(nullptr, kPseudoImageSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return page == MAP_FAILED ? 0 : AddressOf(page);
}

// A built-in system module with its one export.
std::unique_ptr<ModuleRecord> SystemModule(const char* windowsPath, const char* exportName,
                                           void* exportFunction) {
  auto record = std::make_unique<ModuleRecord>();
  record->kind = ModuleKind::System;
  record->base = ReservePseudoImage();
  record->windowsPath = windowsPath;
  record->exportName = exportName;
  record->exportFunction = exportFunction;
  return record;
}

// The program's record: its image base and the executable's own path.
void DescribeProgram(ModuleTable& table) {
  const std::string executable = ExecutablePath();
  table.program.kind = ModuleKind::Program;
  table.program.library = dlopen(nullptr, RTLD_NOW);
  table.program.base = ImageBase(table.program.library);
  table.programFileName = LastComponent(executable);
  table.defaultProgramFolder = std::filesystem::path(executable).parent_path().string();
}

// Builds the table as the process starts out: the program and the system modules.
ModuleTable* CreateTable() {
  auto* table = new ModuleTable;
  DescribeProgram(*table);
  table->system.push_back(SystemModule("C:\\Windows\\System32\\kernel32.dll",
                                       "K32EnumProcessModules",
                                       reinterpret_cast<void*>(&KernelEnumProcessModules)));
  table->system.push_back(SystemModule("C:\\Windows\\System32\\psapi.dll", "EnumProcessModules",
                                       reinterpret_cast<void*>(&PsapiEnumProcessModules)));
  return table;
}

// Places the program in a folder: its file name stays, its reported path follows the folder.
void PlaceProgram(ModuleTable& table, const std::string& folder) {
  table.programFolder = folder;
  table.program.windowsPath = ToWindowsPath(folder + "/" + table.programFileName);
}

// Every module of the table, libraries first, for look-ups that take the first match.
std::vector<ModuleRecord*> AllModules(ModuleTable& table) {
  std::vector<ModuleRecord*> all;
  for (auto& record : table.libraries) all.push_back(record.get());
  all.push_back(&table.program);
  for (auto& record : table.listed) all.push_back(record.get());
  for (auto& record : table.system) all.push_back(record.get());
  return all;
}

// The Windows path a path-like module name stands for, for comparison with module paths.
std::string WindowsFormOfName(const std::string& name) {
  const std::string linuxPath = ToLinuxPath(name);
  if (!linuxPath.empty()) return ToWindowsPath(linuxPath);
  std::string windowsPath = name;
  std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
  return windowsPath;
}

// Builds the table as this library loads, before the program can change its current folder.
[[maybe_unused]] const bool tableBuiltAtLoad = (Modules(), true);

}  // namespace

ModuleTable& Modules() {
  static ModuleTable* table = [] {
    ModuleTable* created = CreateTable();
    PlaceProgram(*created, created->defaultProgramFolder);
    return created;
  }();
  return *table;
}

win::Module HandleOf(const ModuleRecord& record) {
  return reinterpret_cast<win::Module>(uintptr_t{record.base});
}

uint32_t AddressOf(const void* pointer) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

ModuleRecord* FindByHandle(ModuleTable& table, win::Module handle) {
  const uint32_t base = AddressOf(handle);
  if (base == 0) return nullptr;
  for (ModuleRecord* record : AllModules(table)) {
    if (record->base == base) return record;
  }
  return nullptr;
}

ModuleRecord* FindByName(ModuleTable& table, const std::string& fileName) {
  const bool wholePath = IsPathName(fileName);
  const std::string wanted = wholePath ? WindowsFormOfName(fileName) : fileName;
  for (ModuleRecord* record : AllModules(table)) {
    const std::string candidate =
        wholePath ? record->windowsPath : LastComponent(record->windowsPath);
    if (EqualsIgnoringCase(candidate, wanted)) return record;
  }
  return nullptr;
}

ModuleRecord* FindByAddress(ModuleTable& table, const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) != 0 && info.dli_fbase != nullptr) {
    ModuleRecord* record = FindByHandle(table, info.dli_fbase);
    const bool hasImage = record != nullptr && (record->kind == ModuleKind::Program ||
                                                record->kind == ModuleKind::Library);
    if (hasImage) return record;
  }
  // Listed and system modules own nothing but their reserved page.
  const uint32_t value = AddressOf(address);
  for (ModuleRecord* record : AllModules(table)) {
    const bool pseudo = record->kind == ModuleKind::Listed || record->kind == ModuleKind::System;
    if (pseudo && value >= record->base && value - record->base < kPseudoImageSize) return record;
  }
  return nullptr;
}

void* OwnExport(const ModuleRecord& record, const char* symbol) {
  if (record.library == nullptr) return nullptr;
  void* found = dlsym(record.library, symbol);
  if (found == nullptr) return nullptr;
  // dlsym also searches the object's dependencies; only the object's own symbols count.
  Dl_info info{};
  if (dladdr(found, &info) == 0 || AddressOf(info.dli_fbase) != record.base) return nullptr;
  return found;
}

bool IsSystemExportSwitchedOff(const char* name) {
  ModuleTable& table = Modules();
  std::lock_guard<std::recursive_mutex> lock(table.loaderLock);
  for (const auto& record : table.system) {
    if (std::string_view(record->exportName) == name && !record->exportEnabled) return true;
  }
  return false;
}

uint32_t ImageBase(void* library) {
  link_map* map = nullptr;
  if (library == nullptr || dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return 0;
  // l_addr is the load bias, 0 for an executable linked at a fixed address; the start of the
  // mapping that holds the object's dynamic section is its base in every case.
  Dl_info info{};
  if (dladdr(map->l_ld, &info) != 0 && info.dli_fbase != nullptr) return AddressOf(info.dli_fbase);
  return static_cast<uint32_t>(map->l_addr);
}

std::vector<const ModuleRecord*> EnumerationOrder(const ModuleTable& table) {
  std::vector<const ModuleRecord*> joined;
  for (const auto& record : table.libraries) joined.push_back(record.get());
  for (const auto& record : table.listed) joined.push_back(record.get());
  std::sort(joined.begin(), joined.end(),
            [](const ModuleRecord* a, const ModuleRecord* b) { return a->arrival < b->arrival; });
  joined.insert(joined.begin(), &table.program);
  return joined;
}

}  // namespace detail

void SetProgramFolder(const std::string& linuxFolder) {
  detail::ModuleTable& table = detail::Modules();
  std::lock_guard<std::recursive_mutex> lock(table.loaderLock);
  const bool reset = linuxFolder.empty();
  detail::PlaceProgram(table,
                       reset ? table.defaultProgramFolder : detail::AbsoluteLinuxPath(linuxFolder));
}

int ModuleRefCount(win::Module module) {
  detail::ModuleTable& table = detail::Modules();
  std::lock_guard<std::recursive_mutex> lock(table.loaderLock);
  const detail::ModuleRecord* record = detail::FindByHandle(table, module);
  if (record == nullptr) return 0;
  return record->kind == detail::ModuleKind::Library ? record->refCount : 1;
}

win::Module FindModule(const std::string& baseName) {
  detail::ModuleTable& table = detail::Modules();
  std::lock_guard<std::recursive_mutex> lock(table.loaderLock);
  if (detail::IsPathName(baseName)) return nullptr;
  const detail::ModuleRecord* record = detail::FindByName(table, baseName);
  return record != nullptr ? detail::HandleOf(*record) : nullptr;
}

void SetSystemExportEnabled(const std::string& name, bool enabled) {
  detail::ModuleTable& table = detail::Modules();
  std::lock_guard<std::recursive_mutex> lock(table.loaderLock);
  for (auto& record : table.system) {
    if (name == record->exportName) record->exportEnabled = enabled;
  }
}

void SetSystemModuleLoadable(const std::string& fileName, bool loadable) {
  detail::ModuleTable& table = detail::Modules();
  std::lock_guard<std::recursive_mutex> lock(table.loaderLock);
  const std::string wanted = detail::WithDefaultExtension(fileName);
  for (auto& record : table.system) {
    if (detail::EqualsIgnoringCase(detail::LastComponent(record->windowsPath), wanted)) {
      record->loadable = loadable;
    }
  }
}

int SystemModuleReferences(const std::string& fileName) {
  detail::ModuleTable& table = detail::Modules();
  std::lock_guard<std::recursive_mutex> lock(table.loaderLock);
  const std::string wanted = detail::WithDefaultExtension(fileName);
  for (const auto& record : table.system) {
    if (detail::EqualsIgnoringCase(detail::LastComponent(record->windowsPath), wanted)) {
      return record->heldReferences;
    }
  }
  return 0;
}

void FailModuleEnumeration(int nth) {
  detail::ModuleTable& table = detail::Modules();
  std::lock_guard<std::recursive_mutex> lock(table.loaderLock);
  table.enumerationsUntilFailure = nth;
}

void RefuseModuleHandles(win::Module module) {
  detail::ModuleTable& table = detail::Modules();
  std::lock_guard<std::recursive_mutex> lock(table.loaderLock);
  if (detail::ModuleRecord* record = detail::FindByHandle(table, module)) {
    record->handlesRefused = true;
  }
}

std::vector<ExportLookup> ExportLookups() {
  detail::ModuleTable& table = detail::Modules();
  std::lock_guard<std::recursive_mutex> lock(table.loaderLock);
  return table.exportLookups;
}

std::vector<win::Module> ModuleFileNameQueries() {
  detail::ModuleTable& table = detail::Modules();
  std::lock_guard<std::recursive_mutex> lock(table.loaderLock);
  return table.fileNameQueries;
}

void ClearModuleQueries() {
  detail::ModuleTable& table = detail::Modules();
  std::lock_guard<std::recursive_mutex> lock(table.loaderLock);
  table.exportLookups.clear();
  table.fileNameQueries.clear();
}

win::Module AddListedModule(const std::string& windowsPath) {
  detail::ModuleTable& table = detail::Modules();
  std::lock_guard<std::recursive_mutex> lock(table.loaderLock);
  auto record = std::make_unique<detail::ModuleRecord>();
  record->kind = detail::ModuleKind::Listed;
  record->base = detail::ReservePseudoImage();
  record->windowsPath = windowsPath;
  if (record->base == 0) return nullptr;
  record->arrival = ++table.arrivals;
  table.listed.push_back(std::move(record));
  return detail::HandleOf(*table.listed.back());
}

}  // namespace standin
