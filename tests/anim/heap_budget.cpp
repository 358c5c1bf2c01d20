// The test program's operator new and delete: every block carries its size
// in front of it, so the live total is known at any moment, and a fence of
// known bytes behind it, so a write past its end stops the program when the
// block is freed.
#include "tests/anim/heap_budget.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace anim_test {
namespace {

constexpr std::size_t kBlockHeader = 16;  // keeps the blocks 16-byte aligned
constexpr std::size_t kFenceBytes = 16;
constexpr unsigned char kFence = 0xFD;  // neither text nor a NUL

// Sum of the sizes callers asked for; the headers are not counted.
std::size_t liveBytes = 0;
bool limited = false;
std::size_t limitBytes = 0;
bool limitReached = false;

void* Allocate(std::size_t size) {
  if (limited && liveBytes + size > limitBytes) {
    limited = false;
    limitReached = true;
    throw std::bad_alloc();
  }
  auto* block = static_cast<unsigned char*>(std::malloc(size + kBlockHeader + kFenceBytes));
  if (block == nullptr) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(block) = size;
  std::memset(block + kBlockHeader + size, kFence, kFenceBytes);
  liveBytes += size;
  return block + kBlockHeader;
}

void Release(void* pointer) {
  if (pointer == nullptr) return;
  unsigned char* block = static_cast<unsigned char*>(pointer) - kBlockHeader;
  const std::size_t size = *reinterpret_cast<std::size_t*>(block);
  for (std::size_t at = 0; at < kFenceBytes; ++at) {
    if (block[kBlockHeader + size + at] != kFence) {
      std::fprintf(stderr, "heap: a block of %zu bytes was written %zu bytes past its end\n", size,
                   at + 1);
      std::abort();
    }
  }
  liveBytes -= size;
  std::free(block);
}

}  // namespace

std::size_t LiveHeapBytes() {
  return liveBytes;
}

void FailAllocationBeyond(std::size_t bytes) {
  limited = true;
  limitReached = false;
  limitBytes = liveBytes + bytes;
}

void LiftHeapLimit() {
  // limitReached keeps its value, so a test can lift the limit first and ask afterwards.
  limited = false;
}

bool HeapLimitReached() {
  return limitReached;
}

}  // namespace anim_test

void* operator new(std::size_t size) {
  return anim_test::Allocate(size);
}
void* operator new[](std::size_t size) {
  return anim_test::Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // An exception leaving a noexcept function would end the program, so a failure becomes null
  // here.
  try {
    return anim_test::Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* pointer) noexcept {
  anim_test::Release(pointer);
}
void operator delete[](void* pointer) noexcept {
  anim_test::Release(pointer);
}
// The size argument is ignored because the block's header already holds it.
void operator delete(void* pointer, std::size_t) noexcept {
  anim_test::Release(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
  anim_test::Release(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept {
  anim_test::Release(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept {
  anim_test::Release(pointer);
}
