// The binding to the optional outside gamepad library and its pad interface.
//
// The outside library is built by another compiler, so its pad objects are
// described here as what they are in memory: an object whose first word points
// to a table of six `thiscall` operations (the deleting destructor takes one
// slot). Neither our compiler's virtual-destructor layout (two slots in GCC's
// ABI) nor its default call form may decide how we call them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win_api.h"

namespace orvane {

struct IGInputPad;

// The outside pad's table of operations, slot by slot.
struct IGInputPadOps {
  // Slot 0: deleting destructor; bit 0 of `flags` also releases the memory.
  void*(CC_THISCALL* destroy)(IGInputPad* self, uint32_t flags);
  // Slot 1: a query we never call; boolean in the low byte.
  uint8_t(CC_THISCALL* query1)(IGInputPad* self);
  // Slot 2: whether the gamepad is the player's active input; boolean in the low byte.
  uint8_t(CC_THISCALL* isPadActiveInput)(IGInputPad* self);
  // Slot 3: a query we never call.
  int32_t(CC_THISCALL* query3)(IGInputPad* self);
  // Slot 4: registers a handler the library calls back.
  int32_t(CC_THISCALL* registerHandler)(IGInputPad* self, int32_t kind, void* handler);
  // Slot 5: asks the library to fill a record.
  int32_t(CC_THISCALL* requestData)(IGInputPad* self, int32_t kind, void* record);
};
static_assert(sizeof(void*) == 4, "the pad interface is a 32-bit layout");
static_assert(offsetof(IGInputPadOps, isPadActiveInput) == 2 * 4);
static_assert(offsetof(IGInputPadOps, registerHandler) == 4 * 4);
static_assert(offsetof(IGInputPadOps, requestData) == 5 * 4);
static_assert(sizeof(IGInputPadOps) == 6 * 4);

// A pad object as the outside library hands it out: its first word is its
// table. The members only forward to the slots the camera uses.
struct IGInputPad {
  const IGInputPadOps* ops;

  // Slot 2: whether the gamepad is the player's active input.
  bool IsPadActiveInput() { return ops->isPadActiveInput(this) != 0; }
  // Slot 4: registers `handler` for the handler kind.
  int32_t RegisterHandler(int32_t kind, void* handler) {
    return ops->registerHandler(this, kind, handler);
  }
  // Slot 5: asks the pad to fill `record` for the request kind.
  int32_t RequestData(int32_t kind, void* record) { return ops->requestData(this, kind, record); }
};
static_assert(sizeof(IGInputPad) == 4, "nothing but the table pointer");

// The pad's request and handler kinds that the camera uses.
constexpr int32_t kGInputRequestSettings = 7;
constexpr int32_t kGInputHandlerSettingsChanged = 2;

// The 40-byte settings record the pad fills on request kind 7. Only the size
// word and the vertical-invert bit are ours to touch; the rest is the pad's.
struct GInputSettingsRecord {
  uint32_t recordSize;
  uint8_t padOwned4;
  uint8_t padFlags;  // bit 1: vertical invert
  uint8_t padOwnedRest[34];
};
static_assert(sizeof(GInputSettingsRecord) == 40);
static_assert(offsetof(GInputSettingsRecord, padFlags) == 5);
constexpr uint32_t kGInputSettingsSize = sizeof(GInputSettingsRecord);
constexpr uint8_t kGInputInvertVerticalBit = 0x02;

// Setup states of the outside pad, as the follow camera records them.
constexpr int32_t kGInputSetupNotTried = 0;
constexpr int32_t kGInputSetupNotInUse = 1;
constexpr int32_t kGInputSetupConfigured = 2;

// One loaded module during discovery: its handle and its base name, a view
// into the path buffer (file name without folder and extension).
struct LoadedModuleEntry {
  win::Module handle;
  const char16_t* baseName;
};

extern IGInputPad* gInputPad;        // the pad the camera asks: outside or do-nothing
extern IGInputPad* cachedGInputPad;  // what the first binding found; null before it
extern bool gInputBound;             // cachedGInputPad is the outside library's pad
extern win::Module gInputModule;     // the outside module we hold a reference on
extern int32_t gInputSetupState;     // kGInputSetup*; moves once from NotTried
extern GInputSettingsRecord gInputSettings;

// Finds the outside pad among the loaded modules (once per process) and makes
// it, or the do-nothing pad, the one the camera asks; true for the outside pad.
bool BindGInputPad();

// The one do-nothing pad, used whenever no outside pad can be bound.
IGInputPad* _GInput_SafeMode();

// Handler the pad calls when its settings change: asks it to refill our
// record. Declared with the caller-cleans form so whatever the library passes
// is harmlessly ignored.
int32_t CC_CDECL RefreshGInputSettings();

// Writes the record's size word and asks the pad to fill the record.
int32_t RequestGInputSettings();

// Registers RefreshGInputSettings with the pad.
int32_t RegisterGInputRefresh();

// The follow camera's one-time pad set-up: bind, and configure an outside pad.
void SetUpGInputPadOnce();

// The follow camera's per-frame question: is the gamepad the active input?
bool IsPadActiveInput();

// Whether the pad's last settings ask for the vertical orbit input inverted.
bool PadInvertsVertical();

// Case-insensitive (ASCII letters) comparison of at most `count` characters,
// stopping at a terminator; <0, 0 or >0 like the C runtime's.
int CompareWideNoCase(const char16_t* a, const char16_t* b, std::size_t count);

// The last occurrence of `c` in the terminated string, or null.
const char16_t* FindLastWide(const char16_t* text, char16_t c);

// Cuts a module path down to its base name in place: after the last
// backslash, up to (not including) the last "." of the file name.
const char16_t* BaseNameInPlace(char16_t* path);

}  // namespace orvane
