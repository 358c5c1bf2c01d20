/*
 * Routes the replaced operator new and delete forms through one allocate and release pair, whose
 * size header lets a free subtract what its allocation added. Allocations raise the peak, and a
 * mark resets it to the live count.
 */
#include "bench/heap_peak.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// Each block carries its size in front of it, so freeing can count it back.
constexpr std::size_t kBlockHeader = 16;
std::size_t liveBytes = 0;
std::size_t peakBytes = 0;
std::size_t markBytes = 0;

void* Allocate(std::size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + kBlockHeader));
  if (block == nullptr) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(block) = size;
  liveBytes += size;
  peakBytes = std::max(peakBytes, liveBytes);
  // Skipping 16 bytes keeps a 16-byte alignment from malloc; the header itself is not counted.
  return block + kBlockHeader;
}

void Release(void* pointer) {
  if (pointer == nullptr) return;
  unsigned char* block = static_cast<unsigned char*>(pointer) - kBlockHeader;
  liveBytes -= *reinterpret_cast<std::size_t*>(block);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void operator delete(void* pointer) noexcept {
  Release(pointer);
}
void operator delete[](void* pointer) noexcept {
  Release(pointer);
}
// The size argument goes unused, since the header holds it.
void operator delete(void* pointer, std::size_t) noexcept {
  Release(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
  Release(pointer);
}

namespace bench {

std::size_t LiveHeapBytes() {
  return liveBytes;
}

void MarkHeapPeak() {
  markBytes = liveBytes;
  peakBytes = liveBytes;
}

// Marked at 100 live bytes, adding 50 then freeing 120 gives 150 - 100 = 50. The peak never falls
// below the mark, so this cannot wrap.
std::size_t HeapPeakSinceMark() {
  return peakBytes - markBytes;
}

}  // namespace bench
