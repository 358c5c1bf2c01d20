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

#include "host_sim/calls/call_record.h"
#include "host_sim/calls/host_entry.h"
#include "host_sim/core/title_tables.h"
#include "host_sim/core/world.h"

namespace hostsim {

// What the host's functions answer and what they have seen; the calls they were given are its
// call record (call_record.h).
struct HostState : CallRecord {
  // Pad answers: the four look controls, the orbit stick and the steering stick.
  uint8_t padQuery[4] = {0, 0, 0, 0};
  int16_t orbitX = 0;
  int16_t orbitY = 0;
  int16_t steer = 0;

  // What the line, sphere and water tests answer from.
  HostWorld world;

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
