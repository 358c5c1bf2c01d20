// Inspection of the stand-in debug-menu library, for the tests and host-sim.
//
// The stand-in keeps every entry a plug-in registers. These functions list
// the entries and change a value the way a user stepping through the menu
// would. Bind them by name from the loaded library (GetProcAddress), so the
// caller talks to the same instance the plug-in registered with.
#pragma once

#include <cstdint>

extern "C" {

// The kind of value an entry edits.
enum DebugMenuStandinKind : int32_t {
  kDebugMenuStandinCommand,
  kDebugMenuStandinInt8,
  kDebugMenuStandinInt16,
  kDebugMenuStandinInt32,
  kDebugMenuStandinInt64,
  kDebugMenuStandinUInt8,
  kDebugMenuStandinUInt16,
  kDebugMenuStandinUInt32,
  kDebugMenuStandinUInt64,
  kDebugMenuStandinFloat32,
  kDebugMenuStandinFloat64,
};

// One registered entry, as the library received it.
struct DebugMenuStandinEntry {
  int32_t kind;  // DebugMenuStandinKind
  const char* category;
  const char* label;
  void* variable;  // null for commands
  void* callback;  // the change notification, or a command's action
  int64_t step;    // integer entries
  int64_t lowest;
  int64_t highest;
  double floatStep;  // float entries
  double floatLowest;
  double floatHighest;
  const char* const* valueNames;  // names of lowest, lowest+1, ...; null when none
  int32_t wraps;
};

// Number of entries registered so far.
using DebugMenuStandinEntryCountFn = int32_t (*)();
// The entry at `index` in registration order, or null.
using DebugMenuStandinEntryAtFn = const DebugMenuStandinEntry* (*)(int32_t index);
// The current value of an integer entry, read through its variable (0 for commands).
using DebugMenuStandinValueFn = int64_t (*)(int32_t index);
// The name the menu shows for the current value, or null when it shows the number.
using DebugMenuStandinValueTextFn = const char* (*)(int32_t index);
// Steps the value up once as the menu does (wrapping or stopping at the top)
// and returns the new value; runs a command's action.
using DebugMenuStandinFlipFn = int64_t (*)(int32_t index);
}

// The inspection functions of one loaded stand-in.
struct DebugMenuStandinApi {
  DebugMenuStandinEntryCountFn entryCount = nullptr;
  DebugMenuStandinEntryAtFn entryAt = nullptr;
  DebugMenuStandinValueFn value = nullptr;
  DebugMenuStandinValueTextFn valueText = nullptr;
  DebugMenuStandinFlipFn flip = nullptr;
};

// Binds the inspection functions through `lookup` (name -> address); false
// when one is missing.
template <class Lookup>
inline bool BindDebugMenuStandin(Lookup&& lookup, DebugMenuStandinApi& api) {
  api.entryCount =
      reinterpret_cast<DebugMenuStandinEntryCountFn>(lookup("DebugMenuStandinEntryCount"));
  api.entryAt = reinterpret_cast<DebugMenuStandinEntryAtFn>(lookup("DebugMenuStandinEntryAt"));
  api.value = reinterpret_cast<DebugMenuStandinValueFn>(lookup("DebugMenuStandinValue"));
  api.valueText =
      reinterpret_cast<DebugMenuStandinValueTextFn>(lookup("DebugMenuStandinValueText"));
  api.flip = reinterpret_cast<DebugMenuStandinFlipFn>(lookup("DebugMenuStandinFlip"));
  return api.entryCount && api.entryAt && api.value && api.valueText && api.flip;
}
