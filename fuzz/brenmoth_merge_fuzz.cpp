// Fuzz target: brenmoth-merge on three arbitrary files (the input split at
// lines "====" into BASE, OURS and THEIRS), and brenmoth-check --diff on the
// first two. The merge ends with 0, 1 or 2; it writes its output exactly when
// it says 0, leaves no temporary file behind, and brenmoth-check finds no
// error in what it wrote. A conflict is settled once more with --prefer.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "tools/brenmoth-check/check.h"
#include "tools/brenmoth-table/diff_report.h"
#include "tools/brenmoth-table/merge_report.h"

namespace {

namespace table = brenmoth::table;

// One scratch folder per fuzzing process, in memory where the system has a
// memory file system.
const std::string& ScratchFolder() {
  static const std::string folder = [] {
    std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    pattern += "/brenmoth-merge-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) __builtin_trap();
    return pattern;
  }();
  return folder;
}

std::string PathOf(const char* name) {
  return ScratchFolder() + "/" + name;
}

void Write(const std::string& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) __builtin_trap();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// The whole file, as bytes.
std::string ReadAll(const std::string& path) {
  std::string bytes;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
      bytes.append(chunk, got);
    }
    std::fclose(file);
  }
  return bytes;
}

// The checker's verdict on the merged file, its group names compared with the base's where the
// base is a table of groups at all.
int CheckedAgainstBase(const table::MergeRequest& request) {
  brenmoth::check::CheckOptions options;
  options.base = brenmoth::check::BaseTable{ReadAll(request.base), request.base};
  const brenmoth::check::CheckReport withBase =
      brenmoth::check::CheckDataFile(request.output, options);
  if (withBase.baseUnusable.empty()) return brenmoth::check::ExitCodeOf(withBase);
  return brenmoth::check::ExitCodeOf(brenmoth::check::CheckDataFile(request.output));
}

bool Exists(const std::string& path) {
  return access(path.c_str(), F_OK) == 0;
}

// Runs one merge and checks what it promises.
int MergeOnce(const table::MergeRequest& request) {
  std::remove(request.output.c_str());
  const table::MergeReport report = table::ReportMerge(request);
  const int status = report.status;
  if (status != table::kMergeWritten && status != table::kMergeConflicts &&
      status != table::kMergeFailed) {
    __builtin_trap();
  }
  if (report.text.empty() || report.text.back() != '\n') __builtin_trap();
  if (Exists(request.output + ".merging")) __builtin_trap();
  if (Exists(request.output) != (status == table::kMergeWritten)) __builtin_trap();
  if (status == table::kMergeWritten) {
    if (CheckedAgainstBase(request) != 0) __builtin_trap();
  }
  if (status == table::kMergeConflicts && request.prefer != table::Prefer::Neither) {
    __builtin_trap();
  }
  return status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kSeparator = "\n====\n";
  const char* names[] = {"base.dat", "ours.dat", "theirs.dat"};
  for (int part = 0; part < 3; ++part) {
    const std::size_t end = part < 2 ? input.find(kSeparator) : std::string_view::npos;
    Write(PathOf(names[part]), input.substr(0, end));
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 6);
  }
  table::MergeRequest request{PathOf("base.dat"), PathOf("ours.dat"), PathOf("theirs.dat"),
                              PathOf("out.dat"), table::Prefer::Neither};
  if (MergeOnce(request) == table::kMergeConflicts) {
    request.prefer = size % 2 == 0 ? table::Prefer::Ours : table::Prefer::Theirs;
    MergeOnce(request);
  }
  const table::DiffReport diff = table::ReportDiff(request.base, request.ours, size % 3 == 0);
  if (diff.status < 0 || diff.status > 2 || diff.text.empty()) __builtin_trap();
  return 0;
}
