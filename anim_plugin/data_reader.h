// Reading "Brenmoth.dat": line pieces, and the groups they make.
#pragma once

#include <cstdint>
#include <cstdio>

#include "anim_plugin/anim_data.h"
#include "anim_plugin/field_scan.h"
#include "anim_plugin/line_bytes.h"

namespace brenmoth {

// A line yields at most this many bytes; longer lines come in pieces.
constexpr std::size_t kLineBufferBytes = 512;
constexpr std::size_t kLinePieceBytes = kLineBufferBytes - 1;

// The most a file can make the plug-in keep. Reading stops, as if the file
// ended there, at the header of the group after the first 1,000 and at the
// animation line after the first 500,000 (all groups together); a group cut
// short keeps the animations read. The host reads 61 groups, and the
// template's largest holds 173 animations, so no file meant for the game
// comes near; a huge or runaway file costs at most some 40 MB.
struct ReadLimits {
  uint32_t groups;
  uint32_t animLines;
};
inline constexpr ReadLimits kReadLimits = {1000, 500000};

// Bytes read from the file at a time. The reader splits them into the pieces
// fgets would give: reading a text-mode stream in blocks yields the same
// bytes as reading it line by line (the C runtime translates both the same
// way), at a fraction of the calls.
constexpr std::size_t kBlockBytes = 16384;

// Where the bytes come from when not from a C stream: like fread, fills up
// to `size` bytes of `buffer` and answers how many; 0 at the end.
struct ByteSource {
  std::size_t (*read)(void* context, char* buffer, std::size_t size) = nullptr;
  void* context = nullptr;
};

// An open data file and the block its pieces are taken from.
struct DataLineReader {
  std::FILE* file = nullptr;  // read with fread, unless `source` is given
  ByteSource source;
  uint32_t lineNumber = 0;  // physical line the last piece came from, from 1
  bool atLineStart = true;  // whether the next piece starts a new line
  // The bytes read and not yet taken are block[next, filled). The last piece
  // taken starts at `piece` and is terminated in place: the byte its NUL
  // replaced is kept in `replaced`.
  std::size_t next = 0;
  std::size_t filled = 0;
  std::size_t piece = 0;
  std::size_t pieceLength = 0;
  char replaced = '\0';
  bool inputEnded = false;
  char block[kBlockBytes + 1 + kLookAheadBytes] = {};
};

// The next piece of a line as read: at most 511 bytes, up to and including
// the first newline, as fgets gives them. Answers the piece from its first
// byte that is not a blank (valid until the next read), or null at the end
// of the file.
const char* ReadDataPiece(DataLineReader& reader);

// The normalised text of the next piece (valid until the next read), or null
// at the end of the file: commas, control bytes and bytes from 0x80 become
// blanks, leading blanks are dropped.
const char* ReadDataLine(DataLineReader& reader);

// What the reader made of one piece, for the checker.
enum class LineRole : uint8_t { Ignored, Header, Anim };
struct LineNote {
  uint32_t lineNumber;
  LineRole role;
  bool endsLine;         // the piece is the last of its physical line
  uint32_t group;        // index of the group a header or anim line belongs to
  const char* text;      // the piece from its first byte that is not a blank
  const char* piece;     // the whole piece, NUL bytes and newline included
  uint32_t pieceLength;  // (all three valid during the call only)
};

// Why reading ended.
enum class ReadStop : uint8_t { EndOfFile, GroupLimit, AnimLineLimit };

// Told of every piece the reader takes, and of a stop at a limit.
class ReadObserver {
 public:
  virtual void OnLine(const LineNote& note) = 0;
  // Reading stops before this line, which it would otherwise have taken.
  virtual void OnLimit(ReadStop stop, uint32_t lineNumber) = 0;

 protected:
  ~ReadObserver() = default;
};

enum class ReadOutcome { Read, CannotOpen, ReadFailed };

struct ReadResult {
  ReadOutcome outcome = ReadOutcome::Read;
  ReadStop stop = ReadStop::EndOfFile;
  uint32_t groups = 0;  // headers read as groups
};

// Reads the groups of the reader's input, appending one record per header to
// `groups` when it is given; tells `observer`, when given, of every piece.
ReadResult ReadGroups(DataLineReader& reader, GroupList* groups, ReadObserver* observer = nullptr,
                      ReadLimits limits = kReadLimits);

// Reads the groups of an open C stream into `groups`.
ReadOutcome ReadGroups(std::FILE* file, GroupList& groups);

// Opens the data file in text mode and reads its groups into `groups`.
ReadOutcome ReadDataFile(const char* path, GroupList& groups);

}  // namespace brenmoth
