// A stripped PE file finds its functions and globals through the symbol file its link wrote:
// where the build puts it, beside a copy of the file, and never from another link's file, nor
// from one of another build whose layout is the same but whose build id is not.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pe/pe_symbol_file.h"
#include "platform/standin/standin.h"
#include "platform/win_api.h"
#include "tests/platform/platform_test_support.h"
#include "tests/test_case_name.h"

namespace {

using test_support::PrintTo;

namespace fs = std::filesystem;
using namespace platform_test;
using pe::Headers;
using pe::Section;

// Whether the loaded copy of the anim plug-in finds its entry point, which it does not export,
// by its symbol. (The camera plug-in would refuse to load without a host.)
bool FindsDllMain(const fs::path& copy) {
  const win::Module module = LoadLibraryA(WindowsFormOf(copy).c_str());
  EXPECT_NE(module, nullptr) << standin::LastLoadError();
  standin::SymbolInfo symbol{};
  const bool found = standin::FindSymbol(module, "DllMain", &symbol);
  FreeLibrary(module);
  return found;
}

// A copy of the shipped anim plug-in in a folder of its own under `root`.
fs::path CopyOfBrenmoth(const fs::path& root, const std::string& folder) {
  const fs::path copy = root / folder / "Brenmoth.asi";
  fs::create_directories(copy.parent_path());
  fs::copy_file(WindowsBuildFile("bin", "Brenmoth.asi"), copy);
  return copy;
}

std::vector<uint8_t> BytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The build id of a PE file through the reader under test.
std::vector<uint8_t> BuildIdThroughTheReader(const fs::path& path) {
  const std::vector<uint8_t> bytes = BytesOf(path);
  pe::Headers headers;
  std::string problem;
  EXPECT_TRUE(pe::ReadHeaders(bytes, &headers, &problem)) << path << ": " << problem;
  return pe::BuildIdOf(bytes, headers);
}

TEST_F(LibraryFolderTest, ShippedOrvaneKeepsNoSymbolsAndTakesThemFromTheBuildsSymbolsFolder) {
  const fs::path shipped = WindowsBuildFile("bin", "Orvane.asi");
  const fs::path symbolFile = pe::SymbolFileOf(shipped);
  ASSERT_FALSE(symbolFile.empty());
  EXPECT_TRUE(fs::equivalent(symbolFile, WindowsBuildFile("symbols", "Orvane.asi.debug")));
}

TEST_F(LibraryFolderTest, ACopyWithoutItsSymbolFileFindsNoInternalSymbol) {
  const fs::path copy = CopyOfBrenmoth(root_, "alone");
  EXPECT_EQ(pe::SymbolFileOf(copy), fs::path());
  EXPECT_FALSE(FindsDllMain(copy));
}

// The message names the symbol file and both places it may lie: beside the file, and in the
// `symbols` folder beside the file's folder.
TEST_F(LibraryFolderTest, ACopyWithoutItsSymbolFileIsToldWhichFileItLacksAndWhereItWasLooked) {
  const fs::path copy = CopyOfBrenmoth(root_, "alone");
  const std::string message = pe::MissingSymbolFile(copy);
  EXPECT_NE(message.find("Brenmoth.asi.debug"), std::string::npos) << message;
  EXPECT_NE(message.find((root_ / "alone" / "Brenmoth.asi.debug").string()), std::string::npos)
      << message;
  EXPECT_NE(message.find((root_ / "symbols" / "Brenmoth.asi.debug").string()), std::string::npos)
      << message;
  EXPECT_EQ(pe::MissingSymbolFile(WindowsBuildFile("bin", "Brenmoth.asi")), "")
      << "the build's own file finds its symbol file";
}

TEST_F(LibraryFolderTest, ACopyFindsItsSymbolsInTheSymbolFileBesideIt) {
  const fs::path copy = CopyOfBrenmoth(root_, "beside");
  fs::copy_file(WindowsBuildFile("symbols", "Brenmoth.asi.debug"), copy.string() + ".debug");
  EXPECT_EQ(pe::SymbolFileOf(copy), fs::path(copy.string() + ".debug"));
  EXPECT_TRUE(FindsDllMain(copy));
}

TEST_F(LibraryFolderTest, AShippedFileAndItsSymbolFileCarryTheSameBuildId) {
  for (const char* name : {"Orvane.asi", "Brenmoth.asi"}) {
    const std::vector<uint8_t> id = BuildIdThroughTheReader(WindowsBuildFile("bin", name));
    EXPECT_EQ(id.size(), 20u) << name << ": a GUID and an age";
    EXPECT_EQ(BuildIdThroughTheReader(WindowsBuildFile("symbols", std::string(name) + ".debug")),
              id)
        << name;
  }
}

TEST_F(LibraryFolderTest, ASymbolFileOfTheSameLayoutButAnotherBuildIdIsNotTaken) {
  const fs::path copy = CopyOfBrenmoth(root_, "rebuilt");
  // The symbol file as another build of the same layout would leave it: one byte of the GUID
  // after its CodeView record's "RSDS" differs.
  std::vector<uint8_t> symbols = BytesOf(WindowsBuildFile("symbols", "Brenmoth.asi.debug"));
  const std::string rsds = "RSDS";
  const auto record = std::search(symbols.begin(), symbols.end(), rsds.begin(), rsds.end());
  ASSERT_NE(record, symbols.end());
  record[4] ^= 0x01;
  std::ofstream(copy.string() + ".debug", std::ios::binary)
      .write(reinterpret_cast<const char*>(symbols.data()),
             static_cast<std::streamsize>(symbols.size()));
  EXPECT_EQ(pe::SymbolFileOf(copy), fs::path());
  EXPECT_FALSE(FindsDllMain(copy));
}

TEST_F(LibraryFolderTest, ASymbolFileFromAnotherLinkIsNotTaken) {
  const fs::path copy = CopyOfBrenmoth(root_, "wrong");
  fs::copy_file(WindowsBuildFile("symbols", "Orvane.asi.debug"), copy.string() + ".debug");
  EXPECT_EQ(pe::SymbolFileOf(copy), fs::path());
  EXPECT_FALSE(FindsDllMain(copy));
}

// ---- Which symbol file fits an image -------------------------------------------------

Headers ImageHeaders() {
  Headers headers;
  headers.imageBase = 0x67180000;
  headers.entryRva = 0x1390;
  headers.sections = {Section{".text", 0x1000, 0x22000, 0x400, 0x22000, 0},
                      Section{".data", 0x23000, 0x1000, 0x22400, 0x200, 0}};
  return headers;
}

// The symbol file of the same link: the image's sections without their bytes, then debug ones.
Headers SymbolFileHeaders() {
  Headers headers = ImageHeaders();
  for (Section& section : headers.sections) section.rawOffset = section.rawSize = 0;
  headers.sections.push_back(Section{".debug_info", 0x24000, 0x10000, 0x600, 0xfdf8, 0});
  return headers;
}

struct FitCase {
  const char* name;
  void (*change)(Headers& symbolFile);
  bool fits;
};

const FitCase kFitCases[] = {
    {"TheSameLinkFits", [](Headers&) {}, true},
    {"AnotherImageBaseDoesNot", [](Headers& h) { h.imageBase = 0x10000000; }, false},
    {"AnotherEntryPointDoesNot", [](Headers& h) { h.entryRva = 0x1400; }, false},
    {"ALongerCodeSectionDoesNot", [](Headers& h) { h.sections[0].span = 0x23000; }, false},
    {"AMovedSectionDoesNot", [](Headers& h) { h.sections[1].rva = 0x24000; }, false},
    {"ARenamedSectionDoesNot", [](Headers& h) { h.sections[1].name = ".bss"; }, false},
    {"AFileMissingASectionDoesNot", [](Headers& h) { h.sections.resize(1); }, false},
};

class SymbolFileFit : public testing::TestWithParam<FitCase> {};

TEST_P(SymbolFileFit, FitsOnlyTheLinkThatMadeTheImage) {
  Headers symbolFile = SymbolFileHeaders();
  GetParam().change(symbolFile);
  EXPECT_EQ(pe::SymbolFileFits(ImageHeaders(), symbolFile), GetParam().fits);
}

INSTANTIATE_TEST_SUITE_P(Cases, SymbolFileFit, testing::ValuesIn(kFitCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
