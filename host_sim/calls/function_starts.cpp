#include "host_sim/calls/function_starts.h"

#include <cstring>
#include <string>

#include "platform/win_api.h"

namespace {

struct UnwindBases {
  void* textBase;
  void* dataBase;
  void* function;
};

}  // namespace

// libgcc's lookup of the unwind entry that covers an address.
extern "C" const void* _Unwind_Find_FDE(void* pc, UnwindBases* bases);

namespace hostsim {

namespace {

template <class T>
T Read(uint32_t address) {
  T value;
  std::memcpy(&value, reinterpret_cast<const void*>(static_cast<uintptr_t>(address)), sizeof value);
  return value;
}

uint32_t ReadUleb(uint32_t& at) {
  uint32_t value = 0;
  for (int shift = 0; shift < 35; shift += 7) {
    const uint8_t byte = Read<uint8_t>(at++);
    value |= static_cast<uint32_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) break;
  }
  return value;
}

// The byte size of a pointer in the given encoding, or 0 for one not read here.
int EncodedSize(uint8_t encoding) {
  switch (encoding & 0x0F) {
    case 0x00:  // absolute
    case 0x03:  // udata4
    case 0x0B:  // sdata4
      return 4;
    case 0x02:
    case 0x0A:
      return 2;
    default:
      return 0;
  }
}

// Reads a pointer of a 4-byte encoding, absolute or relative to its own field.
bool ReadEncoded(uint32_t& at, uint8_t encoding, uint32_t& value) {
  if (EncodedSize(encoding) != 4) return false;
  const uint32_t field = at;
  value = Read<uint32_t>(at);
  at += 4;
  if ((encoding & 0x70) == 0x10) value += field;
  return (encoding & 0x70) == 0x00 || (encoding & 0x70) == 0x10;
}

constexpr uint8_t kUnreadable = 0xFF;

// The pointer encoding of the entries that name the common entry at `cie`.
uint8_t FdeEncoding(uint32_t cie) {
  uint32_t at = cie + 8;
  const uint8_t version = Read<uint8_t>(at++);
  if (version != 1 && version != 3) return kUnreadable;
  std::string augmentation;
  while (Read<uint8_t>(at) != 0 && augmentation.size() < 8) augmentation += Read<char>(at++);
  ++at;
  if (augmentation.empty()) return 0x00;
  if (augmentation[0] != 'z') return kUnreadable;
  ReadUleb(at);  // code alignment
  ReadUleb(at);  // data alignment (the same bytes as a signed number)
  if (version == 1) {
    ++at;
  } else {
    ReadUleb(at);
  }
  ReadUleb(at);  // augmentation data length
  for (std::size_t i = 1; i < augmentation.size(); ++i) {
    switch (augmentation[i]) {
      case 'R':
        return Read<uint8_t>(at);
      case 'P': {
        const int size = EncodedSize(Read<uint8_t>(at));
        if (size == 0) return kUnreadable;
        at += 1 + size;
        break;
      }
      case 'L':
        ++at;
        break;
      default:
        break;
    }
  }
  return 0x00;
}

// A PE module's sections of initialised data that are neither code nor discarded.
template <class Visit>
void ForEachDataSection(uint32_t base, Visit visit) {
  if (Read<uint16_t>(base) != 0x5A4D) return;  // "MZ"
  const uint32_t nt = base + Read<uint32_t>(base + 0x3C);
  if (Read<uint32_t>(nt) != 0x4550) return;  // "PE\0\0"
  const uint16_t count = Read<uint16_t>(nt + 6);
  const uint32_t table = nt + 24 + Read<uint16_t>(nt + 20);
  for (uint16_t i = 0; i < count; ++i) {
    const uint32_t section = table + 40 * i;
    const uint32_t characteristics = Read<uint32_t>(section + 36);
    constexpr uint32_t kInitialisedData = 0x40, kDiscardable = 0x02000000, kExecute = 0x20000000;
    if ((characteristics & kInitialisedData) == 0 ||
        (characteristics & (kDiscardable | kExecute)) != 0) {
      continue;
    }
    if (visit(base + Read<uint32_t>(section + 12), Read<uint32_t>(section + 8))) return;
  }
}

// The function a frame-table entry (FDE) at `fde` describes, or {0, 0}.
FunctionRange RangeOfEntry(uint32_t fde) {
  const uint32_t cie = fde + 4 - Read<uint32_t>(fde + 4);
  const uint8_t encoding = FdeEncoding(cie);
  if (encoding == kUnreadable) return {};
  uint32_t field = fde + 8;
  uint32_t begin = 0, range = 0;
  if (!ReadEncoded(field, encoding, begin) || !ReadEncoded(field, encoding & 0x0F, range))
    return {};
  return {begin, begin + range};
}

// The function holding `address` in the frame table of the PE module that
// holds it, or {0, 0}.
FunctionRange PeFunctionAt(uint32_t address) {
  win::Module module = nullptr;
  const win::Dword lastError = GetLastError();
  const bool found =
      GetModuleHandleExA(win::kModuleFlagFromAddress | win::kModuleFlagUnchangedRefcount,
                         reinterpret_cast<const char*>(static_cast<uintptr_t>(address)),
                         &module) != 0;
  SetLastError(lastError);  // the plug-in's view of its last error stays its own
  if (!found) return {};
  FunctionRange function;
  ForEachDataSection(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(module)),
                     [&](uint32_t section, uint32_t size) {
                       function = FunctionInFrameTable(section, size, address);
                       return function.start != 0;
                     });
  return function;
}

}  // namespace

FunctionRange FunctionInFrameTable(uint32_t table, uint32_t size, uint32_t address) {
  const uint32_t end = table + size;
  for (uint32_t at = table; at + 8 <= end;) {
    const uint32_t length = Read<uint32_t>(at);
    if (length == 0 || length == 0xFFFFFFFF || length > end - at - 4) return {};
    const uint32_t id = Read<uint32_t>(at + 4);
    if (at == table && id != 0) return {};  // a frame table opens with a common entry
    if (id != 0) {
      if (id > at + 4 - table) return {};
      const FunctionRange function = RangeOfEntry(at);
      if (function.start == 0 && function.end == 0) return {};
      if (address >= function.start && address < function.end) return function;
    } else if (FdeEncoding(at) == kUnreadable) {
      return {};
    }
    at += 4 + length;
  }
  return {};
}

FunctionRange FunctionAt(uint32_t address) {
  UnwindBases bases{};
  const void* fde =
      _Unwind_Find_FDE(reinterpret_cast<void*>(static_cast<uintptr_t>(address)), &bases);
  if (fde != nullptr) return RangeOfEntry(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(fde)));
  return PeFunctionAt(address);
}

}  // namespace hostsim
