#include "tools/check-game/game_check.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <system_error>

#include "tools/brenmoth-check/check.h"

namespace checkgame {

namespace fs = std::filesystem;

namespace {

// The game's facts, in the order the plug-ins test them.
constexpr std::array<uint8_t, 4> kProbeBytes = {0xEC, 0x48, 0x55, 0xB8};
constexpr CodeFact kTitle3Code = {"title 3 entry code", 0x5C1E70, {0x55, 0x89, 0xE5, 0x53}};
constexpr CodeFact kTitleVCode = {"title V entry code", 0x667BF5, kProbeBytes};
constexpr CodeFact kLcsMarker = {"title V \"lcs.\" marker", 0x68CFCC, {'l', 'c', 's', '.'}};
// Release probes 1 to 6: the first that matches names the release.
constexpr CodeFact kReleaseProbes[] = {
    {"release 1 probe (title 3)", 0x5C1E75, kProbeBytes},
    {"release 2 probe (title 3)", 0x5C2135, kProbeBytes},
    {"release 3 probe (title 3)", 0x5C6FD5, kProbeBytes},
    {"release 4 probe (title V)", 0x667BF5, kProbeBytes},
    {"release 5 probe (title V)", 0x667C45, kProbeBytes},
    {"release 6 probe (title V)", 0x666BA5, kProbeBytes},
};
constexpr int kSupportedTitle3 = 1;
constexpr int kSupportedTitleV = 4;

// check-game's own tools, which may lie in the game folder too.
constexpr const char* kOwnTools[] = {"check-game.exe", "brenmoth-check.exe", "brenmoth-merge.exe"};
// Folders beside the game where ASI loaders also look for plug-ins.
constexpr const char* kPluginFolders[] = {"scripts", "plugins"};

// The text in lower case (ASCII).
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// What the file holds at one fact's address.
FactFinding Examine(const PeImage& image, const CodeFact& fact) {
  FactFinding finding{&fact, FilePlaceOf(image, fact.address, 4), FourBytesAt(image, fact.address)};
  finding.matches = finding.found && *finding.found == fact.bytes;
  return finding;
}

// An entry of `folder` whose name equals `name` in any letter case.
std::optional<fs::path> EntryNamed(const fs::path& folder, const std::string& name) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (Lower(entry.path().filename().string()) == Lower(name)) return entry.path();
  }
  return std::nullopt;
}

// Every file of that name in the folder, then in each plug-in folder beside it.
std::vector<fs::path> FindAllBesideGame(const fs::path& folder, const std::string& name) {
  std::vector<fs::path> found;
  if (std::optional<fs::path> here = EntryNamed(folder, name)) found.push_back(*here);
  for (const char* sub : kPluginFolders) {
    if (std::optional<fs::path> subFolder = EntryNamed(folder, sub)) {
      if (std::optional<fs::path> there = EntryNamed(*subFolder, name)) found.push_back(*there);
    }
  }
  return found;
}

// One of the tools of the release (check-game.exe, brenmoth-check.exe, brenmoth-merge.exe), in
// any letter case.
bool IsOwnTool(const fs::path& path) {
  const std::string name = Lower(path.filename().string());
  return std::any_of(std::begin(kOwnTools), std::end(kOwnTools),
                     [&name](const char* tool) { return name == tool; });
}

// Whether the program's code bytes name any build the plug-ins know.
bool IsRecognised(const fs::path& path) {
  std::string error;
  const std::optional<PeImage> image = ReadPeImage(path.string(), error);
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
    if (!finding.found) {
      out += "not in the file\n";
      continue;
    }
    out += "file " + Hex(finding.place->offset, 8) + " (" + finding.place->section->name +
           ") holds " + Bytes(*finding.found) + (finding.matches ? ", matches\n" : "\n");
  }
}

// Where a plug-in file lies beside the game, for the report.
std::string Presence(const fs::path& folder, const std::string& name) {
  const std::optional<fs::path> file = FindPluginFile(folder, name);
  return file ? "; file " + file->string() : "; not in the folder yet";
}

// Which plug-in installs on this build, and where its file lies.
void AppendPlugins(const BuildReport& report, const fs::path& folder, std::string& out) {
  out += std::string("Orvane.asi: ") +
         (report.orvaneInstalls
              ? (report.title3Code ? "installs here (title 3)" : "installs here (title V)")
              : "does not install: the build is not supported, the game stays untouched") +
         Presence(folder, "Orvane.asi") + "\n";
  out += std::string("Brenmoth.asi: ") +
         (report.brenmothInstalls ? "installs here (title V)"
                                  : "does not install: it needs title V's supported build") +
         Presence(folder, "Brenmoth.asi") + "\n";
}

// Whether two paths name the same folder.
bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return fs::equivalent(a, b, error);
}

// The data file's check, as brenmoth-check reports it, and the data files
// the game does not read; false when the file it reads has errors.
bool AppendDataFile(const fs::path& folder, bool brenmothInstalls, std::string& out) {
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
  bool sound = true;
  if (!data) {
    if (brenmothInstalls) {
      out += "Brenmoth.dat: not there yet; Brenmoth writes its template into " +
             (dataFolder / "Brenmoth.dat").string() + " on its first start\n";
    }
  } else {
    const std::string path = data->string();
    const brenmoth::check::CheckReport report = brenmoth::check::CheckDataFile(path);
    out += "Brenmoth.dat: " + brenmoth::check::FormatSummary(path, report) + "\n";
    for (const brenmoth::check::Finding& finding : report.findings) {
      out += "  " + brenmoth::check::FormatFinding(path, finding) + "\n";
    }
    sound = brenmoth::check::ExitCodeOf(report) == 0;
  }
  const std::string where = FindPluginFile(folder, "Brenmoth.asi")
                                ? "the folder of Brenmoth.asi, " + dataFolder.string()
                                : "the folder of Brenmoth.asi, which belongs in the game folder";
  for (const fs::path& file : unread) {
    out += "Brenmoth.dat: " + file.string() +
           " is not read by the game: Brenmoth reads Brenmoth.dat from " + where + "\n";
  }
  return sound;
}

}  // namespace

BuildReport RecogniseBuild(const PeImage& image) {
  BuildReport report;
  report.facts.push_back(Examine(image, kTitle3Code));
  report.facts.push_back(Examine(image, kTitleVCode));
  report.facts.push_back(Examine(image, kLcsMarker));
  for (const CodeFact& probe : kReleaseProbes) report.facts.push_back(Examine(image, probe));
  report.title3Code = report.facts[0].matches;
  report.titleVCode = report.facts[1].matches;
  report.lcsMarker = report.facts[2].matches;
  for (std::size_t i = 0; i < std::size(kReleaseProbes); ++i) {
    if (report.facts[3 + i].matches) {
      report.release = static_cast<int>(i) + 1;
      break;
    }
  }
  // Orvane tests title 3's entry code first and installs only when the
  // release probe agrees; Brenmoth needs title V's entry code alone.
  report.orvaneInstalls = report.title3Code
                              ? report.release == kSupportedTitle3
                              : report.titleVCode && report.release == kSupportedTitleV;
  report.brenmothInstalls = report.titleVCode;
  return report;
}

std::string DescribeBuild(const BuildReport& report) {
  if (report.orvaneInstalls && report.title3Code) return "title 3, the supported build";
  if (report.orvaneInstalls) {
    return report.lcsMarker ? "title V, the supported build, with the \"lcs.\" marker"
                            : "title V, the supported build, without the \"lcs.\" marker";
  }
  const std::string release = std::to_string(report.release);
  if (report.release == 2 || report.release == 3) {
    return "title 3, release " + release + " (recognised, not supported)";
  }
  if (report.release == 5 || report.release == 6) {
    return "title V, release " + release + " (recognised, not supported)";
  }
  if (report.release != 0 || report.title3Code || report.titleVCode) {
    return "a build whose code bytes disagree with each other (not supported)";
  }
  return "unknown build (not supported)";
}

std::optional<fs::path> FindGameExecutable(const fs::path& folder,
                                           std::vector<fs::path>& candidates) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const fs::path& path = entry.path();
    if (entry.is_regular_file(error) && Lower(path.extension().string()) == ".exe" &&
        !IsOwnTool(path)) {
      candidates.push_back(path);
    }
  }
  std::sort(candidates.begin(), candidates.end());
  for (const fs::path& path : candidates) {
    if (IsRecognised(path)) return path;
  }
  if (candidates.empty()) return std::nullopt;
  return *std::max_element(candidates.begin(), candidates.end(),
                           [](const fs::path& a, const fs::path& b) {
                             std::error_code ignored;
                             return fs::file_size(a, ignored) < fs::file_size(b, ignored);
                           });
}

std::optional<fs::path> FindPluginFile(const fs::path& folder, const std::string& name) {
  const std::vector<fs::path> found = FindAllBesideGame(folder, name);
  if (found.empty()) return std::nullopt;
  return found.front();
}

std::vector<fs::path> FindDataFiles(const fs::path& folder) {
  return FindAllBesideGame(folder, "Brenmoth.dat");
}

fs::path DataFolder(const fs::path& folder) {
  const std::optional<fs::path> plugin = FindPluginFile(folder, "Brenmoth.asi");
  return plugin ? plugin->parent_path() : folder;
}

int CheckGameFolder(const CheckOptions& options, std::string& out) {
  out += "game folder: " + options.folder.string() + "\n";
  std::vector<fs::path> candidates;
  const std::optional<fs::path> program =
      options.executable ? options.executable : FindGameExecutable(options.folder, candidates);
  if (!program) {
    out += "no game program: the folder holds no .exe file (besides check-game's own tools)\n";
    return kNoGame;
  }
  out += "program: " + program->string();
  if (candidates.size() > 1)
    out += " (chosen among " + std::to_string(candidates.size()) + " .exe files)";
  out += "\n";
  std::string error;
  const std::optional<PeImage> image = ReadPeImage(program->string(), error);
  if (!image) {
    out += "cannot read the program: " + error + "\n";
    return kNoGame;
  }
  const BuildReport report = RecogniseBuild(*image);
  out += "build: " + DescribeBuild(report) + "\n";
  if (options.details) AppendDetails(report, out);
  AppendPlugins(report, options.folder, out);
  const bool dataSound = AppendDataFile(options.folder, report.brenmothInstalls, out);
  const bool installs = report.orvaneInstalls || report.brenmothInstalls;
  return installs && dataSound ? kReady : kProblem;
}

}  // namespace checkgame
