// The record of the calls into the simulated host's functions: each call as it arrived, what it
// gave back, and what was wrong with it.
//
// The entries that check the calls (host_entry.h) add what was wrong; the host functions
// (host_functions.h) add the calls. The running host's state (`Host()`, host_functions.h) is
// the one record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

struct CallRecord {
  // Calls of the host functions behind the plug-in's thunks, in order.
  std::vector<HostCall> calls;
  // Every wrong call of a host function since the host was built, one message
  // each naming the function (host_entry.h); kept until someone reads them.
  std::vector<std::string> callProblems;
};

// The running host's record.
CallRecord& HostCallRecord();

}  // namespace hostsim
