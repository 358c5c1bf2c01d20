// The test program's operator new and delete: every block carries its size
// in front of it, so the live total is known at any moment.
#include "tests/anim/heap_budget.h"

#include <cstdlib>
#include <new>

namespace anim_test {
namespace {

// The size sits at the start of this space and the caller's pointer begins right after it, so
// Allocate and Release must step by the same amount.
constexpr std::size_t kBlockHeader = 16;  // keeps the blocks 16-byte aligned

// Sum of the sizes callers asked for; the headers are not counted.
std::size_t liveBytes = 0;
bool limited = false;
std::size_t limitBytes = 0;
bool limitReached = false;

void* Allocate(std::size_t size) {
  // With 1000 bytes live and a budget of 100, limitBytes is 1100: a request for 100 passes, one
  // for 101 throws. The limit goes off before the throw, so code handling the failure can allocate
  // again.
  if (limited && liveBytes + size > limitBytes) {
    limited = false;
    limitReached = true;
    throw std::bad_alloc();
  }
  auto* block = static_cast<unsigned char*>(std::malloc(size + kBlockHeader));
  if (block == nullptr) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(block) = size;
  liveBytes += size;
  return block + kBlockHeader;
}

void Release(void* pointer) {
  if (pointer == nullptr) return;
  unsigned char* block = static_cast<unsigned char*>(pointer) - kBlockHeader;
  liveBytes -= *reinterpret_cast<std::size_t*>(block);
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
