// One line of a scenario split into words, and the typed reading of its
// values. Every problem is a ScenarioError naming the line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host_sim/drive/scenario_error.h"

namespace hostsim::drive {

// A statement: its keyword, its plain words and its key=value words.
struct Statement {
  int line = 0;
  std::string keyword;
  std::vector<std::string> plain;
  std::vector<std::pair<std::string, std::string>> keys;
};

// Splits a line into a statement; empty keyword for a blank or comment line.
Statement SplitLine(const std::string& text, int line);

// Reads the values of one statement and checks that nothing was left unread.
class StatementReader {
 public:
  explicit StatementReader(const Statement& statement) : statement_(statement) {}

  int line() const { return statement_.line; }
  [[noreturn]] void Fail(const std::string& message) const;

  // The plain words, after checking there are between `fewest` and `most`.
  const std::vector<std::string>& Plain(std::size_t fewest, std::size_t most) const;

  // The value of `key` (once), read as the named type; empty when absent.
  std::optional<float> Float(std::string_view key);
  std::optional<int64_t> Integer(std::string_view key, int64_t lowest, int64_t highest);
  std::optional<bool> Switch(std::string_view key);
  std::optional<Vec2> Point2(std::string_view key);
  std::optional<Vec3> Point3(std::string_view key);
  // The raw text of `key`, for values with words of their own ("none").
  std::optional<std::string> Text(std::string_view key);

  // Fails unless every key was read; `known` lists the statement's keys.
  void Finish(std::string_view known) const;
  // Fails unless at least one key was read.
  void RequireSome(std::string_view known) const;

  // A word read as a value of its own (plain words, and the values above).
  float ToFloat(std::string_view what, const std::string& word) const;
  int64_t ToInteger(std::string_view what, const std::string& word, int64_t lowest,
                    int64_t highest) const;
  bool ToSwitch(std::string_view what, const std::string& word) const;
  Vec2 ToPoint2(std::string_view what, const std::string& word) const;
  Vec3 ToPoint3(std::string_view what, const std::string& word) const;

 private:
  std::optional<std::string> Take(std::string_view key);

  const Statement& statement_;
  std::vector<std::string> taken_;
};

}  // namespace hostsim::drive
