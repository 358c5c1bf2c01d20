// A PE file that cannot load fails LoadLibrary with a clear reason and leaves nothing behind:
// no mapping, no module, the last error Windows would give.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/standin/standin.h"
#include "platform/win_api.h"
#include "tests/platform/pe_test_images.h"
#include "tests/platform/platform_test_support.h"
#include "tests/test_case_name.h"

namespace {

using test_support::PrintTo;

using platform_test::LibraryFolderTest;
using namespace platform_test;

// Expected when an import by number is missing; a missing name gives kErrorProcNotFound instead.
constexpr win::Dword kErrorInvalidOrdinal = 182;

// A broken file: how to break the small DLL, and what the load must answer.
struct BadFileCase {
  const char* name;
  // Each of the three hooks may be left empty, and BadFile then skips that stage.
  std::function<void(SmallDllOptions&)> options;     // changes to the DLL before it is built
  std::function<void(PeLayout&)> layout;             // changes to its layout before the bytes
  std::function<void(std::vector<uint8_t>&)> bytes;  // changes to the file bytes
  win::Dword expectedError;
  // Matched as a substring, so a case can pin the telling part, numbers included, without the
  // whole sentence.
  const char* expectedReason;  // a part of LastLoadError's message
};

// The bytes of a case's file.
std::vector<uint8_t> BadFile(const BadFileCase& c) {
  // The hooks run in the order in which the file comes into being. A fault put into the layout is
  // carried into the file by BuildPe. Fields that BuildPe works out itself, such as the size of
  // image and the section addresses, can only be broken afterwards in the finished bytes.
  SmallDllOptions options;
  // An empty std::function throws when called, hence the test before each hook.
  if (c.options) c.options(options);
  SmallDll dll = MakeSmallDll(options);
  if (c.layout) c.layout(dll.layout);
  std::vector<uint8_t> file = BuildPe(dll.layout);
  if (c.bytes) c.bytes(file);
  return file;
}

// field is the offset inside one 40-byte section header. Section 1 with field 12, its RVA, gives
// 0x138 + 40 + 12 = 0x16C in the file.
void PokeSection(std::vector<uint8_t>& file, int section, uint32_t field, uint32_t value) {
  Poke32(file, kSectionTableOffset + kSectionHeaderSize * section + field, value);
}

// Stores the low byte first, as PE fields require: 0x020B becomes 0B 02. The offset is not
// checked, so both bytes must lie inside the file.
void Poke16(std::vector<uint8_t>& file, uint32_t offset, uint16_t value) {
  file[offset] = static_cast<uint8_t>(value);
  file[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// The parameter comes in through WithParamInterface because LibraryFolderTest is already a test
// fixture. The TEST_F cases further down use that fixture directly and need no parameter.
class BadPeFile : public LibraryFolderTest, public testing::WithParamInterface<BadFileCase> {};

TEST_P(BadPeFile, FailsWithItsReasonAndLeavesNothingBehind) {
  const BadFileCase& c = GetParam();
  const std::string path = WriteFile(programFolder_ / "bad.dll", BadFile(c));
  // Taken before the load, so that the comparison at the end shows exactly what the failed load
  // added or removed.
  const std::vector<win::Module> modulesBefore = ListModules();
  // Clears the code left by earlier calls; otherwise a stale error could pass for the one this
  // load has to set.
  SetLastError(win::kErrorSuccess);

  // The name has no extension; LoadLibrary adds ".dll", which leads to the bad.dll written above.
  const win::Module module = LoadLibraryA("bad");

  // These checks are EXPECT rather than ASSERT, so one run reports every trace that a faulty load
  // leaves.
  EXPECT_EQ(module, nullptr);
  EXPECT_EQ(GetLastError(), c.expectedError);
  EXPECT_NE(standin::LastLoadError().find(c.expectedReason), std::string::npos)
      << standin::LastLoadError();
  EXPECT_NE(standin::LastLoadError().find("bad.dll"), std::string::npos)
      << "the message names the file: " << standin::LastLoadError();
  // Comparing whole lists also catches a module that was left behind under some other name.
  EXPECT_EQ(ListModules(), modulesBefore);
  EXPECT_EQ(standin::FindModule("bad.dll"), nullptr);
  // No case changes the image base, so the default layout's base is the address each of these
  // images asks for.
  EXPECT_EQ(MemoryState(SmallDll().layout.imageBase), win::kMemFree)
      << "nothing stays mapped where the image wanted to be";
}

// The sizes and addresses follow from the builder's fixed layout. 0x30 is 48 bytes, less than the
// 64-byte DOS header. 0x80 cuts the optional header, which runs from 0x58 to 0x138. 0x300 is 768
// bytes and ends halfway through section 0, whose bytes fill 0x200 to 0x400. An image size of
// 0x3000 still holds sections 0 and 1, but section 2 starts right at 0x3000. For the overlap,
// section 1 moves to RVA 0x1000, where section 0 already lies.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadPeFile,
    testing::Values(BadFileCase{"TruncatedInsideTheDosHeader",
                                {},
                                {},
                                [](auto& file) { file.resize(0x30); },
                                win::kErrorBadExeFormat,
                                "too short for the 64-byte DOS header"},
                    BadFileCase{"TruncatedInsideThePeHeaders",
                                {},
                                {},
                                [](auto& file) { file.resize(0x80); },
                                win::kErrorBadExeFormat,
                                "the file ends inside its PE headers"},
                    BadFileCase{"TruncatedInsideASection",
                                {},
                                {},
                                [](auto& file) { file.resize(0x300); },
                                win::kErrorBadExeFormat,
                                "lie past the end of the 768-byte file"},
                    BadFileCase{"NoPeSignature",
                                {},
                                {},
                                [](auto& file) { file[kPeHeaderOffset] = 'X'; },
                                win::kErrorBadExeFormat,
                                "no \"PE\" signature"},
                    BadFileCase{"MachineTypeOfX64",
                                {},
                                [](PeLayout& layout) { layout.machine = 0x8664; },
                                {},
                                win::kErrorBadExeFormat,
                                "machine type 0x8664 is not i386"},
                    BadFileCase{"SixtyFourBitOptionalHeader",
                                {},
                                {},
                                [](auto& file) { Poke16(file, kOptionalMagicOffset, 0x020B); },
                                win::kErrorBadExeFormat,
                                "64-bit (PE32+)"},
                    BadFileCase{"ProgramRatherThanDll",
                                {},
                                [](PeLayout& layout) { layout.characteristics &= ~0x2000; },
                                {},
                                win::kErrorBadExeFormat,
                                "not a DLL"},
                    BadFileCase{"SectionOutsideTheImage",
                                {},
                                {},
                                [](auto& file) { Poke32(file, kSizeOfImageOffset, 0x3000); },
                                win::kErrorBadExeFormat,
                                "lies outside the 0x3000-byte image"},
                    BadFileCase{"OverlappingSections",
                                {},
                                {},
                                [](auto& file) { PokeSection(file, 1, 12, SectionRva(0)); },
                                win::kErrorBadExeFormat,
                                "overlaps section \".text\""},
                    BadFileCase{"AbsurdImageSize",
                                {},
                                {},
                                [](auto& file) { Poke32(file, kSizeOfImageOffset, 0x7FFF0000); },
                                win::kErrorBadExeFormat,
                                "image size 0x7fff0000 is not between"},
                    BadFileCase{"EntryPointOutsideTheImage",
                                {},
                                [](PeLayout& layout) { layout.entryRva = 0x900000; },
                                {},
                                win::kErrorBadExeFormat,
                                "the entry point 0x900000 lies outside"},
                    BadFileCase{"RelocationOutsideTheImage",
                                {},
                                [](PeLayout& layout) {
                                  // RelocationSection builds a well-formed block for page 0x7F000,
                                  // so only the address it points at is wrong.
                                  layout.sections[kRelocSection] = RelocationSection({0x7F000});
                                },
                                {},
                                win::kErrorBadExeFormat,
                                "base relocation at 0x7f000 lies outside the image"},
                    BadFileCase{"RelocationOfAnotherProcessor",
                                {},
                                [](PeLayout& layout) {
                                  // A block starts with its page and its size, four bytes each, so
                                  // byte 8 is the low half of the first entry and byte 9 the high
                                  // half.
                                  auto& bytes = layout.sections[kRelocSection].bytes;
                                  // The type sits in the top four bits of the entry. The low four
                                  // bits of this byte belong to the offset within the page and are
                                  // kept, so that the type is the only fault.
                                  bytes[9] =
                                      static_cast<uint8_t>(0xA0 | (bytes[9] & 0x0F));  // type 10
                                },
                                {},
                                win::kErrorBadExeFormat,
                                "has type 10, not one an i386 image uses"},
                    BadFileCase{"ImportedDllNameOutsideTheImage",
                                {},
                                [](PeLayout& layout) {
                                  // Offset 12 of the first import descriptor holds the RVA of the
                                  // DLL's name.
                                  Poke32(layout.sections[kImportSection].bytes, 12, 0x100000);
                                },
                                {},
                                win::kErrorBadExeFormat,
                                "has its name at 0x100000, outside the image"},
                    BadFileCase{"ImportTableOutsideTheImage",
                                {},
                                [](PeLayout& layout) {
                                  // Offset 16 of the first descriptor holds the RVA of the address
                                  // table. The lookup table and the name stay intact, so the load
                                  // has to check this field by itself.
                                  Poke32(layout.sections[kImportSection].bytes, 16, 0x100000);
                                },
                                {},
                                win::kErrorBadExeFormat,
                                "runs outside the image"},
                    BadFileCase{"ImportDirectoryOutsideTheImage",
                                {},
                                [](PeLayout& layout) { layout.directories[1][0] = 0x100000; },
                                {},
                                win::kErrorBadExeFormat,
                                "the import directory (0x100000"},
                    BadFileCase{"FunctionKernel32DoesNotProvide",
                                [](SmallDllOptions& o) {
                                  o.imports = {{"KERNEL32.dll", "CreateFileA"}};
                                },
                                {},
                                {},
                                win::kErrorProcNotFound,
                                "KERNEL32.dll!CreateFileA"},
                    BadFileCase{"OrdinalMsvcrtDoesNotHave",
                                [](SmallDllOptions& o) {
                                  // An empty function name makes ImportSection write an import by
                                  // ordinal, here 0x80000000 | 999 = 0x800003E7. The message shows
                                  // such an import as "#999".
                                  o.imports = {{"msvcrt.dll", "", 999}};
                                },
                                {},
                                {},
                                kErrorInvalidOrdinal,
                                "msvcrt.dll!#999"},
                    BadFileCase{"DllTheStandInDoesNotProvide",
                                [](SmallDllOptions& o) {
                                  // Here the DLL itself is unknown, so the error is about the
                                  // module although the message still names the function.
                                  o.imports = {{"USER32.dll", "MessageBoxA"}};
                                },
                                {},
                                {},
                                win::kErrorModNotFound,
                                "USER32.dll!MessageBoxA"},
                    BadFileCase{"EveryMissingImportIsNamed",
                                [](SmallDllOptions& o) {
                                  // GetLastError stands between two missing functions and can be
                                  // resolved. The expected text joins its neighbours directly,
                                  // which proves that the search goes on after the first miss and
                                  // that only misses are listed.
                                  o.imports = {{"KERNEL32.dll", "CreateFileA"},
                                               {"KERNEL32.dll", "GetLastError"},
                                               {"msvcrt.dll", "_wfopen"}};
                                },
                                {},
                                {},
                                win::kErrorProcNotFound,
                                "KERNEL32.dll!CreateFileA, msvcrt.dll!_wfopen"},
                    BadFileCase{"TlsCallbackOutsideTheImage",
                                [](SmallDllOptions& o) { o.tls = true; },
                                [](PeLayout& layout) {
                                  // The callback list of the TLS data starts at 0x60 of the data
                                  // section. Its entries are virtual addresses, not RVAs, so the
                                  // image base is added: 0x30000000 + 0x900000 = 0x30900000, the
                                  // number in the message.
                                  Poke32(layout.sections[kDataSection].bytes, 0x60,
                                         layout.imageBase + 0x900000);
                                },
                                {},
                                win::kErrorBadExeFormat,
                                "TLS callback 0 at 0x30900000 lies outside"}),
    platform_test::CaseName());

TEST_F(LibraryFolderTest, ImageWithoutRelocationsFailsWhenItsBaseIsTaken) {
  SmallDllOptions options;
  // Without relocations the image can run only at its preferred base, as there is no list of the
  // addresses to adjust.
  options.relocations = false;
  const SmallDll dll = MakeSmallDll(options);
  const std::string path = WriteFile(programFolder_ / "fixed.dll", BuildPe(dll.layout));
  // Has to exist before the load and stay until it is over. As a named local it lives to the end
  // of the test, while an unnamed temporary would be gone after its own statement.
  const AddressBlocker blocker(dll.layout.imageBase);
  SetLastError(win::kErrorSuccess);

  EXPECT_EQ(LoadLibraryA("fixed"), nullptr);

  // The file itself is well formed, so the error is about the address and not about the format.
  EXPECT_EQ(GetLastError(), win::kErrorInvalidAddress);
  EXPECT_NE(standin::LastLoadError().find("is taken and it has no base relocations"),
            std::string::npos)
      << standin::LastLoadError();
  EXPECT_EQ(standin::FindModule("fixed.dll"), nullptr);
}

TEST_F(LibraryFolderTest, EntryRefusalUnmapsTheImage) {
  SmallDllOptions options;
  // A DLL entry point that returns 0 on process attach refuses the load.
  options.entryResult = 0;
  const SmallDll dll = MakeSmallDll(options);
  WriteFile(programFolder_ / "refusing.dll", BuildPe(dll.layout));
  SetLastError(win::kErrorSuccess);

  EXPECT_EQ(LoadLibraryA("refusing"), nullptr);

  EXPECT_EQ(GetLastError(), win::kErrorDllInitFailed);
  EXPECT_NE(standin::LastLoadError().find("refused process attach"), std::string::npos);
  // The entry point can run only once the image is mapped, so this failure comes late and the
  // mapping has to be undone.
  EXPECT_EQ(MemoryState(dll.layout.imageBase), win::kMemFree);
}

TEST_F(LibraryFolderTest, SuccessfulLoadLeavesNoReason) {
  // Two bytes are too few for a DOS header, so this load fails and leaves a reason for the later
  // one to clear.
  WriteFile(programFolder_ / "bad.dll", std::vector<uint8_t>{'M', 'Z'});
  ASSERT_EQ(LoadLibraryA("bad"), nullptr);
  // Guards the premise: if no reason had been recorded, the last check would pass without proving
  // anything.
  ASSERT_FALSE(standin::LastLoadError().empty());
  WriteFile(programFolder_ / "good.dll", BuildPe(MakeSmallDll().layout));

  ASSERT_NE(LoadLibraryA("good"), nullptr);

  EXPECT_EQ(standin::LastLoadError(), "");
}

}  // namespace
