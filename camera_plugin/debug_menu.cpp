#include "camera_plugin/debug_menu.h"

#include <cstddef>
#include <cstring>

#include "camera_plugin/settings.h"

namespace orvane {

HostAddress binderChainTarget = 0;
int32_t binderState = kBinderNotTried;
DebugMenuApi debugMenuApi = {};
const char* offOnStrings[2] = {"Off", "On"};

namespace {

using ChainTargetFn = uint32_t(CC_CDECL*)();

constexpr uint32_t kMaxPath = 260;
constexpr char kMenuLibraryName[] = "debugmenu";
constexpr char kCategory[] = "Orvane";
constexpr char kVariantNotice[] = "You're using r6-LCS version, which has hardcoded LCS features.";

constexpr const char* kDebugMenuExportNames[kDebugMenuExportCount] = {
    "DebugMenuAddInt8",         "DebugMenuAddInt16",        "DebugMenuAddInt32",
    "DebugMenuAddInt64",        "DebugMenuAddUInt8",        "DebugMenuAddUInt16",
    "DebugMenuAddUInt32",       "DebugMenuAddUInt64",       "DebugMenuAddFloat32",
    "DebugMenuAddFloat64",      "DebugMenuAddCmd",          "DebugMenuEntrySetWrap",
    "DebugMenuEntrySetStrings", "DebugMenuEntrySetAddress",
};

// One on/off setting as the menu shows it.
struct MenuSetting {
  const char* label;
  uint8_t* variable;
};

// The settings in the order the menu lists them.
const MenuSetting kMenuSettings[] = {
    {"Zoom on widescreen", &zoomOnWidescreen},
    {"SA bikes cam raise with passenger", &bikeRaiseWithPassenger},
    {"Use LCS alpha angles", &useLcsAlphaAngles},
    {"Fix Camera clipping through the model bug", &fixClippingThroughModel},
    {"Don't keep camera over water", &dontKeepOverWater},
};

// Builds "<our folder>\debugmenu" into `path`; false when our own path is
// unknown or cut, or the result would not fit the buffer.
bool MenuPathBesidePlugin(char (&path)[kMaxPath]) {
  win::Module self = nullptr;
  if (!GetModuleHandleExA(win::kModuleFlagFromAddress | win::kModuleFlagUnchangedRefcount,
                          reinterpret_cast<const char*>(&binderState), &self)) {
    return false;
  }
  const win::Dword length = GetModuleFileNameA(self, path, kMaxPath);
  if (length == 0 || length >= kMaxPath) return false;
  path[length] = '\0';
  const char* slash = std::strrchr(path, '\\');
  if (slash == nullptr) return false;
  const std::size_t folderLength = static_cast<std::size_t>(slash - path) + 1;
  if (folderLength + sizeof kMenuLibraryName > kMaxPath) return false;
  std::memcpy(path + folderLength, kMenuLibraryName, sizeof kMenuLibraryName);
  return true;
}

// Loads the menu library by its bare name, else from the plug-in's own folder.
win::Module LoadMenuLibrary() {
  const win::Module byName = LoadLibraryA(kMenuLibraryName);
  if (byName != nullptr) return byName;
  char path[kMaxPath];
  if (!MenuPathBesidePlugin(path)) return nullptr;
  return LoadLibraryA(path);
}

// Resolves all fourteen exports, in their listed order, into debugMenuApi.
void ResolveMenuExports(win::Module library) {
  for (uint32_t i = 0; i < kDebugMenuExportCount; ++i) {
    debugMenuApi.exports[i] = GetProcAddress(library, kDebugMenuExportNames[i]);
  }
}

// Whether every export the registration calls is there.
bool HasCalledExports() {
  return debugMenuApi.exports[kDebugMenuAddCmd] != nullptr &&
         debugMenuApi.exports[kDebugMenuAddInt8] != nullptr &&
         debugMenuApi.exports[kDebugMenuEntrySetWrap] != nullptr;
}

// A resolved export, typed with its call form.
template <class Fn>
Fn MenuExport(DebugMenuExport which) {
  return reinterpret_cast<Fn>(debugMenuApi.exports[which]);
}

// Adds the informational entry and the five settings under our category.
void RegisterMenuEntries() {
  const auto addCmd = MenuExport<DebugMenuAddCmdFn>(kDebugMenuAddCmd);
  const auto addInt8 = MenuExport<DebugMenuAddInt8Fn>(kDebugMenuAddInt8);
  const auto setWrap = MenuExport<DebugMenuEntrySetWrapFn>(kDebugMenuEntrySetWrap);
  addCmd(kCategory, kVariantNotice, nullptr);
  for (const MenuSetting& setting : kMenuSettings) {
    const DebugMenuEntry entry =
        addInt8(kCategory, setting.label, reinterpret_cast<int8_t*>(setting.variable), nullptr,
                int8_t{1}, int8_t{0}, int8_t{1}, offOnStrings);
    setWrap(entry, 1u);
  }
}

// Finds the menu library and registers the entries; the binder's final state.
int32_t TryRegisterWithMenu() {
  const win::Module library = LoadMenuLibrary();
  if (library == nullptr) return kBinderMenuNotFound;
  ResolveMenuExports(library);
  // A library without the calls we make is not the menu we know: let it go
  // rather than call through a null address.
  if (!HasCalledExports()) {
    debugMenuApi = {};
    FreeLibrary(library);
    return kBinderMenuNotFound;
  }
  RegisterMenuEntries();
  return kBinderRegistered;
}

}  // namespace

uint32_t CC_CDECL BindDebugMenu() {
  if (binderState == kBinderNotTried) binderState = TryRegisterWithMenu();
  return HostFunction<ChainTargetFn>(binderChainTarget)();
}

}  // namespace orvane
