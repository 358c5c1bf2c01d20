// Host caller routines: real x86 code that calls through a host call site
// the way the host does, and checks the stack is balanced afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host_sim/calls/x86_code.h"

namespace hostsim {

enum class CallForm {
  Thiscall,  // object in ECX, callee removes the stack arguments
  Cdecl,     // caller removes the stack arguments
};

// A call instruction in host code and the routine that executes it.
struct HostCaller {
  std::string name;     // e.g. "follow call 0x483B3B"
  uint32_t callOpcode;  // address of the E8 byte
  CallForm form;
  int argWords;
  uint32_t routine;  // entry of the caller routine
};

// What one run of a caller routine gave: EAX after the call, and ESP after
// the caller's own clean-up minus ESP before the arguments were pushed.
struct CallOutcome {
  uint32_t result;
  int32_t stackDelta;
};

// Writes a caller routine at the writer's position and the call instruction
// (E8 to `target`, then a jump back into the routine) at `callOpcode`.
HostCaller EmitCaller(CodeWriter& code, std::string name, uint32_t callOpcode, uint32_t target,
                      CallForm form, int argWords);

// Runs a caller routine with the object (ECX) and the argument words.
CallOutcome RunCaller(const HostCaller& caller, uint32_t object, const std::vector<uint32_t>& args);

}  // namespace hostsim
