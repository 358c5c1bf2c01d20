/*
 * Builds small 32-bit DLL images byte by byte, with hand-encoded x86 code and a data section whose
 * absolute addresses assume the preferred base. MakeSmallDll has the code and data sections built
 * first; both append the RVA of each image address they write to one shared list, which then
 * becomes the relocation section. The offset constants tie the two sections together: the TLS
 * callback list in the data points into the code, and the getter in the code points at the data.
 */
#include "tests/platform/pe_test_images.h"

#include <stdexcept>

namespace platform_test {

namespace {

// Offsets inside the sections.
constexpr uint32_t kGetterOffset = 0x40;
constexpr uint32_t kCallbackOffset = 0x60;
constexpr uint32_t kTlsIndexOffset = 0x20;
// The directory takes 24 bytes, 0x40 to 0x57, so it ends before the callback list at 0x60.
constexpr uint32_t kTlsDirectoryOffset = 0x40;
constexpr uint32_t kCallbackListOffset = 0x60;
constexpr uint32_t kTlsTemplateOffset = 0x80;

void PutBytes(std::vector<uint8_t>& bytes, std::initializer_list<uint8_t> code) {
  bytes.insert(bytes.end(), code);
}

// mov eax,[esp+8] / (or eax,mark) / mov ecx,[log] / mov [log+4+ecx*4],eax / inc dword [log]
void PutLogReason(std::vector<uint8_t>& code, uint32_t log, uint32_t mark) {
  // On entry [esp] is the return address and [esp+4] the module, so [esp+8] is the reason, for
  // DllMain and TLS callback alike.
  PutBytes(code, {0x8B, 0x44, 0x24, 0x08});
  if (mark != 0) {
    code.push_back(0x0D);
    Put32(code, mark);
  }
  PutBytes(code, {0x8B, 0x0D});
  Put32(code, log);
  PutBytes(code, {0x89, 0x04, 0x8D});
  // With a count of 2 the reason goes to log + 4 + 8, and the count then becomes 3. The log lies
  // outside the image, so its address gets no relocation.
  Put32(code, log + 4);
  PutBytes(code, {0xFF, 0x05});
  Put32(code, log);
}

// The code section: the entry point at 0, the getter, the TLS callback.
std::vector<uint8_t> Code(const SmallDllOptions& options, uint32_t dataAddress,
                          std::vector<uint32_t>* relocations) {
  std::vector<uint8_t> code;
  if (options.logAddress != 0) PutLogReason(code, options.logAddress, 0x100);
  code.push_back(0xB8);  // mov eax, result
  Put32(code, options.entryResult);
  PutBytes(code, {0xC2, 0x0C, 0x00});  // ret 12
  // The longest entry point is 28 bytes of logging, 5 of mov and 3 of ret: 36, within the 64
  // available.
  if (code.size() > kGetterOffset) throw std::logic_error("the entry point overruns the getter");
  code.resize(kGetterOffset, 0xCC);
  code.push_back(0xB8);  // mov eax, address of the data word
  Put32(code, dataAddress);
  // The extra 1 skips the mov opcode, so the relocation adjusts only its 4-byte operand.
  relocations->push_back(SectionRva(kTextSection) + kGetterOffset + 1);
  code.push_back(0xC3);
  code.resize(kCallbackOffset, 0xCC);
  if (options.logAddress != 0) PutLogReason(code, options.logAddress, 0);
  PutBytes(code, {0xC2, 0x0C, 0x00});
  return code;
}

// The data section: the self-pointing word and, with TLS, the TLS directory and its parts.
std::vector<uint8_t> Data(const SmallDllOptions& options, uint32_t base,
                          std::vector<uint32_t>* relocations) {
  const uint32_t rva = SectionRva(kDataSection);
  std::vector<uint8_t> data(0x100, 0);
  Poke32(data, 0, base + rva);
  relocations->push_back(rva);
  if (!options.tls) return data;
  const uint32_t directory = kTlsDirectoryOffset;
  Poke32(data, directory, base + rva + kTlsTemplateOffset);
  Poke32(data, directory + 4, base + rva + kTlsTemplateOffset + kTlsDataSize);
  Poke32(data, directory + 8, base + rva + kTlsIndexOffset);
  Poke32(data, directory + 12, base + rva + kCallbackListOffset);
  Poke32(data, directory + 16, kTlsZeroFill);
  // Only the first four fields are addresses; the zero-fill size at 16 must not move with the
  // base.
  for (uint32_t field = 0; field < 16; field += 4) relocations->push_back(rva + directory + field);
  // The zero word left after this entry ends the callback list.
  Poke32(data, kCallbackListOffset, base + SectionRva(kTextSection) + kCallbackOffset);
  relocations->push_back(rva + kCallbackListOffset);
  // A nonzero start lets a test see that the loader stored an index, even index 0.
  Poke32(data, kTlsIndexOffset, 0xFFFFFFFF);
  std::copy(kTlsData, kTlsData + kTlsDataSize, data.begin() + kTlsTemplateOffset);
  return data;
}

}  // namespace

SmallDll MakeSmallDll(const SmallDllOptions& options) {
  SmallDll dll;
  PeLayout& layout = dll.layout;
  std::vector<uint32_t> relocations;
  const uint32_t dataAddress = layout.imageBase + SectionRva(kDataSection);
  // The sections must be added in the order of the index constants, since SectionRva is asked for
  // addresses by index.
  layout.sections.push_back({".text", kCode, Code(options, dataAddress, &relocations)});
  layout.sections.push_back(
      {".data", kWritableData, Data(options, layout.imageBase, &relocations)});
  uint32_t importSize = 0;
  layout.sections.push_back(
      ImportSection(options.imports, kImportSection, &dll.slotRvas, &importSize));
  layout.directories[1] = {SectionRva(kImportSection), importSize};
  if (options.relocations) {
    layout.sections.push_back(RelocationSection(relocations));
    layout.directories[5] = {SectionRva(kRelocSection),
                             static_cast<uint32_t>(layout.sections.back().bytes.size())};
  } else {
    layout.characteristics |= 0x0001;  // relocations stripped
  }
  // A last writable page that nothing writes, for the protection Windows reports.
  layout.sections.push_back({".untouch", kWritableData, {}});
  // The index is 4 with a relocation section and 3 without, so it is taken from the count.
  dll.untouchedRva = SectionRva(static_cast<int>(layout.sections.size()) - 1);
  layout.entryRva = SectionRva(kTextSection);
  if (options.tls) {
    layout.directories[9] = {SectionRva(kDataSection) + kTlsDirectoryOffset, 24};
    dll.tlsIndexRva = SectionRva(kDataSection) + kTlsIndexOffset;
  }
  dll.dataRva = SectionRva(kDataSection);
  dll.getterRva = SectionRva(kTextSection) + kGetterOffset;
  return dll;
}

}  // namespace platform_test
