// Where a group's animation names are kept: NUL-terminated texts in chunks
// that never move once allocated, so a name's address holds from the moment
// it is read, and keeping a name costs one copy, not one allocation.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace brenmoth {

struct NameStore {
  std::vector<std::unique_ptr<char[]>> chunks;
  char* next = nullptr;  // the first free byte of the last chunk
  char* end = nullptr;   // the end of the last chunk
  std::size_t nextChunkBytes = 0;
};

// Bytes a name may be copied past its end: it is copied four at a time.
constexpr std::size_t kNameCopySlack = 3;

// Makes room for a name of `length` bytes in a new chunk, at least
// `suggestedBytes` large and twice the size of the one before.
inline void AddNameChunk(NameStore& store, std::size_t length, std::size_t suggestedBytes) {
  const std::size_t bytes =
      std::max({length + 1 + kNameCopySlack, suggestedBytes, store.nextChunkBytes});
  store.chunks.emplace_back(new char[bytes]);
  store.next = store.chunks.back().get();
  store.end = store.next + bytes;
  store.nextChunkBytes = bytes * 2;
}

// Keeps a copy of the `length` bytes at `name`, which may be read up to
// kNameCopySlack bytes past them, and answers where it lies.
inline const char* KeepName(NameStore& store, const char* name, std::size_t length,
                            std::size_t suggestedChunkBytes) {
  if (static_cast<std::size_t>(store.end - store.next) < length + 1 + kNameCopySlack) {
    AddNameChunk(store, length, suggestedChunkBytes);
  }
  char* kept = store.next;
  for (std::size_t at = 0; at < length; at += 4) std::memcpy(kept + at, name + at, 4);
  kept[length] = '\0';
  store.next = kept + length + 1;
  return kept;
}

}  // namespace brenmoth
