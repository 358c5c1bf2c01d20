#include "tools/brenmoth-table/merged_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "tools/brenmoth-table/game_bytes.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace brenmoth::table {

namespace {

namespace fs = std::filesystem;
using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Writes the merged lines, and copies the base's lines outside every group
// from the base file as the game reads it (forward only: the gaps come in the
// base's order).
class MergedWriter {
 public:
  MergedWriter(std::FILE* out, std::FILE* base, const Table& table)
      : out_(out), lineEnd_(table.crLf ? "\r\n" : "\n"), base_(base, table.translated) {}

  void CopyGap(const Gap& gap) {
    while (position_ < gap.end) {
      if (next_ == filled_ && !Refill()) return;
      const uint64_t skip = gap.begin > position_ ? gap.begin - position_ : 0;
      const std::size_t available = filled_ - next_;
      if (skip > 0) {
        const std::size_t skipped = static_cast<std::size_t>(std::min<uint64_t>(skip, available));
        next_ += skipped;
        position_ += skipped;
        continue;
      }
      const std::size_t take =
          static_cast<std::size_t>(std::min<uint64_t>(gap.end - position_, available));
      PutTranslated(std::string_view(buffer_ + next_, take));
      next_ += take;
      position_ += take;
    }
  }

  void Line(std::string_view text) {
    if (!atLineStart_) Put(lineEnd_);
    Put(text);
    Put(lineEnd_);
  }

  // Writes what is pending; false when writing or reading the base failed.
  bool Finish() {
    Flush();
    return !failed_ && !base_.failed();
  }

 private:
  static constexpr std::size_t kFlushBytes = 65536;

  void Flush() {
    if (std::fwrite(pending_.data(), 1, pending_.size(), out_) != pending_.size()) failed_ = true;
    pending_.clear();
  }

  bool Refill() {
    next_ = 0;
    const ByteSource source = base_.Source();
    filled_ = source.read(source.context, buffer_, sizeof buffer_);
    return filled_ > 0;
  }

  // Bytes as the game reads them, each newline written as the base's line end.
  void PutTranslated(std::string_view bytes) {
    for (std::size_t newline = bytes.find('\n'); newline != std::string_view::npos;
         newline = bytes.find('\n')) {
      Put(bytes.substr(0, newline));
      Put(lineEnd_);
      bytes.remove_prefix(newline + 1);
    }
    Put(bytes);
  }

  void Put(std::string_view bytes) {
    if (bytes.empty()) return;
    pending_ += bytes;
    atLineStart_ = bytes.back() == '\n';
    if (pending_.size() >= kFlushBytes) Flush();
  }

  std::FILE* out_;
  std::string_view lineEnd_;
  GameBytes base_;
  char buffer_[16384];
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
  uint64_t position_ = 0;
  std::string pending_;
  bool atLineStart_ = true;
  bool failed_ = false;
};

// The groups, each after the base's lines before it; new groups after the
// base's last lines, each followed by an empty line as in the template.
void WriteGroups(MergedWriter& writer, const Table& base, const MergeResult& merged) {
  bool afterWritten = false;
  for (const MergedGroup& group : merged.groups) {
    if (group.before != nullptr) {
      writer.CopyGap(*group.before);
    } else if (!afterWritten) {
      writer.CopyGap(base.after);
      afterWritten = true;
    }
    writer.Line(TextOf(merged, group.header));
    for (const LineSource& anim : group.anims) writer.Line(TextOf(merged, anim));
    if (group.before == nullptr) writer.Line(std::string_view());
  }
  if (!afterWritten) writer.CopyGap(base.after);
}

// Puts the written file in OUT's place, replacing OUT.
bool Replace(const std::string& from, const std::string& to) {
#ifdef _WIN32
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
  return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

}  // namespace

std::string WriteMergedFile(const std::string& outPath, const Table& base,
                            const MergeResult& merged) {
  const std::string temporary = outPath + ".merging";
  File baseFile(std::fopen(base.path.c_str(), "rb"), &std::fclose);
  if (baseFile == nullptr) {
    return base.path + ": error: cannot be read again to copy its comments (is it still there?)";
  }
  File out(std::fopen(temporary.c_str(), "wb"), &std::fclose);
  if (out == nullptr) {
    return temporary + ": error: cannot be written (is the folder there, and may you write in it?)";
  }
  auto writer = std::make_unique<MergedWriter>(out.get(), baseFile.get(), base);
  WriteGroups(*writer, base, merged);
  const bool whole = writer->Finish();
  const bool closed = std::fclose(out.release()) == 0;
  if (!whole || !closed) {
    std::remove(temporary.c_str());
    return temporary + ": error: writing it failed (is the disk full?); " + outPath +
           " is unchanged";
  }
  if (!Replace(temporary, outPath)) {
    std::remove(temporary.c_str());
    return outPath +
           ": error: cannot be replaced (is it open in another program, or a folder?); "
           "it is unchanged";
  }
  return {};
}

}  // namespace brenmoth::table
