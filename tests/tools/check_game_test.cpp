// check-game on program files the tests make (tests/tools/made_program.h), and game folders
// around them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/scratch_folder.h"
#include "tests/test_case_name.h"
#include "tests/tools/made_program.h"
#include "tools/brenmoth-check/check.h"
#include "tools/check-game/game_check.h"
#include "tools/check-game/plugin_copies.h"
#include "tools/check-game/startup.h"

namespace {

using test_support::PrintTo;

namespace fs = std::filesystem;

using tool_test::DllHolding;
using tool_test::GameSections;
using tool_test::kAsiPattern;
using tool_test::kFirstRaw;
using tool_test::kImageBase;
using tool_test::kMarker;
using tool_test::kProbe;
using tool_test::kTitle3;
using tool_test::kTitle3Entry;
using tool_test::kTitleV;
using tool_test::kTitleVLcs;
using tool_test::MadeProgram;
using tool_test::MadeSection;
using tool_test::Placed;
using tool_test::PluginDll;
using tool_test::ProgramWith;
using tool_test::WriteBytes;

// Goes through the same two steps the tool takes on a file, parsing and then recognition, but on
// bytes held in memory. It uses EXPECT, not ASSERT, because gtest's fatal assertions need a
// function that returns void. A program that does not parse is therefore recorded as a failure and
// yields a default report, and the empty optional is not dereferenced.
checkgame::BuildReport Recognise(const MadeProgram& program) {
  std::string error;
  const std::optional<pe::PeFile> image = pe::ParsePeFile(program.bytes(), error);
  EXPECT_TRUE(image) << error;
  return image ? checkgame::RecogniseBuild(*image) : checkgame::BuildReport{};
}

// ---- Builds --------------------------------------------------------------------

struct BuildCase {
  const char* name;
  std::vector<Placed> placed;
  // In the cases below 1 to 3 are releases of title 3 and 4 to 6 of title V. 0 stands for an
  // unknown build and also for one whose code bytes contradict each other.
  int release;
  bool orvane;
  // Kept apart from `release` because the two plug-ins decide separately: one case below expects
  // release 2, which Orvane refuses, and still has Brenmoth installing.
  bool brenmoth;
  bool marker;
  // Compared as the whole text, so a change of wording in DescribeBuild has to be made here too.
  const char* description;
};

class BuildCases : public ::testing::TestWithParam<BuildCase> {};

// Each case places a few code bytes in an otherwise ordinary program and checks the fields before
// the sentence made from them, so a failure shows whether recognition or wording went wrong.
TEST_P(BuildCases, RecognisesTheBuildAndWhatInstalls) {
  const BuildCase& c = GetParam();
  const checkgame::BuildReport report = Recognise(ProgramWith(c.placed));
  EXPECT_EQ(report.release, c.release);
  EXPECT_EQ(report.orvaneInstalls, c.orvane);
  EXPECT_EQ(report.brenmothInstalls, c.brenmoth);
  EXPECT_EQ(report.lcsMarker, c.marker);
  EXPECT_EQ(checkgame::DescribeBuild(report), c.description);
}

// A probe's address picks the release: at 0x5C2135 it gives 2, at 0x666BA5 it gives 6. With probes
// at both 0x5C1E75 and 0x666BA5 the expected release is 1, so the order of the tests decides and
// not the number of matches. The lambda turns each name into a part of the test's name, which
// gtest limits to letters, digits and underscores and wants unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    Builds, BuildCases,
    ::testing::Values(
        BuildCase{"title3", kTitle3, 1, true, false, false, "title 3, the supported build"},
        BuildCase{"titleV", kTitleV, 4, true, true, false,
                  "title V, the supported build, without the \"lcs.\" marker"},
        BuildCase{"titleV_lcs", kTitleVLcs, 4, true, true, true,
                  "title V, the supported build, with the \"lcs.\" marker"},
        BuildCase{"release2",
                  {{0x5C2135, kProbe}},
                  2,
                  false,
                  false,
                  false,
                  "title 3, release 2 (recognised, not supported)"},
        BuildCase{"release3",
                  {{0x5C6FD5, kProbe}},
                  3,
                  false,
                  false,
                  false,
                  "title 3, release 3 (recognised, not supported)"},
        BuildCase{"release5",
                  {{0x667C45, kProbe}},
                  5,
                  false,
                  false,
                  false,
                  "title V, release 5 (recognised, not supported)"},
        BuildCase{"release6",
                  {{0x666BA5, kProbe}},
                  6,
                  false,
                  false,
                  false,
                  "title V, release 6 (recognised, not supported)"},
        BuildCase{"unknown", {}, 0, false, false, false, "unknown build (not supported)"},
        // Orvane's entry test and its release probe must agree.
        BuildCase{"title3_entry_without_its_probe",
                  {{0x5C1E70, kTitle3Entry}},
                  0,
                  false,
                  false,
                  false,
                  "a build whose code bytes disagree with each other (not supported)"},
        // The first release probe that matches wins, as in the plug-in.
        BuildCase{"title3_with_a_later_release_probe",
                  {{0x5C1E70, kTitle3Entry}, {0x5C1E75, kProbe}, {0x666BA5, kProbe}},
                  1,
                  true,
                  false,
                  false,
                  "title 3, the supported build"},
        // Title V's entry bytes with an earlier probe: Orvane refuses, Brenmoth does not look.
        BuildCase{"titleV_entry_after_a_title3_probe",
                  {{0x5C2135, kProbe}, {0x667BF5, kProbe}},
                  2,
                  false,
                  true,
                  false,
                  "title 3, release 2 (recognised, not supported)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks the translation that the recognition of builds rests on: an address in the loaded program
// is turned into a section and a file offset, and an address that no section covers gives nothing.
TEST(PeMapping, FindsAnAddressAtItsSectionsFileOffset) {
  const MadeProgram program = ProgramWith(kTitleV);
  std::string error;
  const std::optional<pe::PeFile> image = pe::ParsePeFile(program.bytes(), error);
  ASSERT_TRUE(image) << error;
  const std::optional<pe::FilePlace> place = pe::FilePlaceOf(*image, 0x667BF5, 4);
  ASSERT_TRUE(place);
  EXPECT_EQ(place->section->name, ".text2");
  // Taking off the image base and then the section's own start leaves the distance into the
  // section, and the same distance applies in the file. With a base of 0x400000, 0x667BF5 lies
  // 0x1BF5 bytes into .text2.
  EXPECT_EQ(place->offset, program.RawOffsetOf(1) + (0x667BF5 - kImageBase - 0x266000));
  EXPECT_FALSE(pe::FilePlaceOf(*image, 0x500000, 4)) << "outside every section";
  EXPECT_FALSE(pe::FilePlaceOf(*image, 0x3FF000, 4)) << "below the image base";
}

TEST(PeMapping, BytesPastASectionsFileDataAreNotRead) {
  // .data holds 0x800 bytes in the file; the marker's address lies in its
  // zero-filled rest. The file bytes that follow belong to no section.
  MadeProgram program(GameSections(0x800));
  // Title V's probe is in place, so the file is a title V game in all but the marker, and the last
  // line of the test is about the marker alone.
  program.Put(0x667BF5, kProbe);
  // Where the marker would be if the section's file data were as long as its memory. With a base
  // of 0x400000 the marker lies 0xFCC bytes into .data, beyond the 0x800 bytes the file holds for
  // it.
  const uint32_t naive = program.RawOffsetOf(2) + (0x68CFCC - kImageBase - 0x28C000);
  std::vector<uint8_t> bytes = program.bytes();
  // Makes room so that the marker's four bytes become the last four of the file. Without this the
  // copy below would write past the end of the vector.
  bytes.resize(naive + 4, 0);
  std::memcpy(bytes.data() + naive, kMarker.data(), 4);
  std::string error;
  const std::optional<pe::PeFile> image = pe::ParsePeFile(bytes, error);
  ASSERT_TRUE(image) << error;
  // A lookup that checked the offset against the file's length alone would find the marker here.
  // It has to be checked against the section's length in the file, since Windows fills the rest of
  // the section with zeros.
  EXPECT_FALSE(checkgame::RecogniseBuild(*image).lcsMarker);
}

struct BadFileCase {
  const char* name;
  std::vector<uint8_t> bytes;
  // The exact reason, which is also what the player reads in the report after "cannot be loaded"
  // or "cannot be loaded by the game".
  const char* error;
};

class BadFiles : public ::testing::TestWithParam<BadFileCase> {};

// A refusal has two halves, an empty result and a reason in `error`. Comparing the reason shows
// that the file failed at the intended step and not at an earlier one.
TEST_P(BadFiles, AreRefusedWithAReason) {
  std::string error;
  EXPECT_FALSE(pe::ParsePeFile(GetParam().bytes, error));
  EXPECT_EQ(error, GetParam().error);
}

// Makes a program that is sound except for the processor it is built for.
std::vector<uint8_t> WithMachine(uint16_t machine) {
  std::vector<uint8_t> bytes = ProgramWith(kTitle3).bytes();
  // The machine type is the first field after the four-byte PE signature. The made program's PE
  // header starts at 0x40, which puts the field at 0x44. The two bytes are copied in the host's
  // order, so the host must be little-endian like the file format.
  std::memcpy(bytes.data() + 0x44, &machine, sizeof machine);
  return bytes;
}

// A DOS header whose PE header offset leads nowhere.
std::vector<uint8_t> DosHeaderOnly() {
  // 0x40 bytes are exactly one DOS header. Its last field, the offset of the PE header, stays zero
  // and so points back at the "MZ" bytes, where no PE signature stands.
  std::vector<uint8_t> bytes(0x40, 0);
  bytes[0] = 'M', bytes[1] = 'Z';
  return bytes;
}

// A program cut short after `size` bytes.
std::vector<uint8_t> CutAfter(std::size_t size) {
  std::vector<uint8_t> bytes = ProgramWith(kTitle3).bytes();
  // The size must be below the program's own, since a larger one would add zeros at the end and
  // cut nothing.
  bytes.resize(size);
  return bytes;
}

// The cases run from the outermost structure inwards, each sound up to the step that refuses it.
// The cut at 0x150 leaves the headers whole and falls inside the first 40-byte section entry.
INSTANTIATE_TEST_SUITE_P(
    Files, BadFiles,
    ::testing::Values(
        BadFileCase{"text", {'h', 'e', 'l', 'l', 'o'}, "not a Windows program (no MZ header)"},
        BadFileCase{"dos_only", DosHeaderOnly(), "not a Windows program (no PE header)"},
        BadFileCase{"x64", WithMachine(0x8664), "not a 32-bit x86 Windows program"},
        // The section table starts at 0x138; its first entry ends at 0x160.
        BadFileCase{"cut_table", CutAfter(0x150),
                    "the section table runs past the end of the file"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Game folders --------------------------------------------------------------

// check-game's own version, as the tests give it, and an older one.
constexpr platform_test::VersionParts kOwnVersion = {1, 4, 2, 0};
// Older by its second part, 3 against 4, although its third part, 9, is above the other's 2.
constexpr platform_test::VersionParts kOldVersion = {1, 3, 9, 0};

// Creates the folders on the way to the file, so a case can write into "scripts" or "plugins"
// without making them first. The stream is a temporary that closes at the end of its statement, so
// the text is on disk when the function returns.
void WriteTextFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// A plug-in loader in the game folder, installed as dinput8.dll.
void WriteLoader(const fs::path& folder) {
  // Both halves count: the file name is one the game loads, and the contents name .asi files. The
  // cases with d3d9.dll and DINPUT8.DLL vary one half each.
  WriteBytes(folder / "dinput8.dll", DllHolding(kAsiPattern));
}

// A plug-in of check-game's own version.
void WritePlugin(const fs::path& path) {
  WriteBytes(path, PluginDll(kOwnVersion));
}

// Runs the whole check of a folder, as check-game of version kOwnVersion.
int CheckFolder(const fs::path& folder, std::string& out, bool details = false) {
  checkgame::CheckOptions options{folder, std::nullopt, details};
  options.ownVersion = kOwnVersion;
  return checkgame::CheckGameFolder(options, out);
}

// gtest builds a new fixture object for each test, so each one starts with a scratch folder of its
// own and sees no files from another.
class GameFolder : public ::testing::Test {
 protected:
  test_support::ScratchFolder scratch_{"check-game"};
  // A reference into scratch_, so it must stay declared after it: members are initialised in the
  // order of their declaration.
  const fs::path& folder_ = scratch_.path();

  void WriteText(const fs::path& relative, const std::string& text) {
    WriteTextFile(folder_ / relative, text);
  }

  int Check(std::string& out, bool details = false) { return CheckFolder(folder_, out, details); }
};

// The choice takes two steps. Names are sorted out first, which drops check-game's own tools and
// the text file and leaves Setup.EXE and game.exe. A known build then wins over a larger file.
TEST_F(GameFolder, FindsTheGameAmongOtherPrograms) {
  ProgramWith(kTitle3).Write(folder_ / "check-game.exe");      // our own tool is never the game
  ProgramWith(kTitle3).Write(folder_ / "Brenmoth-Merge.exe");  // in any letter case
  // No probe is placed in it, so it counts as a program of an unknown build.
  MadeProgram unrelated(GameSections(0x2000));
  unrelated.Write(folder_ / "Setup.EXE");  // larger, but no known build
  ProgramWith(kTitleV).Write(folder_ / "game.exe");
  WriteText("readme.txt", "not a program");
  std::vector<fs::path> candidates;
  const std::optional<fs::path> found = checkgame::FindGameExecutable(folder_, candidates);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->filename(), "game.exe");
  // Setup.EXE and game.exe. The two tools are not counted although their contents are a supported
  // build.
  EXPECT_EQ(candidates.size(), 2u);
}

// Neither program has a known build, so size decides. The larger one is named b.exe so that taking
// the first by name would give the wrong answer.
TEST_F(GameFolder, WithoutAKnownBuildTakesTheLargestProgram) {
  ProgramWith({}).Write(folder_ / "a.exe");
  MadeProgram larger(GameSections(0x2000));
  larger.Write(folder_ / "b.exe");
  std::vector<fs::path> candidates;
  const std::optional<fs::path> found = checkgame::FindGameExecutable(folder_, candidates);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->filename(), "b.exe");
}

// A data file on its own does not make a game folder, and the check ends with a status of its own,
// apart from the one for problems.
TEST_F(GameFolder, AFolderWithoutProgramsHasNoGame) {
  WriteText("Brenmoth.dat", "%man ped 1 0\n");
  std::string out;
  EXPECT_EQ(Check(out), checkgame::kNoGame);
  EXPECT_NE(out.find("no game program"), std::string::npos) << out;
}

// The probe is that of release 5. The folder has no loader either, which is a problem in itself,
// so the two report lines carry this test more than the status does.
TEST_F(GameFolder, AnUnsupportedBuildInstallsNothing) {
  ProgramWith({{0x667C45, kProbe}}).Write(folder_ / "game.exe");
  std::string out;
  EXPECT_EQ(Check(out), checkgame::kProblem);
  EXPECT_NE(out.find("Orvane.asi: does not install"), std::string::npos) << out;
  EXPECT_NE(out.find("Brenmoth.asi: does not install"), std::string::npos) << out;
}

TEST_F(GameFolder, DetailsNameEachAddressFileOffsetAndBytes) {
  ProgramWith(kTitleVLcs).Write(folder_ / "game.exe");
  WriteLoader(folder_);
  // Brenmoth.asi is left out although it would install here, and the folder is still ready: one
  // loadable plug-in that installs is enough.
  WritePlugin(folder_ / "Orvane.asi");
  std::string out;
  EXPECT_EQ(Check(out, true), checkgame::kReady) << out;
  char expected[160];
  // .data is the third section, so its file data follows the 0x6000 and 0x2000 bytes of the two
  // before it. With an image base of 0x400000 the marker lies 0xFCC bytes further on, which makes
  // 0x8FCC past kFirstRaw.
  const uint32_t offset = kFirstRaw + 0x6000 + 0x2000 + (0x68CFCC - kImageBase - 0x28C000);
  // The report pads the offset to eight capital hex digits, so the expected text must be formatted
  // the same way. The four bytes are the ASCII codes of "lcs.".
  std::snprintf(expected, sizeof expected,
                "0x68CFCC title V \"lcs.\" marker: file 0x%08X (.data) holds 6C 63 73 2E, matches",
                offset);
  EXPECT_NE(out.find(expected), std::string::npos) << out;
}

struct DataFileCase {
  const char* name;
  // Its folder decides which data file is checked, so `where` names the same folder in each case
  // below.
  const char* plugin;  // where Brenmoth.asi lies, relative to the game folder
  const char* where;   // where Brenmoth.dat lies
  const char* text;
};

// GameFolder is already a gtest Test, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second Test base and make its members ambiguous.
class DataFiles : public GameFolder, public ::testing::WithParamInterface<DataFileCase> {};

// The report carries brenmoth-check's own verdict on the file, wherever the
// loader would have the plug-in write it.
TEST_P(DataFiles, AreCheckedWithBrenmothCheck) {
  ProgramWith(kTitleV).Write(folder_ / "game.exe");
  WriteLoader(folder_);
  WritePlugin(folder_ / GetParam().plugin);
  WriteText(GetParam().where, GetParam().text);
  // The summary and the findings contain the path, so it must be spelled as check-game spells it
  // for the searches below to succeed.
  const std::string path = (folder_ / GetParam().where).string();
  // The expected verdict is worked out here by the same checker instead of being written down, so
  // a new rule in brenmoth-check does not break these cases.
  const brenmoth::check::CheckReport own = brenmoth::check::CheckDataFile(path);
  std::string out;
  const int status = Check(out);
  EXPECT_NE(out.find(brenmoth::check::FormatSummary(path, own)), std::string::npos) << out;
  // Runs no times for a sound file, where the summary is all there is to find.
  for (const brenmoth::check::Finding& finding : own.findings) {
    EXPECT_NE(out.find(brenmoth::check::FormatFinding(path, finding)), std::string::npos) << out;
  }
  // Game, loader and plug-in are all in order, so the data file alone decides between ready and
  // problem.
  EXPECT_EQ(status,
            brenmoth::check::ExitCodeOf(own) == 0 ? checkgame::kReady : checkgame::kProblem);
}

// The last number of a "%man" line is how many lines its group should have. The first case
// announces 2 and gives walk and run. The others announce 3 and 2 and give one line each, so their
// groups are short.
INSTANTIATE_TEST_SUITE_P(
    Files, DataFiles,
    ::testing::Values(DataFileCase{"sound_beside_the_game", "Brenmoth.asi", "Brenmoth.dat",
                                   "%man ped 1 2\nwalk 0 0\nrun 1 0\n"},
                      DataFileCase{"short_group_in_scripts", "scripts/Brenmoth.asi",
                                   "scripts/Brenmoth.dat", "%man ped 1 3\nwalk 0 0\n"},
                      DataFileCase{"lower_case_in_plugins", "plugins/brenmoth.asi",
                                   "plugins/brenmoth.dat", "%man ped 1 2\nwalk 0 0\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The game reads the file beside Brenmoth.asi (its loader makes that the
// current folder), whatever lies in the game folder.
TEST_F(GameFolder, ChecksTheDataFileBesideBrenmothAsi) {
  ProgramWith(kTitleV).Write(folder_ / "game.exe");
  // Sound, unlike the file in "scripts". A check that read this one would report the folder ready,
  // so the two cannot be confused.
  WriteText("Brenmoth.dat", "%man ped 1 2\nwalk 0 0\nrun 1 0\n");
  WriteLoader(folder_);
  WritePlugin(folder_ / "scripts/Brenmoth.asi");
  WriteText("scripts/Brenmoth.dat", "%man ped 1 3\nwalk 0 0\n");
  std::string out;
  // The problem is the short group in "scripts". The unread file does not add to it, since the
  // plug-in has a data file of its own beside it.
  EXPECT_EQ(Check(out), checkgame::kProblem) << out;
  const std::string read = (folder_ / "scripts" / "Brenmoth.dat").string();
  EXPECT_NE(out.find("Brenmoth.dat: " + read + ": 1 error"), std::string::npos) << out;
  EXPECT_NE(out.find("Brenmoth.dat: " + (folder_ / "Brenmoth.dat").string() +
                     " is not read by the game: Brenmoth reads Brenmoth.dat from the folder of "
                     "Brenmoth.asi, " +
                     (folder_ / "scripts").string()),
            std::string::npos)
      << out;
}

TEST_F(GameFolder, NamesEveryDataFileTheGameDoesNotRead) {
  ProgramWith(kTitleV).Write(folder_ / "game.exe");
  WriteLoader(folder_);
  WritePlugin(folder_ / "Brenmoth.asi");
  // With a sound file beside the plug-in, the two unread ones below are named but leave the status
  // at ready.
  WriteText("Brenmoth.dat", "%man ped 1 1\nwalk 0 0\n");
  WriteText("scripts/brenmoth.dat", "%man ped 1 1\nwalk 0 0\n");
  WriteText("plugins/Brenmoth.dat", "%man ped 1 1\nwalk 0 0\n");
  std::string out;
  EXPECT_EQ(Check(out), checkgame::kReady) << out;
  // The names are given as they are written on disk, lower case included, because the report
  // repeats them that way.
  for (const char* unread : {"scripts/brenmoth.dat", "plugins/Brenmoth.dat"}) {
    EXPECT_NE(out.find((folder_ / unread).string() + " is not read by the game"), std::string::npos)
        << unread << "\n"
        << out;
  }
  // The file that is read must not be named among the unread ones. The full path keeps this search
  // from matching the copies in the subfolders.
  EXPECT_EQ(out.find((folder_ / "Brenmoth.dat").string() + " is not read"), std::string::npos);
}

// A missing data file is no problem, because the plug-in makes one. The path in the note follows
// the plug-in into "plugins".
TEST_F(GameFolder, SaysWhereBrenmothWillWriteItsTemplate) {
  ProgramWith(kTitleV).Write(folder_ / "game.exe");
  WriteLoader(folder_);
  WritePlugin(folder_ / "plugins/Brenmoth.asi");
  std::string out;
  EXPECT_EQ(Check(out), checkgame::kReady) << out;
  EXPECT_NE(out.find("Brenmoth.dat: not there yet; Brenmoth writes its template into " +
                     (folder_ / "plugins" / "Brenmoth.dat").string() + " on its first start"),
            std::string::npos)
      << out;
}

TEST_F(GameFolder, ADataFileWithErrorsFailsTheCheck) {
  ProgramWith(kTitleV).Write(folder_ / "game.exe");
  WriteLoader(folder_);
  WritePlugin(folder_ / "Brenmoth.asi");
  WriteText("Brenmoth.dat", "%man ped 1 3\nwalk 0 0\n");
  // Guards the fixture itself: if this text ever became valid, the test stops here with a clear
  // message and does not blame check-game for its status.
  ASSERT_EQ(brenmoth::check::ExitCodeOf(
                brenmoth::check::CheckDataFile((folder_ / "Brenmoth.dat").string())),
            1)
      << "the fixture must hold an error";
  std::string out;
  EXPECT_EQ(Check(out), checkgame::kProblem);
}

// ---- Will it work if the game starts now? -----------------------------------------

// A game folder, the report check-game gives on it ("{dir}" stands for the folder) and its
// exit status.
struct ReadinessCase {
  const char* name;
  // Fills a scratch folder that is empty when it is called.
  std::function<void(const fs::path& folder)> make;
  // The complete report, one entry per line in order and without line ends. The test adds a line
  // end to each, the last one included.
  std::vector<std::string> report;
  int status;
};

// A title V game with both plug-ins of check-game's own version, and the loader unless not.
void WriteTitleVGame(const fs::path& folder, bool loader = true) {
  ProgramWith(kTitleV).Write(folder / "game.exe");
  // Left out by cases that put a DLL of their own in the loader's place, so that no good
  // dinput8.dll hides what they are about.
  if (loader) WriteLoader(folder);
  WritePlugin(folder / "Orvane.asi");
  WritePlugin(folder / "Brenmoth.asi");
}

// The report's first lines on the title V game, and its last when it is ready.
const std::string kTitleVProgram = "program: {dir}/game.exe";
const std::string kTitleVBuild = "build: title V, the supported build, without the \"lcs.\" marker";
const std::string kLoaderHere = "plug-in loader: {dir}/dinput8.dll";
const std::string kNoLoader =
    "plug-in loader: none in the game folder, and the game loads no .asi file without one "
    "(install an ASI loader into the game folder: a DLL named as one the game loads, such as "
    "dinput8.dll, that loads .asi files)";
// Also the beginning of a longer line: a second copy is appended after "; ", as the cases with two
// copies do.
const std::string kOrvaneHere =
    "Orvane.asi: installs here (title V); {dir}/Orvane.asi, version 1.4.2.0";
const std::string kBrenmothHere =
    "Brenmoth.asi: installs here (title V); {dir}/Brenmoth.asi, version 1.4.2.0";
// A note, not a warning or a problem. In the case with the old version the one warning counted is
// the version's.
const std::string kBrenmothAbsent =
    "Brenmoth.asi: installs here (title V); not in the game folder, \"scripts\" or \"plugins\" "
    "(copy Brenmoth.asi from the zip into the game folder to use it)";
const std::string kTemplateNote =
    "Brenmoth.dat: not there yet; Brenmoth writes its template into {dir}/Brenmoth.dat on its "
    "first start";
const std::string kReadyLine = "ready: the game loads the plug-ins when it starts";
// The wording for exactly one problem. The plural form appears once below, in the case with two.
const std::string kOneProblem = "not ready: 1 problem above (mend it, then run check-game again)";
// Warnings leave the status at kReady, unlike problems.
const std::string kOneWarning =
    "ready, with 1 warning above: the game loads the plug-ins when it starts";

// Must stay below the string constants, which it copies. Objects in one file are initialised from
// top to bottom, so a line defined further down would be copied before it was constructed.
const ReadinessCase kReadinessCases[] = {
    {"ALoaderAndBothPlugins",
     [](const fs::path& f) { WriteTitleVGame(f); },
     {"game folder: {dir}", kTitleVProgram, kTitleVBuild, kLoaderHere, kOrvaneHere, kBrenmothHere,
      kTemplateNote, kReadyLine},
     checkgame::kReady},
    {"NoLoader",
     [](const fs::path& f) { WriteTitleVGame(f, false); },
     {"game folder: {dir}", kTitleVProgram, kTitleVBuild, kNoLoader, kOrvaneHere, kBrenmothHere,
      kTemplateNote, kOneProblem},
     checkgame::kProblem},
    // The loader's names, like every file name on Windows, in any letter case; its text may be
    // of two bytes a character.
    {"ALoaderInCapitalsNamingAsiFilesInUtf16",
     [](const fs::path& f) {
       WriteTitleVGame(f, false);
       // Each letter is followed by a zero byte, as UTF-16 stores it in little-endian order, and
       // two zero bytes end the text. A search for the plain ASCII letters in a row would miss it.
       WriteBytes(f / "DINPUT8.DLL", DllHolding({'*', 0, '.', 0, 'A', 0, 'S', 0, 'I', 0, 0, 0}));
     },
     {"game folder: {dir}", kTitleVProgram, kTitleVBuild, "plug-in loader: {dir}/DINPUT8.DLL",
      kOrvaneHere, kBrenmothHere, kTemplateNote, kReadyLine},
     checkgame::kReady},
    {"ADllNamedAsALoaderThatLoadsNoAsiFile",
     [](const fs::path& f) {
       WriteTitleVGame(f, false);
       // The name is one a loader can have but the text mentions no .asi file, so two lines speak
       // of the loader. They count as one problem, the missing loader.
       WriteBytes(f / "d3d9.dll", DllHolding({'s', 'h', 'a', 'd', 'e', 'r', 0}));
     },
     {"game folder: {dir}", kTitleVProgram, kTitleVBuild,
      "plug-in loader: d3d9.dll in the game folder is not one: it names no .asi file (it "
      "belongs to the game or another program: leave it, and install the loader as another of "
      "the DLLs it can be)",
      kNoLoader, kOrvaneHere, kBrenmothHere, kTemplateNote, kOneProblem},
     checkgame::kProblem},
    // The game would load it in place of the system's DLL, and not start.
    {"ADllNamedAsALoaderThatTheGameCannotLoad",
     [](const fs::path& f) {
       // Keeps the good loader in place, which shows that one unloadable DLL beside it is enough
       // to make the folder not ready.
       WriteTitleVGame(f);
       platform_test::PeLayout layout;
       layout.machine = 0x8664;  // x86-64
       // Holds the same text as a real loader, so it is refused for its machine type and not for
       // naming no .asi file.
       layout.sections = {{".rdata", platform_test::kReadOnlyData, kAsiPattern}};
       WriteBytes(f / "winmm.dll", platform_test::BuildPe(layout));
     },
     {"game folder: {dir}", kTitleVProgram, kTitleVBuild, kLoaderHere,
      "plug-in loader: {dir}/winmm.dll cannot be loaded by the game, which then does not start: "
      "not a 32-bit x86 Windows program (put the 32-bit build of the loader in its place, or "
      "delete it)",
      kOrvaneHere, kBrenmothHere, kTemplateNote, kOneProblem},
     checkgame::kProblem},
    {"TwoLoaders",
     [](const fs::path& f) {
       WriteTitleVGame(f);
       // A full loader under a second name. The game would run with both, so this is a warning and
       // the status stays ready.
       WriteBytes(f / "winmm.dll", DllHolding(kAsiPattern));
     },
     {"game folder: {dir}", kTitleVProgram, kTitleVBuild, kLoaderHere,
      "plug-in loader: {dir}/winmm.dll",
      "plug-in loader: 2 of them, each loading every plug-in, so each plug-in would install 2 "
      "times over (keep one loader and delete the others)",
      kOrvaneHere, kBrenmothHere, kTemplateNote, kOneWarning},
     checkgame::kReady},
    {"TwoCopiesInTheGameFolderAndScripts",
     [](const fs::path& f) {
       WriteTitleVGame(f);
       // Both copies have the right version, so the one warning comes from their number alone.
       WritePlugin(f / "scripts" / "Orvane.asi");
     },
     {"game folder: {dir}", kTitleVProgram, kTitleVBuild, kLoaderHere,
      kOrvaneHere + "; {dir}/scripts/Orvane.asi, version 1.4.2.0",
      "Orvane.asi: 2 copies, both loaded, the second installing over the first (keep one of "
      "them and delete the other)",
      kBrenmothHere, kTemplateNote, kOneWarning},
     checkgame::kReady},
    // A second download that Windows named "... (1)" is loaded as well.
    {"ARenamedCopyInPlugins",
     [](const fs::path& f) {
       WriteTitleVGame(f);
       // Counted as a copy of Brenmoth.asi in spite of its suffix and its small letters. The
       // template note still names the game folder, where the first copy lies.
       WritePlugin(f / "plugins" / "brenmoth (1).asi");
     },
     {"game folder: {dir}", kTitleVProgram, kTitleVBuild, kLoaderHere, kOrvaneHere,
      kBrenmothHere + "; {dir}/plugins/brenmoth (1).asi, version 1.4.2.0",
      "Brenmoth.asi: 2 copies, both loaded, the second installing over the first (keep one of "
      "them and delete the other)",
      kTemplateNote, kOneWarning},
     checkgame::kReady},
    {"AnOldVersion",
     [](const fs::path& f) {
       // Written step by step, since WriteTitleVGame would put current versions of both plug-ins
       // in place.
       ProgramWith(kTitleV).Write(f / "game.exe");
       WriteLoader(f);
       WriteBytes(f / "Orvane.asi", PluginDll(kOldVersion));
     },
     {"game folder: {dir}", kTitleVProgram, kTitleVBuild, kLoaderHere,
      "Orvane.asi: installs here (title V); {dir}/Orvane.asi, version 1.3.9.0",
      "Orvane.asi: {dir}/Orvane.asi is version 1.3.9.0, not 1.4.2.0 like this check-game, which "
      "checks for its own release (copy Orvane.asi from the zip that check-game.exe came in over "
      "it)",
      kBrenmothAbsent, kOneWarning},
     checkgame::kReady},
    {"APluginTheLoaderCannotLoad",
     [](const fs::path& f) {
       ProgramWith(kTitleV).Write(f / "game.exe");
       WriteLoader(f);
       // Counts as two problems: this file cannot be loaded, and with Brenmoth.asi absent no
       // plug-in that installs here is left to load.
       WriteTextFile(f / "Orvane.asi", "not a plug-in");
     },
     {"game folder: {dir}", kTitleVProgram, kTitleVBuild, kLoaderHere,
      "Orvane.asi: installs here (title V); {dir}/Orvane.asi, not loadable",
      "Orvane.asi: {dir}/Orvane.asi cannot be loaded: not a Windows program (no MZ header) (copy "
      "Orvane.asi from the zip over it)",
      kBrenmothAbsent,
      "plug-ins: none that installs here can be loaded from the game folder, \"scripts\" or "
      "\"plugins\" (copy the plug-ins from the zip into the game folder)",
      "not ready: 2 problems above (mend them, then run check-game again)"},
     checkgame::kProblem},
    // Title 3: Orvane alone is all there is to install.
    {"Title3WithOrvane",
     [](const fs::path& f) {
       // The report has no Brenmoth.dat line here, because Brenmoth does not install on title 3.
       // Its absence is neither a warning nor a problem.
       ProgramWith(kTitle3).Write(f / "game.exe");
       WriteLoader(f);
       WritePlugin(f / "Orvane.asi");
     },
     {"game folder: {dir}", "program: {dir}/game.exe", "build: title 3, the supported build",
      kLoaderHere, "Orvane.asi: installs here (title 3); {dir}/Orvane.asi, version 1.4.2.0",
      "Brenmoth.asi: does not install: it needs title V's supported build", kReadyLine},
     checkgame::kReady},
    // The player's file in the game folder, Brenmoth in "scripts": the game would read a new
    // template instead.
    {"ADataFileWhereBrenmothDoesNotLook",
     [](const fs::path& f) {
       ProgramWith(kTitleV).Write(f / "game.exe");
       WriteLoader(f);
       WritePlugin(f / "scripts" / "Brenmoth.asi");
       // The file is sound, yet it makes a problem: nothing lies beside the plug-in in "scripts",
       // so the player's settings would be passed over for a new template. Where the plug-in has
       // its own file, as in NamesEveryDataFileTheGameDoesNotRead, an unread one is just named.
       WriteTextFile(f / "Brenmoth.dat", "%man ped 1 1\nwalk 0 0\n");
     },
     {"game folder: {dir}", kTitleVProgram, kTitleVBuild, kLoaderHere,
      "Orvane.asi: installs here (title V); not in the game folder, \"scripts\" or \"plugins\" "
      "(copy Orvane.asi from the zip into the game folder to use it)",
      "Brenmoth.asi: installs here (title V); {dir}/scripts/Brenmoth.asi, version 1.4.2.0",
      "Brenmoth.dat: not there yet; Brenmoth writes its template into {dir}/scripts/Brenmoth.dat "
      "on its first start",
      "Brenmoth.dat: {dir}/Brenmoth.dat is not read by the game: Brenmoth reads Brenmoth.dat from "
      "the folder of Brenmoth.asi, {dir}/scripts (move it there to use it)",
      kOneProblem},
     checkgame::kProblem},
    // check-game unpacked into a folder of its own, with the plug-ins but not the game.
    {"OnlyTheTools",
     [](const fs::path& f) {
       // The contents are a supported build, so it is the name alone that keeps the tools from
       // being taken for the game.
       ProgramWith(kTitleV).Write(f / "check-game.exe");
       ProgramWith(kTitleV).Write(f / "brenmoth-check.exe");
       WritePlugin(f / "Orvane.asi");
     },
     {"game folder: {dir}",
      "no game program: the folder holds no .exe file besides check-game's own tools (put "
      "check-game.exe into the game's folder, beside the game's .exe, or name that folder: "
      "check-game GAMEDIR)"},
     checkgame::kNoGame},
};

class Readiness : public ::testing::TestWithParam<ReadinessCase> {
 protected:
  test_support::ScratchFolder scratch_{"check-game"};
};

TEST_P(Readiness, ReportsWhatIsThereAndWhatToDoWithItsStatus) {
  const ReadinessCase& c = GetParam();
  const fs::path& folder = scratch_.path();
  c.make(folder);
  std::string expected;
  for (const std::string& line : c.report) expected += line + "\n";
  // Puts the real folder in place of each "{dir}", whose length is the 5 below. The search goes on
  // from the start of the inserted path, so it comes to an end because that path holds no "{dir}"
  // itself.
  for (std::size_t at = expected.find("{dir}"); at != std::string::npos;
       at = expected.find("{dir}", at)) {
    expected.replace(at, 5, folder.string());
  }
  std::string out;
  EXPECT_EQ(CheckFolder(folder, out), c.status);
  // Compares the report as a whole, so an extra, missing or moved line fails the case as well as a
  // changed word.
  EXPECT_EQ(out, expected);
}

// The case names become parts of test names, so they must be distinct and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Folders, Readiness, ::testing::ValuesIn(kReadinessCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Explorer gives check-game a console of its own, which closes as soon as it ends; a console
// window started from anything else has one more process on it, or there is none to ask.
TEST(ConsoleWindow, WaitsForEnterOnlyWhenTheConsoleIsItsOwn) {
  // The argument is the number of processes on the console, and 0 means there is none. A wait is
  // right for exactly 1, when the window would otherwise close before the report could be read.
  EXPECT_FALSE(checkgame::WaitsForEnter(0)) << "no console";
  EXPECT_TRUE(checkgame::WaitsForEnter(1)) << "its own console";
  EXPECT_FALSE(checkgame::WaitsForEnter(2)) << "a Command Prompt's console";
  EXPECT_FALSE(checkgame::WaitsForEnter(3)) << "a console of several programs";
}

TEST(ReleaseVersion, IsTheFileVersionOfTheReleasesFiles) {
  // The three parts of a release name become the first three of four, and the last is 0. The extra
  // parentheses keep the macro from taking the commas between the braces as its own.
  EXPECT_EQ(checkgame::ReleaseFileVersion("1.0.0"), (pe::FileVersion{1, 0, 0, 0}));
  // A part of two digits, 13, has to be read as one number.
  EXPECT_EQ(checkgame::ReleaseFileVersion("2.13.7"), (pe::FileVersion{2, 13, 7, 0}));
}

}  // namespace

// ---- The program itself ------------------------------------------------------

namespace {

// The Linux build's check-game, beside the plug-ins in the build folder.
std::string CheckGamePath() {
  return (std::filesystem::path(BRENMOTH_PATH).parent_path() / "check-game").string();
}

// check-game as a player runs it, from the build folder.
int CheckGameStatus(const std::string& arguments) {
  // Path and arguments form one command line, so the string may hold several arguments, such as a
  // folder followed by --exe and a file.
  return test_support::RunI386Program(CheckGamePath() + " " + arguments).status;
}

// The Linux build, started from a shell without a folder, checks the shell's current folder.
TEST(CheckGameProgram, WithoutAFolderChecksTheCurrentFolder) {
  const test_support::ScratchFolder scratch("check-game");
  // The "&&" keeps check-game from starting if the change of folder fails, which would otherwise
  // check whatever folder the tests run in. The quotes keep a path with spaces in one piece.
  const test_support::ProgramRun run =
      test_support::RunShellCommand("cd '" + scratch.path().string() + "' && " +
                                    test_support::RunnerCommand(CheckGamePath(), {}));
  EXPECT_EQ(run.status, checkgame::kNoGame);
  // Searching backwards from position 0 can match at the very start and nowhere else, so this asks
  // whether the report begins with the line.
  EXPECT_EQ(run.output.rfind("game folder: " + scratch.path().string() + "\n", 0), 0u)
      << run.output;
}

TEST(CheckGameProgram, AFolderThatDoesNotExistIsNamedWithWhatToGiveInstead) {
  const test_support::ProgramRun run =
      test_support::RunI386Program(CheckGamePath() + " /nonexistent/game", true);
  EXPECT_NE(run.output.find("GAMEDIR: there is no folder /nonexistent/game (give the folder that "
                            "holds the game's .exe)"),
            std::string::npos)
      << run.output;
}

TEST(CheckGameProgram, AFolderOrProgramThatDoesNotExistEndsWithStatusTwo) {
  EXPECT_EQ(CheckGameStatus("/nonexistent/game"), 2);
  // The temporary folder exists, so it is the missing program after --exe that leads to status 2
  // here.
  EXPECT_EQ(CheckGameStatus(std::filesystem::temp_directory_path().string() +
                            " --exe /nonexistent/game.exe"),
            2);
  // Asking for help is no error, so it ends with 0 although no folder is given.
  EXPECT_EQ(CheckGameStatus("--help"), 0);
}

}  // namespace
