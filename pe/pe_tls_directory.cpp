// The TLS directory: a module's thread-local data template, its index slot and its callbacks.
#include "pe/pe_directories.h"

namespace pe {

namespace {

// The callbacks a TLS directory may list; mingw's start-up lists one or two.
constexpr uint32_t kMaxTlsCallbacks = 1024;

// The RVA of a virtual address at the preferred base, when it lies width bytes inside the image.
bool RvaOf(const Headers& headers, uint32_t address, uint32_t width, uint32_t* rva) {
  if (address < headers.imageBase) return false;
  const uint64_t offset = uint64_t{address} - headers.imageBase;
  if (offset + width > headers.sizeOfImage) return false;
  *rva = static_cast<uint32_t>(offset);
  return true;
}

// Reads the zero-terminated array of callback addresses.
bool ReadCallbacks(std::span<const uint8_t> image, const Headers& headers, uint32_t arrayAddress,
                   TlsInfo* tls, std::string* problem) {
  uint32_t arrayRva = 0;
  if (!RvaOf(headers, arrayAddress, 4, &arrayRva)) {
    *problem = "the TLS callback list at " + Hex(arrayAddress) + " lies outside the image";
    return false;
  }
  for (uint32_t i = 0;; ++i) {
    uint32_t address = 0;
    if (i == kMaxTlsCallbacks || !ReadAt(image, uint64_t{arrayRva} + uint64_t{i} * 4, &address)) {
      *problem = "the TLS callback list at " + Hex(arrayAddress) + " has no end";
      return false;
    }
    if (address == 0) return true;
    uint32_t rva = 0;
    if (!RvaOf(headers, address, 1, &rva)) {
      *problem =
          "TLS callback " + std::to_string(i) + " at " + Hex(address) + " lies outside the image";
      return false;
    }
    tls->callbackRvas.push_back(rva);
  }
}

}  // namespace

bool ReadTls(std::span<const uint8_t> image, const Headers& headers, TlsInfo* tls,
             std::string* problem) {
  *tls = TlsInfo{};
  const DataDirectory& where = headers.directories[kDirectoryTls];
  if (where.virtualAddress == 0) return true;
  TlsDirectory32 directory{};
  if (!ReadAt(image, where.virtualAddress, &directory)) {
    *problem = "the TLS directory lies outside the image";
    return false;
  }
  tls->present = true;
  tls->zeroFill = directory.sizeOfZeroFill;
  const bool hasData = directory.endAddressOfRawData > directory.startAddressOfRawData;
  const uint32_t dataSize =
      hasData ? directory.endAddressOfRawData - directory.startAddressOfRawData : 0;
  if (hasData && !RvaOf(headers, directory.startAddressOfRawData, dataSize, &tls->rawDataRva)) {
    *problem = "the TLS data template (" + Hex(directory.startAddressOfRawData) + " .. " +
               Hex(directory.endAddressOfRawData) + ") lies outside the image";
    return false;
  }
  tls->rawDataSize = dataSize;
  if (uint64_t{dataSize} + tls->zeroFill > kMaxImageSize) {
    *problem = "the TLS block of " + Hex(uint64_t{dataSize} + tls->zeroFill) + " bytes is too big";
    return false;
  }
  if (directory.addressOfIndex != 0 &&
      !RvaOf(headers, directory.addressOfIndex, 4, &tls->indexRva)) {
    *problem = "the TLS index slot at " + Hex(directory.addressOfIndex) + " lies outside the image";
    return false;
  }
  if (directory.addressOfCallBacks == 0) return true;
  return ReadCallbacks(image, headers, directory.addressOfCallBacks, tls, problem);
}

}  // namespace pe
