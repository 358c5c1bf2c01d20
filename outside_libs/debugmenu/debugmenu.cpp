// Stand-in for the outside debug-menu library: takes entries through the
// fourteen C-call-form exports a plug-in binds by name, keeps them, and lets
// the tests and host-sim list them and step a value as the menu would.
//
// Written from the library's interface only. Builds that leave out one export
// (STANDIN_OMIT_ADD_CMD, STANDIN_OMIT_ADD_INT8, STANDIN_OMIT_SET_WRAP) stand
// for a library of that name that is not the menu a plug-in expects.
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>

#include "outside_libs/debugmenu/debugmenu_standin.h"

#if defined(_WIN32)
#define MENU_EXPORT extern "C" __declspec(dllexport) __attribute__((cdecl))
#else
#define MENU_EXPORT extern "C" __attribute__((visibility("default"), cdecl))
#endif

namespace {

using Callback = void (*)();

// An entry with its own copies of the texts it was given.
struct Entry {
  DebugMenuStandinEntry view{};
  std::string category;
  std::string label;
};

// Every entry ever registered, in order; a deque keeps handles stable.
std::deque<Entry>& Entries() {
  static std::deque<Entry> entries;
  return entries;
}

// Records a new entry and returns its handle.
Entry* AddEntry(int32_t kind, const char* category, const char* label, void* variable,
                Callback callback) {
  Entry& entry = Entries().emplace_back();
  entry.category = category != nullptr ? category : "";
  entry.label = label != nullptr ? label : "";
  entry.view.kind = kind;
  entry.view.category = entry.category.c_str();
  entry.view.label = entry.label.c_str();
  entry.view.variable = variable;
  entry.view.callback = reinterpret_cast<void*>(callback);
  return &entry;
}

// Records an integer entry with its range and value names.
Entry* AddInteger(int32_t kind, const char* category, const char* label, void* variable,
                  Callback changed, int64_t step, int64_t lowest, int64_t highest,
                  const char** valueNames) {
  Entry* entry = AddEntry(kind, category, label, variable, changed);
  entry->view.step = step;
  entry->view.lowest = lowest;
  entry->view.highest = highest;
  entry->view.valueNames = valueNames;
  return entry;
}

// Records a floating-point entry with its range.
Entry* AddFloating(int32_t kind, const char* category, const char* label, void* variable,
                   Callback changed, double step, double lowest, double highest) {
  Entry* entry = AddEntry(kind, category, label, variable, changed);
  entry->view.floatStep = step;
  entry->view.floatLowest = lowest;
  entry->view.floatHighest = highest;
  return entry;
}

// The entry at `index`, or null.
Entry* EntryAt(int32_t index) {
  std::deque<Entry>& entries = Entries();
  if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return nullptr;
  return &entries[static_cast<std::size_t>(index)];
}

// Reads a variable of the given width and signedness.
template <class T>
int64_t ReadAs(const void* variable) {
  T value;
  std::memcpy(&value, variable, sizeof value);
  return static_cast<int64_t>(value);
}

// Writes a variable of the given width.
template <class T>
void WriteAs(void* variable, int64_t value) {
  const T narrowed = static_cast<T>(value);
  std::memcpy(variable, &narrowed, sizeof narrowed);
}

// The current value of an integer entry.
int64_t IntegerValue(const DebugMenuStandinEntry& view) {
  switch (view.kind) {
    case kDebugMenuStandinInt8:
      return ReadAs<int8_t>(view.variable);
    case kDebugMenuStandinInt16:
      return ReadAs<int16_t>(view.variable);
    case kDebugMenuStandinInt32:
      return ReadAs<int32_t>(view.variable);
    case kDebugMenuStandinInt64:
      return ReadAs<int64_t>(view.variable);
    case kDebugMenuStandinUInt8:
      return ReadAs<uint8_t>(view.variable);
    case kDebugMenuStandinUInt16:
      return ReadAs<uint16_t>(view.variable);
    case kDebugMenuStandinUInt32:
      return ReadAs<uint32_t>(view.variable);
    case kDebugMenuStandinUInt64:
      return ReadAs<int64_t>(view.variable);
    case kDebugMenuStandinFloat32: {
      float value;
      std::memcpy(&value, view.variable, sizeof value);
      return static_cast<int64_t>(value);
    }
    case kDebugMenuStandinFloat64: {
      double value;
      std::memcpy(&value, view.variable, sizeof value);
      return static_cast<int64_t>(value);
    }
    default:
      return 0;
  }
}

// Writes a new value into an integer entry's variable.
void SetIntegerValue(const DebugMenuStandinEntry& view, int64_t value) {
  switch (view.kind) {
    case kDebugMenuStandinInt8:
      WriteAs<int8_t>(view.variable, value);
      break;
    case kDebugMenuStandinInt16:
      WriteAs<int16_t>(view.variable, value);
      break;
    case kDebugMenuStandinInt32:
      WriteAs<int32_t>(view.variable, value);
      break;
    case kDebugMenuStandinInt64:
      WriteAs<int64_t>(view.variable, value);
      break;
    case kDebugMenuStandinUInt8:
      WriteAs<uint8_t>(view.variable, value);
      break;
    case kDebugMenuStandinUInt16:
      WriteAs<uint16_t>(view.variable, value);
      break;
    case kDebugMenuStandinUInt32:
      WriteAs<uint32_t>(view.variable, value);
      break;
    case kDebugMenuStandinUInt64:
      WriteAs<uint64_t>(view.variable, value);
      break;
    default:
      break;
  }
}

// Steps a floating-point entry once, wrapping or stopping at the top.
int64_t StepFloating(const DebugMenuStandinEntry& view) {
  double value;
  if (view.kind == kDebugMenuStandinFloat32) {
    float stored;
    std::memcpy(&stored, view.variable, sizeof stored);
    value = stored;
  } else {
    std::memcpy(&value, view.variable, sizeof value);
  }
  value += view.floatStep;
  if (value > view.floatHighest) value = view.wraps ? view.floatLowest : view.floatHighest;
  if (view.kind == kDebugMenuStandinFloat32) {
    const float stored = static_cast<float>(value);
    std::memcpy(view.variable, &stored, sizeof stored);
  } else {
    std::memcpy(view.variable, &value, sizeof value);
  }
  return static_cast<int64_t>(value);
}

}  // namespace

// ---- The library's exports ------------------------------------------------

#if !defined(STANDIN_OMIT_ADD_CMD)
// Adds an entry that runs `action` when chosen.
MENU_EXPORT void* DebugMenuAddCmd(const char* category, const char* label, Callback action) {
  return AddEntry(kDebugMenuStandinCommand, category, label, nullptr, action);
}
#endif

#if !defined(STANDIN_OMIT_ADD_INT8)
// Adds an 8-bit variable; each 8-bit value arrives in its own argument slot.
MENU_EXPORT void* DebugMenuAddInt8(const char* category, const char* label, int8_t* variable,
                                   Callback changed, int8_t step, int8_t lowest, int8_t highest,
                                   const char** valueNames) {
  return AddInteger(kDebugMenuStandinInt8, category, label, variable, changed, step, lowest,
                    highest, valueNames);
}
#endif
// Adds a 16-bit variable.
MENU_EXPORT void* DebugMenuAddInt16(const char* category, const char* label, int16_t* variable,
                                    Callback changed, int16_t step, int16_t lowest, int16_t highest,
                                    const char** valueNames) {
  return AddInteger(kDebugMenuStandinInt16, category, label, variable, changed, step, lowest,
                    highest, valueNames);
}
// Adds a 32-bit variable.
MENU_EXPORT void* DebugMenuAddInt32(const char* category, const char* label, int32_t* variable,
                                    Callback changed, int32_t step, int32_t lowest, int32_t highest,
                                    const char** valueNames) {
  return AddInteger(kDebugMenuStandinInt32, category, label, variable, changed, step, lowest,
                    highest, valueNames);
}
// Adds a 64-bit variable.
MENU_EXPORT void* DebugMenuAddInt64(const char* category, const char* label, int64_t* variable,
                                    Callback changed, int64_t step, int64_t lowest, int64_t highest,
                                    const char** valueNames) {
  return AddInteger(kDebugMenuStandinInt64, category, label, variable, changed, step, lowest,
                    highest, valueNames);
}
// Adds an unsigned 8-bit variable.
MENU_EXPORT void* DebugMenuAddUInt8(const char* category, const char* label, uint8_t* variable,
                                    Callback changed, uint8_t step, uint8_t lowest, uint8_t highest,
                                    const char** valueNames) {
  return AddInteger(kDebugMenuStandinUInt8, category, label, variable, changed, step, lowest,
                    highest, valueNames);
}
// Adds an unsigned 16-bit variable.
MENU_EXPORT void* DebugMenuAddUInt16(const char* category, const char* label, uint16_t* variable,
                                     Callback changed, uint16_t step, uint16_t lowest,
                                     uint16_t highest, const char** valueNames) {
  return AddInteger(kDebugMenuStandinUInt16, category, label, variable, changed, step, lowest,
                    highest, valueNames);
}
// Adds an unsigned 32-bit variable.
MENU_EXPORT void* DebugMenuAddUInt32(const char* category, const char* label, uint32_t* variable,
                                     Callback changed, uint32_t step, uint32_t lowest,
                                     uint32_t highest, const char** valueNames) {
  return AddInteger(kDebugMenuStandinUInt32, category, label, variable, changed, step, lowest,
                    highest, valueNames);
}
// Adds an unsigned 64-bit variable.
MENU_EXPORT void* DebugMenuAddUInt64(const char* category, const char* label, uint64_t* variable,
                                     Callback changed, uint64_t step, uint64_t lowest,
                                     uint64_t highest, const char** valueNames) {
  return AddInteger(kDebugMenuStandinUInt64, category, label, variable, changed,
                    static_cast<int64_t>(step), static_cast<int64_t>(lowest),
                    static_cast<int64_t>(highest), valueNames);
}
// Adds a single-precision variable.
MENU_EXPORT void* DebugMenuAddFloat32(const char* category, const char* label, float* variable,
                                      Callback changed, float step, float lowest, float highest) {
  return AddFloating(kDebugMenuStandinFloat32, category, label, variable, changed, step, lowest,
                     highest);
}
// Adds a double-precision variable.
MENU_EXPORT void* DebugMenuAddFloat64(const char* category, const char* label, double* variable,
                                      Callback changed, double step, double lowest,
                                      double highest) {
  return AddFloating(kDebugMenuStandinFloat64, category, label, variable, changed, step, lowest,
                     highest);
}
#if !defined(STANDIN_OMIT_SET_WRAP)
// Makes an entry wrap from its highest value to its lowest and back.
MENU_EXPORT void DebugMenuEntrySetWrap(void* entry, bool wraps) {
  static_cast<Entry*>(entry)->view.wraps = wraps ? 1 : 0;
}
#endif
// Gives an entry names for its values, lowest first.
MENU_EXPORT void DebugMenuEntrySetStrings(void* entry, const char** valueNames) {
  static_cast<Entry*>(entry)->view.valueNames = valueNames;
}
// Points an entry at another variable.
MENU_EXPORT void DebugMenuEntrySetAddress(void* entry, void* variable) {
  static_cast<Entry*>(entry)->view.variable = variable;
}

// ---- Inspection for the tests and host-sim ---------------------------------

// Inspection: see debugmenu_standin.h.
MENU_EXPORT int32_t DebugMenuStandinEntryCount() {
  return static_cast<int32_t>(Entries().size());
}

MENU_EXPORT const DebugMenuStandinEntry* DebugMenuStandinEntryAt(int32_t index) {
  const Entry* entry = EntryAt(index);
  return entry != nullptr ? &entry->view : nullptr;
}

MENU_EXPORT int64_t DebugMenuStandinValue(int32_t index) {
  const Entry* entry = EntryAt(index);
  if (entry == nullptr || entry->view.variable == nullptr) return 0;
  return IntegerValue(entry->view);
}

MENU_EXPORT const char* DebugMenuStandinValueText(int32_t index) {
  const Entry* entry = EntryAt(index);
  if (entry == nullptr || entry->view.variable == nullptr || entry->view.valueNames == nullptr) {
    return nullptr;
  }
  const int64_t value = IntegerValue(entry->view);
  if (value < entry->view.lowest || value > entry->view.highest) return nullptr;
  return entry->view.valueNames[value - entry->view.lowest];
}

MENU_EXPORT int64_t DebugMenuStandinFlip(int32_t index) {
  const Entry* entry = EntryAt(index);
  if (entry == nullptr) return 0;
  const DebugMenuStandinEntry& view = entry->view;
  if (view.kind == kDebugMenuStandinCommand) {
    if (view.callback != nullptr) reinterpret_cast<Callback>(view.callback)();
    return 0;
  }
  int64_t value = 0;
  if (view.kind == kDebugMenuStandinFloat32 || view.kind == kDebugMenuStandinFloat64) {
    value = StepFloating(view);
  } else {
    value = IntegerValue(view) + view.step;
    if (value > view.highest) value = view.wraps ? view.lowest : view.highest;
    SetIntegerValue(view, value);
  }
  if (view.callback != nullptr) reinterpret_cast<Callback>(view.callback)();
  return value;
}
