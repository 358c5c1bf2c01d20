// The findings of one check: every kind of problem the checker knows, and a
// record that keeps the first few of each kind and counts the rest.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/brenmoth-check/report.h"

namespace brenmoth::check {

// Each kind has one severity and a description for its summary.
enum class Kind : uint8_t {
  // The file as a whole.
  Utf16,
  Utf8Mark,
  EmptyFile,
  FewerGroups,
  MoreGroups,
  ReadLimit,
  CtrlZLosesLines,
  CtrlZAtEnd,
  OutOfMemory,
  // Bytes of a line.
  LongLine,
  NulByte,
  ControlByte,
  HighByte,
  LoneCr,
  LoneCrInComments,
  // Fields.
  NameCut,
  NumberTooWide,
  FieldMissing,
  ExtraFields,
  CommentAfterFields,
  // Headers and their lists.
  NegativeCount,
  CountAbove500,
  DuplicateGroupName,
  NotTheGamesName,
  CommentInList,
  EmptyLineInList,
  LineRestInList,
  ListRunsOn,
  ListRunsIntoHeader,
  FileEndsInList,
  LinesLeftOut,
  IdOutOfRange,
  DuplicateId,
  FlagsBeyond16Bits,
  // Lines outside every group.
  LostHeader,
  StrayAnimLines,
  StrayLine,
  Count
};

Severity SeverityOf(Kind kind);

// The findings so far. Of each kind the first kShownPerKind are kept whole;
// the rest are counted, and Finish adds one finding that stands for them.
class FindingSink {
 public:
  static constexpr std::size_t kShownPerKind = 5;

  // Whether a finding of this kind would be kept whole: callers skip
  // building messages nobody will see.
  bool Shows(Kind kind) const { return perKind_[Index(kind)].count < kShownPerKind; }
  void Add(Kind kind, uint32_t line, std::string message);
  // Add, building the message only when it will be kept whole.
  template <class MakeMessage>
  void Report(Kind kind, uint32_t line, MakeMessage&& make) {
    if (Shows(kind)) {
      Add(kind, line, make());
    } else {
      Count(kind, line);
    }
  }
  // Counts a finding of this kind without its message (it must not be shown).
  void Count(Kind kind, uint32_t line);
  // Drops every finding from now on, except those of `kept`.
  void KeepOnly(Kind kept) { keepOnly_ = kept, keepingOnly_ = true; }

  // The findings by line (the whole file's last), summaries added; the
  // counts per severity.
  void Finish(CheckReport& report);

 private:
  struct PerKind {
    std::size_t count = 0;
    uint32_t firstHidden = 0;
    uint32_t lastHidden = 0;
  };
  static std::size_t Index(Kind kind) { return static_cast<std::size_t>(kind); }
  bool Drops(Kind kind) const { return keepingOnly_ && kind != keepOnly_; }

  std::vector<Finding> findings_;
  std::array<PerKind, static_cast<std::size_t>(Kind::Count)> perKind_{};
  bool keepingOnly_ = false;
  Kind keepOnly_ = Kind::Count;
};

}  // namespace brenmoth::check
