// Fuzz target: brenmoth-check's analysis of a data file, which walks the
// reader's line notes and groups by index.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/brenmoth-check/check.h"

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
  for (const brenmoth::check::Finding& finding : report.findings) {
    if (finding.message.empty()) __builtin_trap();
  }
  return 0;
}
