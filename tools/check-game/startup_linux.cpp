// How check-game was started, on Linux: from a shell, whose terminal stays open.
#include "tools/check-game/startup.h"

#include <system_error>

namespace checkgame {

std::filesystem::path FolderItStandsIn() {
  std::error_code error;
  return std::filesystem::current_path(error);  // empty, and so no game, where it is gone
}

unsigned ConsoleProcessCount() {
  return 0;
}

}  // namespace checkgame
