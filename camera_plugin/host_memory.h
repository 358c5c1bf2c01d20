// Host addresses and the one way to turn them into pointers.
#pragma once

#include <cstdint>
#include <cstring>

namespace orvane {

// A 32-bit address in the host's image, as the host's own tables give it.
using HostAddress = uint32_t;

// The typed pointer a host address stands for.
template <class T>
inline T* HostPointer(HostAddress address) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(address));
}

// The host address of something of ours (a hook target, a variable).
template <class T>
inline HostAddress AddressOf(T* pointer) {
  return static_cast<HostAddress>(reinterpret_cast<uintptr_t>(pointer));
}

// A host function at a host address, typed with its call form.
template <class Fn>
inline Fn HostFunction(HostAddress address) {
  return reinterpret_cast<Fn>(static_cast<uintptr_t>(address));
}

// Reads a 32-bit word at a fixed host address, answering false instead of
// faulting when the address is not mapped and readable in this process.
bool ReadHostWord(HostAddress address, uint32_t* value);

}  // namespace orvane
