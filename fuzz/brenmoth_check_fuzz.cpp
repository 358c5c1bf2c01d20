// Fuzz target: brenmoth-check's analysis of a data file: it always ends with
// a status of 0 or 1 for a readable file, names no line past the file's end,
// keeps its findings bounded, and says 1 exactly when it found errors; and
// with the input as the game's table, it says 2 exactly when that holds no group.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/brenmoth-check/check.h"
#include "tools/brenmoth-check/findings.h"

namespace {

// One scratch file name per fuzzing process, in memory where the system has a
// memory file system: a disk-backed file costs most of the run's time.
const std::string& ScratchPath() {
  static const std::string path = [] {
    std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    pattern += "/brenmoth-check-fuzz-XXXXXX";
    const int descriptor = mkstemp(pattern.data());
    if (descriptor >= 0) close(descriptor);
    return pattern;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(ScratchPath().c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  const brenmoth::check::CheckReport report = brenmoth::check::CheckDataFile(ScratchPath());
  // libFuzzer may end the process without running exit handlers.
  std::remove(ScratchPath().c_str());
  const int status = brenmoth::check::ExitCodeOf(report);
  if (status != 0 && status != 1) __builtin_trap();
  const std::size_t errors = report.counts[static_cast<int>(brenmoth::check::Severity::Error)];
  if ((status == 1) != (errors > 0)) __builtin_trap();
  // The physical lines of the input: a last line without its newline counts.
  std::size_t lines = 0;
  for (std::size_t index = 0; index < size; ++index) lines += data[index] == '\n';
  if (size > 0 && data[size - 1] != '\n') ++lines;
  constexpr std::size_t kMostFindings = static_cast<std::size_t>(brenmoth::check::Kind::Count) *
                                        (brenmoth::check::FindingSink::kShownPerKind + 1);
  if (report.findings.size() > kMostFindings) __builtin_trap();
  for (const brenmoth::check::Finding& finding : report.findings) {
    if (finding.message.empty() || finding.line > lines) __builtin_trap();
  }
  // The same input as the game's table, against the file cut after its
  // first half: 2 exactly when the base holds no group.
  std::FILE* half = std::fopen(ScratchPath().c_str(), "wb");
  if (half == nullptr) return 0;
  std::fwrite(data, 1, size / 2, half);
  std::fclose(half);
  brenmoth::check::CheckOptions options;
  options.base =
      brenmoth::check::BaseTable{std::string(reinterpret_cast<const char*>(data), size), "base"};
  const brenmoth::check::CheckReport compared =
      brenmoth::check::CheckDataFile(ScratchPath(), options);
  std::remove(ScratchPath().c_str());
  const int comparedStatus = brenmoth::check::ExitCodeOf(compared);
  if ((comparedStatus == 2) != !compared.baseUnusable.empty()) __builtin_trap();
  if (compared.namesCompared != compared.baseUnusable.empty()) __builtin_trap();
  return 0;
}
