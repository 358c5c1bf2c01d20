#include "platform/standin/thread_block.h"

#include <asm/ldt.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/standin/module_table.h"

namespace standin::detail {

namespace {

// Entries of the process's local descriptor table, one per thread block.
constexpr int kLdtEntries = 8192;
// The process environment block, of which we keep only the program's image base.
constexpr uint32_t kPebSize = 0x1000;
constexpr uint32_t kPebImageBaseAddress = 0x08;
// The end of the SEH chain, as an empty chain reads on Windows.
constexpr uint32_t kNoExceptionHandler = 0xFFFFFFFF;

// Every thread block, and which descriptor entries they use.
struct Registry {
  std::mutex lock;
  std::vector<uint8_t*> blocks;
  std::vector<bool> entryUsed = std::vector<bool>(kLdtEntries, false);
  pthread_key_t endOfThread{};
};

thread_local uint8_t* currentTeb = nullptr;
thread_local int currentEntry = -1;

void ReleaseThreadBlock(void* teb);

// The one registry of the process; never destroyed, so threads ending late still find it.
Registry& Threads() {
  static Registry* registry = [] {
    auto* made = new Registry;
    pthread_key_create(&made->endOfThread, ReleaseThreadBlock);
    return made;
  }();
  return *registry;
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "winstandin: cannot make a thread environment block: %s\n", what);
  std::abort();
}

// Writes a 32-bit field of a block.
void Put(uint8_t* block, uint32_t offset, uint32_t value) {
  std::memcpy(block + offset, &value, sizeof value);
}

// The process environment block, made on first use.
uint8_t* ProcessBlock() {
  static uint8_t* peb = [] {
    void* page =
        mmap(nullptr, kPebSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) Fail("no memory for the process block");
    auto* block = static_cast<uint8_t*>(page);
    Put(block, kPebImageBaseAddress, Modules().program.base);
    return block;
  }();
  return peb;
}

// The selector of a local descriptor table entry, at user privilege.
uint16_t SelectorOf(int entry) {
  return static_cast<uint16_t>((entry << 3) | 0x4 | 0x3);
}

// Points a descriptor table entry at a block (an empty entry for null).
bool SetDescriptor(int entry, const uint8_t* base) {
  user_desc descriptor{};
  descriptor.entry_number = static_cast<unsigned>(entry);
  descriptor.base_addr = AddressOf(base);
  descriptor.limit = base != nullptr ? kTebSize - 1 : 0;
  descriptor.seg_32bit = 1;
  descriptor.read_exec_only = base == nullptr;
  descriptor.seg_not_present = base == nullptr;
  descriptor.useable = base != nullptr;
  return syscall(SYS_modify_ldt, 1, &descriptor, sizeof descriptor) == 0;
}

void LoadFs(uint16_t selector) {
  asm volatile("movw %0, %%fs" : : "r"(selector));
}

uint16_t CurrentFs() {
  uint16_t selector = 0;
  asm volatile("movw %%fs, %0" : "=r"(selector));
  return selector;
}

// The calling thread's stack as Windows describes it: base (top) and limit (bottom).
void FillStackBounds(uint8_t* teb) {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
  void* bottom = nullptr;
  size_t size = 0;
  pthread_attr_getstack(&attributes, &bottom, &size);
  pthread_attr_destroy(&attributes);
  Put(teb, kTebStackBase, AddressOf(bottom) + static_cast<uint32_t>(size));
  Put(teb, kTebStackLimit, AddressOf(bottom));
}

// A fresh block for the calling thread, with the fields Windows code reads.
uint8_t* MakeBlock() {
  void* page = mmap(nullptr, kTebSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) Fail("no memory for the block");
  auto* teb = static_cast<uint8_t*>(page);
  auto* staticTls = static_cast<void**>(std::calloc(kStaticTlsCapacity, sizeof(void*)));
  if (staticTls == nullptr) Fail("no memory for the static TLS array");
  Put(teb, kTebExceptionList, kNoExceptionHandler);
  FillStackBounds(teb);
  Put(teb, kTebSelf, AddressOf(teb));
  Put(teb, kTebProcessId, static_cast<uint32_t>(getpid()));
  Put(teb, kTebThreadId, static_cast<uint32_t>(syscall(SYS_gettid)));
  Put(teb, kTebStaticTlsArray, AddressOf(staticTls));
  Put(teb, kTebPeb, AddressOf(ProcessBlock()));
  return teb;
}

// Takes a free descriptor entry for a block and records the block; -1 when none is free.
int RegisterBlock(Registry& registry, uint8_t* teb) {
  std::lock_guard<std::mutex> lock(registry.lock);
  for (int entry = 0; entry < kLdtEntries; ++entry) {
    if (registry.entryUsed[entry]) continue;
    registry.entryUsed[entry] = true;
    registry.blocks.push_back(teb);
    return entry;
  }
  return -1;
}

// Forgets a block and frees its descriptor entry.
void UnregisterBlock(Registry& registry, uint8_t* teb, int entry) {
  std::lock_guard<std::mutex> lock(registry.lock);
  std::erase(registry.blocks, teb);
  registry.entryUsed[entry] = false;
}

// Runs as a thread ends: frees what its block holds, then the block.
void ReleaseThreadBlock(void* block) {
  auto* teb = static_cast<uint8_t*>(block);
  Registry& registry = Threads();
  TakeStaticTls(teb);
  uint32_t expansion = 0;
  uint32_t staticTls = 0;
  std::memcpy(&expansion, teb + kTebTlsExpansionSlots, sizeof expansion);
  std::memcpy(&staticTls, teb + kTebStaticTlsArray, sizeof staticTls);
  UnregisterBlock(registry, teb, currentEntry);
  LoadFs(0);
  SetDescriptor(currentEntry, nullptr);
  std::free(reinterpret_cast<void*>(uintptr_t{expansion}));
  std::free(reinterpret_cast<void*>(uintptr_t{staticTls}));
  munmap(teb, kTebSize);
  currentTeb = nullptr;
  currentEntry = -1;
}

// Makes the calling thread's block, selects it into FS and arranges its release.
uint8_t* CreateCurrentBlock() {
  Registry& registry = Threads();
  uint8_t* teb = MakeBlock();
  const int entry = RegisterBlock(registry, teb);
  if (entry < 0) Fail("every descriptor table entry is taken");
  if (!SetDescriptor(entry, teb)) Fail("modify_ldt refused the entry");
  currentTeb = teb;
  currentEntry = entry;
  LoadFs(SelectorOf(entry));
  pthread_setspecific(registry.endOfThread, teb);
  GiveStaticTls(teb);
  return teb;
}

// The loading thread's block is made as this library loads, before anything else is mapped, so
// that making it later cannot move where the next library lands (tests compare write lists,
// with the plug-in's addresses in them, between runs).
[[maybe_unused]] const bool firstBlockAtLoad = (CreateCurrentBlock(), true);

}  // namespace

uint8_t* CurrentTeb() {
  return currentTeb != nullptr ? currentTeb : CreateCurrentBlock();
}

uint32_t& TebWord(uint32_t offset) {
  return *reinterpret_cast<uint32_t*>(CurrentTeb() + offset);
}

void SelectThreadBlock() {
  CurrentTeb();
  const uint16_t selector = SelectorOf(currentEntry);
  if (CurrentFs() != selector) LoadFs(selector);
}

void ForEachTeb(const std::function<void(uint8_t* teb)>& visit) {
  Registry& registry = Threads();
  std::lock_guard<std::mutex> lock(registry.lock);
  for (uint8_t* teb : registry.blocks) visit(teb);
}

}  // namespace standin::detail
