// Start-up cost of the anim-group plug-in on large data files: the template
// check, the read and the table build, against reading the same file line by
// line without parsing, measured in the same run. Prints figures; asserts
// nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "anim_plugin/data_reader.h"
#include "anim_plugin/replacement_table.h"
#include "anim_plugin/template_writer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kAnimsPerGroup = 500;
constexpr int kRuns = 5;

// A data file in the template's layout: `groups` groups of 500 animations.
void WriteDataFile(const std::string& path, int groups) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  for (int group = 0; group < groups; ++group) {
    const std::string name = "group_" + std::to_string(group);
    std::fprintf(file, "%s\n",
                 brenmoth::FormatHeaderLine(name.c_str(), "ped", group, kAnimsPerGroup).c_str());
    for (int anim = 0; anim < kAnimsPerGroup; ++anim) {
      const std::string animName = "anim_name_" + std::to_string(anim);
      std::fprintf(
          file, "%s\n",
          brenmoth::FormatAnimLine(animName.c_str(), anim, static_cast<uint16_t>(anim * 37))
              .c_str());
    }
    std::fprintf(file, "\n");
  }
  std::fclose(file);
}

// The baseline: every line read into a 512-byte buffer, nothing else.
std::size_t ReadLinesOnly(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  char line[brenmoth::kLineBufferBytes];
  std::size_t lines = 0;
  while (std::fgets(line, sizeof line, file) != nullptr) ++lines;
  std::fclose(file);
  return lines;
}

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct StartupTimes {
  double templateCheck = 0;
  double read = 0;
  double build = 0;
  double baseline = 0;
  double total() const { return templateCheck + read + build; }
};

// One start-up as the plug-in runs it (without the host writes), timed by phase.
StartupTimes TimeOneStartup(const std::string& path) {
  StartupTimes times;
  Clock::time_point start = Clock::now();
  // The file is not empty, so the table is never looked at.
  brenmoth::WriteTemplate(path.c_str(), nullptr, 0);
  times.templateCheck = MillisecondsSince(start);

  brenmoth::GroupList groups;
  start = Clock::now();
  brenmoth::ReadDataFile(path.c_str(), groups);
  times.read = MillisecondsSince(start);

  start = Clock::now();
  const brenmoth::ReplacementTable table = brenmoth::BuildReplacementTable(groups, nullptr, 0);
  times.build = MillisecondsSince(start);
  if (table.count != groups.size()) std::printf("unexpected table size\n");

  start = Clock::now();
  ReadLinesOnly(path);
  times.baseline = MillisecondsSince(start);
  return times;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BenchOneSize(const fs::path& folder, int groups) {
  const std::string path = (folder / ("groups-" + std::to_string(groups) + ".dat")).string();
  WriteDataFile(path, groups);
  std::vector<double> check, read, build, total, baseline, ratio;
  for (int run = 0; run < kRuns; ++run) {
    const StartupTimes times = TimeOneStartup(path);
    check.push_back(times.templateCheck);
    read.push_back(times.read);
    build.push_back(times.build);
    total.push_back(times.total());
    baseline.push_back(times.baseline);
    ratio.push_back(times.total() / times.baseline);
  }
  std::printf(
      "%4d groups x %d anims (%8ju bytes): check %8.3f ms  read %9.3f ms  "
      "build %8.3f ms  total %9.3f ms  | lines only %9.3f ms  | ratio %5.2f\n",
      groups, kAnimsPerGroup, static_cast<uintmax_t>(fs::file_size(path)), Median(check),
      Median(read), Median(build), Median(total), Median(baseline), Median(ratio));
}

}  // namespace

int main() {
  const fs::path folder = fs::temp_directory_path() / "brenmoth-bench";
  fs::create_directories(folder);
  std::printf(
      "Brenmoth start-up cost, median of %d runs; ratio = start-up / reading the lines "
      "alone\n",
      kRuns);
  BenchOneSize(folder, 61);
  BenchOneSize(folder, 610);
  fs::remove_all(folder);
  return 0;
}
