// Each thread's environment block (TEB), reachable through FS as 32-bit Windows code expects:
// fs:[0x18] is the block's own address, and the last error and the TLS slots live in it.
//
// glibc on i386 keeps its thread pointer in GS, so FS is ours. A thread's block is made and
// selected into FS the first time the thread uses the stand-in; a thread that runs PE code
// must therefore have called into the stand-in first (loading a library does).
#pragma once

#include <cstdint>
#include <functional>

namespace standin::detail {

// Offsets of the fields we keep in the 32-bit TEB, as Windows lays it out.
constexpr uint32_t kTebExceptionList = 0x00;
constexpr uint32_t kTebStackBase = 0x04;
constexpr uint32_t kTebStackLimit = 0x08;
constexpr uint32_t kTebSelf = 0x18;
constexpr uint32_t kTebProcessId = 0x20;
constexpr uint32_t kTebThreadId = 0x24;
constexpr uint32_t kTebStaticTlsArray = 0x2C;  // ThreadLocalStoragePointer
constexpr uint32_t kTebPeb = 0x30;
constexpr uint32_t kTebLastError = 0x34;
constexpr uint32_t kTebTlsSlots = 0xE10;
constexpr uint32_t kTebTlsExpansionSlots = 0xF94;
constexpr uint32_t kTebSize = 0x1000;

// TlsAlloc's slots: 64 in the block itself and 1024 more in an expansion array.
constexpr uint32_t kTlsMinimumSlots = 64;
constexpr uint32_t kTlsExpansionSlotCount = 1024;
// Modules with static TLS data a thread can hold at once.
constexpr uint32_t kStaticTlsCapacity = 256;

// The 32-bit word at an offset of the calling thread's block (made on first use).
uint32_t& TebWord(uint32_t offset);

// The calling thread's block, made and selected into FS on first use.
uint8_t* CurrentTeb();

// Selects the calling thread's block into FS again, in case something else loaded FS.
void SelectThreadBlock();

// Calls visit for the block of every thread that has one, under the registry's lock.
void ForEachTeb(const std::function<void(uint8_t* teb)>& visit);

// Gives a new thread's block the static TLS data of every loaded PE module (pe_static_tls.cpp).
void GiveStaticTls(uint8_t* teb);
// Frees a thread's static TLS data as the thread ends (pe_static_tls.cpp).
void TakeStaticTls(uint8_t* teb);

}  // namespace standin::detail
