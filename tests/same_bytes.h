// Comparing files byte for byte in tests: a file's bytes, and a failure that says where two
// texts first differ (a whole file would bury the message).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace test_support {

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Equal bytes, or where they first differ.
inline testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  const auto around = [at](const std::string& text) {
    const std::size_t from = at < 20 ? 0 : at - 20;
    return testing::PrintToString(text.substr(from, 40));
  };
  return testing::AssertionFailure()
         << actual.size() << " bytes where " << expected.size() << " were expected; first "
         << "difference at byte " << at << ": " << around(actual) << " where " << around(expected)
         << " was expected";
}

}  // namespace test_support
