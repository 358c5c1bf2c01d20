// Stand-in for the outside gamepad library: one pad object per module, laid
// out as the other compiler lays out such an object (first word: a table of
// six thiscall operations, the deleting destructor in slot 0), and an
// interface getter exported the way the variant being built says:
//
//   STANDIN_GETTER_BY_NAME      "GetGInputInterface" hands out the pad
//   STANDIN_GETTER_BY_ORDINAL   only ordinal 1 hands out the pad
//   STANDIN_ORDINAL_DECOY       ordinal 1 is another function that answers null
//   STANDIN_GETTER_ANSWERS_NULL the getter hands out null
//
// Written from the library's interface only.
#include <cstdint>
#include <cstring>
#include <vector>

#include "outside_libs/ginput/ginput_standin.h"

#if defined(_WIN32)
#define PAD_EXPORT extern "C" __declspec(dllexport) __attribute__((cdecl))
// Exported by ordinal only, from the module-definition file the build writes.
#define PAD_ORDINAL_EXPORT extern "C" __attribute__((cdecl))
#else
#define PAD_EXPORT extern "C" __attribute__((visibility("default"), cdecl))
// An ordinal N is the C symbol _win_ordinal_N to our stand-in's loader.
#define PAD_ORDINAL_EXPORT PAD_EXPORT
#endif
#define PAD_CALL __attribute__((thiscall))

namespace {

constexpr int32_t kHandlerSettingsChanged = 2;
constexpr int32_t kRequestSettings = 7;
constexpr uint32_t kSettingsRecordSize = 40;
constexpr uint32_t kSettingsFlagsOffset = 5;
constexpr uint8_t kInvertVerticalBit = 0x02;
// Other flags the pad reports around the invert bit, so a reader that takes
// the wrong bit or byte sees something set.
constexpr uint8_t kOtherFlags = 0x81;
constexpr uint8_t kNeighbourByte = kInvertVerticalBit;
// The upper bytes of slot 2's register result are not part of its boolean.
constexpr uint32_t kUndefinedUpperBytes = 0xA5A5A500;
constexpr int32_t kRefused = -1;

struct Pad;

// The pad's operations, slot by slot, as its compiler lays them out.
struct PadTable {
  Pad*(PAD_CALL* deletingDestructor)(Pad* self, uint32_t flags);
  uint32_t(PAD_CALL* firstQuery)(Pad* self);
  uint32_t(PAD_CALL* isPadActiveInput)(Pad* self);
  int32_t(PAD_CALL* secondQuery)(Pad* self);
  int32_t(PAD_CALL* registerHandler)(Pad* self, int32_t kind, void* handler);
  int32_t(PAD_CALL* requestData)(Pad* self, int32_t kind, void* record);
};
static_assert(sizeof(PadTable) == 24, "six 32-bit slots");

struct Pad {
  const PadTable* table;
};

using Handler = int32_t (*)();

// What the test asked for and what the pad saw.
struct PadState {
  int32_t padActive = 0;
  int32_t invertVertical = 0;
  int32_t refuseRequests = 0;
  int32_t getterCalls = 0;
  Handler handler = nullptr;
  std::vector<GInputStandinCall> calls;
};

// The module's one record of answers and calls.
PadState& State() {
  static PadState state;
  return state;
}

// The 32-bit value of a pointer in this i386 process.
uint32_t Word(const void* pointer) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

// Appends one received call to the record.
void Record(int32_t slot, const Pad* self, int32_t kind, uint32_t argument, uint32_t sizeWord) {
  State().calls.push_back({slot, Word(self), kind, argument, sizeWord});
}

// Slot 0.
Pad* PAD_CALL DeletingDestructor(Pad* self, uint32_t flags) {
  Record(0, self, 0, flags, 0);
  return self;  // the one pad is static: never released
}

// Slot 1: a query the camera never makes.
uint32_t PAD_CALL FirstQuery(Pad* self) {
  Record(1, self, 0, 0, 0);
  return 1;
}

// Slot 2: the test's answer in the low byte, the other bytes left dirty.
uint32_t PAD_CALL IsPadActiveInputSlot(Pad* self) {
  Record(2, self, 0, 0, 0);
  return kUndefinedUpperBytes | (State().padActive != 0 ? 1u : 0u);
}

// Slot 3: a query the camera never makes.
int32_t PAD_CALL SecondQuery(Pad* self) {
  Record(3, self, 0, 0, 0);
  return 0;
}

// Slot 4: keeps a kind-2 handler to call when the settings change.
int32_t PAD_CALL RegisterHandler(Pad* self, int32_t kind, void* handler) {
  Record(4, self, kind, Word(handler), 0);
  if (State().refuseRequests != 0 || kind != kHandlerSettingsChanged) return kRefused;
  State().handler = reinterpret_cast<Handler>(handler);
  return 0;
}

// Fills the caller's settings record: pad-owned bytes and the invert bit.
int32_t FillSettings(uint8_t* record) {
  for (uint32_t offset = 4; offset < kSettingsRecordSize; ++offset) {
    record[offset] = static_cast<uint8_t>(0xC0 + offset);
  }
  record[kSettingsFlagsOffset - 1] = kNeighbourByte;
  record[kSettingsFlagsOffset] =
      kOtherFlags | (State().invertVertical != 0 ? kInvertVerticalBit : uint8_t{0});
  return static_cast<int32_t>(kSettingsRecordSize);
}

// Slot 5: fills a kind-7 record that announces its own size.
int32_t PAD_CALL RequestData(Pad* self, int32_t kind, void* record) {
  uint32_t sizeWord = 0;
  if (record != nullptr) std::memcpy(&sizeWord, record, sizeof sizeWord);
  Record(5, self, kind, Word(record), sizeWord);
  const bool acceptable = kind == kRequestSettings && sizeWord == kSettingsRecordSize;
  if (State().refuseRequests != 0 || !acceptable) return kRefused;
  return FillSettings(static_cast<uint8_t*>(record));
}

constexpr PadTable kPadTable = {&DeletingDestructor, &FirstQuery,      &IsPadActiveInputSlot,
                                &SecondQuery,        &RegisterHandler, &RequestData};
Pad thePad = {&kPadTable};

// What the interface getter hands out.
void* HandOutPad() {
  ++State().getterCalls;
#if defined(STANDIN_GETTER_ANSWERS_NULL)
  return nullptr;
#else
  return &thePad;
#endif
}

}  // namespace

// ---- The interface getter ---------------------------------------------------

#if defined(STANDIN_GETTER_BY_NAME)
// The interface getter, by name.
PAD_EXPORT void* GetGInputInterface() {
  return HandOutPad();
}
#endif

#if defined(STANDIN_GETTER_BY_ORDINAL)
// The interface getter, by ordinal 1.
PAD_ORDINAL_EXPORT void* _win_ordinal_1() {
  return HandOutPad();
}
#elif defined(STANDIN_ORDINAL_DECOY)
// Another function at ordinal 1: a caller that prefers it over the name gets no pad.
PAD_ORDINAL_EXPORT void* _win_ordinal_1() {
  return nullptr;
}
#endif

// ---- Control for the tests and host-sim -------------------------------------

// Control: see ginput_standin.h.
PAD_EXPORT void* GInputStandinPad() {
  return &thePad;
}

PAD_EXPORT void GInputStandinSetAnswers(int32_t padActive, int32_t invertVertical) {
  State().padActive = padActive;
  State().invertVertical = invertVertical;
}

PAD_EXPORT void GInputStandinSetRefuseRequests(int32_t refuse) {
  State().refuseRequests = refuse;
}

PAD_EXPORT int32_t GInputStandinCallCount() {
  return static_cast<int32_t>(State().calls.size());
}

PAD_EXPORT const GInputStandinCall* GInputStandinCallAt(int32_t index) {
  const std::vector<GInputStandinCall>& calls = State().calls;
  if (index < 0 || static_cast<std::size_t>(index) >= calls.size()) return nullptr;
  return &calls[static_cast<std::size_t>(index)];
}

PAD_EXPORT int32_t GInputStandinGetterCalls() {
  return State().getterCalls;
}

PAD_EXPORT int32_t GInputStandinFireHandler() {
  const Handler handler = State().handler;
  return handler != nullptr ? handler() : kRefused;
}
