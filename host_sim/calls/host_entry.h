// The entries of the simulated host's functions: real x86 code at each host
// function's address that checks how it was called.
//
// A plug-in reaches a host function through the function's host address. The
// entry there keeps the caller's return address, ECX and callee-saved
// registers, calls the function's C++ body with the arguments where the
// caller left them, and afterwards:
//  - checks the call: the argument words the caller's code passed (read from
//    that code, caller_words.h) against the words the function takes, who the
//    caller expects to remove them, and for member functions the object in ECX;
//  - checks the body: ESP and EBX, ESI, EDI, EBP as the host's call form
//    leaves them;
//  - returns with the host's call form whatever the body did: a member
//    function removes the words it takes (`ret 4*N`), a free function none.
// What was wrong goes, one message per fault naming the function, into the
// host's record (`Host().callProblems`, and the call's own `problems`).
#pragma once

#include <cstdint>
#include <string>

#include "host_sim/calls/x86_code.h"

namespace hostsim {

enum class HostForm {
  Member,  // object in ECX, removes its own stack arguments
  Free,    // the caller removes the arguments
};

// What a host function takes, for its entry.
struct HostSignature {
  std::string name;  // "HostWaterLevelAt"
  HostForm form;
  int words;               // the argument words it takes on the running title
  uint32_t object;         // member functions: the one object it belongs to, 0 for any non-null
  std::string objectName;  // how a message names that object ("the pad")
  uint32_t body;           // the C++ body, declared with the same call form
};

// Writes an entry routine for `signature` at the writer's position and returns its
// address. The host function's own address then jumps there.
uint32_t EmitHostEntry(CodeWriter& code, const HostSignature& signature);

// Forgets the entries written so far (a new host image writes its own).
void ForgetHostEntries();

// For the body of the call being made: the argument words its caller passed
// (-1 when the caller's code could not be read).
int CallerWords();

}  // namespace hostsim
