// Which build of the game a program file is, tested as the two plug-ins test the running game:
// the code bytes at their probe addresses, found through the file's section table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pe/pe_file.h"

namespace checkgame {

// Code bytes of one build at one host address.
struct CodeFact {
  const char* what;
  uint32_t address;
  std::array<uint8_t, 4> bytes;
};

// What was found at one fact's address in the file.
struct FactFinding {
  const CodeFact* fact;
  std::optional<pe::FilePlace> place;  // empty: not in the file
  std::optional<std::array<uint8_t, 4>> found;
  bool matches = false;
};

// The build a program file is, and what the plug-ins will do there.
struct BuildReport {
  std::vector<FactFinding> facts;  // every fact, in the order the plug-ins test them
  bool title3Code = false;         // title 3's entry code
  bool titleVCode = false;         // title V's entry code
  bool lcsMarker = false;          // title V's "lcs." marker
  int release = 0;                 // first release probe that matches: 1-6, or 0
  bool orvaneInstalls = false;
  bool brenmothInstalls = false;
};

// Tests a program file's code bytes the way the two plug-ins do.
BuildReport RecogniseBuild(const pe::PeFile& image);

// "title V, the supported build, with the "lcs." marker", "unknown build", ...
std::string DescribeBuild(const BuildReport& report);

}  // namespace checkgame
