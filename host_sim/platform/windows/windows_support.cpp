/*
 * Turns addresses and Windows error codes into the text that error messages carry.
 */
#include "host_sim/platform/windows/windows_support.h"

#include <cstdio>

namespace hostsim::platform {

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// A code the system has no text for gives length 0, and the result is then just the number. Error
// 193 becomes "error 193 (the file is not a valid Win32 application)", with the final full stop
// and line break trimmed.
std::string SystemMessage(DWORD error) {
  char text[512] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, error, 0, text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  // Messages such as 193's name the file as an insert, which nothing fills in here.
  for (std::size_t at = message.find("%1"); at != std::string::npos; at = message.find("%1")) {
    message.replace(at, 2, "the file");
  }
  return "error " + std::to_string(error) + (message.empty() ? "" : " (" + message + ")");
}

}  // namespace hostsim::platform
