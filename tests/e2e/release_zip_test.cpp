// The release zip as scripts/package.sh packs it from the Windows build: the very files the
// other end-to-end checks run, in a zip named with the version, with checksums and the list of
// changes, and the same bytes however often it is packed.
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

// "'path'" for a shell command line.
std::string Quoted(const fs::path& path) {
  return "'" + path.string() + "'";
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
  const test_support::ProgramRun listing =
      test_support::RunShellCommand("zipinfo -1 " + Quoted(zip));
  std::vector<std::string> members;
  std::istringstream lines(listing.output);
  for (std::string line; std::getline(lines, line);) members.push_back(line);
  EXPECT_EQ(members, kMembers);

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
  // The same files as another build leaves them: written at another time, other permissions.
  const fs::path copies = folder_ / "bin-copy";
  fs::create_directories(copies);
  for (const std::string& file : kShippedFiles) {
    fs::copy_file(fs::path(WINDOWS_BIN_DIR) / file, copies / file);
    fs::last_write_time(copies / file, fs::file_time_type::clock::now() + std::chrono::hours(30));
    fs::permissions(copies / file, fs::perms::owner_all);
  }
  const fs::path second = Pack(copies.string(), "dist-again");
  EXPECT_TRUE(FileText(first) == FileText(second)) << "the two zips differ";
}

}  // namespace
}  // namespace e2e
