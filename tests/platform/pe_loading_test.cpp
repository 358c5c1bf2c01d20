// How a PE image is mapped and bound: its base, base relocations, imports, page protections,
// TLS callbacks and static TLS, as Windows does them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/win_api.h"
#include "tests/platform/pe_test_images.h"
#include "tests/platform/platform_test_support.h"
#include "tests/platform/services.h"
#include "tests/platform/wine_differences.h"
#include "tests/test_case_name.h"
#if !defined(_WIN32)
#include "platform/standin/builtin_dlls.h"
#include "platform/standin/module_table.h"
#include "platform/standin/standin.h"
#endif

namespace {

using test_support::PrintTo;

using platform_test::LibraryFolderTest;
using namespace platform_test;

// A 32-bit word of this process's memory.
uint32_t WordAt(uint32_t address) {
  uint32_t value = 0;
  // Copying the bytes makes no demand on alignment or on the type stored there. The address must
  // be mapped, as nothing checks it.
  std::memcpy(&value, AddressPointer(address), sizeof value);
  return value;
}

// A pointer of this 32-bit process as a number.
uint32_t AddressOf(const void* pointer) {
  // The cast down to 32 bits loses nothing because a pointer of this process is 32 bits wide.
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

// The address of a module (handle) plus an RVA.
uint32_t At(win::Module module, uint32_t rva) {
  // A module handle is the image's base address, so a base of 0x10000000 and an RVA of 0x1000 give
  // 0x10001000.
  return AddressOf(module) + rva;
}

// The calling thread's environment block, read through FS as PE code reads it.
const uint8_t* TebThroughFs() {
  uint32_t self = 0;
  // FS selects a different block in each thread, so the result belongs to the thread that runs
  // this line. The word at 0x18 is the block's plain address, which ordinary pointers can then use
  // without the segment.
  asm volatile("movl %%fs:0x18, %0" : "=r"(self));
  return static_cast<const uint8_t*>(AddressPointer(self));
}

// The tests share one pattern: describe an image with MakeSmallDll, change its layout or options
// if needed, load it, then compare memory at the RVAs the SmallDll reports with what Windows would
// leave there.
class PeLoading : public LibraryFolderTest {
 protected:
  // Writes a small DLL into the program folder and loads it.
  win::Module Load(const SmallDll& dll, const std::string& name = "small") {
    // The file gets the extension but LoadLibraryA is given the bare name, so "small" must lead
    // the loader to small.dll in the program folder. The file is built from `dll.layout` here, so
    // changes to the layout have to come before this call.
    WriteFile(programFolder_ / (name + ".dll"), BuildPe(dll.layout));
    return LoadLibraryA(name.c_str());
  }

  // Loads a small DLL with static TLS data; the TLS index its image was given, through `index`.
  win::Module LoadWithTls(uint32_t* index) {
    SmallDllOptions options;
    // With this option the image carries TLS data and a word at `tlsIndexRva`, which the loader
    // fills in. That is why the index can be read only after the load.
    options.tls = true;
    const SmallDll dll = MakeSmallDll(options);
    const win::Module module = Load(dll);
    *index = module == nullptr ? 0 : WordAt(At(module, dll.tlsIndexRva));
    // After a failed load the index is 0, which is also a valid index, so callers test the module
    // before they use it.
    return module;
  }
};

TEST_F(PeLoading, SitsAtItsPreferredBaseWhenItIsFree) {
  // Nothing takes the preferred base here, so the addresses stored in the file are already right
  // and need no relocation.
  const SmallDll dll = MakeSmallDll();

  const win::Module module = Load(dll);

  ASSERT_NE(module, nullptr) << WhyLoadFailed();
  EXPECT_EQ(AddressOf(module), dll.layout.imageBase);
  // The getter is machine code inside the image that returns the address of the data as an
  // immediate value. The data's first word holds that same address, so code and data are checked
  // separately.
  const auto getter = reinterpret_cast<uint32_t (*)()>(At(module, dll.getterRva));
  EXPECT_EQ(getter(), At(module, dll.dataRva));
  EXPECT_EQ(WordAt(At(module, dll.dataRva)), At(module, dll.dataRva));
}

TEST_F(PeLoading, MovesElsewhereWithItsAddressesRelocatedWhenItsBaseIsTaken) {
  const SmallDll dll = MakeSmallDll();
  // The base has to be taken before the load and stay taken until it is over. The blocker lives to
  // the end of the test.
  const AddressBlocker blocker(dll.layout.imageBase);

  const win::Module module = Load(dll);

  ASSERT_NE(module, nullptr) << WhyLoadFailed();
  // Without this check the test could pass with the image at its preferred base, where no
  // relocation is needed.
  EXPECT_NE(AddressOf(module), dll.layout.imageBase);
  // The code's immediate address and the data's stored address both follow the image.
  const auto getter = reinterpret_cast<uint32_t (*)()>(At(module, dll.getterRva));
  EXPECT_EQ(getter(), At(module, dll.dataRva));
  EXPECT_EQ(WordAt(At(module, dll.dataRva)), At(module, dll.dataRva));
}

// ---- Imports ---------------------------------------------------------------------------

// Binding to the stand-in's own implementations, by its own ordinals.
#if !defined(_WIN32)

struct ImportCase {
  const char* name;
  // Either a DLL and an export name, or a DLL, an empty name and an ordinal.
  PeImport import;
  const void* expected;  // the function (or variable) the slot must hold
};

// The ordinal our built-in DLL gives an export.
uint16_t OrdinalOf(const standin::detail::BuiltinDll& dll, const char* name) {
  // The lookup's result is used unchecked, so `name` must be an export of `dll`.
  return standin::detail::FindBuiltinExport(dll, name)->ordinal;
}

class ImportBinding : public PeLoading, public testing::WithParamInterface<ImportCase> {};

TEST_P(ImportBinding, FillsTheSlotWithOurImplementation) {
  const ImportCase& c = GetParam();
  SmallDllOptions options;
  // With a single import, its slot is the first entry of `slotRvas`.
  options.imports = {c.import};
  const SmallDll dll = MakeSmallDll(options);

  const win::Module module = Load(dll);

  ASSERT_NE(module, nullptr) << WhyLoadFailed();
  // Binding replaces the slot's content with the address of the import, so comparing addresses
  // shows which implementation was chosen without calling it.
  EXPECT_EQ(WordAt(At(module, dll.slotRvas[0])), AddressOf(c.expected));
}

// Each case varies one thing: name or ordinal, the case of the DLL name, a missing extension,
// function or variable. For the variables `_iob` and `__mb_cur_max` the slot holds the address of
// the variable, not its value.
INSTANTIATE_TEST_SUITE_P(
    Imports, ImportBinding,
    testing::Values(
        ImportCase{"Kernel32ByName",
                   {"KERNEL32.dll", "GetLastError"},
                   reinterpret_cast<const void*>(&::GetLastError)},
        ImportCase{"Kernel32ByOrdinal",
                   {"KERNEL32.dll", "", OrdinalOf(standin::detail::Kernel32Dll(), "SetLastError")},
                   reinterpret_cast<const void*>(&::SetLastError)},
        ImportCase{"Kernel32NameInAnyCase",
                   {"kernel32.DLL", "VirtualProtect"},
                   reinterpret_cast<const void*>(&::VirtualProtect)},
        ImportCase{"Kernel32NameWithoutExtension",
                   {"KERNEL32", "TlsAlloc"},
                   reinterpret_cast<const void*>(&standin::kernel32::TlsAlloc)},
        ImportCase{"Kernel32Enumeration",
                   {"KERNEL32.dll", "K32EnumProcessModules"},
                   reinterpret_cast<const void*>(&standin::detail::KernelEnumProcessModules)},
        ImportCase{"MsvcrtByName",
                   {"msvcrt.dll", "strlen"},
                   reinterpret_cast<const void*>(&standin::msvcrt::strlen)},
        ImportCase{"MsvcrtByOrdinal",
                   {"MSVCRT.DLL", "", OrdinalOf(standin::detail::MsvcrtDll(), "fopen")},
                   reinterpret_cast<const void*>(&standin::msvcrt::fopen)},
        ImportCase{"MsvcrtStreamArray",
                   {"msvcrt.dll", "_iob"},
                   static_cast<const void*>(standin::msvcrt::iob)},
        ImportCase{"MsvcrtCharacterWidth",
                   {"msvcrt.dll", "__mb_cur_max"},
                   static_cast<const void*>(&standin::msvcrt::mbCurMax)}),
    platform_test::CaseName());

TEST_F(PeLoading, ImportOfASwitchedOffSystemExportFailsTheLoad) {
  // Imports are bound during the load, so the export must be switched off first. The
  // Kernel32Enumeration case above binds this same import while it is on, so the refusal here
  // comes from the switch.
  standin::SetSystemExportEnabled("K32EnumProcessModules", false);
  SmallDllOptions options;
  options.imports = {{"KERNEL32.dll", "K32EnumProcessModules"}};

  EXPECT_EQ(Load(MakeSmallDll(options)), nullptr);

  EXPECT_EQ(GetLastError(), win::kErrorProcNotFound);
  // The explanation must name both the DLL and the export, joined by an exclamation mark.
  EXPECT_NE(WhyLoadFailed().find("KERNEL32.dll!K32EnumProcessModules"), std::string::npos);
}

TEST(BuiltinDlls, NoTwoExportsShareANameOrAnOrdinal) {
  for (const auto* dll : {&standin::detail::Kernel32Dll(), &standin::detail::MsvcrtDll()}) {
    for (size_t i = 0; i < dll->exports.size(); ++i) {
      // Starting at i + 1 compares each pair once and no export with itself: three exports give
      // (0,1), (0,2) and (1,2). Exports of different DLLs are not compared, so both DLLs may use
      // the same ordinal.
      for (size_t j = i + 1; j < dll->exports.size(); ++j) {
        // The names are C strings, so their text is compared; two equal names could sit at
        // different addresses.
        EXPECT_STRNE(dll->exports[i].name, dll->exports[j].name) << dll->fileName;
        EXPECT_NE(dll->exports[i].ordinal, dll->exports[j].ordinal)
            << dll->fileName << " " << dll->exports[i].name << " " << dll->exports[j].name;
      }
    }
  }
}

#endif

// ---- Page protections --------------------------------------------------------------------

struct PageCase {
  const char* name;
  int section;  // -1: the headers; 99: the last (untouched writable) section
  win::Dword expectedProtect;
};

class ImagePages : public PeLoading, public testing::WithParamInterface<PageCase> {};

TEST_P(ImagePages, AreProtectedAsWindowsProtectsAnImage) {
  SKIP_WHERE_WINE_DIFFERS();
  const PageCase& c = GetParam();
  const SmallDll dll = MakeSmallDll();
  const win::Module module = Load(dll);
  ASSERT_NE(module, nullptr) << WhyLoadFailed();
  // -1 selects RVA 0, where the headers lie, and 99 the section nothing writes to. Other values
  // are section indexes.
  const uint32_t rva = c.section < 0     ? 0
                       : c.section == 99 ? dll.untouchedRva
                                         : SectionRva(c.section);
  win::MemoryBasicInformation info{};

  // VirtualQuery returns the number of bytes it filled in, 0 on failure, so equality means that
  // `info` is complete.
  ASSERT_EQ(VirtualQuery(AddressPointer(At(module, rva)), &info, sizeof info), sizeof info);

  EXPECT_EQ(info.protect, c.expectedProtect);
  // The base and the allocation protection describe the whole image, so they are the same in each
  // case, whatever the page's own protection is.
  EXPECT_EQ(info.allocationBase, module);
  EXPECT_EQ(info.allocationProtect, win::kPageExecuteWriteCopy);
  EXPECT_EQ(info.type, win::kMemImage);
  EXPECT_EQ(info.state, win::kMemCommit);
}

// Writable pages tell whether the loader wrote to them: untouched ones still read as
// copy-on-write, while filling the import slots has made their page private and read-write. The
// data case relies on the preferred base being free, since relocating would write to that page as
// well.
INSTANTIATE_TEST_SUITE_P(
    Sections, ImagePages,
    testing::Values(PageCase{"HeadersReadOnly", -1, win::kPageReadOnly},
                    PageCase{"CodeExecuteRead", kTextSection, win::kPageExecuteRead},
                    PageCase{"RelocationsReadOnly", kRelocSection, win::kPageReadOnly},
                    PageCase{"UnwrittenDataCopyOnWrite", 99, win::kPageWriteCopy},
                    PageCase{"DataNotRelocatedAtThePreferredBaseStaysShared", kDataSection,
                             win::kPageWriteCopy},
                    PageCase{"ImportSlotsWrittenByTheLoaderArePrivate", kImportSection,
                             win::kPageReadWrite}),
    platform_test::CaseName());

// An image whose sections all carry the write flag, as some game programs are laid out: every
// page is copy-on-write until written, code too.
struct WritableSectionCase {
  const char* name;
  int section;
  win::Dword expectedProtect;
};

class WritableSections : public PeLoading,
                         public testing::WithParamInterface<WritableSectionCase> {};

TEST_P(WritableSections, ReadAsCopyOnWriteUntilWritten) {
  const WritableSectionCase& c = GetParam();
  SmallDll dll = MakeSmallDll();
  // The flag is added to those already set, so the code section stays executable and readable.
  // This must precede Load, which builds the file from the layout.
  for (PeSection& section : dll.layout.sections) section.characteristics |= 0x80000000;
  const win::Module module = Load(dll, "writable");
  ASSERT_NE(module, nullptr) << WhyLoadFailed();
  win::MemoryBasicInformation info{};

  ASSERT_EQ(VirtualQuery(AddressPointer(At(module, SectionRva(c.section))), &info, sizeof info),
            sizeof info);

  EXPECT_EQ(info.protect, c.expectedProtect);
  EXPECT_EQ(info.type, win::kMemImage);
}

// The same two sections read as execute-read and read-only in ImagePages, so the added write flag
// accounts for the difference.
INSTANTIATE_TEST_SUITE_P(Sections, WritableSections,
                         testing::Values(WritableSectionCase{"CodeExecuteWriteCopy", kTextSection,
                                                             win::kPageExecuteWriteCopy},
                                         WritableSectionCase{"RelocationsWriteCopy", kRelocSection,
                                                             win::kPageWriteCopy}),
                         platform_test::CaseName());

TEST_F(PeLoading, DataRelocatedByTheLoaderIsPrivate) {
  SKIP_WHERE_WINE_DIFFERS();
  const SmallDll dll = MakeSmallDll();
  // With the base taken, the loader must rewrite the address stored in the data. That write turns
  // the page from copy-on-write, as ImagePages finds it, into a private one.
  const AddressBlocker blocker(dll.layout.imageBase);
  const win::Module module = Load(dll);
  ASSERT_NE(module, nullptr) << WhyLoadFailed();
  win::MemoryBasicInformation info{};

  ASSERT_EQ(VirtualQuery(AddressPointer(At(module, dll.dataRva)), &info, sizeof info), sizeof info);

  EXPECT_EQ(info.protect, win::kPageReadWrite);
}

TEST_F(PeLoading, CopyOnWritePageWrittenByTheModuleBecomesPrivate) {
  SKIP_WHERE_WINE_DIFFERS();
  const SmallDll dll = MakeSmallDll();
  const win::Module module = Load(dll);
  ASSERT_NE(module, nullptr) << WhyLoadFailed();
  *static_cast<volatile uint8_t*>(AddressPointer(At(module, dll.untouchedRva))) = 1;
  // The query comes after the write above. The same page reads as copy-on-write in the
  // UnwrittenDataCopyOnWrite case; the first write gives the process its own copy.
  win::MemoryBasicInformation info{};

  ASSERT_EQ(VirtualQuery(AddressPointer(At(module, dll.untouchedRva)), &info, sizeof info),
            sizeof info);

  EXPECT_EQ(info.protect, win::kPageReadWrite);
}

// The stand-in's record of host writes.
#if !defined(_WIN32)
TEST_F(PeLoading, ImageOwnWritesAreNotHostWrites) {
  const SmallDll dll = MakeSmallDll();
  const win::Module module = Load(dll);
  ASSERT_NE(module, nullptr) << WhyLoadFailed();
  // Cleared after the load, so that the final check sees just the write made below.
  standin::ClearRecords();
  // A padding byte between the code's functions.
  void* page = AddressPointer(At(module, SectionRva(kTextSection) + 0x30));
  win::Dword previous = 0;

  // Code pages are not writable, so the write below would fault without this. Four bytes are asked
  // for, but protection changes by whole pages.
  ASSERT_TRUE(VirtualProtect(page, 4, win::kPageExecuteReadWrite, &previous));
  *static_cast<volatile uint8_t*>(page) = 0x90;
  // `previous` is passed by value as the new protection and by address to receive the old one, so
  // it is read before it is overwritten.
  ASSERT_TRUE(VirtualProtect(page, 4, previous, &previous));

  EXPECT_TRUE(standin::HostWrites().empty());
}
#endif

TEST_F(PeLoading, FreeLibraryUnmapsAndForgetsEveryPage) {
  SKIP_WHERE_WINE_DIFFERS();
  const SmallDll dll = MakeSmallDll();
  const win::Module module = Load(dll);
  ASSERT_NE(module, nullptr);

  ASSERT_TRUE(FreeLibrary(module));

  // The handle is now just a number for working out where the sections were. The list of sections
  // comes from the layout, which outlives the image.
  for (int section = 0; section < static_cast<int>(dll.layout.sections.size()); ++section) {
    EXPECT_EQ(MemoryState(At(module, SectionRva(section))), win::kMemFree) << section;
#if !defined(_WIN32)
    EXPECT_EQ(MapsPermissions(At(module, SectionRva(section))), "") << section;
#endif
  }
}

// ---- The module among the others -----------------------------------------------------------

TEST_F(PeLoading, JoinsTheModuleListAndAnswersForItself) {
  const std::vector<win::Module> before = ListModules();
  const SmallDll dll = MakeSmallDll();

  const win::Module module = Load(dll, "Listed");

  ASSERT_NE(module, nullptr);
  // The vectors are compared in order, so the new module must come last and the earlier ones must
  // keep their places.
  std::vector<win::Module> expected = before;
  expected.push_back(module);
  EXPECT_EQ(ListModules(), expected);
  char path[512] = {};
  GetModuleFileNameA(module, path, sizeof path);
  EXPECT_EQ(std::string(path), WindowsFormOf(programFolder_ / "Listed.dll"));
  win::Module byAddress = nullptr;
  // The first flag makes the second argument an address inside the module instead of a name, hence
  // the cast. The other flag adds no reference that would have to be released.
  EXPECT_TRUE(GetModuleHandleExA(
      win::kModuleFlagFromAddress | win::kModuleFlagUnchangedRefcount,
      static_cast<const char*>(AddressPointer(At(module, dll.getterRva))), &byAddress));
  EXPECT_EQ(byAddress, module);
  // The file is named Listed.dll, so finding it in upper case here and in lower case below shows
  // that case does not matter.
  EXPECT_EQ(services::kernel32::GetModuleHandleW(u"LISTED.DLL"), module);
#if !defined(_WIN32)
  EXPECT_EQ(standin::FindModule("listed.dll"), module);
#endif
}

TEST_F(PeLoading, LoadingTheSameFileAgainAddsAReference) {
  const SmallDll dll = MakeSmallDll();
  const win::Module module = Load(dll, "twice");
  ASSERT_NE(module, nullptr);

  // The first load used the bare name and this one the full path, yet both must give the same
  // module. LoadLibraryA is called directly because Load would write the file again while it is
  // mapped.
  EXPECT_EQ(LoadLibraryA(WindowsFormOf(programFolder_ / "twice.dll").c_str()), module);
  // Two references: the first FreeLibrary leaves it loaded, the second unloads it.
  ASSERT_TRUE(FreeLibrary(module));
  EXPECT_EQ(services::kernel32::GetModuleHandleA("twice.dll"), module);
  ASSERT_TRUE(FreeLibrary(module));
  EXPECT_EQ(services::kernel32::GetModuleHandleA("twice.dll"), nullptr);
}

// ---- TLS -----------------------------------------------------------------------------------

// Where the small DLL's entry point and TLS callback log the reasons they are called with.
struct ReasonLog {
  // Code inside the image writes here through a raw address, so the layout must stay as it is: the
  // count at offset 0, the reasons from offset 4 on.
  uint32_t count;
  uint32_t reasons[15];
};
// At namespace scope the log outlives the image, which still writes to it while it is being
// unloaded.
ReasonLog reasonLog;

// Tells the entry point's records from the callback's: attach, reason 1, is logged as 0x101 by the
// entry point and as 1 by the callback.
constexpr uint32_t kEntryMark = 0x100;

TEST_F(PeLoading, TlsCallbacksRunBeforeTheEntryPointOnAttachAndOnDetach) {
  reasonLog = {};
  SmallDllOptions options;
  options.tls = true;
  options.logAddress = AddressOf(&reasonLog);
  const win::Module module = Load(MakeSmallDll(options));
  ASSERT_NE(module, nullptr) << WhyLoadFailed();

  ASSERT_TRUE(FreeLibrary(module));

  // One callback and one entry point, each called on attach and on detach, give four records. More
  // or fewer would make the indexes below meaningless, so the test stops here.
  ASSERT_EQ(reasonLog.count, 4u);
  EXPECT_EQ(reasonLog.reasons[0], win::kDllProcessAttach);
  EXPECT_EQ(reasonLog.reasons[1], kEntryMark | win::kDllProcessAttach);
  EXPECT_EQ(reasonLog.reasons[2], win::kDllProcessDetach);
  EXPECT_EQ(reasonLog.reasons[3], kEntryMark | win::kDllProcessDetach);
}

// The calling thread's copy of a module's static TLS data, found as compiled code finds it:
// fs:[0x2C] is the array, the module's index (written into its image) picks the entry.
std::vector<uint8_t> StaticTlsBlock(uint32_t index, size_t size) {
  const uint8_t* teb = TebThroughFs();
  uint32_t array = 0;
  std::memcpy(&array, teb + 0x2C, sizeof array);
  // Entries are 4 bytes wide, so index 3 is read 12 bytes into the array.
  const uint32_t block = WordAt(array + 4 * index);
  // An empty entry means that the thread has no data for this index. The empty vector lets callers
  // tell that apart from a block of zeros.
  if (block == 0) return {};
  const auto* bytes = static_cast<const uint8_t*>(AddressPointer(block));
  return std::vector<uint8_t>(bytes, bytes + size);
}

TEST_F(PeLoading, EachThreadGetsItsOwnCopyOfTheStaticTlsData) {
  uint32_t index = 0;
  const win::Module module = LoadWithTls(&index);
  ASSERT_NE(module, nullptr) << WhyLoadFailed();
  // The block is the image's initial data followed by zero fill: the vector starts as zeros and
  // the copy overwrites its first `kTlsDataSize` bytes.
  std::vector<uint8_t> expected(kTlsDataSize + kTlsZeroFill, 0);
  std::copy(kTlsData, kTlsData + kTlsDataSize, expected.begin());

  EXPECT_LT(index, 256u) << "the loader writes the module's TLS index into its image";
  EXPECT_EQ(StaticTlsBlock(index, expected.size()), expected);
  std::vector<uint8_t> seenByOtherThread;
  std::thread other([&] {
    GetLastError();  // the thread's first use of the stand-in gives it its block
    seenByOtherThread = StaticTlsBlock(index, expected.size());
  });
  // The other thread writes `seenByOtherThread` through a reference, so it must have finished
  // before the comparison.
  other.join();
  EXPECT_EQ(seenByOtherThread, expected);
}

TEST_F(PeLoading, StaticTlsDataIsGoneOnceTheDllUnloads) {
  SKIP_WHERE_WINE_DIFFERS();
  uint32_t index = 0;
  const win::Module module = LoadWithTls(&index);
  ASSERT_NE(module, nullptr) << WhyLoadFailed();
  // Proves that the data was there before the unload. Otherwise the final check would also pass
  // for an image that got no TLS data at all.
  ASSERT_FALSE(StaticTlsBlock(index, kTlsDataSize).empty());

  ASSERT_TRUE(FreeLibrary(module));

  EXPECT_EQ(StaticTlsBlock(index, kTlsDataSize), std::vector<uint8_t>());
}

}  // namespace
