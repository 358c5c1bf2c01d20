// What a scenario's reading shares between the parser (scenario.h) and the reading of a line's
// words (scenario_words.h): its points and its error.
#pragma once

#include <array>
#include <stdexcept>
#include <string>

namespace hostsim::drive {

using Vec2 = std::array<float, 2>;
using Vec3 = std::array<float, 3>;

// A scenario the parser cannot take, with the line it stands on (0: the file).
class ScenarioError : public std::runtime_error {
 public:
  ScenarioError(int line, const std::string& message) : std::runtime_error(message), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

}  // namespace hostsim::drive
