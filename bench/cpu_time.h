// The benchmarks' clock: the process's CPU time, which other programs on a
// shared machine skew less than the wall clock would; and the median of runs.
#pragma once

#include <time.h>

#include <algorithm>
#include <vector>

namespace bench {

// Milliseconds of CPU time this process has used.
inline double CpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace bench
