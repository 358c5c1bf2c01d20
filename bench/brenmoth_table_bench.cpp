// brenmoth-check --diff and brenmoth-merge on two full template-sized mods and
// on the checker's largest test files: each against brenmoth-check's own time
// on the same file, measured in the same run, and the peak heap memory each
// holds, as a multiple of the files it reads. Prints figures; asserts nothing.
//
// Times are CPU time, the median of several runs. Memory is what the tools
// allocate through operator new, which this program counts itself.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "anim_plugin/template_writer.h"
#include "bench/cpu_time.h"
#include "bench/heap_peak.h"
#include "host_sim/core/anim_groups.h"
#include "tools/brenmoth-check/check.h"
#include "tools/brenmoth-table/diff_report.h"
#include "tools/brenmoth-table/merge_report.h"

namespace {

namespace fs = std::filesystem;
namespace table = brenmoth::table;

constexpr int kRuns = 9;

// A file the benchmark needs; one it cannot write ends the run with status 1.
void WriteOrExit(const fs::path& path, const std::string& text) {
  std::FILE* file = std::fopen(path.string().c_str(), "wb");
  if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
    std::fprintf(stderr, "brenmoth_table_bench: cannot write %s\n", path.string().c_str());
    std::exit(1);
  }
  std::fclose(file);
}

// The template the game writes for its built-in groups.
std::string GameTemplate() {
  const std::vector<hostsim::BuiltInGroup>& groups = hostsim::BuiltInAnimGroups();
  std::vector<std::vector<const char*>> names(groups.size());
  std::vector<std::vector<brenmoth::AnimDescriptor>> descriptors(groups.size());
  std::vector<brenmoth::HostAnimGroupEntry> entries;
  for (std::size_t group = 0; group < groups.size(); ++group) {
    for (const hostsim::BuiltInAnim& anim : groups[group].anims) {
      names[group].push_back(anim.name.c_str());
      descriptors[group].push_back({anim.id, anim.flags, 0});
    }
    entries.push_back({groups[group].name.c_str(), groups[group].block.c_str(),
                       groups[group].initModelIndex,
                       static_cast<uint32_t>(groups[group].anims.size()), names[group].data(),
                       descriptors[group].data()});
  }
  return brenmoth::TemplateText(entries.data(), static_cast<uint32_t>(entries.size()));
}

// The template's lines, changed line by line.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos;
       start = end + 1, end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

std::string TextOf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// One mod: every `step`-th group from `first` changes the flags of its first
// animation and gains one animation at the end of its list.
std::string ModOf(const std::string& base, int first, int step) {
  const std::vector<std::string> lines = LinesOf(base);
  std::vector<std::string> mod;
  int group = -1;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::string& line = lines[index];
    if (line.empty() || line[0] != '%') {
      mod.push_back(line);
      continue;
    }
    ++group;
    const bool changed = group >= first && (group - first) % step == 0;
    char name[64], block[64];
    int model = 0, count = 0;
    std::sscanf(line.c_str() + 1, "%63s %63s %d %d", name, block, &model, &count);
    mod.push_back(changed ? brenmoth::FormatHeaderLine(name, block, model, count + 1) : line);
    for (int anim = 0; anim < count; ++anim) {
      const std::string& animLine = lines[++index];
      char animName[64];
      int id = 0, flags = 0;
      std::sscanf(animLine.c_str(), "%63s %d %d", animName, &id, &flags);
      mod.push_back(changed && anim == 0 ? brenmoth::FormatAnimLine(animName, id, 1) : animLine);
    }
    if (changed) {
      const std::string added = "mod_" + std::to_string(first) + "_" + std::to_string(group);
      mod.push_back(brenmoth::FormatAnimLine(added.c_str(), 1000 + first, 354));
    }
  }
  return TextOf(mod);
}

struct Figures {
  double milliseconds = 0;
  std::size_t peakBytes = 0;
};

// The median CPU time of `run` and the peak heap it held.
Figures Measure(const std::function<int()>& run, int expectedStatus, const char* what) {
  std::vector<double> times;
  Figures figures;
  for (int round = 0; round < kRuns; ++round) {
    bench::MarkHeapPeak();
    const double start = bench::CpuMilliseconds();
    const int status = run();
    times.push_back(bench::CpuMilliseconds() - start);
    figures.peakBytes = bench::HeapPeakSinceMark();
    if (status != expectedStatus) {
      std::fprintf(stderr, "brenmoth_table_bench: %s ended with status %d, not %d\n", what, status,
                   expectedStatus);
      std::exit(1);
    }
  }
  figures.milliseconds = bench::Median(times);
  return figures;
}

// Checks OURS, diffs it against BASE and merges BASE, OURS and THEIRS; prints
// the times and memory.
void BenchFiles(const std::string& label, const fs::path& folder, const std::string& base,
                const std::string& ours, const std::string& theirs, int diffStatus) {
  const std::string basePath = (folder / "base.dat").string();
  const std::string oursPath = (folder / "ours.dat").string();
  const std::string theirsPath = (folder / "theirs.dat").string();
  const std::string outPath = (folder / "out.dat").string();
  WriteOrExit(basePath, base);
  WriteOrExit(oursPath, ours);
  WriteOrExit(theirsPath, theirs);
  const Figures check = Measure(
      [&] { return brenmoth::check::ExitCodeOf(brenmoth::check::CheckDataFile(oursPath)); },
      brenmoth::check::ExitCodeOf(brenmoth::check::CheckDataFile(oursPath)), "brenmoth-check");
  const Figures diff = Measure([&] { return table::ReportDiff(basePath, oursPath, false).status; },
                               diffStatus, "the diff");
  const Figures merge = Measure(
      [&] {
        return table::ReportMerge({basePath, oursPath, theirsPath, outPath, table::Prefer::Neither})
            .status;
      },
      table::kMergeWritten, "the merge");
  const double readBytes = static_cast<double>(base.size() + ours.size() + theirs.size());
  std::printf(
      "%-34s %5.2f MB each: check %7.2f ms | diff %7.2f ms = %4.2f x check | merge %7.2f ms = "
      "%4.2f x check | peak memory: diff %6.2f MB = %4.2f x its 2 files, merge %6.2f MB = %4.2f "
      "x its 3 files\n",
      label.c_str(), static_cast<double>(ours.size()) / 1e6, check.milliseconds, diff.milliseconds,
      diff.milliseconds / check.milliseconds, merge.milliseconds,
      merge.milliseconds / check.milliseconds, static_cast<double>(diff.peakBytes) / 1e6,
      static_cast<double>(diff.peakBytes) / static_cast<double>(base.size() + ours.size()),
      static_cast<double>(merge.peakBytes) / 1e6, static_cast<double>(merge.peakBytes) / readBytes);
}

// The text with every line ended by CR LF, as the game writes its template on Windows.
std::string WithCrLf(const std::string& text) {
  std::string crLf;
  for (const char c : text) crLf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return crLf;
}

// The checker's largest test files (tests/anim/checker_test.cpp).
std::string StrayWords() {
  std::string text;
  for (int line = 0; line < 500000; ++line) text += "hello\n";
  return text;
}

std::string OneLargeGroup(int extraFlags) {
  std::string text = "%g b 0 40000\n";
  for (int anim = 0; anim < 40000; ++anim) {
    text += "a" + std::to_string(anim) + " " + std::to_string(anim) + " " +
            std::to_string(anim == 0 ? extraFlags : 1) + "\n";
  }
  return text;
}

}  // namespace

int main() {
  const fs::path folder = fs::temp_directory_path() / "brenmoth-table-bench";
  fs::create_directories(folder);
  std::printf(
      "brenmoth-check --diff and brenmoth-merge, median of %d runs (CPU time), against "
      "brenmoth-check on the same file in the same run\n",
      kRuns);
  const std::string base = GameTemplate();
  BenchFiles("template, two mods of 20 groups", folder, base, ModOf(base, 0, 3), ModOf(base, 1, 3),
             table::kDiffChanges);
  BenchFiles("the same, lines ended by CR LF", folder, WithCrLf(base), WithCrLf(ModOf(base, 0, 3)),
             WithCrLf(ModOf(base, 1, 3)), table::kDiffChanges);
  const std::string words = StrayWords();
  BenchFiles("500,000 lines outside every group", folder, words, words, words,
             table::kDiffNoChanges);
  BenchFiles("one group of 40,000 animations", folder, OneLargeGroup(1), OneLargeGroup(2),
             OneLargeGroup(1) + "", table::kDiffChanges);
  fs::remove_all(folder);
  return 0;
}
