// Small sound DLL images for the loader tests, built with pe_builder: code that needs base
// relocations, imports, and optionally a TLS directory and a log of the notifications.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/platform/pe_builder.h"

namespace platform_test {

// The sections of a small DLL, by index.
constexpr int kTextSection = 0;
constexpr int kDataSection = 1;
constexpr int kImportSection = 2;
constexpr int kRelocSection = 3;

struct SmallDllOptions {
  uint32_t entryResult = 1;  // what the entry point answers
  std::vector<PeImport> imports = {{"KERNEL32.dll", "GetLastError"}};
  bool relocations = true;
  bool tls = false;         // a TLS directory with 8 bytes of data, 8 of zero fill, a callback
  uint32_t logAddress = 0;  // when set, the entry point and TLS callback append each reason
                            // there (count, then entries; the entry point adds 0x100)
};

// A built DLL and where its parts lie.
struct SmallDll {
  PeLayout layout;
  uint32_t dataRva;                // a word holding its own address (relocated)
  uint32_t getterRva;              // a function (no arguments) returning the address of that word
  uint32_t untouchedRva;           // a writable page nothing writes
  std::vector<uint32_t> slotRvas;  // the import address slots, in the imports' order
  uint32_t tlsIndexRva = 0;
};

constexpr uint32_t kTlsDataSize = 8;
constexpr uint32_t kTlsZeroFill = 8;
constexpr char kTlsData[kTlsDataSize] = {'T', 'L', 'S', 'D', 'A', 'T', 'A', 0};

SmallDll MakeSmallDll(const SmallDllOptions& options = {});

}  // namespace platform_test
