// The third run of the end-to-end checks: the shipped files in the Windows build's host-sim.exe
// under Wine, a real loader with real KERNEL32 and msvcrt, against the same files in the Linux
// host-sim through our own PE loader. The outputs must be the same but for the addresses of the
// plug-in's own stack, which the host's own frames above it decide.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>

#include "host_sim/core/anim_groups.h"
#include "host_sim/core/host_image.h"
#include "pe/pe_symbol_file.h"
#include "tests/e2e/builds.h"
#include "tests/rules/brenmoth_template.h"
#include "tests/rules/camera_writes.h"
#include "tests/scratch_folder.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The hosts compared below mostly get this same Windows-built file, so a difference in what they
// print comes from the loader or the C runtime, not from how the plug-in was built.
std::string Orvane() {
  return PluginFile(kWindowsBuild, "Orvane.asi");
}

std::string Brenmoth() {
  return PluginFile(kWindowsBuild, "Brenmoth.asi");
}

// host-sim's status line appended, so a different ending shows in the same comparison.
std::string Ended(const test_support::ProgramRun& run) {
  return run.output + "[status " + std::to_string(run.status) + "]\n";
}

std::string WithoutPluginStackAddresses(const std::string& text) {
  // Matches 0x00C00000 to 0x00CFFFFF written with capital hex digits: "0x00C1FA30" becomes
  // "0x00C(stack)". Addresses outside that range stay as printed and are still compared digit by
  // digit.
  static const std::regex kStackAddress("0x00C[0-9A-F]{5}");
  return std::regex_replace(text, kStackAddress, "0x00C(stack)");
}

// Binary mode keeps CR LF as two bytes, which the line-end checks rely on. A file that cannot be
// opened reads as an empty string, so callers that compare two files must also rule out that both
// are missing.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder of its own for one test, removed afterwards.
using Folder = test_support::ScratchFolder;

// ---- Start-up on every host ------------------------------------------------------

// Wine maps its own things where the host's fixed addresses lie unless told to keep them free;
// host-sim.exe then says how: the variable and the script that sets it.
TEST(StartupUnderWine, WithoutTheAddressReservationNamesTheVariableAndTheScriptThatSetsIt) {
  // The variable is removed even if the calling shell has set it, and the command goes through
  // wine-run.sh directly instead of RunHostSimUnderWine, so that the refusal can come up.
  const test_support::ProgramRun run = test_support::RunShellCommand(
      "env -u WINEPRELOADRESERVE " + std::string(SOURCE_DIR) + "/scripts/wine-run.sh " +
          WINDOWS_BIN_DIR + "/host-sim.exe patches --host titleV",
      true);
  SKIP_WHERE_WINE_CANNOT_RUN(run);
  // Status 0 means host-sim.exe got its addresses anyway, so there is no message to check.
  if (run.status == 0) GTEST_SKIP() << "Wine left the host's addresses free without being told";
  EXPECT_NE(run.output.find("WINEPRELOADRESERVE=00400000-00d00000"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("scripts/wine-host-sim.sh"), std::string::npos) << run.output;
}

class StartupUnderWine : public testing::TestWithParam<hostsim::HostKind> {};

TEST_P(StartupUnderWine, MakesTheSameWritesAsInOurLoader) {
  const std::string arguments =
      std::string("patches --host ") + hostsim::HostKindName(GetParam()) + " --plugin " + Orvane();
  // Wine runs first, so a machine without it skips before spending time on the second run. The
  // output is compared without masking stack addresses.
  const test_support::ProgramRun wine = RunHostSimUnderWine(arguments);
  SKIP_WHERE_WINE_CANNOT_RUN(wine);
  const test_support::ProgramRun ours = RunHostSim(arguments, true);
  // Without this, two runs that both stopped before loading the plug-in, with the same message and
  // status, would pass as equal.
  EXPECT_NE(ours.output.find("load: "), std::string::npos);
  EXPECT_EQ(Ended(wine), Ended(ours));
}

INSTANTIATE_TEST_SUITE_P(Hosts, StartupUnderWine,
                         testing::Values(hostsim::HostKind::Title3, hostsim::HostKind::TitleV,
                                         hostsim::HostKind::TitleVLcs,
                                         hostsim::HostKind::Title3Protected,
                                         hostsim::HostKind::TitleVProtected,
                                         hostsim::HostKind::TitleVLcsProtected,
                                         hostsim::HostKind::Release2, hostsim::HostKind::Release3,
                                         hostsim::HostKind::Release5, hostsim::HostKind::Release6,
                                         hostsim::HostKind::Unknown),
                         [](const auto& info) {
                           // GoogleTest parameter names may not contain a dash, so a host name
                           // such as "titleV-lcs" becomes "titleV_lcs".
                           std::string name = hostsim::HostKindName(info.param);
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

// ---- Every frame file, the debug menu and the drives ---------------------------------

std::vector<std::string> CommandsUnderWine() {
  // This runs while the tests are being registered, so a new .jsonl or .scn file becomes a test
  // without a change here. If either folder is missing, directory_iterator throws before a test
  // has started.
  std::vector<std::string> commands;
  for (const auto& entry : fs::directory_iterator(fs::path(SOURCE_DIR) / "tests/frames")) {
    if (entry.path().extension() == ".jsonl") {
      commands.push_back("frames --input " + entry.path().string());
    }
  }
  // A directory is listed in no particular order. Sorting at this point affects the frame commands
  // alone, because the menus and scenarios are appended afterwards.
  std::sort(commands.begin(), commands.end());
  for (const char* menu :
       {"menu --host titleV --frames 2",
        "menu --host title3 --ginput by-ordinal --flip 2 --frames 2",
        "menu --host titleV --ginput by-name --ginput null-pad --frames 3",
        "menu --host titleV --ginput mixed-case --ginput short-name --frames 3",
        "menu --host titleV-lcs --without-debugmenu --frames 1", "menu --host release5"}) {
    commands.push_back(menu);
  }
  for (const auto& entry : fs::directory_iterator(fs::path(SOURCE_DIR) / "scenarios")) {
    if (entry.path().extension() == ".scn") {
      commands.push_back("drive --scenario " + entry.path().string());
    }
  }
  return commands;
}

class CommandUnderWine : public testing::TestWithParam<std::string> {};

TEST_P(CommandUnderWine, PrintsWhatItPrintsInOurLoader) {
  const std::string arguments = GetParam() + " --plugin " + Orvane();
  const test_support::ProgramRun wine = RunHostSimUnderWine(arguments);
  SKIP_WHERE_WINE_CANNOT_RUN(wine);
  const test_support::ProgramRun ours = RunHostSim(arguments, true);
  // Two empty outputs with the same status would otherwise compare equal.
  EXPECT_NE(ours.output.find('\n'), std::string::npos) << "it printed nothing";
  EXPECT_EQ(WithoutPluginStackAddresses(Ended(wine)), WithoutPluginStackAddresses(Ended(ours)));
}

INSTANTIATE_TEST_SUITE_P(Runs, CommandUnderWine, testing::ValuesIn(CommandsUnderWine()),
                         [](const auto& info) {
                           // Treating the whole command as a path makes its stem the file's base
                           // name: "frames --input /x/tests/frames/turn.jsonl" gives
                           // "frames_turn". Two files in one folder that differ only in characters
                           // replaced below would clash, and GoogleTest rejects duplicate names.
                           std::string name = info.param.substr(0, info.param.find(' ')) + "_" +
                                              fs::path(info.param).stem().string();
                           // Menu commands hold no path, so their stem would be the whole command
                           // text. They take their position in the full list instead: after five
                           // frame files, the first menu is "menu_5".
                           if (info.param.starts_with("menu")) {
                             name = "menu_" + std::to_string(info.index);
                           }
                           for (char& c : name) c = std::isalnum(c) ? c : '_';
                           return name;
                         });

// The showcase drive writes the same trace, plot and page under Wine as the Linux build does.
TEST(ShowcaseUnderWine, WritesTheLinuxBuildsTracePlotAndPageByteForByte) {
  Folder folder("e2e-wine-showcase");
  const std::string scenario = std::string(SOURCE_DIR) + "/scenarios/city-block.scn";
  // Both sides write into one folder under different base names, "wine.csv" beside "linux.csv", so
  // the loop below can pair the files by extension.
  const auto outputs = [&](const std::string& side) {
    const fs::path base = folder.path() / side;
    return " --trace " + base.string() + ".csv --plot " + base.string() + ".svg --html " +
           base.string() + ".html";
  };
  const test_support::ProgramRun wine = RunHostSimUnderWine(
      "drive --scenario " + scenario + outputs("wine") + " --plugin " + Orvane());
  SKIP_WHERE_WINE_CANNOT_RUN(wine);
  ASSERT_EQ(wine.status, 0) << wine.output;
  // Unlike the other comparisons, this one gives the Linux host the Linux-built plug-in, so it
  // covers both the two builds and the two hosts.
  const test_support::ProgramRun linux =
      RunHostSim("drive --scenario " + scenario + outputs("linux") + " --plugin " +
                 PluginFile(kLinuxBuild, "Orvane.asi"));
  ASSERT_EQ(linux.status, 0);
  for (const char* extension : {".csv", ".svg", ".html"}) {
    SCOPED_TRACE(extension);
    const std::string ours = ReadBytes(folder.path() / (std::string("linux") + extension));
    // The size check keeps two missing or nearly empty files from passing as equal.
    EXPECT_GT(ours.size(), 1000u);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both files in full.
    EXPECT_TRUE(ReadBytes(folder.path() / (std::string("wine") + extension)) == ours);
  }
}

// ---- Brenmoth ------------------------------------------------------------------------

// The table the host reaches after Brenmoth loaded from the game folder, in either host.
nlohmann::json TableUnderWine(const Folder& game, int* status, int frees = 0) {
  // GTEST_SKIP returns from the function it stands in and so cannot be used in one that returns a
  // value. The status is handed out instead, and the caller must test it for kWineNotRun before
  // using the table.
  const test_support::ProgramRun run =
      RunHostSimUnderWine("anim-table --game-dir " + game.path().string() + " --plugin " +
                          Brenmoth() + " --free-after-load " + std::to_string(frees));
  *status = run.status;
  // With exceptions turned off, text that is not JSON gives a discarded value instead of a throw.
  // Such a value is not an array, which is what the is_array checks on the other host's table
  // catch.
  return nlohmann::json::parse(run.output, nullptr, false);
}

nlohmann::json TableInOurLoader(const Folder& game) {
  const test_support::ProgramRun run =
      RunHostSim("anim-table --game-dir " + game.path().string() + " --plugin " + Brenmoth());
  // EXPECT rather than ASSERT, because ASSERT cannot return from a function with a result. A bad
  // status is recorded and the output is parsed all the same.
  EXPECT_EQ(run.status, 0);
  return nlohmann::json::parse(run.output, nullptr, false);
}

TEST(BrenmothUnderWine, WritesItsTemplateInCrLfAndGivesTheHostItsTable) {
  // Each host needs its own folder: in a shared one, the second run would find the template the
  // first had written and read that instead of starting without a file.
  Folder wineGame("e2e-wine-template-wine");
  Folder ourGame("e2e-wine-template-ours");
  int status = 0;
  const nlohmann::json wine = TableUnderWine(wineGame, &status);
  if (status == kWineNotRun) GTEST_SKIP() << "Wine cannot run here";
  ASSERT_EQ(status, 0);
  EXPECT_TRUE(ReadBytes(wineGame.path() / "Brenmoth.dat") ==
              rules::WithCrLf(rules::ExpectedTemplate()))
      << "the template as msvcrt's text mode writes it";
  const nlohmann::json ours = TableInOurLoader(ourGame);
  ASSERT_TRUE(ours.is_array());
  // Once this table is known to be an array of 61 entries, the equality below proves the same of
  // Wine's.
  EXPECT_EQ(ours.size(), 61u);
  EXPECT_EQ(wine, ours);
}

TEST(BrenmothUnderWine, ReadsAChangedFileAsOurLoaderDoes) {
  std::string text = rules::WithCrLf(rules::ExpectedTemplate());
  const std::string header = "\r\n%man ped    1  173\r\n";
  // The count in the header and the number of lines must go up together: 173 becomes 174 here, and
  // the next statement adds one line ahead of "%courier". If the template no longer holds either
  // search text, find gives npos and replace or insert throws.
  text.replace(text.find(header), header.size(), "\r\n%man ped    1  174\r\n");
  text.insert(text.find("\r\n%courier"), "walk_civi 173 354\r\n");
  Folder wineGame("e2e-wine-changed-wine");
  Folder ourGame("e2e-wine-changed-ours");
  for (const Folder* game : {&wineGame, &ourGame}) {
    // Binary mode stops the line ends from being translated, and the temporary stream closes at
    // the end of the statement, so the file is complete before a host reads it.
    std::ofstream(game->path() / "Brenmoth.dat", std::ios::binary) << text;
  }
  int status = 0;
  const nlohmann::json wine = TableUnderWine(wineGame, &status);
  if (status == kWineNotRun) GTEST_SKIP() << "Wine cannot run here";
  ASSERT_EQ(status, 0);
  const nlohmann::json ours = TableInOurLoader(ourGame);
  ASSERT_TRUE(ours.is_array());
  // Shows that the edit reached the table. Without it, two hosts that both ignored the file would
  // still agree.
  EXPECT_EQ(ours.at(0).at("count"), 174);
  EXPECT_EQ(wine, ours);
  EXPECT_TRUE(ReadBytes(wineGame.path() / "Brenmoth.dat") == text) << "a file with content stays";
}

TEST(BrenmothUnderWine, LeavesTheHostTheSameTableAfterBeingFreed) {
  Folder ourGame("e2e-wine-freed-ours");
  const nlohmann::json ours = TableInOurLoader(ourGame);
  ASSERT_TRUE(ours.is_array());
  ASSERT_EQ(ours.size(), 61u);
  for (int frees : {1, 3}) {
    SCOPED_TRACE("freed " + std::to_string(frees) + " times");
    // A new folder for each count, so that neither run starts from a template the other wrote. The
    // table to match comes from a run that was not asked to free the plug-in.
    Folder wineGame("e2e-wine-freed-wine");
    int status = 0;
    const nlohmann::json wine = TableUnderWine(wineGame, &status, frees);
    if (status == kWineNotRun) GTEST_SKIP() << "Wine cannot run here";
    // EXPECT lets the loop go on to the second count when the first one fails.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(wine, ours);
  }
}

// ---- Both plug-ins from one game folder ----------------------------------------------

// One write line of `host-sim patches`: "0x0040598A 4 B0 57 68 00 -> F0 76 3C 58".
struct WriteLine {
  uint32_t address = 0;
  uint32_t before = 0;  // the first four bytes, little-endian
  // Read the same way as the word before it: the line above gives before = 0x006857B0 and after =
  // 0x583C76F0.
  uint32_t after = 0;
};

// The bytes "B0 57 68 00" as the little-endian word they make.
uint32_t WordOf(std::istringstream& line) {
  uint32_t word = 0;
  for (int i = 0; i < 4; ++i) {
    // The type must be a wide integer, since reading into a char type would take one character
    // instead of a hex number. A byte that cannot be read counts as 0.
    unsigned byte = 0;
    line >> std::hex >> byte;
    // The first byte is the lowest: B0, 57 << 8, 68 << 16 and 00 << 24 join to 0x006857B0.
    word |= byte << (8 * i);
  }
  return word;
}

std::vector<WriteLine> WriteLines(const std::string& output) {
  std::vector<WriteLine> writes;
  std::istringstream lines(output);
  for (std::string text; std::getline(lines, text);) {
    // Load messages, summaries and other lines that do not begin with an address are passed over.
    if (!text.starts_with("0x")) continue;
    std::istringstream line(text);
    WriteLine write;
    std::string size, arrow;
    // Hex extraction accepts the "0x" prefix, and the setting stays on for the stream. The size is
    // read as text just to step over it.
    line >> std::hex >> write.address >> size;
    write.before = WordOf(line);
    line >> arrow;
    write.after = WordOf(line);
    writes.push_back(write);
  }
  return writes;
}

bool IsAnimOperandSite(uint32_t address) {
  for (const hostsim::AnimOperandSite& site : hostsim::kAnimOperandSites) {
    if (site.address == address) return true;
  }
  return false;
}

// Brenmoth points the host's operands into a table on its own heap, whose address is the C
// runtime's choice: every operand moves by the same amount, and that amount is what may differ.
std::string WithTableMovesShown(const std::string& output, int64_t* move) {
  *move = 0;
  std::string shown = output;
  for (const WriteLine& write : WriteLines(output)) {
    if (!IsAnimOperandSite(write.address)) continue;
    // The subtraction is done in 64 bits so that a table below the old address gives a negative
    // move instead of wrapping. The example line gives 0x583C76F0 - 0x006857B0 = 0x57D41F40.
    const int64_t moved = int64_t{write.after} - int64_t{write.before};
    // The first operand that moved sets the amount the others must match. It stays 0 when no
    // operand line is found or none moved, which the caller has to check.
    if (*move == 0) *move = moved;
    EXPECT_EQ(moved, *move) << "operand " << std::hex << write.address << " moved otherwise";
  }
  std::ostringstream replaced;
  std::istringstream lines(shown);
  for (std::string text; std::getline(lines, text);) {
    const std::vector<WriteLine> one = WriteLines(text);
    if (!one.empty() && IsAnimOperandSite(one[0].address)) {
      // The address, size and old bytes stay in the text and are still compared; just the new
      // bytes are replaced.
      text = text.substr(0, text.find("->")) + "-> (moved into the plug-in's table)";
    }
    replaced << text << '\n';
  }
  return replaced.str();
}

TEST(GameFolderUnderWine, LoadsBrenmothThenOrvaneAndEachMakesItsOwnWritesInThatOrder) {
  Folder wineGame("e2e-wine-folder-wine");
  Folder ourGame("e2e-wine-folder-ours");
  // Orvane's symbol file goes along, so both hosts can read its variant flag.
  const fs::path orvaneSymbols = pe::SymbolFileOf(PluginFile(kWindowsBuild, "Orvane.asi"));
  ASSERT_FALSE(orvaneSymbols.empty());
  for (const Folder* game : {&wineGame, &ourGame}) {
    for (const char* name : {"Orvane.asi", "Brenmoth.asi"}) {
      fs::copy_file(PluginFile(kWindowsBuild, name), game->path() / name);
    }
    fs::copy_file(orvaneSymbols, game->path() / "Orvane.asi.debug");
  }
  const test_support::ProgramRun wine =
      RunHostSimUnderWine("patches --host titleV --game-dir " + wineGame.path().string());
  SKIP_WHERE_WINE_CANNOT_RUN(wine);
  ASSERT_EQ(wine.status, 0) << wine.output;
  const test_support::ProgramRun ours =
      RunHostSim("patches --host titleV --game-dir " + ourGame.path().string(), true);
  ASSERT_EQ(ours.status, 0) << ours.output;

  // The operand sites come first, in table order, then the camera writes. Comparing whole vectors
  // catches a missing, extra, repeated or reordered write.
  std::vector<uint32_t> expected;
  for (const hostsim::AnimOperandSite& site : hostsim::kAnimOperandSites) {
    expected.push_back(site.address);
  }
  for (const rules::CameraWrite& write : rules::TitleVWrites()) expected.push_back(write.address);
  std::vector<uint32_t> written;
  for (const WriteLine& write : WriteLines(wine.output)) written.push_back(write.address);
  EXPECT_EQ(written, expected);
  // One search string across three lines checks that they follow each other directly, and so the
  // load order too.
  EXPECT_NE(wine.output.find("load Brenmoth.asi: ok\nload Orvane.asi: ok\nlcsVariant: 0\n"),
            std::string::npos);
  EXPECT_NE(wine.output.find("anim groups the host reaches: 61, 0 not as its table says"),
            std::string::npos);
  // Brenmoth wrote its template beside the plug-ins, in msvcrt's text mode.
  EXPECT_TRUE(ReadBytes(wineGame.path() / "Brenmoth.dat") ==
              rules::WithCrLf(rules::ExpectedTemplate()));

  int64_t wineMove = 0, ourMove = 0;
  // The two moves are not compared with each other, because the two heaps may place the table
  // differently. Everything else in the outputs must match.
  EXPECT_EQ(WithTableMovesShown(wine.output, &wineMove),
            WithTableMovesShown(ours.output, &ourMove));
  // The masking would also hide operands left where they were, so a move of 0 has to fail here.
  EXPECT_NE(wineMove, 0);
  EXPECT_NE(ourMove, 0);
}

}  // namespace
}  // namespace e2e
