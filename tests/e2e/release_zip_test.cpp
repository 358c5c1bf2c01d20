// The release as scripts/package.sh packs it from the Windows build: the very files the other
// end-to-end checks run, in a zip named with the version, with checksums and the list of
// changes; beside it the zip's own checksum and a zip of the symbol files; all the same bytes
// however often they are packed.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/builds.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kShippedFiles = {"Orvane.asi", "Brenmoth.asi", "check-game.exe",
                                                "brenmoth-check.exe", "brenmoth-merge.exe"};
const std::vector<std::string> kMembers = {"Orvane.asi",         "Brenmoth.asi",
                                           "check-game.exe",     "brenmoth-check.exe",
                                           "brenmoth-merge.exe", "Orvane-Brenmoth-README.txt",
                                           "CHANGES.txt",        "SHA256SUMS"};

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The release's version, from its one place.
std::string ReleaseVersion() {
  std::istringstream text(FileText(fs::path(SOURCE_DIR) / "VERSION"));
  std::string version;
  std::getline(text, version);
  return version;
}

// The Windows build's folder of symbol files, beside its bin folder.
const fs::path kWindowsSymbolsDir = fs::path(WINDOWS_BIN_DIR).parent_path() / "symbols";

// "'path'" for a shell command line.
std::string Quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

// The build id a PE file carries in its debug directory's CodeView record, as objdump shows it.
std::string BuildIdOf(const fs::path& file) {
  return test_support::RunShellCommand(
             "i686-w64-mingw32-objdump -p " + Quoted(file) +
             " | sed -n 's/^(format RSDS signature \\([0-9a-f]*\\) .*/\\1/p'")
      .output;
}

class ReleaseZip : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("e2e-zip-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "unpacked");
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Packs the Windows build's bin folder (or another) into folder_/dist; the zip's path.
  fs::path Pack(const std::string& bin = WINDOWS_BIN_DIR, const std::string& dist = "dist",
                const std::string& environment = "") {
    const test_support::ProgramRun run = test_support::RunShellCommand(
        environment + " WINDOWS_BIN=" + Quoted(bin) + " DIST_DIR=" + Quoted(folder_ / dist) + " " +
            Quoted(fs::path(SOURCE_DIR) / "scripts/package.sh"),
        true);
    EXPECT_EQ(run.status, 0) << run.output;
    return folder_ / dist / ("Orvane-Brenmoth-" + ReleaseVersion() + ".zip");
  }

  // The symbols zip packed beside a zip.
  static fs::path SymbolsZipBeside(const fs::path& zip) {
    return zip.parent_path() / ("Orvane-Brenmoth-" + ReleaseVersion() + "-symbols.zip");
  }

  // A zip's member names, in order.
  static std::vector<std::string> MembersOf(const fs::path& zip) {
    const test_support::ProgramRun listing =
        test_support::RunShellCommand("zipinfo -1 " + Quoted(zip));
    std::vector<std::string> members;
    std::istringstream lines(listing.output);
    for (std::string line; std::getline(lines, line);) members.push_back(line);
    return members;
  }

  // Unpacks a zip into folder_/unpacked.
  void Unpack(const fs::path& zip) {
    const test_support::ProgramRun run = test_support::RunShellCommand(
        "unzip -q -o " + Quoted(zip) + " -d " + Quoted(folder_ / "unpacked"), true);
    ASSERT_EQ(run.status, 0) << run.output;
  }

  fs::path folder_;
};

TEST_F(ReleaseZip, IsNamedWithTheVersionAndHoldsTheShippedFilesByteForByte) {
  const fs::path zip = Pack();
  ASSERT_TRUE(fs::exists(zip)) << zip << " was not written";
  EXPECT_EQ(MembersOf(zip), kMembers);

  Unpack(zip);
  for (const std::string& file : kShippedFiles) {
    const std::string shipped = FileText(fs::path(WINDOWS_BIN_DIR) / file);
    EXPECT_FALSE(shipped.empty()) << file;
    EXPECT_TRUE(FileText(folder_ / "unpacked" / file) == shipped)
        << file << " in the zip is not the file the tests run";
  }
}

TEST_F(ReleaseZip, ItsChecksumsCheckEveryOtherMember) {
  Unpack(Pack());
  const test_support::ProgramRun check = test_support::RunShellCommand(
      "cd " + Quoted(folder_ / "unpacked") + " && sha256sum -c SHA256SUMS", true);
  EXPECT_EQ(check.status, 0) << check.output;
  std::string expected;
  for (const std::string& member : kMembers) {
    if (member != "SHA256SUMS") expected += member + ": OK\n";
  }
  EXPECT_EQ(check.output, expected);

  // A member changed after packing no longer checks.
  std::ofstream(folder_ / "unpacked" / "Orvane.asi", std::ios::app) << "x";
  EXPECT_NE(test_support::RunShellCommand("cd " + Quoted(folder_ / "unpacked") +
                                          " && sha256sum -c --quiet SHA256SUMS")
                .status,
            0);
}

TEST_F(ReleaseZip, ItsChecksumFileBesideItChecksTheZipWithSha256sum) {
  const fs::path zip = Pack();
  const std::string name = zip.filename().string();
  const std::string check =
      "cd " + Quoted(zip.parent_path()) + " && sha256sum -c " + name + ".sha256";
  const test_support::ProgramRun run = test_support::RunShellCommand(check, true);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, name + ": OK\n");

  // A zip changed after packing no longer checks.
  std::ofstream(zip, std::ios::app) << "x";
  EXPECT_NE(test_support::RunShellCommand(check).status, 0);
}

TEST_F(ReleaseZip, ItsSymbolsZipHoldsTheSymbolFileOfEachShippedFileWithTheSameBuildId) {
  const fs::path symbolsZip = SymbolsZipBeside(Pack());
  std::vector<std::string> symbolFiles;
  for (const std::string& file : kShippedFiles) symbolFiles.push_back(file + ".debug");
  EXPECT_EQ(MembersOf(symbolsZip), symbolFiles);

  Unpack(symbolsZip);
  for (const std::string& file : kShippedFiles) {
    const fs::path symbolFile = folder_ / "unpacked" / (file + ".debug");
    EXPECT_TRUE(FileText(symbolFile) == FileText(kWindowsSymbolsDir / (file + ".debug")))
        << file << ".debug in the symbols zip is not the build's";
    const std::string id = BuildIdOf(fs::path(WINDOWS_BIN_DIR) / file);
    EXPECT_EQ(id.size(), 33u) << file << " carries no build id of 16 bytes: " << id;
    EXPECT_EQ(BuildIdOf(symbolFile), id) << file;
  }
}

TEST_F(ReleaseZip, ItsChangesListLeadsWithThisVersion) {
  Unpack(Pack());
  std::istringstream changes(FileText(folder_ / "unpacked" / "CHANGES.txt"));
  std::string line;
  std::string firstVersion;
  while (firstVersion.empty() && std::getline(changes, line)) {
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) firstVersion = line;
  }
  EXPECT_EQ(firstVersion, ReleaseVersion() + "\r");
}

TEST_F(ReleaseZip, EveryMemberCarriesTheReleaseTimeNotTheTimeOfPacking) {
  // 1700000000 s after 1970 is 2023-11-14 22:13:20 UTC.
  const fs::path zip = Pack(WINDOWS_BIN_DIR, "dist", "SOURCE_DATE_EPOCH=1700000000");
  const test_support::ProgramRun listing =
      test_support::RunShellCommand("zipinfo -T " + Quoted(zip));
  int members = 0;
  std::istringstream lines(listing.output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("-rw-r--r--", 0) != 0) continue;  // member lines: mode, then the fields
    ++members;
    EXPECT_NE(line.find(" 20231114.221320 "), std::string::npos) << line;
  }
  EXPECT_EQ(members, static_cast<int>(kMembers.size())) << listing.output;
}

TEST_F(ReleaseZip, IsTheSameBytesWhenPackedFromFilesOfOtherTimesAndModes) {
  const fs::path first = Pack();
  // The same files as another build leaves them: written at another time, other permissions,
  // the symbol files in the symbols folder beside the bin folder.
  const fs::path copies = folder_ / "build-copy";
  for (const std::string& file : kShippedFiles) {
    for (const auto& [from, to] :
         {std::pair{fs::path(WINDOWS_BIN_DIR) / file, copies / "bin" / file},
          std::pair{kWindowsSymbolsDir / (file + ".debug"),
                    copies / "symbols" / (file + ".debug")}}) {
      fs::create_directories(to.parent_path());
      fs::copy_file(from, to);
      fs::last_write_time(to, fs::file_time_type::clock::now() + std::chrono::hours(30));
      fs::permissions(to, fs::perms::owner_all);
    }
  }
  const fs::path second = Pack((copies / "bin").string(), "dist-again");
  EXPECT_TRUE(FileText(first) == FileText(second)) << "the two zips differ";
  EXPECT_TRUE(FileText(first.string() + ".sha256") == FileText(second.string() + ".sha256"));
  EXPECT_TRUE(FileText(SymbolsZipBeside(first)) == FileText(SymbolsZipBeside(second)))
      << "the two symbols zips differ";
}

}  // namespace
}  // namespace e2e
