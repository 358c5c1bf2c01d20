// Static TLS of PE modules: each thread's copy of a module's TLS data, found through the TEB's
// ThreadLocalStoragePointer array at the index the loader wrote into the module.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/standin/pe_loader/pe_image_parts.h"
#include "platform/standin/thread_block.h"

namespace standin::detail {

namespace {

// A module's TLS data as every new thread receives it.
struct TlsTemplate {
  const uint8_t* data = nullptr;  // inside the mapped image
  uint32_t dataSize = 0;
  uint32_t zeroFill = 0;
  bool used = false;
};

// The templates by index, under one lock (taken before the thread registry's).
struct StaticTls {
  std::mutex lock;
  TlsTemplate templates[kStaticTlsCapacity];
};

StaticTls& Templates() {
  static StaticTls* state = new StaticTls;
  return *state;
}

// The ThreadLocalStoragePointer array of a block.
void** ArrayOf(uint8_t* teb) {
  uint32_t array = 0;
  std::memcpy(&array, teb + kTebStaticTlsArray, sizeof array);
  return reinterpret_cast<void**>(uintptr_t{array});
}

// A thread's fresh copy of a template: the data, then zeros. Null when memory runs out.
void* CopyOf(const TlsTemplate& tls) {
  auto* block = static_cast<uint8_t*>(std::calloc(1, size_t{tls.dataSize} + tls.zeroFill + 1));
  if (block != nullptr) std::memcpy(block, tls.data, tls.dataSize);
  return block;
}

}  // namespace

bool GiveModuleStaticTls(PeModule& module, std::span<const uint8_t> image, PeLoadFailure* failure) {
  if (!module.tls.present) return true;
  StaticTls& state = Templates();
  std::lock_guard<std::mutex> lock(state.lock);
  uint32_t index = 0;
  while (index < kStaticTlsCapacity && state.templates[index].used) ++index;
  if (index == kStaticTlsCapacity) {
    *failure = {"no static TLS index is free", win::kErrorNotEnoughMemory};
    return false;
  }
  TlsTemplate& tls = state.templates[index];
  tls = {image.data() + module.tls.rawDataRva, module.tls.rawDataSize, module.tls.zeroFill, true};
  module.staticTlsIndex = static_cast<int>(index);
  if (module.tls.indexRva != 0) {
    std::memcpy(const_cast<uint8_t*>(image.data()) + module.tls.indexRva, &index, sizeof index);
  }
  ForEachTeb([&](uint8_t* teb) { ArrayOf(teb)[index] = CopyOf(tls); });
  return true;
}

void TakeModuleStaticTls(PeModule& module) {
  if (module.staticTlsIndex < 0) return;
  StaticTls& state = Templates();
  std::lock_guard<std::mutex> lock(state.lock);
  const auto index = static_cast<uint32_t>(module.staticTlsIndex);
  ForEachTeb([&](uint8_t* teb) {
    std::free(ArrayOf(teb)[index]);
    ArrayOf(teb)[index] = nullptr;
  });
  state.templates[index] = TlsTemplate{};
  module.staticTlsIndex = -1;
}

void GiveStaticTls(uint8_t* teb) {
  StaticTls& state = Templates();
  std::lock_guard<std::mutex> lock(state.lock);
  for (uint32_t i = 0; i < kStaticTlsCapacity; ++i) {
    if (state.templates[i].used) ArrayOf(teb)[i] = CopyOf(state.templates[i]);
  }
}

void TakeStaticTls(uint8_t* teb) {
  StaticTls& state = Templates();
  std::lock_guard<std::mutex> lock(state.lock);
  for (uint32_t i = 0; i < kStaticTlsCapacity; ++i) {
    std::free(ArrayOf(teb)[i]);
    ArrayOf(teb)[i] = nullptr;
  }
}

}  // namespace standin::detail
