// The shipped Orvane.asi and Brenmoth.asi (PE files from the windows preset) load through the
// stand-in as Windows loads them, and as their Linux builds load through the same call.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/standin/module_table.h"
#include "platform/standin/standin.h"
#include "platform/win_api.h"
#include "tests/platform/platform_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace platform_test;

// A section as the file's section table lists it, read here without the stand-in's parser.
struct SectionFacts {
  // The file pads names to 8 bytes with zeros, and a name of full length has no terminator.
  std::string name;
  uint32_t rva;
  uint32_t characteristics;
};

// The preferred base and the sections of a PE file, straight from its headers.
struct FileFacts {
  // Zero, with no sections, when the file can't be read or is too short; callers that depend on
  // the facts check for sections first.
  uint32_t imageBase = 0;
  std::vector<SectionFacts> sections;
};

uint32_t Word(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  // Copying avoids an unaligned read. The offset is not checked, so four bytes must be available
  // there.
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

FileFacts ReadFacts(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  FileFacts facts;
  if (bytes.size() < 0x200) return facts;
  // The word at 0x3C gives the offset of the PE signature. The signature and file header take 24
  // bytes, after which the optional header starts.
  const uint32_t pe = Word(bytes, 0x3C);
  // The section count is a 16-bit field, so the mask removes the neighbouring field read along
  // with it.
  const uint32_t sectionCount = Word(bytes, pe + 6) & 0xFFFF;
  const uint32_t optionalSize = Word(bytes, pe + 20) & 0xFFFF;
  facts.imageBase = Word(bytes, pe + 24 + 28);
  for (uint32_t i = 0; i < sectionCount; ++i) {
    // The section table follows the optional header, at 40 bytes an entry. With the signature at
    // 0x80 and an optional header of 0xE0 bytes, the entries start at 0x178, 0x1A0 and so on.
    const size_t header = pe + 24 + optionalSize + 40 * i;
    if (header + 40 > bytes.size()) break;
    facts.sections.push_back(
        {std::string(bytes.c_str() + header, strnlen(bytes.c_str() + header, 8)),
         Word(bytes, header + 12), Word(bytes, header + 36)});
  }
  return facts;
}

// The protection VirtualQuery reports for an address.
win::Dword ProtectionOf(uint32_t address) {
  // Zeroed first, so a query that fills nothing in reports protection 0, which matches none of the
  // expected values.
  win::MemoryBasicInformation info{};
  VirtualQuery(AddressPointer(address), &info, sizeof info);
  return info.protect;
}

// The protections Windows may report for a section's pages: code execute-read, read-only data
// read-only, writable data copy-on-write (private, read-write, once written).
std::vector<win::Dword> ProtectionsFor(uint32_t characteristics) {
  constexpr uint32_t kExecute = 0x20000000;
  constexpr uint32_t kWrite = 0x80000000;
  // Write is tested before execute, so a section with both flags counts as writable data. For
  // example, 0xC0000040 gives the two writable protections and 0x60000020 gives execute-read.
  if ((characteristics & kWrite) != 0) return {win::kPageWriteCopy, win::kPageReadWrite};
  if ((characteristics & kExecute) != 0) return {win::kPageExecuteRead};
  return {win::kPageReadOnly};
}

class ShippedPlugin : public LibraryFolderTest, public testing::WithParamInterface<const char*> {};

// The Linux build sets the expected outcome: the test also passes when both builds refuse to load,
// provided the error codes and reference counts agree.
TEST_P(ShippedPlugin, AnswersLoadLibraryAsItsLinuxBuildDoesWithoutAHost) {
  const std::string name = GetParam();
  const fs::path linuxBuild = fs::path(name == "Orvane.asi" ? ORVANE_PATH : BRENMOTH_PATH);
  const fs::path windowsBuild = WindowsBuildFile("bin", name);
  const win::Module elf = LoadLibraryA(WindowsFormOf(linuxBuild).c_str());
  // Read straight after the load, before other calls can change it.
  const win::Dword elfError = GetLastError();
  const int elfReferences = standin::ModuleRefCount(standin::FindModule(name));
  // Both builds are looked up by the same file name, so the Linux one must be gone before the
  // Windows one loads. Its results are already held in plain values.
  standin::UnloadAll();
  // Clears the error left by the first load, so that the later comparison sees only what the PE
  // load set.
  SetLastError(win::kErrorSuccess);

  const win::Module pe = LoadLibraryA(WindowsFormOf(windowsBuild).c_str());

  EXPECT_EQ(pe != nullptr, elf != nullptr) << standin::LastLoadError();
  if (elf == nullptr) {
    EXPECT_EQ(GetLastError(), elfError);
  }
  EXPECT_EQ(standin::ModuleRefCount(standin::FindModule(name)), elfReferences);
}

INSTANTIATE_TEST_SUITE_P(Files, ShippedPlugin, testing::Values("Orvane.asi", "Brenmoth.asi"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           // Test names can't contain a dot, so the four characters of ".asi" are
                           // cut: "Orvane.asi" becomes "Orvane".
                           return std::string(info.param).substr(0, std::strlen(info.param) - 4);
                         });

TEST_F(LibraryFolderTest, ShippedBrenmothIsMappedAsWindowsMapsAnImage) {
  const fs::path file = WindowsBuildFile("bin", "Brenmoth.asi");
  const FileFacts facts = ReadFacts(file);
  // Without sections the loop below would check nothing and the test would pass emptily.
  ASSERT_FALSE(facts.sections.empty());

  const win::Module module = LoadLibraryA(WindowsFormOf(file).c_str());

  ASSERT_NE(module, nullptr) << standin::LastLoadError();
  const uint32_t base = standin::detail::AddressOf(module);
  EXPECT_EQ(base, facts.imageBase) << "its preferred base is free here";
  EXPECT_EQ(ProtectionOf(base), win::kPageReadOnly) << "headers";
  for (const SectionFacts& section : facts.sections) {
    const std::vector<win::Dword> allowed = ProtectionsFor(section.characteristics);
    // Only the page at the start of each section is checked.
    const win::Dword protect = ProtectionOf(base + section.rva);
    // Writable sections have two accepted answers, because a page changes from copy-on-write to
    // read-write once something, such as a relocation or the program's startup, has written to it.
    EXPECT_NE(std::find(allowed.begin(), allowed.end(), protect), allowed.end())
        << section.name << " reads as " << protect;
  }
  ASSERT_TRUE(FreeLibrary(module));
  // This was the only reference, so freeing it must unmap the image; the base is a saved number,
  // since the handle is no longer valid.
  EXPECT_EQ(MemoryState(base), win::kMemFree);
}

TEST_F(LibraryFolderTest, ShippedBrenmothExportsNothingButItsSymbolsAreFound) {
  const fs::path file = WindowsBuildFile("bin", "Brenmoth.asi");
  const FileFacts facts = ReadFacts(file);
  const win::Module module = LoadLibraryA(WindowsFormOf(file).c_str());
  ASSERT_NE(module, nullptr) << standin::LastLoadError();
  const auto text = std::find_if(facts.sections.begin(), facts.sections.end(),
                                 [](const SectionFacts& s) { return s.name == ".text"; });
  ASSERT_NE(text, facts.sections.end());
  // Makes sure the error checked below comes from the failed GetProcAddress call.
  SetLastError(win::kErrorSuccess);

  EXPECT_EQ(GetProcAddress(module, "DllMain"), nullptr);
  EXPECT_EQ(GetLastError(), win::kErrorProcNotFound);
  standin::SymbolInfo entry{};
  // The same name that GetProcAddress refuses is found here, which shows that the two lookups use
  // different tables.
  ASSERT_TRUE(standin::FindSymbol(module, "DllMain", &entry));
  const uint32_t textStart = standin::detail::AddressOf(module) + text->rva;
  // No section size is kept, so the next section's start serves as the end. This needs a section
  // listed after .text.
  const uint32_t textEnd = standin::detail::AddressOf(module) + std::next(text)->rva;
  EXPECT_GE(entry.address, textStart);
  EXPECT_LT(entry.address, textEnd);
  EXPECT_EQ(entry.size, 0u) << "a COFF symbol table records no sizes";
  standin::SymbolInfo missing{};
  // A made-up name must fail, so the success above can't come from a lookup that accepts
  // everything.
  EXPECT_FALSE(standin::FindSymbol(module, "NoSuchSymbolAnywhere", &missing));
}

}  // namespace
