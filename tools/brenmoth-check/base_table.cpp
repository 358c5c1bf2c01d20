/*
 * Reads the game's table from a text in memory and judges whether two names differ only by a slip.
 * ReadGroups pulls characters through ReadText and pushes each line to HeaderCollector, which
 * fills the Base; the text and the Base must outlive that call, since both are held by reference.
 */
#include "tools/brenmoth-check/base_table.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "anim_plugin/data_reader.h"

namespace brenmoth::check {

namespace {

// The base's bytes as the C runtime's text mode gives them.
struct TextSource {
  const std::string& text;
  std::size_t next = 0;
};

std::size_t ReadText(void* context, char* buffer, std::size_t size) {
  auto& source = *static_cast<TextSource*>(context);
  std::size_t filled = 0;
  while (filled < size && source.next < source.text.size()) {
    const char byte = source.text[source.next];
    // Moving to the end makes later calls give 0 as well, so the Ctrl-Z stays final.
    if (byte == '\x1A') {
      source.next = source.text.size();
      break;
    }
    ++source.next;
    // Only a CR right before an LF is dropped: "a\r\nb\rc" is read as "a\nb\rc".
    if (byte == '\r' && source.next < source.text.size() && source.text[source.next] == '\n') {
      continue;
    }
    buffer[filled++] = byte;
  }
  return filled;
}

// Keeps each header's name, model index and line.
class HeaderCollector : public ReadObserver {
 public:
  explicit HeaderCollector(Base& base) : base_(base) {}
  void OnLine(const LineNote& note) override {
    if (note.role != LineRole::Header) return;
    const HeaderFields header = ScanHeaderLine(note.text + 1);
    base_.groups.push_back({header.groupName, header.initModelIndex, note.lineNumber});
    // The group is already in the list, so its slot is size - 1. emplace leaves an existing name
    // alone, which keeps the first slot of a repeated name.
    base_.slotOf.emplace(header.groupName, static_cast<uint32_t>(base_.groups.size() - 1));
    base_.blockNames.emplace(header.blockName);
  }
  void OnLimit(ReadStop, uint32_t) override {}

 private:
  Base& base_;
};

// Edits that turn one text into the other: a character left out, added or
// changed, or two neighbours swapped.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  const std::size_t rows = a.size() + 1;
  const std::size_t columns = b.size() + 1;
  std::vector<std::size_t> d(rows * columns);
  for (std::size_t i = 0; i < rows; ++i) d[i * columns] = i;
  for (std::size_t j = 0; j < columns; ++j) d[j] = j;
  for (std::size_t i = 1; i < rows; ++i) {
    for (std::size_t j = 1; j < columns; ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      std::size_t best = std::min({d[(i - 1) * columns + j] + 1, d[i * columns + j - 1] + 1,
                                   d[(i - 1) * columns + j - 1] + cost});
      // Two swapped neighbours count as one edit: "ab" to "ba" costs 1 here, where two changed
      // letters would cost 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        best = std::min(best, d[(i - 2) * columns + j - 2] + 1);
      }
      d[i * columns + j] = best;
    }
  }
  return d.back();
}

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

Base ReadBase(const std::string& text, const std::string& name) {
  Base base;
  base.name = name;
  TextSource source{text};
  auto reader = std::make_unique<DataLineReader>();
  reader->source = {&ReadText, &source};
  HeaderCollector collector(base);
  ReadGroups(*reader, nullptr, &collector);
  return base;
}

bool IsNearMiss(const std::string& written, const std::string& meant) {
  if (Lowered(written) == Lowered(meant)) return true;
  // The shorter name decides: with 5 letters or fewer one edit is allowed, from 6 on two.
  const std::size_t allowed = std::min(written.size(), meant.size()) > 5 ? 2 : 1;
  return EditDistance(Lowered(written), Lowered(meant)) <= allowed;
}

}  // namespace brenmoth::check
