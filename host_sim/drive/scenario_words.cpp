/*
 * Turns one line of scenario text into a Statement and reads its values as typed, checked numbers,
 * switches and points. SplitLine builds the statement; the keyed readers of StatementReader fetch
 * a word through Take, which records the key, and pass it to the matching To function. Finish and
 * RequireSome judge by that record, so they belong after the last key has been asked for. A bad
 * value ends in Fail, which throws with the statement's line.
 */
#include "host_sim/drive/scenario_words.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace hostsim::drive {

namespace {

// The text before a '#' that starts a comment.
std::string WithoutComment(const std::string& text) {
  const std::size_t hash = text.find('#');
  return hash == std::string::npos ? text : text.substr(0, hash);
}

// Splits "1,2,3" at its commas.
std::vector<std::string> Components(const std::string& word) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  while (true) {
    const std::size_t comma = word.find(',', begin);
    // For the last part `comma` is npos, so the length is huge and substr stops at the end of the
    // word. Empty parts are kept: "1,,3" gives "1", "" and "3", and ToFloat then refuses the empty
    // one.
    parts.push_back(word.substr(begin, comma - begin));
    if (comma == std::string::npos) return parts;
    begin = comma + 1;
  }
}

}  // namespace

Statement SplitLine(const std::string& text, int line) {
  Statement statement;
  statement.line = line;
  std::istringstream words(WithoutComment(text));
  std::string word;
  while (words >> word) {
    // The first word is the keyword even when it holds an '='.
    if (statement.keyword.empty()) {
      statement.keyword = word;
      continue;
    }
    const std::size_t equals = word.find('=');
    if (equals == std::string::npos) {
      statement.plain.push_back(word);
    } else {
      // Only the first '=' splits, so "a=b=c" is key "a" with value "b=c".
      statement.keys.emplace_back(word.substr(0, equals), word.substr(equals + 1));
    }
  }
  return statement;
}

void StatementReader::Fail(const std::string& message) const {
  throw ScenarioError(statement_.line, message);
}

const std::vector<std::string>& StatementReader::Plain(std::size_t fewest, std::size_t most) const {
  const std::size_t count = statement_.plain.size();
  if (count < fewest || count > most) {
    std::string wanted = fewest == most ? std::to_string(fewest)
                                        : std::to_string(fewest) + " to " + std::to_string(most);
    Fail("'" + statement_.keyword + "' takes " + wanted + " plain value" + (most == 1 ? "" : "s") +
         ", found " + std::to_string(count));
  }
  return statement_.plain;
}

// Scans on after a match so that a repeated key fails instead of one value silently winning. An
// absent key is not recorded in taken_.
std::optional<std::string> StatementReader::Take(std::string_view key) {
  std::optional<std::string> found;
  for (const auto& [name, value] : statement_.keys) {
    if (name != key) continue;
    if (found) Fail("'" + std::string(key) + "' is given twice");
    found = value;
  }
  if (found) taken_.emplace_back(key);
  return found;
}

std::optional<float> StatementReader::Float(std::string_view key) {
  const std::optional<std::string> word = Take(key);
  if (!word) return std::nullopt;
  return ToFloat(key, *word);
}

std::optional<int64_t> StatementReader::Integer(std::string_view key, int64_t lowest,
                                                int64_t highest) {
  const std::optional<std::string> word = Take(key);
  if (!word) return std::nullopt;
  return ToInteger(key, *word, lowest, highest);
}

std::optional<bool> StatementReader::Switch(std::string_view key) {
  const std::optional<std::string> word = Take(key);
  if (!word) return std::nullopt;
  return ToSwitch(key, *word);
}

std::optional<Vec2> StatementReader::Point2(std::string_view key) {
  const std::optional<std::string> word = Take(key);
  if (!word) return std::nullopt;
  return ToPoint2(key, *word);
}

std::optional<Vec3> StatementReader::Point3(std::string_view key) {
  const std::optional<std::string> word = Take(key);
  if (!word) return std::nullopt;
  return ToPoint3(key, *word);
}

std::optional<std::string> StatementReader::Text(std::string_view key) {
  return Take(key);
}

// Asking for an absent key is fine; a key present but never asked for fails. `known` only words
// the message.
void StatementReader::Finish(std::string_view known) const {
  for (const auto& [name, value] : statement_.keys) {
    if (std::find(taken_.begin(), taken_.end(), name) == taken_.end()) {
      Fail("'" + statement_.keyword + "' has no key '" + name + "' (it takes " +
           std::string(known) + ")");
    }
  }
}

void StatementReader::RequireSome(std::string_view known) const {
  if (taken_.empty())
    Fail("'" + statement_.keyword + "' needs at least one of " + std::string(known));
}

float StatementReader::ToFloat(std::string_view what, const std::string& word) const {
  char* end = nullptr;
  errno = 0;
  // strtof leaves errno alone on success, hence the reset before it. Each check catches a
  // different input: an empty word also leaves `end` on the terminator, "1.5x" stops at the x,
  // "1e99" sets errno, and "inf" or "nan" parse cleanly but are not finite.
  const float value = std::strtof(word.c_str(), &end);
  if (word.empty() || *end != '\0' || errno != 0 || !std::isfinite(value)) {
    Fail(std::string(what) + ": '" + word + "' is not a number");
  }
  return value;
}

int64_t StatementReader::ToInteger(std::string_view what, const std::string& word, int64_t lowest,
                                   int64_t highest) const {
  char* end = nullptr;
  errno = 0;
  // Base 0 takes the base from the prefix: "0x10" is 16 and "010" is 8. Both range limits are
  // inclusive.
  const long long value = std::strtoll(word.c_str(), &end, 0);
  if (word.empty() || *end != '\0' || errno != 0) {
    Fail(std::string(what) + ": '" + word + "' is not a whole number");
  }
  if (value < lowest || value > highest) {
    Fail(std::string(what) + ": " + word + " is outside " + std::to_string(lowest) + " .. " +
         std::to_string(highest));
  }
  return value;
}

bool StatementReader::ToSwitch(std::string_view what, const std::string& word) const {
  if (word == "on" || word == "yes") return true;
  if (word == "off" || word == "no") return false;
  // Matching is case-sensitive, so "On" lands here. Fail never returns, so no value is needed
  // after it.
  Fail(std::string(what) + ": '" + word + "' is not on/off (or yes/no)");
}

Vec2 StatementReader::ToPoint2(std::string_view what, const std::string& word) const {
  const std::vector<std::string> parts = Components(word);
  // The count must be checked before the parts are indexed; "1,2," has three parts and fails here.
  if (parts.size() != 2) Fail(std::string(what) + ": '" + word + "' is not a point x,y");
  return {ToFloat(what, parts[0]), ToFloat(what, parts[1])};
}

Vec3 StatementReader::ToPoint3(std::string_view what, const std::string& word) const {
  const std::vector<std::string> parts = Components(word);
  if (parts.size() != 3) Fail(std::string(what) + ": '" + word + "' is not a point x,y,z");
  return {ToFloat(what, parts[0]), ToFloat(what, parts[1]), ToFloat(what, parts[2])};
}

}  // namespace hostsim::drive
