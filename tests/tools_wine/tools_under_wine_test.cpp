// The shipped check-game.exe, brenmoth-check.exe and brenmoth-merge.exe under Wine, on the same
// files as the Linux build's tools: the same output, with paths in the Windows form, the same
// exit status, and the same file written.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>

#include "tests/run_program.h"
#include "tests/scratch_folder.h"
#include "tests/test_case_name.h"
#include "tests/tools/made_program.h"

namespace {

using test_support::PrintTo;

namespace fs = std::filesystem;
using tool_test::kProbe;
using tool_test::kTitle3;
using tool_test::kTitleV;
using tool_test::ProgramWith;

// wine-run.sh's status where Wine cannot run here.
constexpr int kWineNotRun = 77;

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string Utf16WithItsMark(const std::string& text) {
  std::string bytes = "\xFF\xFE";
  for (char c : text) bytes += std::string(1, c) + '\0';
  return bytes;
}

const char* const kSoundData = "%man ped 1 2\nwalk 0 0\nrun 1 0\n";
const char* const kBrokenData = "%man ped 1 3\nwalk 0 0\n";
// A base and two mods of it, for brenmoth-check --diff and brenmoth-merge.
const char* const kBaseData =
    "# the base\n\n%man ped 1 2\nwalk 0 0\nrun 1 0\n\n%cop ped 2 1\nhit 0 4\n\n";
const char* const kOurData =
    "%man ped 1 3\nwalk 0 0\nrun 1 0\nsprint 2 5\n\n%cop ped 2 1\nhit 0 4\n";
const char* const kTheirData = "%man ped 1 2\nwalk 0 9\nrun 1 0\n\n%cop dock 2 1\nhit 0 4\n";
const char* const kOtherData = "%man ped 1 2\nwalk 0 7\nrun 1 0\n\n%cop ped 2 1\nhit 0 4\n";

void WriteMods(const fs::path& folder) {
  WriteText(folder / "base.dat", kBaseData);
  WriteText(folder / "ours.dat", kOurData);
  WriteText(folder / "theirs.dat", kTheirData);
  WriteText(folder / "other.dat", kOtherData);
}

// A game folder and the tool's arguments; "{dir}" in them stands for the folder.
struct ToolCase {
  const char* name;
  const char* tool;
  std::function<void(const fs::path& folder)> make;
  const char* arguments;
  const char* writes = nullptr;  // the file the tool writes, in the folder
  bool json = false;             // paths in the output are JSON strings
};

const ToolCase kToolCases[] = {
    {"CheckGameOnASupportedProgram", "check-game",
     [](const fs::path& folder) {
       ProgramWith(kTitleV).Write(folder / "game.exe");
       WriteText(folder / "Brenmoth.asi", "plug-in");
       WriteText(folder / "Brenmoth.dat", kSoundData);
     },
     "{dir}"},
    {"CheckGameDetailsOnTitle3", "check-game",
     [](const fs::path& folder) { ProgramWith(kTitle3).Write(folder / "game.exe"); },
     "{dir} --details"},
    {"CheckGameOnAnUnsupportedProgram", "check-game",
     [](const fs::path& folder) {
       ProgramWith({{0x667C45, kProbe}}).Write(folder / "game.exe");
     },
     "{dir}"},
    {"CheckGameOnABrokenDataFileInScripts", "check-game",
     [](const fs::path& folder) {
       ProgramWith(kTitleV).Write(folder / "game.exe");
       WriteText(folder / "scripts" / "Brenmoth.asi", "plug-in");
       WriteText(folder / "scripts" / "Brenmoth.dat", kBrokenData);
       WriteText(folder / "Brenmoth.dat", kSoundData);
     },
     "{dir}"},
    {"CheckGameOnAMissingFolder", "check-game", [](const fs::path&) {}, "{dir}/missing"},
    {"CheckGameWritesNoTemplateForTitle3", "check-game",
     [](const fs::path& folder) { ProgramWith(kTitle3).Write(folder / "game.exe"); },
     "{dir} --write-template {dir}/base.dat"},
    {"CheckGameWritesNoTemplateWithoutTheTable", "check-game",
     [](const fs::path& folder) { ProgramWith(kTitleV).Write(folder / "game.exe"); },
     "{dir} --write-template {dir}/base.dat"},
    // A folder name of characters beyond ASCII: files are opened by their wide names.
    {"CheckGameOnAFolderWithAnAccentedName", "check-game",
     [](const fs::path& folder) {
       fs::create_directories(folder / "Spiele-\u00f6");
       ProgramWith(kTitleV).Write(folder / "Spiele-\u00f6" / "game.exe");
     },
     "{dir}/Spiele-\u00f6"},
    {"BrenmothCheckOnASoundFile", "brenmoth-check",
     [](const fs::path& folder) { WriteText(folder / "Brenmoth.dat", kSoundData); },
     "{dir}/Brenmoth.dat"},
    {"BrenmothCheckOnABrokenFile", "brenmoth-check",
     [](const fs::path& folder) { WriteText(folder / "Brenmoth.dat", kBrokenData); },
     "{dir}/Brenmoth.dat"},
    {"BrenmothCheckOnAUtf16File", "brenmoth-check",
     [](const fs::path& folder) {
       WriteText(folder / "Brenmoth.dat", Utf16WithItsMark("%man ped 1 1\r\nwalk 0 0\r\n"));
     },
     "{dir}/Brenmoth.dat"},
    {"BrenmothCheckOnAFileInAMissingFolder", "brenmoth-check", [](const fs::path&) {},
     "{dir}/missing/Brenmoth.dat"},
    {"BrenmothCheckOnAnEmptyLineInAList", "brenmoth-check",
     [](const fs::path& folder) {
       WriteText(folder / "Brenmoth.dat", "%man ped 1 2\nwalk 0 0\n\nrun 1 0\n");
     },
     "{dir}/Brenmoth.dat"},
    {"BrenmothCheckAgainstABase", "brenmoth-check",
     [](const fs::path& folder) {
       WriteText(folder / "base.dat", std::string(kSoundData) + "%courier ped 1 0\n");
       WriteText(folder / "Brenmoth.dat", "%mna ped 1 2\nwalk 0 0\nrun 1 0\n%car ped 1 0\n");
     },
     "{dir}/Brenmoth.dat --base {dir}/base.dat"},
    {"BrenmothCheckDiffOfAMod", "brenmoth-check", WriteMods,
     "--diff {dir}/base.dat {dir}/ours.dat"},
    {"BrenmothCheckDiffAsJson", "brenmoth-check", WriteMods,
     "--diff {dir}/base.dat {dir}/theirs.dat --json", nullptr, true},
    {"BrenmothMergeOfTwoMods", "brenmoth-merge", WriteMods,
     "{dir}/base.dat {dir}/ours.dat {dir}/theirs.dat --output {dir}/merged.dat", "merged.dat"},
    {"BrenmothMergeWithConflicts", "brenmoth-merge", WriteMods,
     "{dir}/base.dat {dir}/theirs.dat {dir}/other.dat --output {dir}/merged.dat", "merged.dat"},
    {"BrenmothMergeSettledForTheirs", "brenmoth-merge", WriteMods,
     "{dir}/base.dat {dir}/theirs.dat {dir}/other.dat --output {dir}/merged.dat --prefer theirs",
     "merged.dat"},
    {"BrenmothMergeOfAFileThatReadsOtherwise", "brenmoth-merge",
     [](const fs::path& folder) {
       WriteMods(folder);
       WriteText(folder / "ours.dat", kBrokenData);
     },
     "{dir}/base.dat {dir}/ours.dat {dir}/theirs.dat --output {dir}/merged.dat", "merged.dat"},
};

// "Z:" and the path with backslashes: how a Windows program under Wine names a Linux path.
std::string WindowsFormOf(const std::string& linuxPath) {
  std::string windows = "Z:" + linuxPath;
  for (char& c : windows) {
    if (c == '/') c = '\\';
  }
  return windows;
}

// The text with every path inside the folder (the folder's path and what follows it up to a
// blank, a quote, a comma or a colon) in the Windows form; in JSON strings, with each backslash
// escaped.
std::string WithWindowsPaths(const std::string& text, const fs::path& folder, bool json = false) {
  const std::regex path(
      std::regex_replace(folder.string(), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
      R"([^\s",:]*)");
  std::string result;
  auto last = text.cbegin();
  for (std::sregex_iterator match(text.begin(), text.end(), path), end; match != end; ++match) {
    result.append(last, text.cbegin() + match->position());
    const std::string windows = WindowsFormOf(match->str());
    result += json ? std::regex_replace(windows, std::regex(R"(\\)"), R"(\\)") : windows;
    last = text.cbegin() + match->position() + match->length();
  }
  result.append(last, text.cend());
  return result;
}

// Standard output as a program in text mode writes it (every line ended by CR LF) read back
// as lines ended by LF; false when a line ends otherwise.
bool FromTextMode(const std::string& text, std::string& lines) {
  lines.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines += text[i];
  }
  return true;
}

std::string Replaced(std::string text, const std::string& mark, const std::string& by) {
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
    text.replace(at, mark.size(), by);
    at += by.size();
  }
  return text;
}

// The file's bytes, and the file removed; "(none)" when there is no such file.
std::string TakeFile(const fs::path& path) {
  if (!fs::exists(path)) return "(none)";
  std::ifstream in(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  in.close();
  fs::remove(path);
  return bytes;
}

test_support::ProgramRun RunUnderWine(const std::string& commandLine) {
  return test_support::RunShellCommand("'" WINE_RUN "' " + commandLine, true);
}

class ToolsUnderWine : public testing::TestWithParam<ToolCase> {
 protected:
  test_support::ScratchFolder scratch_{"tools-under-wine"};
  const fs::path& folder_ = scratch_.path();
};

TEST_P(ToolsUnderWine, PrintTheSameAsTheLinuxBuildWithWindowsPaths) {
  const ToolCase& c = GetParam();
  c.make(folder_);
  const std::string linuxArguments = Replaced(c.arguments, "{dir}", folder_.string());
  const std::string windowsArguments =
      "'" + Replaced(Replaced(c.arguments, "{dir}", WindowsFormOf(folder_.string())), " ", "' '") +
      "'";

  const test_support::ProgramRun windows =
      RunUnderWine("'" + (fs::path(WINDOWS_BIN_DIR) / (std::string(c.tool) + ".exe")).string() +
                   "' " + Replaced(windowsArguments, "/", "\\"));
  if (windows.status == kWineNotRun) GTEST_SKIP() << windows.output;
  std::string windowsWrote;
  if (c.writes != nullptr) windowsWrote = TakeFile(folder_ / c.writes);
  const test_support::ProgramRun linux = test_support::RunI386Program(
      (fs::path(LINUX_BIN_DIR) / c.tool).string() + " " + linuxArguments, true);

  std::string windowsLines;
  EXPECT_TRUE(FromTextMode(windows.output, windowsLines)) << "a line not ended by CR LF:\n"
                                                          << windows.output;
  EXPECT_EQ(windowsLines, WithWindowsPaths(linux.output, folder_, c.json));
  EXPECT_EQ(windows.status, linux.status);
  EXPECT_FALSE(linux.output.empty());
  if (c.writes != nullptr) {
    EXPECT_EQ(windowsWrote, TakeFile(folder_ / c.writes));
    if (linux.status == 0) {
      EXPECT_NE(windowsWrote, "(none)") << "a written file";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ToolsUnderWine, testing::ValuesIn(kToolCases),
                         [](const auto& info) { return std::string(info.param.name); });

// check-game.exe where the zip puts it, in a game folder with a loader and the shipped
// plug-ins, started without a folder: as from Explorer (a console of its own, which closes when
// it ends) and as from a Command Prompt (cmd.exe's console).
class CheckGameInTheGameFolder : public testing::Test {
 protected:
  test_support::ScratchFolder scratch_{"tools-under-wine"};
  const fs::path& folder_ = scratch_.path();

  void SetUp() override {
    ProgramWith(kTitleV).Write(folder_ / "game.exe");
    tool_test::WriteBytes(folder_ / "dinput8.dll", tool_test::DllHolding(tool_test::kAsiPattern));
    for (const char* file : {"Orvane.asi", "Brenmoth.asi", "check-game.exe"}) {
      fs::copy_file(fs::path(WINDOWS_BIN_DIR) / file, folder_ / file);
    }
  }

  // The Linux build's report on the folder, started there without one, in the Windows form.
  std::string LinuxReport() {
    const test_support::ProgramRun linux = test_support::RunShellCommand(
        "cd '" + folder_.string() + "' && " +
        test_support::RunnerCommand((fs::path(LINUX_BIN_DIR) / "check-game").string(), {}));
    EXPECT_EQ(linux.status, 0) << linux.output;
    return WithWindowsPaths(linux.output, folder_);
  }

  // check-game.exe started by start-in-own-console with `before` ahead of it on the command
  // line, Enter given on its input; its output as lines ended by LF.
  test_support::ProgramRun Start(const std::string& before) {
    test_support::ProgramRun run = test_support::RunShellCommand(
        "printf '\\n' | '" WINE_RUN "' '" OWN_CONSOLE_STARTER "' " + before + "'" +
            WindowsFormOf((folder_ / "check-game.exe").string()) + "'",
        true);
    std::string lines;
    EXPECT_TRUE(FromTextMode(run.output, lines)) << "a line not ended by CR LF:\n" << run.output;
    run.output = lines;
    return run;
  }
};

TEST_F(CheckGameInTheGameFolder, FromExplorerChecksItsFolderAndWaitsForEnter) {
  const test_support::ProgramRun windows = Start("");
  if (windows.status == kWineNotRun) GTEST_SKIP() << windows.output;
  const std::string report = LinuxReport();
  EXPECT_NE(report.find("\nready: the game loads the plug-ins when it starts\n"), std::string::npos)
      << report;
  EXPECT_EQ(windows.output, report + "Press Enter to close this window.\n");
  EXPECT_EQ(windows.status, 0);
}

TEST_F(CheckGameInTheGameFolder, FromACommandPromptChecksItsFolderAndNeverWaits) {
  const test_support::ProgramRun windows = Start("cmd /c ");
  if (windows.status == kWineNotRun) GTEST_SKIP() << windows.output;
  EXPECT_EQ(windows.output, LinuxReport());
  EXPECT_EQ(windows.status, 0);
}

}  // namespace
