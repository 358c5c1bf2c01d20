/*
 * Turns a game program into a template file, passing through a chain of checks that each end the
 * run with a line in `out` and a status. The program is located and parsed first, then the
 * template text is built from its image, and only then is the output path examined. Nothing on
 * disk is touched until every check has passed, so an early return leaves the output as it was.
 */
#include "tools/check-game/write_template.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "tools/check-game/builtin_template.h"

namespace checkgame {

namespace fs = std::filesystem;

namespace {

// Whether the file is missing or holds nothing, as the plug-in requires before it writes.
bool IsMissingOrEmpty(const fs::path& path) {
  std::error_code error;
  // A missing file leaves `error` clear, while a failed lookup sets it; a path that can't be
  // examined therefore counts as occupied.
  if (!fs::exists(path, error)) return !error;
  return fs::is_regular_file(path, error) && fs::file_size(path, error) == 0 && !error;
}

// Writes the text in text mode into a temporary file beside `path` and renames it into place,
// so that `path` is never seen half-written; false with why in `error`.
bool WriteWhole(const fs::path& path, const std::string& text, std::string& error) {
  fs::path temporary = path;
  temporary += ".part";
  const std::string failure = "cannot write " + path.string() + " (through " +
                              temporary.filename().string() + " beside it): ";
  std::FILE* file = std::fopen(temporary.string().c_str(), "w");
  if (file == nullptr) {
    error = failure + std::strerror(errno);
    return false;
  }
  // Cleared so that a short write can't be reported with a stale code from an earlier call.
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // Saved now because fclose may change errno.
  const int writeError = errno;
  // Buffered text may reach the disk only here, so a full disk can show up at closing even though
  // fwrite took every byte.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    error = failure + std::strerror(!written ? writeError : errno);
    std::remove(temporary.string().c_str());
    return false;
  }
  std::error_code renameError;
  // An empty file in the way goes first: renaming over a file fails on some systems.
  if (fs::exists(path, renameError)) fs::remove(path, renameError);
  // The rename resets `renameError`, so its result alone decides success.
  fs::rename(temporary, path, renameError);
  if (renameError) {
    error = failure + renameError.message();
    std::remove(temporary.string().c_str());
    return false;
  }
  return true;
}

}  // namespace

int WriteTemplateOfGame(const CheckOptions& options, const fs::path& output, std::string& out) {
  std::vector<fs::path> candidates;
  // A program named in the options wins, and the folder is then not searched.
  const std::optional<fs::path> program =
      options.executable ? options.executable : FindGameExecutable(options.folder, candidates);
  if (!program) {
    out += "no game program: " + options.folder.string() +
           " holds no .exe file (besides check-game's own tools); no template written\n";
    return kNoGame;
  }
  std::string error;
  const std::optional<pe::PeFile> image = pe::ReadPeFile(program->string(), error);
  if (!image) {
    out +=
        "cannot read the program " + program->string() + ": " + error + "; no template written\n";
    return kNoGame;
  }
  std::string reason;
  const std::optional<std::string> text = BuiltInTemplateText(*image, reason);
  if (!text) {
    out += program->string() + ": " + reason + "; no template written\n";
    return kProblem;
  }
  std::error_code folderError;
  // Tested before the emptiness check, which would also refuse a folder but with a misleading
  // message.
  if (fs::is_directory(output, folderError)) {
    out += output.string() + " is a folder: give the name of the file to write; no template " +
           "written\n";
    return kProblem;
  }
  if (!IsMissingOrEmpty(output)) {
    out += output.string() +
           " already holds something, and Brenmoth's template is only ever written into a "
           "missing or empty file: give another file name, or remove that file first; no "
           "template written\n";
    return kProblem;
  }
  if (!WriteWhole(output, *text, error)) {
    out += error + "; no template written\n";
    return kProblem;
  }
  out += "template: wrote " + output.string() + ", the template Brenmoth writes on its first " +
         "start, from the built-in anim groups of " + program->string() + "\n";
  return kReady;
}

}  // namespace checkgame
