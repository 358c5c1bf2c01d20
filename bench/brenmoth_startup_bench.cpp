// Start-up cost of the anim-group plug-in on large data files: the template
// check, the read and the table build, against reading the same file line by
// line without parsing, measured in the same run; and the heap memory the
// start-up holds at its peak, as a multiple of the file's size. Prints
// figures; asserts nothing.
//
// Times are the process's CPU time, so other programs on a shared machine
// skew them less than the wall clock would. Memory is what the start-up
// allocates through operator new, which this program counts itself; the C
// runtime's stream buffer is left out.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "anim_plugin/data_reader.h"
#include "anim_plugin/replacement_table.h"
#include "anim_plugin/template_writer.h"
#include "bench/cpu_time.h"
#include "bench/heap_peak.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 7;

// Opens a file the benchmark needs; one it cannot open ends the run with status 1, before any
// figure is printed for it.
std::FILE* OpenOrExit(const std::string& path, const char* mode) {
  std::FILE* file = std::fopen(path.c_str(), mode);
  if (file == nullptr) {
    std::fprintf(stderr, "brenmoth_startup_bench: cannot open %s: %s\n", path.c_str(),
                 std::strerror(errno));
    std::exit(1);
  }
  return file;
}

// A data file in the template's layout: `groups` groups of `anims` animations,
// each name `nameLength` characters long (at least 13).
void WriteDataFile(const std::string& path, int groups, int anims, std::size_t nameLength) {
  std::FILE* file = OpenOrExit(path, "wb");
  for (int group = 0; group < groups; ++group) {
    const std::string name = "group_" + std::to_string(group);
    std::fprintf(file, "%s\n",
                 brenmoth::FormatHeaderLine(name.c_str(), "ped", group, anims).c_str());
    for (int anim = 0; anim < anims; ++anim) {
      std::string animName = "anim_name_" + std::to_string(anim);
      animName.resize(std::max(nameLength, animName.size()), 'x');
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
  std::FILE* file = OpenOrExit(path, "r");
  char line[brenmoth::kLineBufferBytes];
  std::size_t lines = 0;
  while (std::fgets(line, sizeof line, file) != nullptr) ++lines;
  std::fclose(file);
  return lines;
}

struct StartupFigures {
  double templateCheck = 0;
  double read = 0;
  double build = 0;
  double baseline = 0;
  std::size_t peakBytes = 0;
  uint32_t groups = 0;
  double total() const { return templateCheck + read + build; }
};

// One start-up as the plug-in runs it (without the host writes), timed by
// phase, then the baseline.
StartupFigures MeasureOneStartup(const std::string& path) {
  StartupFigures figures;
  bench::MarkHeapPeak();
  double start = bench::CpuMilliseconds();
  // The file is not empty, so the table is never looked at.
  brenmoth::WriteTemplate(path.c_str(), nullptr, 0);
  figures.templateCheck = bench::CpuMilliseconds() - start;
  {
    brenmoth::GroupList groups;
    start = bench::CpuMilliseconds();
    brenmoth::ReadDataFile(path.c_str(), groups);
    figures.read = bench::CpuMilliseconds() - start;

    start = bench::CpuMilliseconds();
    const brenmoth::ReplacementTable table = brenmoth::BuildReplacementTable(groups, nullptr, 0);
    figures.build = bench::CpuMilliseconds() - start;
    figures.groups = table.count;
    figures.peakBytes = bench::HeapPeakSinceMark();
  }
  start = bench::CpuMilliseconds();
  ReadLinesOnly(path);
  figures.baseline = bench::CpuMilliseconds() - start;
  return figures;
}

void BenchOneFile(const std::string& label, const std::string& path) {
  std::vector<double> check, read, build, total, baseline, ratio;
  StartupFigures last;
  for (int run = 0; run < kRuns; ++run) {
    last = MeasureOneStartup(path);
    check.push_back(last.templateCheck);
    read.push_back(last.read);
    build.push_back(last.build);
    total.push_back(last.total());
    baseline.push_back(last.baseline);
    ratio.push_back(last.total() / last.baseline);
  }
  const auto bytes = static_cast<double>(fs::file_size(path));
  std::printf(
      "%-26s %6.1f MB, %4u kept: check %6.2f  read %8.2f  build %6.2f  total %8.2f ms | "
      "lines only %8.2f ms | ratio %4.2f | peak memory %6.1f MB = %4.2f x file\n",
      label.c_str(), bytes / 1e6, last.groups, bench::Median(check), bench::Median(read),
      bench::Median(build), bench::Median(total), bench::Median(baseline), bench::Median(ratio),
      static_cast<double>(last.peakBytes) / 1e6, static_cast<double>(last.peakBytes) / bytes);
}

// A file of `groups` x `anims` animations in the template's layout.
void BenchTemplateLayout(const fs::path& folder, int groups, int anims, std::size_t nameLength,
                         const std::string& label) {
  const std::string path = (folder / (label + ".dat")).string();
  WriteDataFile(path, groups, anims, nameLength);
  BenchOneFile(label, path);
  fs::remove(path);
}

}  // namespace

int main() {
  const fs::path folder = fs::temp_directory_path() / "brenmoth-bench";
  fs::create_directories(folder);
  std::printf(
      "Brenmoth start-up, median of %d runs (CPU time); kept = groups in the table; ratio = "
      "start-up / reading the lines alone, same run\n",
      kRuns);
  BenchTemplateLayout(folder, 61, 500, 13, "61 groups x 500 anims");
  BenchTemplateLayout(folder, 610, 500, 13, "610 groups x 500 anims");
  // Past the plug-in's limit on animation lines, with the longest names it
  // keeps: the most memory any file can make it hold.
  BenchTemplateLayout(folder, 1, 600000, brenmoth::kMaxNameLength, "1 group x 600000 anims");
  fs::remove_all(folder);
  return 0;
}
