/*
 * Picks one of two byte sources for a data file and hides the choice behind GameBytes.
 * NeedsTranslation gives the answer that the constructor takes as translate. From then on, Source
 * and failed both go by whether text_ was created.
 */
#include "tools/brenmoth-table/game_bytes.h"

#include <cstring>

namespace brenmoth::table {

namespace {

constexpr std::size_t kScanBytes = 65536;

std::size_t ReadStraight(void* file, char* buffer, std::size_t size) {
  return std::fread(buffer, 1, size, static_cast<std::FILE*>(file));
}

}  // namespace

bool NeedsTranslation(std::FILE* file) {
  auto block = std::make_unique<char[]>(kScanBytes);
  bool needs = false;
  std::size_t got = 0;
  // Each byte looked for stands alone, so the edge of a block cannot split a match, and the first
  // hit ends the scan.
  while (!needs && (got = std::fread(block.get(), 1, kScanBytes, file)) > 0) {
    needs = std::memchr(block.get(), '\r', got) != nullptr ||
            std::memchr(block.get(), 0x1A, got) != nullptr;
  }
  std::rewind(file);
  return needs;
}

GameBytes::GameBytes(std::FILE* file, bool translate) : file_(file) {
  if (!translate) return;
  text_ = std::make_unique<check::TextModeReader>();
  text_->file = file;
}

// The source points at text_ or the open file, so both must outlive it. A source fetched later
// goes on where the last one stopped.
ByteSource GameBytes::Source() {
  if (text_ != nullptr) return {&check::ReadTranslated, text_.get()};
  return {&ReadStraight, file_};
}

bool GameBytes::failed() const {
  return text_ != nullptr ? text_->readError : std::ferror(file_) != 0;
}

}  // namespace brenmoth::table
