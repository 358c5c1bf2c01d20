#include "tools/check-game/game_check.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "tools/brenmoth-check/check.h"
#include "tools/check-game/builtin_template.h"
#include "tools/check-game/folder_entries.h"
#include "tools/check-game/plugin_copies.h"
#include "tools/check-game/plugin_loader.h"

namespace checkgame {

namespace fs = std::filesystem;

namespace {

// The report's lines, and how many of them name a problem (the game will not load the plug-ins,
// or not as the player meant) or a warning (it will, but something is worth mending).
struct Report {
  std::string text;
  int problems = 0;
  int warnings = 0;

  void Line(const std::string& line) { text += line + "\n"; }
  void Problem(const std::string& line) {
    Line(line);
    ++problems;
  }
  void Warning(const std::string& line) {
    Line(line);
    ++warnings;
  }
};

// check-game's own tools, which may lie in the game folder too.
constexpr const char* kOwnTools[] = {"check-game.exe", "brenmoth-check.exe", "brenmoth-merge.exe"};

// Every file of that name in the folder, then in each plug-in folder beside it.
std::vector<fs::path> FindAllBesideGame(const fs::path& folder, const std::string& name) {
  std::vector<fs::path> found;
  for (const fs::path& place : PluginFolders(folder)) {
    if (std::optional<fs::path> file = EntryNamed(place, name)) found.push_back(*file);
  }
  return found;
}

// One of the tools of the release (check-game.exe, brenmoth-check.exe, brenmoth-merge.exe), in
// any letter case.
bool IsOwnTool(const fs::path& path) {
  // The names in kOwnTools must be written in lower case, since only the file's name is converted
  // before the comparison.
  const std::string name = Lower(path.filename().string());
  return std::any_of(std::begin(kOwnTools), std::end(kOwnTools),
                     [&name](const char* tool) { return name == tool; });
}

// Whether the program's code bytes name any build the plug-ins know.
bool IsRecognised(const fs::path& path) {
  std::string error;
  const std::optional<pe::PeFile> image = pe::ReadPeFile(path, error);
  if (!image) return false;
  const BuildReport report = RecogniseBuild(*image);
  return report.release != 0 || report.title3Code || report.titleVCode;
}

// "0x005C1E70" for digits 8.
std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// "EC 48 55 B8".
std::string Bytes(const std::array<uint8_t, 4>& bytes) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X %02X %02X %02X", bytes[0], bytes[1], bytes[2], bytes[3]);
  return text;
}

// One line per fact: its host address, where it lies in the file, what is there.
void AppendDetails(const BuildReport& report, std::string& out) {
  for (const FactFinding& finding : report.facts) {
    out += "  " + Hex(finding.fact->address, 6) + " " + finding.fact->what + ": ";
    // The place is used below on the strength of this test alone, so FilePlaceOf must give a place
    // wherever FourBytesAt gives bytes.
    if (!finding.found) {
      out += "not in the file\n";
      continue;
    }
    out += "file " + Hex(finding.place->offset, 8) + " (" + finding.place->section->name +
           ") holds " + Bytes(*finding.found) + (finding.matches ? ", matches\n" : "\n");
  }
}

// "1.0.0.0", or why there is none.
std::string VersionOf(const PluginCopy& copy) {
  return copy.version ? "version " + pe::VersionText(*copy.version)
                      : "no version (" + copy.noVersion + ")";
}

// Where each copy of a plug-in lies and its version, for the plug-in's line.
std::string Copies(const std::vector<PluginCopy>& copies) {
  std::string text;
  for (const PluginCopy& copy : copies) {
    text += "; " + copy.path.string() +
            (copy.notLoadable.empty() ? ", " + VersionOf(copy) : ", not loadable");
  }
  return text;
}

// What is wrong with the copies of one plug-in; whether one of them can be loaded.
bool AppendCopyIssues(const std::string& file, const std::vector<PluginCopy>& copies,
                      const pe::FileVersion& ownVersion, Report& report) {
  bool loadable = false;
  for (const PluginCopy& copy : copies) {
    if (!copy.notLoadable.empty()) {
      report.Problem(file + ": " + copy.path.string() + " cannot be loaded: " + copy.notLoadable +
                     " (copy " + file + " from the zip over it)");
      continue;
    }
    loadable = true;
    if (!copy.version) {
      report.Warning(file + ": " + copy.path.string() + " carries no version: " + copy.noVersion +
                     " (copy " + file + " from the zip that check-game.exe came in over it)");
    } else if (*copy.version != ownVersion) {
      report.Warning(file + ": " + copy.path.string() + " is version " +
                     pe::VersionText(*copy.version) + ", not " + pe::VersionText(ownVersion) +
                     " like this check-game, which checks for its own release (copy " + file +
                     " from the zip that check-game.exe came in over it)");
    }
  }
  if (copies.size() == 2) {
    report.Warning(file +
                   ": 2 copies, both loaded, the second installing over the first (keep "
                   "one of them and delete the other)");
  } else if (copies.size() > 2) {
    report.Warning(file + ": " + std::to_string(copies.size()) +
                   " copies, all loaded, each installing over the one before (keep one of them "
                   "and delete the others)");
  }
  return loadable;
}

// One plug-in: whether it installs on this build, its copies and what is wrong with them;
// whether it installs here and a copy can be loaded.
bool AppendPlugin(const std::string& name, bool installs, const std::string& how,
                  const fs::path& folder, const pe::FileVersion& ownVersion, Report& report) {
  const std::string file = name + ".asi";
  const std::vector<PluginCopy> copies = FindPluginCopies(folder, name);
  std::string line = file + ": " + how;
  if (copies.empty()) {
    line += installs ? "; not in the game folder, \"scripts\" or \"plugins\" (copy " + file +
                           " from the zip into the game folder to use it)"
                     : "";
  }
  report.Line(line + Copies(copies));
  return AppendCopyIssues(file, copies, ownVersion, report) && installs;
}

// Which plug-in installs on this build, and where its copies lie; a problem when none that
// installs here lies where the loader looks.
void AppendPlugins(const BuildReport& build, const fs::path& folder,
                   const pe::FileVersion& ownVersion, Report& report) {
  const std::string orvane =
      build.orvaneInstalls
          ? (build.title3Code ? "installs here (title 3)" : "installs here (title V)")
          : "does not install: the build is not supported, the game stays untouched";
  const std::string brenmoth = build.brenmothInstalls
                                   ? "installs here (title V)"
                                   : "does not install: it needs title V's supported build";
  const bool orvaneThere =
      AppendPlugin("Orvane", build.orvaneInstalls, orvane, folder, ownVersion, report);
  const bool brenmothThere =
      AppendPlugin("Brenmoth", build.brenmothInstalls, brenmoth, folder, ownVersion, report);
  if ((build.orvaneInstalls || build.brenmothInstalls) && !orvaneThere && !brenmothThere) {
    report.Problem(
        "plug-ins: none that installs here can be loaded from the game folder, \"scripts\" or "
        "\"plugins\" (copy the plug-ins from the zip into the game folder)");
  }
}

// The plug-in loader, or what to do without one.
void AppendLoader(const fs::path& folder, Report& report) {
  std::vector<std::string> loaders;
  for (const LoaderCandidate& candidate : FindLoaderCandidates(folder)) {
    if (candidate.loadsAsi) {
      loaders.push_back(candidate.path.string());
      report.Line("plug-in loader: " + candidate.path.string());
    } else if (candidate.loadable) {
      report.Line("plug-in loader: " + candidate.path.filename().string() +
                  " in the game folder is not one: " + candidate.whyNot +
                  " (it belongs to the game or another program: leave it, and install the "
                  "loader as another of the DLLs it can be)");
    } else {
      // Windows takes it for the system's DLL of that name, and the game cannot start.
      report.Problem(
          "plug-in loader: " + candidate.path.string() +
          " cannot be loaded by the game, which then does not start: " + candidate.whyNot +
          " (put the 32-bit build of the loader in its place, or delete it)");
    }
  }
  if (loaders.empty()) {
    report.Problem(
        "plug-in loader: none in the game folder, and the game loads no .asi file without one "
        "(install an ASI loader into the game folder: a DLL named as one the game loads, such "
        "as dinput8.dll, that loads .asi files)");
  } else if (loaders.size() > 1) {
    report.Warning("plug-in loader: " + std::to_string(loaders.size()) +
                   " of them, each loading every plug-in, so each plug-in would install " +
                   std::to_string(loaders.size()) +
                   " times over (keep one loader and delete the others)");
  }
}

// Whether two paths name the same folder.
bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code error;
  // Compares the folders themselves, not their spelling, so two different paths to one folder are
  // equal. An error gives false, and the folders count as different.
  return fs::equivalent(a, b, error);
}

// The game's own table, to compare the data file's group names with: none where Brenmoth does
// not install, or the program does not hold the whole table.
brenmoth::check::CheckOptions DataFileCheckOf(const fs::path& program, const pe::PeFile& image) {
  brenmoth::check::CheckOptions options;
  std::string reason;
  if (std::optional<std::string> base = BuiltInTemplateText(image, reason)) {
    // Its line numbers are those of the file --write-template writes.
    options.base = brenmoth::check::BaseTable{
        std::move(*base), "the template made from " + program.filename().string()};
  }
  return options;
}

// The data file's check, as brenmoth-check reports it (its group names compared with the game's
// own table where the program holds it), and the data files the game does not read: a problem
// when the file it reads has errors, or when Brenmoth would write its template in place of the
// one the player put elsewhere.
void AppendDataFile(const fs::path& folder, bool brenmothInstalls,
                    const brenmoth::check::CheckOptions& check, Report& out) {
  const fs::path dataFolder = DataFolder(folder);
  std::optional<fs::path> data;
  std::vector<fs::path> unread;
  for (const fs::path& file : FindDataFiles(folder)) {
    if (SameFolder(file.parent_path(), dataFolder)) {
      data = file;
    } else {
      unread.push_back(file);
    }
  }
  const bool brenmothThere = FindPluginFile(folder, "Brenmoth.asi").has_value();
  if (!data) {
    if (brenmothInstalls && brenmothThere) {
      out.Line("Brenmoth.dat: not there yet; Brenmoth writes its template into " +
               (dataFolder / "Brenmoth.dat").string() + " on its first start");
    }
  } else {
    const std::string path = data->string();
    const brenmoth::check::CheckReport report = brenmoth::check::CheckDataFile(path, check);
    const std::string summary = "Brenmoth.dat: " + brenmoth::check::FormatSummary(path, report);
    if (brenmoth::check::ExitCodeOf(report) == 0) {
      out.Line(summary);
    } else {
      out.Problem(summary +
                  " (mend the lines below, or delete the file for the game's own "
                  "groups)");
    }
    for (const brenmoth::check::Finding& finding : report.findings) {
      out.Line("  " + brenmoth::check::FormatFinding(path, finding));
    }
  }
  const std::string where = brenmothThere
                                ? "the folder of Brenmoth.asi, " + dataFolder.string()
                                : "the folder of Brenmoth.asi, which belongs in the game folder";
  for (const fs::path& file : unread) {
    const std::string line = "Brenmoth.dat: " + file.string() +
                             " is not read by the game: Brenmoth reads Brenmoth.dat from " + where +
                             " (move it there to use it)";
    if (brenmothInstalls && brenmothThere && !data) {
      out.Problem(line);
    } else {
      out.Line(line);
    }
  }
}

// The last line: the answer to "will it work if I start the game now?".
void AppendVerdict(Report& report) {
  const auto count = [](int n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s") + " above";
  };
  if (report.problems > 0) {
    report.Line("not ready: " + count(report.problems, "problem") +
                (report.problems == 1 ? " (mend it" : " (mend them") +
                ", then run check-game again)");
  } else if (report.warnings > 0) {
    report.Line("ready, with " + count(report.warnings, "warning") +
                ": the game loads the plug-ins when it starts");
  } else {
    report.Line("ready: the game loads the plug-ins when it starts");
  }
}

}  // namespace

std::optional<fs::path> FindGameExecutable(const fs::path& folder,
                                           std::vector<fs::path>& candidates) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const fs::path& path = entry.path();
    // The regular-file test keeps out a folder whose name ends in ".exe"; on an error it is false
    // and the entry is skipped.
    if (entry.is_regular_file(error) && Lower(path.extension().string()) == ".exe" &&
        !IsOwnTool(path)) {
      candidates.push_back(path);
    }
  }
  // Directory order is unspecified. Sorting makes the choice below the same on every run,
  // whichever order the system lists the files in.
  std::sort(candidates.begin(), candidates.end());
  for (const fs::path& path : candidates) {
    if (IsRecognised(path)) return path;
  }
  // Must come before the search for the largest file, which would otherwise dereference the end
  // iterator of an empty list.
  if (candidates.empty()) return std::nullopt;
  // Among files of equal size the first by name is taken, because max_element returns the first of
  // equal elements.
  return *std::max_element(candidates.begin(), candidates.end(),
                           [](const fs::path& a, const fs::path& b) {
                             std::error_code ignored;
                             return fs::file_size(a, ignored) < fs::file_size(b, ignored);
                           });
}

std::optional<fs::path> FindPluginFile(const fs::path& folder, const std::string& name) {
  const std::vector<PluginCopy> copies = FindPluginCopies(folder, fs::path(name).stem().string());
  if (copies.empty()) return std::nullopt;
  return copies.front().path;
}

std::vector<fs::path> FindDataFiles(const fs::path& folder) {
  return FindAllBesideGame(folder, "Brenmoth.dat");
}

fs::path DataFolder(const fs::path& folder) {
  // The plug-in is looked up again at each call, so the answer follows the folder's present
  // contents.
  const std::optional<fs::path> plugin = FindPluginFile(folder, "Brenmoth.asi");
  return plugin ? plugin->parent_path() : folder;
}

namespace {

// The whole check into the report; the exit status.
int CheckInto(const CheckOptions& options, Report& report) {
  report.Line("game folder: " + options.folder.string());
  std::vector<fs::path> candidates;
  const std::optional<fs::path> program =
      options.executable ? options.executable : FindGameExecutable(options.folder, candidates);
  if (!program) {
    report.Line(
        "no game program: the folder holds no .exe file besides check-game's own tools (put "
        "check-game.exe into the game's folder, beside the game's .exe, or name that folder: "
        "check-game GAMEDIR)");
    return kNoGame;
  }
  std::string line = "program: " + program->string();
  if (candidates.size() > 1) {
    line += " (chosen among " + std::to_string(candidates.size()) + " .exe files)";
  }
  report.Line(line);
  std::string error;
  const std::optional<pe::PeFile> image = pe::ReadPeFile(*program, error);
  if (!image) {
    report.Line("cannot read the program: " + error + " (name the game's program: --exe FILE)");
    return kNoGame;
  }
  const BuildReport build = RecogniseBuild(*image);
  const std::string described = "build: " + DescribeBuild(build);
  if (build.orvaneInstalls || build.brenmothInstalls) {
    report.Line(described);
  } else {
    report.Problem(described +
                   " (the plug-ins work with the supported build of title 3 or of title V only)");
  }
  if (options.details) {
    std::string details;
    AppendDetails(build, details);
    report.text += details;
  }
  AppendLoader(options.folder, report);
  AppendPlugins(build, options.folder, options.ownVersion, report);
  AppendDataFile(options.folder, build.brenmothInstalls, DataFileCheckOf(*program, *image), report);
  AppendVerdict(report);
  return report.problems == 0 ? kReady : kProblem;
}

}  // namespace

int CheckGameFolder(const CheckOptions& options, std::string& out) {
  Report report;
  const int status = CheckInto(options, report);
  out += report.text;
  return status;
}

}  // namespace checkgame
