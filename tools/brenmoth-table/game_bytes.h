// A data file's bytes as the game's C runtime gives them on Windows (text
// mode: CR LF becomes LF, a Ctrl-Z ends the file), through brenmoth-check's
// translation. A file without CR or Ctrl-Z bytes, which text mode gives as
// they are, is read straight, at a fraction of the cost.
#pragma once

#include <cstdio>
#include <memory>

#include "anim_plugin/data_reader.h"
#include "tools/brenmoth-check/text_mode.h"

namespace brenmoth::table {

// Whether text mode changes anything in the open file; rewinds it.
bool NeedsTranslation(std::FILE* file);

class GameBytes {
 public:
  GameBytes(std::FILE* file, bool translate);

  // Where the plug-in's reader takes the bytes from.
  ByteSource Source();
  // The translation, when the file needs one (for what a Ctrl-Z hides).
  check::TextModeReader* translation() { return text_.get(); }
  bool failed() const;

 private:
  std::FILE* file_;
  std::unique_ptr<check::TextModeReader> text_;
};

}  // namespace brenmoth::table
