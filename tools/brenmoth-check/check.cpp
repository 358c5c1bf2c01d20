/*
 * Checks one data file by reading it as the game does, and turns the outcome into messages and an
 * exit code. CheckDataFile opens the file, prepares the optional base table and calls RunCheck,
 * where ReadGroups draws characters from a TextModeReader and hands each piece of a line to
 * CheckObserver, which passes it on to the checks. These share one CheckPass, and findings gather
 * in one FindingSink until the report is finished. Order matters: the encoding is told before
 * reading starts, and the groups are finished, and text behind a Ctrl-Z looked at, only after it
 * ends.
 */
#include "tools/brenmoth-check/check.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "anim_plugin/data_reader.h"
#include "tools/brenmoth-check/base_table.h"
#include "tools/brenmoth-check/byte_checks.h"
#include "tools/brenmoth-check/check_pass.h"
#include "tools/brenmoth-check/findings.h"
#include "tools/brenmoth-check/group_checks.h"
#include "tools/brenmoth-check/messages.h"
#include "tools/brenmoth-check/outside_checks.h"
#include "tools/brenmoth-check/text_mode.h"

namespace brenmoth::check {

namespace {

namespace fs = std::filesystem;

// The bytes at the start of the file its encoding is told from.
constexpr std::size_t kSniffBytes = 512;

// Tells the checks of every piece the plug-in's reader takes.
class CheckObserver : public ReadObserver {
 public:
  CheckObserver(CheckPass& pass, uint32_t& progressLine) : pass_(pass), progress_(progressLine) {}

  void OnLine(const LineNote& note) override {
    // Stored before any check runs, so that if one of them runs out of memory the report names
    // this line and not the one before.
    progress_ = note.lineNumber;
    AddPieceBytes(pass_, note);
    switch (note.role) {
      case LineRole::Header:
        OnHeader(pass_, note);
        break;
      case LineRole::Anim:
        OnAnim(pass_, note);
        break;
      case LineRole::Ignored:
        // The check for lines after a group's list goes first; only a line it does not claim is
        // looked at as one outside the groups.
        if (!OnLineAfterList(pass_, note)) OnLineOutside(pass_, note);
        break;
    }
    // A long line comes in several pieces. Each adds its bytes, but the line's findings are
    // reported once, at the piece that ends it.
    lineOpen_ = !note.endsLine;
    if (note.endsLine) CheckLineBytes(pass_);
  }

  void OnLimit(ReadStop stop, uint32_t line) override {
    pass_.stoppedAtLimit = true;
    const std::string rest =
        " and the game sees nothing of the file from here on (brenmoth-check does not check the "
        "rest either)";
    if (stop == ReadStop::GroupLimit) {
      pass_.sink.Add(Kind::ReadLimit, line,
                     "Brenmoth reads at most " + std::to_string(kReadLimits.groups) +
                         " groups: it stops at this header," + rest);
      return;
    }
    const ListState& list = pass_.list;
    pass_.sink.Add(Kind::ReadLimit, line,
                   "Brenmoth reads at most " + std::to_string(kReadLimits.animLines) +
                       " animation lines in all: it stops here, so group " + list.name +
                       " keeps only " + std::to_string(list.read) + " of its " +
                       std::to_string(list.header.groupAnimCount) + " animations," + rest);
  }

  // Whether the last piece left its line unfinished (the file ended there).
  bool lineOpen() const { return lineOpen_; }

 private:
  CheckPass& pass_;
  uint32_t& progress_;
  bool lineOpen_ = false;
};

// The findings about the file's encoding, told from its first bytes.
EncodingGuess CheckEncoding(std::FILE* file, FindingSink& sink, bool& empty) {
  unsigned char head[kSniffBytes];
  const std::size_t got = std::fread(head, 1, sizeof head, file);
  // The reader must start at byte 0 again; without this it would miss up to the first 512 bytes.
  std::rewind(file);
  empty = got == 0;
  const EncodingGuess guess = GuessEncoding(head, got);
  if (guess.encoding == Encoding::Utf8WithMark) {
    sink.Add(Kind::Utf8Mark, 1,
             "the file starts with a UTF-8 byte-order mark (bytes EF BB BF); the game reads it "
             "as blanks before the first line, which is harmless here");
  }
  return guess;
}

// The finding for a UTF-16 file, which the game reads as single bytes.
void ReportUtf16(FindingSink& sink, const EncodingGuess& guess, uint32_t groups) {
  const std::string why = guess.byteOrderMark ? (guess.encoding == Encoding::Utf16LittleEndian
                                                     ? "it starts with the byte-order mark FF FE"
                                                     : "it starts with the byte-order mark FE FF")
                                              : "every other byte is 0";
  sink.Add(
      Kind::Utf16, 0,
      "this file is UTF-16 (" + why +
          "): the game reads it byte by byte and sees none of its lines as written (it finds " +
          Counted(groups, "group") + " in it); save it as plain text (ANSI or UTF-8)");
}

// What a Ctrl-Z that ended the game's reading hides from it.
void ReportCtrlZ(FindingSink& sink, TextModeReader& text) {
  const AfterCtrlZ after = ReadAfterCtrlZ(text);
  const std::string where = "Ctrl-Z (byte 0x1A) in column " + std::to_string(text.ctrlZColumn);
  if (after.headers + after.otherText == 0) {
    sink.Add(Kind::CtrlZAtEnd, text.ctrlZLine,
             where +
                 " ends the file for the game on Windows; nothing but blank and comment lines "
                 "follow it, so nothing is lost");
    return;
  }
  // What the game never reads: the rest of the Ctrl-Z's line, when it holds
  // anything, and the lines after it up to the last that holds anything.
  const uint32_t line = text.ctrlZLine;
  std::string hidden;
  if (after.restOfLineHasText && text.ctrlZColumn == 1) {
    hidden = LineRange(line, after.lastTextLine);
  } else {
    if (after.restOfLineHasText) hidden = "the rest of line " + std::to_string(line);
    if (after.lastTextLine > line) {
      hidden += (hidden.empty() ? "" : " and ") + LineRange(line + 1, after.lastTextLine);
    }
  }
  const std::string headers =
      after.headers == 0 ? "" : " (" + Counted(after.headers, "group header") + " among them)";
  sink.Add(Kind::CtrlZLosesLines, line,
           where + ": on Windows the game's C runtime ends the file here, so it never reads " +
               hidden + headers + "; delete the byte");
}

// One check of the open file into the sink; `progressLine` follows the
// lines read, for a check that stops early.
void RunCheck(std::FILE* file, const Base* base, FindingSink& sink, CheckReport& report,
              uint32_t& progressLine) {
  bool empty = false;
  const EncodingGuess guess = CheckEncoding(file, sink, empty);
  const bool utf16 =
      guess.encoding == Encoding::Utf16LittleEndian || guess.encoding == Encoding::Utf16BigEndian;
  if (utf16) sink.KeepOnly(Kind::Utf16);

  auto pass = std::make_unique<CheckPass>(sink);
  pass->fileHasMark = guess.encoding == Encoding::Utf8WithMark;
  pass->base = base;
  auto text = std::make_unique<TextModeReader>();
  text->file = file;
  auto reader = std::make_unique<DataLineReader>();
  reader->source = {&ReadTranslated, text.get()};
  CheckObserver observer(*pass, progressLine);
  const ReadResult result = ReadGroups(*reader, nullptr, &observer);
  // Comes before the other findings are drawn up, because after a failed read the groups seen so
  // far say nothing reliable about the file.
  if (text->readError) {
    report.readable = false;
    report.unreadable = "reading it failed";
    return;
  }
  // A last line without a line end never gets the closing call in OnLine, so its byte findings are
  // reported here.
  if (observer.lineOpen()) CheckLineBytes(*pass);
  report.groups = result.groups;
  // `empty` is set when the first read gave no bytes, which a failing read does too; that is why
  // the read error is tested earlier.
  if (empty) {
    sink.Add(Kind::EmptyFile, 0,
             "the file is empty; the game writes its template into it on the next start");
    return;
  }
  FinishGroups(*pass, text->endedAtCtrlZ, text->ctrlZLine);
  // This reads on through the same open file to see what lies behind the Ctrl-Z. After a read
  // limit it is left out: that finding already says the game sees nothing of the rest.
  if (text->endedAtCtrlZ && !pass->stoppedAtLimit) ReportCtrlZ(sink, *text);
  if (utf16) ReportUtf16(sink, guess, result.groups);
}

// Why a file that does not open cannot be read.
std::string WhyUnreadable(const std::string& path) {
  std::error_code error;
  const fs::path file(path);
  // A folder also exists, so it has to be asked about before fs::exists. The error_code forms are
  // used so that a failing query answers false instead of throwing.
  if (fs::is_directory(file, error)) return "it is a folder";
  if (fs::exists(file, error)) return "it cannot be opened";
  // A bare file name such as "data.txt" has no parent path and is looked for in the current
  // folder; "a/data.txt" gives "a".
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (fs::is_directory(folder, error)) {
    return "there is no such file; if the game reads it from there, it writes its template "
           "there on its next start";
  }
  return "there is no such file, and no folder " + Quoted(folder.string()) + " for it";
}

}  // namespace

CheckReport CheckDataFile(const std::string& path, const CheckOptions& options) {
  CheckReport report;
  // Opened as binary so that TextModeReader gets the bytes as they are. In text mode the Windows
  // runtime would itself join CR LF and stop at a Ctrl-Z, and neither could be reported. The file
  // closes on every return; fclose is not called for a null pointer.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                             &std::fclose);
  std::error_code error;
  // On some systems, Linux among them, fopen opens a folder for reading and only the reads fail,
  // so a non-null file is not enough.
  if (file == nullptr || fs::is_directory(fs::path(path), error)) {
    report.readable = false;
    report.unreadable = WhyUnreadable(path);
    return report;
  }
  std::unique_ptr<Base> base;
  if (options.base) {
    base = std::make_unique<Base>(ReadBase(options.base->baseText, options.base->baseName));
    if (base->groups.empty()) {
      report.baseUnusable =
          options.base->baseName + " holds no group header, so it is no table of the game's groups";
      // The file is still checked, only without comparing names; the reason kept in the report
      // makes ExitCodeOf answer 2.
      base.reset();
    }
  }
  report.namesCompared = base != nullptr;
  FindingSink sink;
  // Declared outside the try, like the sink, so both outlive RunCheck's unwinding and the handler
  // can still add its finding. It stays 0 if memory runs out before the first line.
  uint32_t progressLine = 0;
  // Everything the check holds lives inside RunCheck, so running out of
  // memory gives it all back before the report says so.
  try {
    RunCheck(file.get(), base.get(), sink, report, progressLine);
  } catch (const std::bad_alloc&) {
    report.complete = false;
    sink.Add(Kind::OutOfMemory, progressLine,
             "brenmoth-check ran out of memory at this line: the file is too large to check "
             "fully");
  }
  if (!report.readable) return report;
  sink.Finish(report);
  return report;
}

// 2 means the check could not be done in full and outranks the count of errors: a file with three
// errors whose check ran out of memory gives 2, not 1. Warnings and notes alone give 0.
int ExitCodeOf(const CheckReport& report) {
  if (!report.readable || !report.complete || !report.baseUnusable.empty()) return 2;
  return report.counts[static_cast<int>(Severity::Error)] > 0 ? 1 : 0;
}

std::string FormatFinding(const std::string& path, const Finding& finding) {
  // Indexed by Severity's numeric value, so the names must keep that order. FormatSummary relies
  // on the same order when it takes counts 0, 1 and 2 as errors, warnings and notes.
  static constexpr const char* kSeverityNames[] = {"error", "warning", "note"};
  const std::string where = finding.line == 0 ? path : path + ":" + std::to_string(finding.line);
  return where + ": " + kSeverityNames[static_cast<int>(finding.severity)] + ": " + finding.message;
}

// An unreadable file gets only its reason, as there are no counts to give. Otherwise the end of
// the line tells what was left out: nothing is added when names were compared, a short remark when
// no base was given, and the remark with its reason when the base was unusable.
std::string FormatSummary(const std::string& path, const CheckReport& report) {
  if (!report.readable) return path + ": cannot be read: " + report.unreadable;
  return path + ": " + Counted(report.counts[0], "error") + ", " +
         Counted(report.counts[1], "warning") + ", " + Counted(report.counts[2], "note") + " (" +
         Counted(report.groups, "group") + ")" +
         (report.complete ? "" : "; the check stopped early") +
         (report.namesCompared ? ""
          : report.baseUnusable.empty()
              ? "; group names not compared with the game's table"
              : "; group names not compared with the game's table: " + report.baseUnusable);
}

}  // namespace brenmoth::check
