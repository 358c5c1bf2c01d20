/*
 * Tells a test whether Wine is known to answer differently from what the test expects, and why. A
 * constant table pairs full test names with reasons; the single lookup function asks GoogleTest
 * which test is running, builds its full name and scans the table for an exact match. The code
 * here does not find out whether it runs under Wine, and it neither skips nor fails a test: it
 * gives back the reason or null, and the caller decides what follows. Nothing is kept between
 * calls, so the answer depends only on the test that is running at that moment.
 */
#include "tests/platform/wine_differences.h"

#include <cstring>
#include <string>

namespace platform_test {

namespace {

// One known difference. Both members point at string literals, so nothing is owned or freed and
// the pointers stay good for the whole run. Keeping to plain pointers also lets the table below be
// constexpr, built without code that runs at startup; a std::string member would need that to
// change.
struct WineDifference {
  // For a plain TEST this is "Suite.Case", as in "Semaphore.ReleasingNothingIsRefused". A
  // parameterised test has two more parts: in
  // "Values/MsvcrtErrno.UsesMsvcrtsNumberAndMessage/Busy" the prefix "Values/" is the
  // instantiation's name and belongs to the suite, while "/Busy" is the parameter's name and
  // belongs to the case. All parts must be written out, because the lookup compares the whole
  // string.
  const char* test;  // suite and case as GoogleTest names them
  // Text for a person, handed to the caller as it stands and never parsed here. Each reason
  // therefore has to make sense by itself, without the entries around it; that is why several
  // entries repeat the same wording.
  const char* why;
};

// Each entry covers exactly one test case, with no wildcards: the short-buffer query needs three
// entries, for Bytes0, Bytes4 and Bytes27. A test, instantiation or parameter that is renamed must
// be renamed here too, or its lookup quietly gives null. Order does not matter as long as names
// are unique; of two equal names the first would win. Neighbouring literals are joined into one
// string, so the comma between name and reason counts: without it the reason would become part of
// the name, `why` would be null and the entry would never match.
constexpr WineDifference kWineDifferences[] = {
    {"MsvcrtNumbers.IntegersSaturateWithErange",
     "Wine's atoi wraps round on overflow (\"-99999999999\" gives -1215752191); Microsoft "
     "documents that atoi answers INT_MIN and INT_MAX when the value does not fit"},
    {"Values/MsvcrtErrno.UsesMsvcrtsNumberAndMessage/OutOfMemory",
     "Wine's strerror gives the C library's messages (\"Cannot allocate memory\"); msvcrt's "
     "_sys_errlist message for ENOMEM is \"Not enough space\""},
    {"Values/MsvcrtErrno.UsesMsvcrtsNumberAndMessage/Busy",
     "Wine's strerror gives \"Device or resource busy\"; msvcrt's _sys_errlist message for "
     "EBUSY is \"Resource device\""},
    {"Values/MsvcrtErrno.UsesMsvcrtsNumberAndMessage/NameTooLong",
     "Wine's strerror gives \"File name too long\"; msvcrt's _sys_errlist message for "
     "ENAMETOOLONG is \"Filename too long\""},
    {"Values/MsvcrtErrno.UsesMsvcrtsNumberAndMessage/IllegalSequence",
     "Wine's strerror gives \"Invalid or incomplete multibyte or wide character\"; msvcrt's "
     "_sys_errlist message for EILSEQ is \"Illegal byte sequence\""},
    {"Values/MsvcrtErrno.UsesMsvcrtsNumberAndMessage/NoError",
     "Wine's strerror(0) gives \"Success\"; msvcrt's _sys_errlist message for 0 is \"No error\""},
    {"Conversions/MsvcrtFormat.PrintsAsMsvcrtPrints/UnknownConversionPrintsItsLetter",
     "Wine's printf reads %zu as a size_t; msvcrt's printf knows no z size prefix (it came with "
     "the Universal CRT), so it prints the letters"},
    {"Functions/MsvcrtCompare.AnswersTheSignAsMinusOneZeroOrOne/StricmpFoldsToLowerCase",
     "Wine's _stricmp answers the difference of the folded characters (-2); Microsoft documents "
     "only its sign, and our msvcrt answers -1, 0 or 1 as its strcmp does"},
    {"Functions/MsvcrtCompare.AnswersTheSignAsMinusOneZeroOrOne/StrnicmpShorterIsLess",
     "Wine's _strnicmp answers the difference of the folded characters (-99); Microsoft "
     "documents only its sign, and our msvcrt answers -1, 0 or 1 as its strcmp does"},
    {"CLocale/MsvcrtCharacterClass.AnswersMsvcrtsMaskBits/LowerLetterIsAlpha",
     "Wine's isalpha leaves out msvcrt's _ALPHA bit (0x100) and answers 0x2; Microsoft "
     "documents only a nonzero answer, and msvcrt's isalpha is _isctype(c, _ALPHA)"},
    {"CLocale/MsvcrtCharacterClass.AnswersMsvcrtsMaskBits/UpperLetterIsAlpha",
     "Wine's isalpha leaves out msvcrt's _ALPHA bit (0x100) and answers 0x1; Microsoft "
     "documents only a nonzero answer, and msvcrt's isalpha is _isctype(c, _ALPHA)"},
    {"CLocale/MsvcrtCharacterClass.AnswersMsvcrtsMaskBits/LetterIsAlnum",
     "Wine's isalnum leaves out msvcrt's _ALPHA bit (0x100) and answers 0x2; Microsoft "
     "documents only a nonzero answer, and msvcrt's isalnum is _isctype(c, _ALPHA | _DIGIT)"},
    {"Semaphore.ReleasingNothingIsRefused",
     "Wine's ReleaseSemaphore takes a count of 0 and answers TRUE; Microsoft documents that "
     "lReleaseCount must be greater than zero (the call fails with ERROR_INVALID_PARAMETER)"},
    {"TlsSlots.RunOutAfterAllOfThem",
     "the Windows build's own C++ runtime and threads library take TLS slots before the test "
     "starts, so fewer than TLS_MINIMUM_AVAILABLE + 1024 are left; Wine then sets "
     "ERROR_FILE_NOT_FOUND, where Microsoft documents only TLS_OUT_OF_INDEXES"},
    {"ProcessFacts.ClocksMoveForward",
     "Wine's GetTickCount did not move across a 15 ms Sleep; Microsoft documents its "
     "resolution as the system timer's, 10 to 16 ms"},
    {"Cases/ToWide.ConvertsAsWindowsDoes/FlagsUtf8DoesNotTake",
     "Wine's MultiByteToWideChar takes MB_PRECOMPOSED for CP_UTF8; Microsoft documents that "
     "for UTF-8 dwFlags must be 0 or MB_ERR_INVALID_CHARS, else ERROR_INVALID_FLAGS"},
    {"Cases/ToWide.ConvertsAsWindowsDoes/CodePageNotInstalled",
     "Wine has code page 932 installed, as most Windows installations do; the stand-in knows "
     "only UTF-8 and answers ERROR_INVALID_PARAMETER, as Windows does for a code page it lacks"},
    {"CodePages.AnsiCodePageIsUtf8AndHasNoLeadBytes",
     "this Wine prefix's ANSI code page is 1252, taken from the Unix locale (Wine does not take "
     "65001 from the registry); the stand-in's is UTF-8 (65001), a code page Windows allows as "
     "the ANSI one"},
    {"Cases/ToWide.ConvertsAsWindowsDoes/AnsiCodePageIsUtf8",
     "this Wine prefix's ANSI code page is 1252, taken from the Unix locale (Wine does not take "
     "65001 from the registry); the stand-in's is UTF-8 (65001), a code page Windows allows as "
     "the ANSI one"},
    {"Cases/ToNarrow.ConvertsAsWindowsDoes/DefaultCharacterIsInvalidForUtf8",
     "this Wine prefix's ANSI code page is 1252, taken from the Unix locale (Wine does not take "
     "65001 from the registry); the stand-in's is UTF-8 (65001), a code page Windows allows as "
     "the ANSI one"},
    {"Conversions/MsvcrtFormat.PrintsAsMsvcrtPrints/WideStringsWithSAndLAndW",
     "this Wine prefix's ANSI code page is 1252, taken from the Unix locale (Wine does not take "
     "65001 from the registry); the stand-in's is UTF-8 (65001), a code page Windows allows as "
     "the ANSI one"},
    {"Modes/RefusedMode.FailsWithEinval/TwoAccessLetters",
     "Wine's fopen opens a file with the mode \"rw\"; Microsoft documents that fopen "
     "validates its mode and fails with EINVAL on one it does not take"},
    {"Modes/RefusedMode.FailsWithEinval/PlusTwice",
     "Wine's fopen opens a file with the mode \"r++\"; Microsoft documents that fopen "
     "validates its mode and fails with EINVAL on one it does not take"},
    {"Modes/RefusedMode.FailsWithEinval/BinaryAndText",
     "Wine's fopen opens a file with the mode \"rbt\"; Microsoft documents that fopen "
     "validates its mode and fails with EINVAL on one it does not take"},
    {"Modes/RefusedMode.FailsWithEinval/UnicodeEncoding",
     "Wine's fopen opens a file with the mode \"r,ccs=UTF-8\"; Microsoft documents that fopen "
     "validates its mode and fails with EINVAL on one it does not take"},
    {"MsvcrtStreams.ReadingAndAppendingRemovesAFinalCtrlZ",
     "Wine's fopen with \"a+\" keeps a final Ctrl-Z; Microsoft documents that \"a+\" removes the "
     "end-of-file marker before appending (only \"a\" keeps it)"},
    {"MsvcrtStreams.DescriptorsTranslateInTextModeOnly",
     "Wine's _read in text mode answers 1 for \"a\" and a CR that ends the buffer, leaving the "
     "CR LF pair unjoined; Microsoft documents that _read in text mode replaces each CR LF pair "
     "with a single LF"},
    {"Streams/PeFileTell.ReportsThePositionMsvcrtReports/AppendStreamAfterAWriteIsAtTheEnd",
     "Wine's ftell after a write to an append stream counts only the bytes written (4); "
     "Microsoft documents that on an append stream the position is set by the last I/O "
     "operation, and a write in append mode goes to the end of the file (14)"},
    {"Streams/PeFileTell.ReportsThePositionMsvcrtReports/BinaryAppendAfterAWrite",
     "Wine's ftell after a write to an append stream counts only the bytes written (3); "
     "Microsoft documents that on an append stream the position is set by the last I/O "
     "operation, and a write in append mode goes to the end of the file (13)"},
    {"PeLoading.DataRelocatedByTheLoaderIsPrivate",
     "Wine's VirtualQuery still answers PAGE_WRITECOPY for a copy-on-write page of an image once "
     "it "
     "has been written; Microsoft documents that the write gives the process a private copy of "
     "the page, marked PAGE_READWRITE"},
    {"PeLoading.CopyOnWritePageWrittenByTheModuleBecomesPrivate",
     "Wine's VirtualQuery still answers PAGE_WRITECOPY for a copy-on-write page of an image once "
     "it "
     "has been written; Microsoft documents that the write gives the process a private copy of "
     "the page, marked PAGE_READWRITE"},
    {"Sections/ImagePages.AreProtectedAsWindowsProtectsAnImage/"
     "ImportSlotsWrittenByTheLoaderArePrivate",
     "Wine's VirtualQuery still answers PAGE_WRITECOPY for a copy-on-write page of an image once "
     "it "
     "has been written; Microsoft documents that the write gives the process a private copy of "
     "the page, marked PAGE_READWRITE"},
    {"PeLoading.FreeLibraryUnmapsAndForgetsEveryPage",
     "Wine's VirtualQuery answers MEM_RESERVE for the pages of an unloaded DLL; on Windows "
     "FreeLibrary unmaps the image's view, and VirtualQuery answers MEM_FREE for its pages"},
    {"PeLoading.StaticTlsDataIsGoneOnceTheDllUnloads",
     "Wine leaves the thread's copy of an unloaded DLL's static TLS data in the thread's TLS "
     "array; Microsoft documents no answer for this, and the stand-in clears the slot"},
    {"ImageMemory.ProtectReportsThePreviousProtectionAndChangesOnlyTheTouchedPage",
     "Wine gives a still-shared image page PAGE_EXECUTE_WRITECOPY when PAGE_EXECUTE_READWRITE is "
     "asked; Microsoft documents no such change for VirtualProtect, and the stand-in keeps the "
     "protection asked for (undecided: Windows itself may well do as Wine does)"},
    {"Calls/ImageMemoryRefusal.FailsWithLastErrorAndChangesNothing/UnmappedPage",
     "Wine's VirtualProtect of pages that are not mapped sets ERROR_INVALID_PARAMETER; Windows "
     "fails it with ERROR_INVALID_ADDRESS, as the pages are not committed"},
    {"Calls/ImageMemoryRefusal.FailsWithLastErrorAndChangesNothing/RangeRunningOffTheImage",
     "Wine's VirtualProtect of pages that are not mapped sets ERROR_INVALID_PARAMETER; Windows "
     "fails it with ERROR_INVALID_ADDRESS, as the pages are not committed"},
    {"Lengths/ShortQueryLength.FailsWithInvalidParameter/Bytes0",
     "Wine's VirtualQuery sets ERROR_BAD_LENGTH for a buffer shorter than "
     "MEMORY_BASIC_INFORMATION; Microsoft documents ERROR_INVALID_PARAMETER as VirtualQuery's "
     "error"},
    {"Lengths/ShortQueryLength.FailsWithInvalidParameter/Bytes4",
     "Wine's VirtualQuery sets ERROR_BAD_LENGTH for a buffer shorter than "
     "MEMORY_BASIC_INFORMATION; Microsoft documents ERROR_INVALID_PARAMETER as VirtualQuery's "
     "error"},
    {"Lengths/ShortQueryLength.FailsWithInvalidParameter/Bytes27",
     "Wine's VirtualQuery sets ERROR_BAD_LENGTH for a buffer shorter than "
     "MEMORY_BASIC_INFORMATION; Microsoft documents ERROR_INVALID_PARAMETER as VirtualQuery's "
     "error"},
    {"Sizes/LoadedFileNameFit.IsWholeOrCutAndTerminated/OneShort",
     "Wine's GetModuleFileName fills a buffer too small for the name without a terminator, as "
     "Windows XP did; Microsoft documents that since Vista the name is cut to nSize characters "
     "including the terminating null character"},
    {"Sizes/LoadedFileNameFit.IsWholeOrCutAndTerminated/TwoCharacters",
     "Wine's GetModuleFileName fills a buffer too small for the name without a terminator, as "
     "Windows XP did; Microsoft documents that since Vista the name is cut to nSize characters "
     "including the terminating null character"},
    {"Sizes/LoadedFileNameFit.IsWholeOrCutAndTerminated/TerminatorOnly",
     "Wine's GetModuleFileName fills a buffer too small for the name without a terminator, as "
     "Windows XP did; Microsoft documents that since Vista the name is cut to nSize characters "
     "including the terminating null character"},
    {"Results/EntryNotification.AttachResultDecidesTheLoad/"
     "AttachFailsAfterSelfReferenceAndLibraryIsUnloaded_Pe",
     "Wine sends the detach notification but keeps a library mapped whose DllMain took a "
     "reference on itself before it refused the attach; Microsoft documents for DllMain that "
     "when it returns FALSE for DLL_PROCESS_ATTACH during LoadLibrary, the system immediately "
     "calls it with DLL_PROCESS_DETACH and unloads the DLL"},
    {"Spellings/SystemModuleName.AnySpellingGivesTheSameModule/psapi_mixed_case",
     "Wine names a system DLL's file in the case of its first request (\\PSAPI.dll); Microsoft "
     "documents no case for it, and the stand-in's built-in modules keep one spelling, "
     "psapi.dll"},
};

}  // namespace

// Gives the reason for the running test, or null when it has no entry. The text is a literal from
// the table: the caller must not free it and may keep the pointer as long as it likes. For the
// case Bytes4, GoogleTest gives the suite "Lengths/ShortQueryLength" and the case
// "FailsWithInvalidParameter/Bytes4"; joined with a dot they equal the table's name, and the
// ERROR_BAD_LENGTH reason comes back.
const char* WineDifferenceOfThisTest() {
  // Asked afresh on each call rather than remembered, since the current test changes while the
  // program runs.
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  // GoogleTest has no current test outside a test's own run, for example in a suite-wide
  // SetUpTestSuite. The pointer is used just below, so this has to come first. The caller gets the
  // same null as for a test without an entry and cannot tell the two apart.
  if (test == nullptr) return nullptr;
  // The first part is made a std::string because two C strings cannot be added with +. The dot is
  // put in here, as GoogleTest gives suite and case separately; the slashes of a parameterised
  // test are already inside the two parts.
  const std::string name = std::string(test->test_suite_name()) + "." + test->name();
  // A plain scan from the top is enough for a table this small, and it leaves the entries free to
  // stand in whatever order reads best, with no sorting to keep up.
  for (const WineDifference& difference : kWineDifferences) {
    // With a std::string on the left, == compares characters; between two C strings it would
    // compare addresses and miss. The match is of the full name and of its case, so
    // "Lengths/ShortQueryLength.FailsWithInvalidParameter" without its "/Bytes4" would find
    // nothing.
    if (name == difference.test) return difference.why;
  }
  // The ordinary outcome: the test has no known difference, so its result is to be taken as it is.
  return nullptr;
}

}  // namespace platform_test
