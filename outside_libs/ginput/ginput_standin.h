// Control and inspection of a stand-in gamepad library, for the tests and host-sim.
//
// Each stand-in module owns one pad object. A test decides what the pad
// answers, reads back every call the pad received, and can make the library
// call the handler a plug-in registered. The pad accepts handler kind 2
// (answering 0) and request kind 7 for a record whose first word is 40: it
// fills bytes 4-39, sets or clears bit 0x02 of byte 5 as told, and answers 40.
// Anything else, or any request while refusing, answers -1 and touches nothing. Bind these
// functions by name from the loaded module (GetProcAddress): every variant is a module of its own.
#pragma once

#include <cstdint>

extern "C" {

// One call a pad received, in arrival order.
struct GInputStandinCall {
  int32_t slot;       // 0-5 of the pad's table
  uint32_t self;      // the object the call arrived with
  int32_t kind;       // slots 4 and 5: the kind argument
  uint32_t argument;  // slots 4 and 5: the pointer argument; slot 0: the flags
  uint32_t sizeWord;  // slot 5: the record's first word as it arrived
};

// The module's one pad object, whether or not its getter hands it out.
using GInputStandinPadFn = void* (*)();
// What slot 2 answers and which vertical-invert bit a settings request writes.
using GInputStandinSetAnswersFn = void (*)(int32_t padActive, int32_t invertVertical);
// Non-zero: refuse every request and leave the caller's record untouched.
using GInputStandinSetRefuseRequestsFn = void (*)(int32_t refuse);
// Number of pad calls recorded so far, and one of them (null past the end).
using GInputStandinCallCountFn = int32_t (*)();
using GInputStandinCallAtFn = const GInputStandinCall* (*)(int32_t index);
// How often the interface getter was called.
using GInputStandinGetterCallsFn = int32_t (*)();
// Calls the handler registered with kind 2, as the library does when its
// settings change; returns the handler's result (or -1 when none is registered).
using GInputStandinFireHandlerFn = int32_t (*)();
}

// The control functions of one loaded stand-in module.
struct GInputStandinApi {
  GInputStandinPadFn pad = nullptr;
  GInputStandinSetAnswersFn setAnswers = nullptr;
  GInputStandinSetRefuseRequestsFn setRefuseRequests = nullptr;
  GInputStandinCallCountFn callCount = nullptr;
  GInputStandinCallAtFn callAt = nullptr;
  GInputStandinGetterCallsFn getterCalls = nullptr;
  GInputStandinFireHandlerFn fireHandler = nullptr;
};

// Binds the control functions through `lookup` (name -> address); false when one is missing.
template <class Lookup>
inline bool BindGInputStandin(Lookup&& lookup, GInputStandinApi& api) {
  api.pad = reinterpret_cast<GInputStandinPadFn>(lookup("GInputStandinPad"));
  api.setAnswers = reinterpret_cast<GInputStandinSetAnswersFn>(lookup("GInputStandinSetAnswers"));
  api.setRefuseRequests =
      reinterpret_cast<GInputStandinSetRefuseRequestsFn>(lookup("GInputStandinSetRefuseRequests"));
  api.callCount = reinterpret_cast<GInputStandinCallCountFn>(lookup("GInputStandinCallCount"));
  api.callAt = reinterpret_cast<GInputStandinCallAtFn>(lookup("GInputStandinCallAt"));
  api.getterCalls =
      reinterpret_cast<GInputStandinGetterCallsFn>(lookup("GInputStandinGetterCalls"));
  api.fireHandler =
      reinterpret_cast<GInputStandinFireHandlerFn>(lookup("GInputStandinFireHandler"));
  return api.pad && api.setAnswers && api.setRefuseRequests && api.callCount && api.callAt &&
         api.getterCalls && api.fireHandler;
}
