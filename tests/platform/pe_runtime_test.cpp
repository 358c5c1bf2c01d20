// Code compiled by mingw-w64 running on the stand-in: exports and ordinal imports, relocation,
// the thread block and last error shared with our code, msvcrt's text-mode files, ftell, errno
// and exit lists, as Windows and msvcrt document them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/win_api.h"
#include "tests/platform/fixtures/fixture_values.h"
#include "tests/platform/platform_test_support.h"
#include "tests/platform/services.h"
#include "tests/platform/wine_differences.h"
#include "tests/test_case_name.h"
#if !defined(_WIN32)
#include "platform/standin/builtin_dlls.h"
#include "platform/standin/module_table.h"
#endif

namespace {

using test_support::PrintTo;

namespace fs = std::filesystem;
using namespace platform_test;

// The bytes of a file.
std::string FileBytes(const fs::path& path) {
  // Binary mode keeps CR LF as it is on disk, which is what the write tests compare. A file that
  // cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A test with pe_runtime.dll loaded from the windows preset's build.
class PeRuntime : public LibraryFolderTest {
 protected:
  // The DLL is put in place but not loaded, so a test can first prepare something, such as taking
  // the preferred base, and then call LoadRuntime.
  void SetUp() override {
    LibraryFolderTest::SetUp();
    runtimePath_ = Place(Build::Pe, "pe_runtime.dll", programFolder_, "pe_runtime.dll");
  }

  // Loads the fixture; null (and a failure) when it does not load.
  win::Module LoadRuntime() {
    // Export looks names up in `module_`, so a test has to call this before it.
    module_ = LoadLibraryA("pe_runtime");
    // An EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
    // function that returns one. Callers assert on the result themselves.
    EXPECT_NE(module_, nullptr) << WhyLoadFailed();
    return module_;
  }

  // An export of the fixture as a function pointer of the given type.
  template <typename Function>
  Function Export(const char* name) {
    // The cast checks nothing: `Function` must match the signature in pe_runtime.c, or the call
    // passes the wrong arguments.
    auto* found = reinterpret_cast<Function>(GetProcAddress(module_, name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  // A file in the test's current folder: its Linux path and the Windows path msvcrt is given.
  fs::path Scratch(const std::string& name) const { return currentFolder_ / name; }
  std::string WindowsPathOf(const fs::path& path) const { return WindowsFormOf(path); }

  // Kept so that the relocation test can read the preferred base from the file before it is
  // loaded.
  fs::path runtimePath_;
  win::Module module_ = nullptr;
};

// ---- Exports and imports -------------------------------------------------------------------

struct PeExportCase {
  const char* name;
  const char* symbol;  // a name, or an ordinal below 0x10000
  // As 0 stands for "not found", an export that is found has to answer something else.
  int expectedAnswer;  // 0: not found
};

// GetProcAddress takes a pointer value below 0x10000 as an ordinal, so Ordinal(3) is the bare
// number 3 in a pointer's type and must not be read as text.
const char* Ordinal(uintptr_t ordinal) {
  return reinterpret_cast<const char*>(ordinal);
}

class PeExportLookup : public LibraryFolderTest,
                       public testing::WithParamInterface<PeExportCase> {};

TEST_P(PeExportLookup, FindsWhatTheExportTableLists) {
  const PeExportCase& c = GetParam();
  Place(Build::Pe, "fixture_plain.dll", programFolder_, "pe_plain.dll");
  const win::Module module = LoadLibraryA("pe_plain");
  ASSERT_NE(module, nullptr) << WhyLoadFailed();
  // Cleared first, so that the code checked below must come from this lookup and not from an
  // earlier call.
  SetLastError(win::kErrorSuccess);

  const win::FarProc found = GetProcAddress(module, c.symbol);

  if (c.expectedAnswer == 0) {
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(GetLastError(), win::kErrorProcNotFound);
    return;
  }
  ASSERT_NE(found, nullptr);
  // Calling the function shows that the lookup gave the right export; a table read one entry off
  // would still give a non-null address.
  EXPECT_EQ(reinterpret_cast<int (*)()>(found)(), c.expectedAnswer);
}

// The DLL exports ordinal 1 without a name and FixturePlainAnswer as ordinal 3. That leaves 2 as a
// hole inside the table and 4 past its end, and both must fail like an unknown name. Export names,
// unlike DLL names, must match in case.
INSTANTIATE_TEST_SUITE_P(
    Exports, PeExportLookup,
    testing::Values(PeExportCase{"ByName", "FixturePlainAnswer", kPlainAnswer},
                    PeExportCase{"ByOrdinalOnly", Ordinal(1), kPlainOrdinalOneAnswer},
                    PeExportCase{"ByTheOrdinalOfANamedExport", Ordinal(3), kPlainAnswer},
                    PeExportCase{"GapInTheOrdinals", Ordinal(2), 0},
                    PeExportCase{"OrdinalBeyondTheTable", Ordinal(4), 0},
                    PeExportCase{"NameOfAnExportWithoutOne", "PlainOrdinalOne", 0},
                    PeExportCase{"NameInOtherCase", "fixtureplainanswer", 0},
                    PeExportCase{"FunctionItDoesNotExport", "DllMain", 0}),
    platform_test::CaseName());

// The stand-in's own ordinals, and where the stand-in puts an image whose base is taken.
#if !defined(_WIN32)
TEST_F(PeRuntime, ImportsByOrdinalReachTheFunctionsOfThoseOrdinals) {
  // pe_fixtures/*_ordinals.def name these ordinals.
  ASSERT_EQ(
      standin::detail::FindBuiltinExport(standin::detail::Kernel32Dll(), "SetLastError")->ordinal,
      30);
  // The .def files fix these numbers when the DLL is built. If the built-in tables were
  // renumbered, the fixture would call some other function with the wrong arguments, so the test
  // stops before it loads anything.
  ASSERT_EQ(standin::detail::FindBuiltinExport(standin::detail::MsvcrtDll(), "strlen")->ordinal,
            82);
  ASSERT_NE(LoadRuntime(), nullptr);
  const auto throughOrdinals =
      Export<int (*)(unsigned long, const char*)>("RuntimeThroughOrdinals");

  // One call uses both imports: OrdinalSetLastError stores 4242 and OrdinalStrlen counts the four
  // letters of "four".
  EXPECT_EQ(throughOrdinals(4242, "four"), 4);
  EXPECT_EQ(GetLastError(), 4242u);
}

TEST_F(PeRuntime, StoredAndComputedAddressesFollowTheImageWhenItMoves) {
  // Its preferred base, taken from the file's optional header (ImageBase at 0x34 past "PE\0\0").
  const std::string file = FileBytes(runtimePath_);
  // Makes sure there are bytes to read at 0x3C, where the file keeps the offset of its PE
  // signature.
  ASSERT_GT(file.size(), 0x200u);
  uint32_t peOffset = 0;
  uint32_t preferred = 0;
  std::memcpy(&peOffset, file.data() + 0x3C, 4);
  // The signature takes 4 bytes and the file header 20, so the optional header starts at 0x18.
  // ImageBase lies 0x1C into it, which gives 0x34.
  std::memcpy(&preferred, file.data() + peOffset + 0x34, 4);
  const AddressBlocker blocker(preferred);

  ASSERT_NE(LoadRuntime(), nullptr);

  const uint32_t base = standin::detail::AddressOf(module_);
  EXPECT_NE(base, preferred);
  // The code computes this address, while RuntimePointerToGlobal reads one stored in the data.
  // They agree if both were relocated by the same distance.
  void* global = Export<void* (*)()>("RuntimeGlobalAddress")();
  EXPECT_EQ(Export<void* (*)()>("RuntimePointerToGlobal")(), global);
  win::Module holder = nullptr;
  // Two addresses that were both left unrelocated would agree as well, so this asks which module
  // the address really lies in.
  EXPECT_TRUE(GetModuleHandleExA(win::kModuleFlagFromAddress | win::kModuleFlagUnchangedRefcount,
                                 static_cast<const char*>(global), &holder));
  EXPECT_EQ(holder, module_);
}
#endif

// ---- The thread block and the last error -------------------------------------------------

TEST_F(PeRuntime, LastErrorSetOnEitherSideIsSeenOnTheOther) {
  ASSERT_NE(LoadRuntime(), nullptr);
  const auto peSet = Export<void (*)(unsigned long)>("RuntimeSetLastError");
  const auto peGet = Export<unsigned long (*)()>("RuntimeGetLastError");
  const auto peInTeb = Export<unsigned long (*)()>("RuntimeLastErrorInTeb");

  SetLastError(win::kErrorModNotFound);
  EXPECT_EQ(peGet(), win::kErrorModNotFound);
  // RuntimeLastErrorInTeb reads the thread block directly, without an imported function, so the
  // code must really be stored at that offset and not just be returned by GetLastError.
  EXPECT_EQ(peInTeb(), win::kErrorModNotFound) << "kept at fs:[0x34], where Windows keeps it";

  // Now the other way round: the DLL sets the code through its import and the test reads it.
  peSet(win::kErrorProcNotFound);
  EXPECT_EQ(GetLastError(), win::kErrorProcNotFound);
}

TEST_F(PeRuntime, ThreadBlockIsReachableThroughFsInEveryThread) {
  ASSERT_NE(LoadRuntime(), nullptr);
  const auto tebSelf = Export<unsigned long (*)()>("RuntimeTebSelf");
  const auto idInTeb = Export<unsigned long (*)()>("RuntimeThreadIdInTeb");
  const auto peSet = Export<void (*)(unsigned long)>("RuntimeSetLastError");
  const auto peGet = Export<unsigned long (*)()>("RuntimeGetLastError");

  const unsigned long mainBlock = tebSelf();
  EXPECT_NE(mainBlock, 0u);
  // The DLL reads the id from memory in the thread block; it must equal what the service returns
  // for this thread.
  EXPECT_EQ(idInTeb(), services::kernel32::GetCurrentThreadId());
  unsigned long otherBlock = 0;
  // Starts at a value other than success, so that the check below cannot pass unless the other
  // thread really stored its code.
  unsigned long otherError = 99;
  // The codes are read between steps that call no other service: starting and joining a thread
  // call KERNEL32, which may set the caller's code.
  std::atomic<int> step{0};
  // `step` passes the turn: the other thread waits for 1, reads its block and code, then sets 2.
  // The first thread sets its own code before 1 and reads it back after 2, so the two codes exist
  // at the same time.
  std::thread other([&] {
    GetLastError();  // the thread's first use of the stand-in gives it its block
    // Spinning on the atomic calls no service, whereas a blocking wait might change the last error
    // under test.
    while (step.load() != 1) {
    }
    otherBlock = tebSelf();
    otherError = peGet();
    step.store(2);
  });
  peSet(11);
  step.store(1);
  while (step.load() != 2) {
  }
  // Read before the join, which may itself change this thread's code.
  const unsigned long keptByFirstThread = peGet();
  other.join();
  EXPECT_NE(otherBlock, 0u);
  EXPECT_NE(otherBlock, mainBlock);
  EXPECT_EQ(otherError, win::kErrorSuccess) << "each thread has its own last error";
  // The code 11 was set before the other thread read its own, so it must be neither seen there nor
  // lost here.
  EXPECT_EQ(keptByFirstThread, 11u);
}

// ---- msvcrt's files ------------------------------------------------------------------------

struct WriteCase {
  const char* name;
  const char* mode;
  const char* text;
  std::string expectedBytes;
};

class PeFileWrite : public PeRuntime, public testing::WithParamInterface<WriteCase> {};

TEST_P(PeFileWrite, PutsWhatTheModeSaysOnDisk) {
  const WriteCase& c = GetParam();
  ASSERT_NE(LoadRuntime(), nullptr);
  const fs::path path = Scratch("written.txt");
  // The old content separates the modes: "w" must drop it and "a" must keep it in front of the new
  // text.
  WriteFile(path, {'o', 'l', 'd', '\n'});

  // 0 means that the file was opened, written and closed. Closing matters, as buffered text may
  // not reach the disk until then.
  EXPECT_EQ(Export<int (*)(const char*, const char*, const char*)>("RuntimeWriteFile")(
                WindowsPathOf(path).c_str(), c.mode, c.text),
            0);

  EXPECT_EQ(FileBytes(path), c.expectedBytes);
}

// In text mode each LF gets a CR in front, even after an existing CR, so "a\r\n" becomes
// "a\r\r\n". Appending translates just the new text: the LF of "old\n" stays bare while "new\n"
// gains a CR.
INSTANTIATE_TEST_SUITE_P(
    Modes, PeFileWrite,
    testing::Values(WriteCase{"TextModeWritesLfAsCrLf", "w", "a\nb\n", "a\r\nb\r\n"},
                    WriteCase{"ExplicitTextMode", "wt", "a\n", "a\r\n"},
                    WriteCase{"BinaryModeKeepsLf", "wb", "a\nb\n", "a\nb\n"},
                    WriteCase{"CrLfInTheTextGetsAnotherCr", "w", "a\r\n", "a\r\r\n"},
                    WriteCase{"AppendAddsAtTheEnd", "a", "new\n", "old\nnew\r\n"},
                    WriteCase{"AppendWithReadingAddsAtTheEnd", "a+", "x", "old\nx"}),
    platform_test::CaseName());

struct ReadCase {
  const char* name;
  std::string bytesOnDisk;
  const char* mode;
  std::string expectedText;   // what fread gives
  std::string expectedLines;  // what fgets gives, each line followed by "|"
};

class PeFileRead : public PeRuntime, public testing::WithParamInterface<ReadCase> {};

TEST_P(PeFileRead, GivesWhatTheModeSaysToTheProgram) {
  const ReadCase& c = GetParam();
  ASSERT_NE(LoadRuntime(), nullptr);
  const fs::path path = Scratch("read.txt");
  WriteFile(path, std::vector<uint8_t>(c.bytesOnDisk.begin(), c.bytesOnDisk.end()));
  const std::string windowsPath = WindowsPathOf(path);
  // Reading can drop bytes but adds none, so the size on disk plus a margin is enough.
  std::vector<char> text(c.bytesOnDisk.size() + 16);
  // Each line gains a bar. At worst each byte is a line of its own, which doubles the size; the
  // margin leaves room for the terminating zero.
  std::vector<char> lines(2 * c.bytesOnDisk.size() + 64);

  const int got = Export<int (*)(const char*, const char*, char*, int)>("RuntimeReadFile")(
      windowsPath.c_str(), c.mode, text.data(), static_cast<int>(text.size()));
  // The file is opened anew, so fgets starts from the first byte whatever fread consumed.
  const int used = Export<int (*)(const char*, const char*, char*, int)>("RuntimeReadLines")(
      windowsPath.c_str(), c.mode, lines.data(), static_cast<int>(lines.size()));

  // A failed open gives -1, which would become a huge length in the cast below.
  ASSERT_GE(got, 0);
  EXPECT_EQ(std::string(text.data(), static_cast<size_t>(got)), c.expectedText);
  ASSERT_GE(used, 0);
  EXPECT_EQ(std::string(lines.data(), static_cast<size_t>(used)), c.expectedLines);
}

// A text whose CR LF straddles the 4096-byte stream buffer.
const std::string kLongLine = std::string(4095, 'x');

// In the long case the CR is byte 4095, the last of the first 4096, and the LF opens the next
// block, so the reader must look across the border to join them. The fixture's 256-byte line
// buffer takes 255 characters at a time: 16 pieces hold 4080 of the 4095, leaving 15 and the LF.
// The Ctrl-Z literals are split because the hex escape would otherwise take in the "cd" after it.
INSTANTIATE_TEST_SUITE_P(
    Modes, PeFileRead,
    testing::Values(
        ReadCase{"TextModeReadsCrLfAsLf", "a\r\nb\r\n", "r", "a\nb\n", "a\n|b\n|"},
        ReadCase{"BinaryModeKeepsCrLf", "a\r\nb\r\n", "rb", "a\r\nb\r\n", "a\r\n|b\r\n|"},
        ReadCase{"LoneCrStays", "a\rb\n", "r", "a\rb\n", "a\rb\n|"},
        ReadCase{"CrAtTheEndStays", "a\r", "r", "a\r", "a\r|"},
        ReadCase{"CtrlZEndsATextFile",
                 "ab\x1A"
                 "cd\n",
                 "r", "ab", "ab|"},
        ReadCase{"CtrlZIsDataInABinaryFile",
                 "ab\x1A"
                 "cd\n",
                 "rb",
                 "ab\x1A"
                 "cd\n",
                 "ab\x1A"
                 "cd\n|"},
        ReadCase{"CrLfAcrossTheStreamBuffer", kLongLine + "\r\ny", "r", kLongLine + "\ny",
                 std::string(255, 'x') + "|" + std::string(255, 'x') + "|" + std::string(255, 'x') +
                     "|" + std::string(255, 'x') + "|" + std::string(255, 'x') + "|" +
                     std::string(255, 'x') + "|" + std::string(255, 'x') + "|" +
                     std::string(255, 'x') + "|" + std::string(255, 'x') + "|" +
                     std::string(255, 'x') + "|" + std::string(255, 'x') + "|" +
                     std::string(255, 'x') + "|" + std::string(255, 'x') + "|" +
                     std::string(255, 'x') + "|" + std::string(255, 'x') + "|" +
                     std::string(255, 'x') + "|" + std::string(15, 'x') + "\n|y|"}),
    platform_test::CaseName());

struct TellCase {
  const char* name;
  const char* mode;
  const char* written;  // null: ftell right after fopen
  long expectedPosition;
};

class PeFileTell : public PeRuntime, public testing::WithParamInterface<TellCase> {};

TEST_P(PeFileTell, ReportsThePositionMsvcrtReports) {
  SKIP_WHERE_WINE_DIFFERS();
  const TellCase& c = GetParam();
  ASSERT_NE(LoadRuntime(), nullptr);
  const fs::path path = Scratch("ten.txt");
  // Ten bytes give the file a known length from which the expected positions are counted.
  WriteFile(path, std::vector<uint8_t>(10, 'x'));
  const std::string windowsPath = WindowsPathOf(path);

  // Both exports return -100 when the file does not open, which differs from the -1 of a failing
  // ftell and from the expected positions.
  const long position = c.written == nullptr
                            ? Export<long (*)(const char*, const char*)>("RuntimeTellAfterOpen")(
                                  windowsPath.c_str(), c.mode)
                            : Export<long (*)(const char*, const char*, const char*)>(
                                  "RuntimeTellAfterWrite")(windowsPath.c_str(), c.mode, c.written);

  EXPECT_EQ(position, c.expectedPosition);
}

// Writing "xy\n" after ten bytes ends at 10 + 4 = 14 in text mode, where the LF takes two bytes,
// and at 13 in binary mode. Mode "w" empties the file first, so "a\nb\n" ends at 6. A new append
// stream reports 0 because it moves to the end when it writes.
INSTANTIATE_TEST_SUITE_P(
    Streams, PeFileTell,
    testing::Values(TellCase{"FreshAppendStreamIsAtTheStart", "a", nullptr, 0},
                    TellCase{"FreshAppendAndReadStreamIsAtTheStart", "a+", nullptr, 0},
                    TellCase{"AppendStreamAfterAWriteIsAtTheEnd", "a", "xy\n", 14},
                    TellCase{"BinaryAppendAfterAWrite", "ab", "xy\n", 13},
                    TellCase{"FreshReadStreamIsAtTheStart", "r", nullptr, 0},
                    TellCase{"TextWriteCountsTheAddedCr", "w", "a\nb\n", 6}),
    platform_test::CaseName());

TEST_F(PeRuntime, ErrnoTellsWhyAFileDidNotOpen) {
  ASSERT_NE(LoadRuntime(), nullptr);
  const auto errnoOfOpening = Export<int (*)(const char*)>("RuntimeErrnoOfOpening");
  // A folder exists but cannot be opened as a file, which gives a reason other than a missing
  // name.
  fs::create_directories(Scratch("folder"));

  EXPECT_EQ(errnoOfOpening(WindowsPathOf(Scratch("missing.txt")).c_str()), 2);  // ENOENT
  EXPECT_EQ(errnoOfOpening(WindowsPathOf(Scratch("folder")).c_str()), 13);      // EACCES
}

TEST_F(PeRuntime, FileNamesMatchWhateverTheirCase) {
  ASSERT_NE(LoadRuntime(), nullptr);
  WriteFile(Scratch("Brenmoth.dat"), {'o', 'k'});
  std::vector<char> text(8);

  // The bare name is looked up in the current folder, where Scratch put the file in mixed case. A
  // case-sensitive file system would not find it without help.
  const int got = Export<int (*)(const char*, const char*, char*, int)>("RuntimeReadFile")(
      "BRENMOTH.DAT", "r", text.data(), static_cast<int>(text.size()));

  // A failed open returns -1. Turning that into length 0 makes the comparison fail cleanly instead
  // of asking for a huge string.
  EXPECT_EQ(std::string(text.data(), got > 0 ? static_cast<size_t>(got) : 0), "ok");
}

// ---- Exit lists ----------------------------------------------------------------------------

// msvcrt's exit list runs when msvcrt unloads: in the stand-in with the last PE image that uses
// it, as in a game whose own program does not use msvcrt. A Windows test program uses msvcrt
// itself and keeps it to its end, so these stay in the Linux build.
#if !defined(_WIN32)

int exitCalls = 0;

// Both counters live in the test program, so they can still be called while the DLL that
// registered them is being unloaded.
void CountExit() {
  ++exitCalls;
}

// Returns an int because _onexit takes functions of that type, while atexit takes functions that
// return nothing.
int CountOnexit() {
  ++exitCalls;
  return 0;
}

TEST_F(PeRuntime, AtexitFunctionsRunWhenTheDllUnloads) {
  exitCalls = 0;
  ASSERT_NE(LoadRuntime(), nullptr);
  ASSERT_EQ(Export<int (*)(void (*)())>("RuntimeRegisterAtexit")(&CountExit), 0);
  // Registering must not call the function, so the call counted below can be put down to the
  // unload.
  EXPECT_EQ(exitCalls, 0);

  ASSERT_TRUE(FreeLibrary(module_));

  EXPECT_EQ(exitCalls, 1);
}

TEST_F(PeRuntime, MsvcrtsExitListRunsWhenTheLastDllUsingMsvcrtUnloads) {
  exitCalls = 0;
  Place(Build::Pe, "fixture_plain.dll", programFolder_, "pe_plain.dll");
  // A second image that uses msvcrt keeps it loaded after pe_runtime.dll has gone.
  const win::Module other = LoadLibraryA("pe_plain");
  ASSERT_NE(other, nullptr) << WhyLoadFailed();
  ASSERT_NE(LoadRuntime(), nullptr);
  // The export goes through msvcrt's own _onexit, not the list that belongs to the DLL. It answers
  // 0 when _onexit returns the function it was given, its sign of success.
  ASSERT_EQ(Export<int (*)(int (*)())>("RuntimeRegisterWithMsvcrt")(&CountOnexit), 0);

  // Unlike the atexit case above, unloading the DLL that registered the function is not enough to
  // run it; the list waits for msvcrt itself.
  ASSERT_TRUE(FreeLibrary(module_));
  EXPECT_EQ(exitCalls, 0) << "pe_plain.dll still holds msvcrt";
  // The last user of msvcrt goes, so its list runs now, and the function must be called exactly
  // once.
  ASSERT_TRUE(FreeLibrary(other));
  EXPECT_EQ(exitCalls, 1);
}
#endif

}  // namespace
