// How check-game was started, on Windows.
#include <windows.h>

#include <vector>

#include "tools/check-game/startup.h"

namespace checkgame {

std::filesystem::path FolderItStandsIn() {
  std::vector<wchar_t> name(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};  // no game found there, which the report says
    if (length < name.size()) return std::filesystem::path(name.data()).parent_path();
    name.resize(name.size() * 2);  // the name was cut short
  }
}

unsigned ConsoleProcessCount() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2);
}

}  // namespace checkgame
