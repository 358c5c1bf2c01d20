// The debug-menu binder, chained into one host call: offers the camera's
// settings as entries of the optional outside menu library.
#pragma once

#include <cstdint>

#include "camera_plugin/host_memory.h"
#include "platform/win_api.h"

namespace orvane {

// The target the chained host call had before the plug-in redirected it.
extern HostAddress binderChainTarget;

// Where the binder stands; it leaves kBinderNotTried once and for all.
constexpr int32_t kBinderNotTried = 0;
constexpr int32_t kBinderMenuNotFound = 1;
constexpr int32_t kBinderRegistered = 2;
extern int32_t binderState;

// The menu library's exports, in the order they are resolved.
enum DebugMenuExport : uint32_t {
  kDebugMenuAddInt8,
  kDebugMenuAddInt16,
  kDebugMenuAddInt32,
  kDebugMenuAddInt64,
  kDebugMenuAddUInt8,
  kDebugMenuAddUInt16,
  kDebugMenuAddUInt32,
  kDebugMenuAddUInt64,
  kDebugMenuAddFloat32,
  kDebugMenuAddFloat64,
  kDebugMenuAddCmd,
  kDebugMenuEntrySetWrap,
  kDebugMenuEntrySetStrings,
  kDebugMenuEntrySetAddress,
  kDebugMenuExportCount
};

// The resolved export addresses; all null until the library is bound.
struct DebugMenuApi {
  win::FarProc exports[kDebugMenuExportCount];
};
extern DebugMenuApi debugMenuApi;

// An entry of the outside menu; only ever handed back to it.
using DebugMenuEntry = void*;
// A menu action or change notification (we register none).
using DebugMenuActionFn = void(CC_CDECL*)();
// DebugMenuAddCmd: adds an entry that runs an action when chosen.
using DebugMenuAddCmdFn = DebugMenuEntry(CC_CDECL*)(const char* category, const char* label,
                                                    DebugMenuActionFn action);
// DebugMenuAddInt8: adds an 8-bit variable with its range and value names;
// each 8-bit value travels in its own 32-bit argument slot.
using DebugMenuAddInt8Fn = DebugMenuEntry(CC_CDECL*)(const char* category, const char* label,
                                                     int8_t* variable, DebugMenuActionFn changed,
                                                     int8_t step, int8_t lowest, int8_t highest,
                                                     const char** valueNames);
// DebugMenuEntrySetWrap: lets an entry wrap from its highest value to its lowest and back.
using DebugMenuEntrySetWrapFn = void(CC_CDECL*)(DebugMenuEntry entry, uint32_t wraps);

// The names the menu shows for a setting's values 0 and 1.
extern const char* offOnStrings[2];

// Reached from the chained host call: registers the settings with the debug
// menu once, then continues with the host's former target and returns its result.
uint32_t CC_CDECL BindDebugMenu();

}  // namespace orvane
