// The simulated host's own functions, entered through the entries that check their calls
// (host_entry.h) with the host's call forms, and what they answer and record.
//
// The line test, sphere test and water query answer from the world of the
// running host (`Host().world`, world.h). Besides those:
//  - `HostSetCameraNearClip` (cdecl: object, float) sets the float at +0x80 of
//    the object it is given; nothing else changes the render camera.
//  - `HostMatrixAttach` (thiscall on a 72-byte wrapper: host matrix, flag)
//    copies the host matrix (rows at 0, 16, 32; position at 48; 64 bytes) into
//    the wrapper and keeps the matrix address at wrapper + 0x40 and the flag at
//    + 0x44. `HostMatrixUpdate` (thiscall, no arguments) writes the wrapper's
//    three rows and position back into that matrix.
//  - `HostNotifyTurretTurn` (thiscall: key, code, float amount) only records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host_sim/calls/host_entry.h"
#include "host_sim/core/title_tables.h"
#include "host_sim/core/world.h"

namespace hostsim {

// A value a host function gave back, by how to show it.
enum class ValueKind {
  Flag,     // an 8-bit boolean
  Integer,  // a signed integer
  Address,  // a host address (0 for null)
  Floats,   // one or more floats
};

struct HostValue {
  // "result", "hitPoint", "hitEntity", "contactPoint", "levelGiven", "level", "rows", ...
  std::string name;
  ValueKind kind;
  std::vector<uint32_t> words;  // Integer: the value as a signed 32-bit word
};

// One call of a host function, with the object (member calls) and the
// argument words as they arrived.
struct HostCall {
  std::string name;
  uint32_t object = 0;
  std::vector<uint32_t> args;
  // Bit i set: argument word i is a float.
  uint32_t floatArgs = 0;
  // The number of argument words the caller pushed (caller_words.h), or -1
  // when its code could not be read. `args` holds at least the words the
  // host function takes on the running title, and more when the caller
  // pushed more.
  int argWords = -1;
  // The result (if the function has one), then what it wrote back.
  std::vector<HostValue> values;
  // What was wrong with the call (host_entry.h), one message each.
  std::vector<std::string> problems;
};

// What the host's functions answer and what they have seen.
struct HostState {
  // Pad answers: the four look controls, the orbit stick and the steering stick.
  uint8_t padQuery[4] = {0, 0, 0, 0};
  int16_t orbitX = 0;
  int16_t orbitY = 0;
  int16_t steer = 0;

  // What the line, sphere and water tests answer from.
  HostWorld world;

  // Calls of the host functions behind the plug-in's thunks, in order.
  std::vector<HostCall> calls;
  // Every wrong call of a host function since the host was built, one message
  // each naming the function (host_entry.h); kept until someone reads them.
  std::vector<std::string> callProblems;

  // The host's own routines that the hooks replace or chain to.
  int hostFollowUpdates = 0;
  std::vector<uint32_t> lastHostFollowArgs;  // object, then the four stack words
  int hostSmoothings = 0;
  int binderTargetCalls = 0;
  int foreignBinderCalls = 0;
};

HostState& Host();
void ResetHostState();

// The words a host matrix and a matrix wrapper hold.
constexpr uint32_t kHostMatrixSize = 64;
constexpr uint32_t kMatrixWrapperSize = 72;
constexpr uint32_t kWrapperMatrix = 0x40;  // the bound matrix's address
constexpr uint32_t kWrapperFlag = 0x44;

// Values the host's binder targets return, so a test can tell them apart.
constexpr uint32_t kBinderTargetResult = 0x600DB1D5;
constexpr uint32_t kForeignBinderResult = 0x0F0E1617;

// A host function's address and what its entry checks.
struct HostFunctionEntry {
  uint32_t address;
  HostSignature signature;
};

// The entries of every simulated host function of a title: the functions the
// plug-in calls, the host's own follow update and the binder call's targets.
std::vector<HostFunctionEntry> HostFunctionEntries(const TitleTables& tables, bool title3,
                                                   uint32_t hostFollowUpdate,
                                                   uint32_t binderTarget);
// The body of the host's own angle-smoothing routine (cdecl, six words).
uint32_t HostSmoothAngleBody();

// The problems recorded since the last call, as one text (empty when none),
// and forgets them.
std::string TakeCallProblems();

}  // namespace hostsim
