// msvcrt's streams and low-level I/O called directly: modes, positions in text mode, ungetc,
// end-of-file and error flags, the standard streams, descriptors.
#include <fcntl.h>
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <cstdarg>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/platform/platform_test_support.h"
#include "tests/platform/services.h"
#include "tests/platform/wine_differences.h"
#include "tests/test_case_name.h"

namespace {

using test_support::PrintTo;

namespace crt = services::msvcrt;
namespace fs = std::filesystem;
using platform_test::LibraryFolderTest;

// Reads in binary and through the standard library, so CR LF and Ctrl-Z arrive as stored and the
// check does not depend on the functions under test. A file that cannot be opened gives an empty
// string.
std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PutBytes(const fs::path& path, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // the caller opens it.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Each test works in its own current folder.
class MsvcrtStreams : public LibraryFolderTest {
 protected:
  void TearDown() override {
#if !defined(_WIN32)
    // The stand-in's streams outlive the test unless closed; a Windows test closes its own.
    crt::FlushAndCloseStreams();
#endif
    // Comes after the streams are closed, so the base class cleans up with none of them open.
    LibraryFolderTest::TearDown();
  }
};

struct ModeCase {
  const char* name;
  const char* mode;
};

// The parameter comes through WithParamInterface because MsvcrtStreams already brings gtest's Test
// base; TestWithParam would add a second one.
class RefusedMode : public MsvcrtStreams, public testing::WithParamInterface<ModeCase> {};

TEST_P(RefusedMode, FailsWithEinval) {
  SKIP_WHERE_WINE_DIFFERS();
  // The file exists, so a null from fopen must come from the mode and not from a missing file.
  PutBytes(currentFolder_ / "file.txt", "x");
  *crt::_errno() = 0;

  EXPECT_EQ(crt::fopen("file.txt", GetParam().mode), nullptr);
  EXPECT_EQ(*crt::_errno(), crt::kEinval);
}

INSTANTIATE_TEST_SUITE_P(Modes, RefusedMode,
                         testing::Values(ModeCase{"Empty", ""}, ModeCase{"UnknownFirstLetter", "x"},
                                         ModeCase{"TwoAccessLetters", "rw"},
                                         ModeCase{"PlusTwice", "r++"},
                                         ModeCase{"BinaryAndText", "rbt"},
                                         ModeCase{"UnicodeEncoding", "r,ccs=UTF-8"}),
                         testing::PrintToStringParamName());

TEST_F(MsvcrtStreams, HintLettersAreAccepted) {
  PutBytes(currentFolder_ / "file.txt", "x");
  // After "rb", the letters c, n, S and R are taken as hints and do not make the mode invalid.
  crt::File* file = crt::fopen("file.txt", "rbcnSR");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(crt::fclose(file), 0);
}

TEST_F(MsvcrtStreams, FtellNamesTheFilePositionWhileReadingText) {
  // Offsets in the file: a 0, b 1, CR 2, LF 3, c 4, d 5, CR 6, LF 7, so its size is 8.
  PutBytes(currentFolder_ / "lines.txt", "ab\r\ncd\r\n");
  crt::File* file = crt::fopen("lines.txt", "r");
  ASSERT_NE(file, nullptr);
  char line[16];

  ASSERT_NE(crt::fgets(line, sizeof line, file), nullptr);
  EXPECT_STREQ(line, "ab\n");
  EXPECT_EQ(crt::ftell(file), 4) << "the CR LF counts two bytes of the file";
  EXPECT_EQ(crt::fseek(file, 0, SEEK_SET), 0);
  EXPECT_EQ(crt::fgetc(file), 'a');
  // Reading 'a' left the position at 1, and 1 + 3 = 4 is 'c'. The seek counts file bytes from
  // where the caller has read to, not from where any read-ahead ended.
  EXPECT_EQ(crt::fseek(file, 3, SEEK_CUR), 0);
  EXPECT_EQ(crt::fgetc(file), 'c');
  // 8 - 2 = 6 is the last CR, which is read together with its LF as one '\n'.
  EXPECT_EQ(crt::fseek(file, -2, SEEK_END), 0);
  EXPECT_EQ(crt::fgetc(file), '\n');
  // A target before the start of the file is refused with EINVAL.
  EXPECT_EQ(crt::fseek(file, -1, SEEK_SET), -1);
  EXPECT_EQ(*crt::_errno(), crt::kEinval);
  EXPECT_EQ(crt::fclose(file), 0);
}

TEST_F(MsvcrtStreams, UngetcGivesOneCharacterBack) {
  PutBytes(currentFolder_ / "file.txt", "xy");
  crt::File* file = crt::fopen("file.txt", "rb");
  ASSERT_NE(file, nullptr);

  EXPECT_EQ(crt::fgetc(file), 'x');
  // The character given back need not be the one read; 'q' is returned by the next read while the
  // file keeps its 'x'.
  EXPECT_EQ(crt::ungetc('q', file), 'q');
  EXPECT_EQ(crt::ungetc('r', file), EOF) << "one character of push-back";
  // One byte read and one given back: 1 - 1 = 0.
  EXPECT_EQ(crt::ftell(file), 0);
  EXPECT_EQ(crt::fgetc(file), 'q');
  // The push-back used up no file byte, so reading goes on with 'y'.
  EXPECT_EQ(crt::fgetc(file), 'y');
  EXPECT_EQ(crt::ungetc(EOF, file), EOF);
  EXPECT_EQ(crt::fclose(file), 0);
}

TEST_F(MsvcrtStreams, EndOfFileAndErrorFlagsAreSetAndCleared) {
  PutBytes(currentFolder_ / "file.txt", "z");
  crt::File* file = crt::fopen("file.txt", "r");
  ASSERT_NE(file, nullptr);

  EXPECT_EQ(crt::fgetc(file), 'z');
  // Reading the last byte does not raise the flag; the next read, which finds nothing, does.
  EXPECT_EQ(crt::feof(file), 0);
  EXPECT_EQ(crt::fgetc(file), EOF);
  EXPECT_NE(crt::feof(file), 0);
  EXPECT_EQ(crt::ferror(file), 0);
  EXPECT_EQ(crt::fputc('w', file), EOF) << "the stream is open for reading only";
  EXPECT_NE(crt::ferror(file), 0);
  crt::clearerr(file);
  EXPECT_EQ(crt::feof(file), 0);
  EXPECT_EQ(crt::ferror(file), 0);
  // clearerr leaves the position at the end, so the stream has to go back before 'z' can be read
  // again.
  crt::rewind(file);
  EXPECT_EQ(crt::fgetc(file), 'z');
  EXPECT_EQ(crt::fclose(file), 0);
}

TEST_F(MsvcrtStreams, CtrlZEndsReadingUntilASeek) {
  // The literal is split because 'b' is a hexadecimal digit and would otherwise become part of the
  // \x escape.
  PutBytes(currentFolder_ / "file.txt",
           "a\x1A"
           "b");
  crt::File* file = crt::fopen("file.txt", "r");
  ASSERT_NE(file, nullptr);

  EXPECT_EQ(crt::fgetc(file), 'a');
  EXPECT_EQ(crt::fgetc(file), EOF);
  // The end is lasting: a second read must not step past the Ctrl-Z to 'b'.
  EXPECT_EQ(crt::fgetc(file), EOF);
  // Offset 2 is the byte behind the Ctrl-Z; the seek also lifts the end-of-file state.
  EXPECT_EQ(crt::fseek(file, 2, SEEK_SET), 0);
  EXPECT_EQ(crt::fgetc(file), 'b');
  EXPECT_EQ(crt::fclose(file), 0);
}

TEST_F(MsvcrtStreams, BlockReadsAndWritesCountWholeItems) {
  crt::File* file = crt::fopen("items.bin", "w+b");
  ASSERT_NE(file, nullptr);
  // Three items of 2 bytes take "abcdef" and leave the 'g' unwritten.
  EXPECT_EQ(crt::fwrite("abcdefg", 2, 3, file), 3u);
  EXPECT_EQ(crt::fputc('!', file), '!');
  // A null stream flushes all open ones, so the bytes can be checked in the file while this stream
  // stays open.
  EXPECT_EQ(crt::fflush(nullptr), 0);
  EXPECT_EQ(FileBytes(currentFolder_ / "items.bin"), "abcdef!");
  // A stream open for update needs a reposition or flush between writing and reading.
  crt::rewind(file);
  char buffer[8] = {};

  EXPECT_EQ(crt::fread(buffer, 3, 3, file), 2u) << "7 bytes hold two 3-byte items";
  // The seventh byte is delivered although it completes no item and is not counted. The zeroed
  // buffer supplies the NUL.
  EXPECT_EQ(std::string(buffer), "abcdef!");
  EXPECT_EQ(crt::_fileno(file), file->file);
  EXPECT_EQ(crt::fclose(file), 0);
}

TEST_F(MsvcrtStreams, ReadingAndAppendingRemovesAFinalCtrlZ) {
  SKIP_WHERE_WINE_DIFFERS();
  PutBytes(currentFolder_ / "file.txt", "old\x1A");
  // Opening with "a+" drops the final Ctrl-Z; if it stayed, a text-mode read would stop there and
  // not reach "new".
  crt::File* file = crt::fopen("file.txt", "a+");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(crt::fputs("new", file), 0);
  EXPECT_EQ(crt::fclose(file), 0);

  EXPECT_EQ(FileBytes(currentFolder_ / "file.txt"), "oldnew");
}

// The stand-in's own stream table and descriptors behind the standard streams.
#if !defined(_WIN32)
// msvcrt's vprintf with the arguments given.
int VprintfOf(const char* format, ...) {
  // vprintf takes a va_list, so this wrapper turns ordinary arguments into one.
  va_list arguments;
  va_start(arguments, format);
  const int result = crt::vprintf(format, arguments);
  va_end(arguments);
  return result;
}

TEST_F(MsvcrtStreams, StandardStreamsAreTheFirstIobEntries) {
  EXPECT_EQ(crt::__iob_func(), crt::iob);
  EXPECT_EQ(crt::_fileno(&crt::iob[0]), 0);
  EXPECT_EQ(crt::_fileno(&crt::iob[1]), 1);
  EXPECT_EQ(crt::_fileno(&crt::iob[2]), 2);
}

TEST_F(MsvcrtStreams, StdoutWritesTextModeThroughAtOnce) {
  // stdout goes to a file while the calls run.
  const fs::path captured = currentFolder_ / "stdout.txt";
  const int saved = dup(1);
  const int target = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Checked before descriptor 1 is redirected, so a failure here does not leave stdout pointing
  // elsewhere.
  ASSERT_GE(target, 0);
  // Descriptor 1 itself is replaced, and msvcrt's stdout writes to that number, so its output
  // lands in the file.
  dup2(target, 1);

  const int printed = crt::printf("%d\n", 5);
  const int putsResult = crt::puts("line");
  const int fprinted = crt::fprintf(&crt::iob[1], "%s", "x");
  const int vprinted = VprintfOf("%c\n", 'v');
  // Read while the streams are still open and unflushed, which shows that each call wrote its text
  // through.
  const std::string seenBeforeAnyFlush = FileBytes(captured);
  // stdout is restored before the checks, so that gtest's messages go to the real one.
  dup2(saved, 1);
  ::close(saved);
  ::close(target);

  // The count is 2 for "5\n", although the LF became CR LF and three bytes reached the file.
  EXPECT_EQ(printed, 2);
  EXPECT_EQ(putsResult, 0);
  EXPECT_EQ(fprinted, 1);
  EXPECT_EQ(vprinted, 2);
  EXPECT_EQ(seenBeforeAnyFlush, "5\r\nline\r\nxv\r\n");
}
#endif

// ---- Descriptors -------------------------------------------------------------------------------

TEST_F(MsvcrtStreams, DescriptorsTranslateInTextModeOnly) {
  SKIP_WHERE_WINE_DIFFERS();
  const int fd = crt::_open("file.txt", crt::kOpenReadWrite | crt::kOpenCreate | crt::kOpenText,
                            crt::kPermissionRead | crt::kPermissionWrite);
  // 0, 1 and 2 belong to the standard streams.
  ASSERT_GE(fd, 3);
  EXPECT_EQ(crt::_write(fd, "a\nb", 3), 3) << "the count is of the caller's bytes";
  EXPECT_EQ(crt::_lseek(fd, 0, SEEK_SET), 0);
  char buffer[8] = {};

  // Two characters are returned, but three file bytes are used up: a, CR, LF.
  EXPECT_EQ(crt::_read(fd, buffer, 2), 2) << "a, then the CR LF read as LF";
  EXPECT_EQ(std::string(buffer, 2), "a\n");
  // _setmode answers the mode it replaces. The file is then read again from the start, now giving
  // all 4 stored bytes.
  EXPECT_EQ(crt::_setmode(fd, crt::kOpenBinary), crt::kOpenText);
  EXPECT_EQ(crt::_lseek(fd, 0, SEEK_SET), 0);
  EXPECT_EQ(crt::_read(fd, buffer, 8), 4);
  EXPECT_EQ(std::string(buffer, 4), "a\r\nb");
  EXPECT_EQ(crt::_close(fd), 0);
  // A second close finds the descriptor gone and answers EBADF.
  EXPECT_EQ(crt::_close(fd), -1);
  EXPECT_EQ(*crt::_errno(), crt::kEbadf);
}

TEST_F(MsvcrtStreams, CreatedWithoutWritePermissionTheFileIsReadOnly) {
  const int fd =
      crt::_open("locked.txt", crt::kOpenWriteOnly | crt::kOpenCreate, crt::kPermissionRead);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(crt::_close(fd), 0);

  // The permission shows in the file once it is closed; the descriptor that created it was still
  // opened for writing.
  EXPECT_EQ(fs::status(currentFolder_ / "locked.txt").permissions() & fs::perms::owner_write,
            fs::perms::none);
}

TEST_F(MsvcrtStreams, ExclusiveCreationOfAnExistingFileFails) {
  PutBytes(currentFolder_ / "there.txt", "x");
  EXPECT_EQ(crt::_open("there.txt", crt::kOpenWriteOnly | crt::kOpenCreate | crt::kOpenExclusive,
                       crt::kPermissionWrite),
            -1);
  EXPECT_EQ(*crt::_errno(), crt::kEexist);
  // 99 stands for a descriptor that is not open. errno held EEXIST just before, so the EBADF that
  // follows comes from this call.
  EXPECT_EQ(crt::_setmode(99, crt::kOpenText), -1);
  EXPECT_EQ(*crt::_errno(), crt::kEbadf);
  // The buffer is null, so the descriptor must be refused before anything is stored.
  EXPECT_EQ(crt::_read(99, nullptr, 1), -1);
}

}  // namespace
