/*
 * Compares four-byte patterns at fixed host addresses with a program file and derives from the
 * matches which build it is and which plug-ins install. RecogniseBuild collects one finding per
 * fact, then reads them back by position, so the order of its pushes matters. DescribeBuild works
 * from the finished report alone.
 */
#include "tools/check-game/game_build.h"

namespace checkgame {

namespace {

// The game's facts, in the order the plug-ins test them.
constexpr std::array<uint8_t, 4> kProbeBytes = {0xEC, 0x48, 0x55, 0xB8};
constexpr CodeFact kTitle3Code = {"title 3 entry code", 0x5C1E70, {0x55, 0x89, 0xE5, 0x53}};
// Same address and bytes as the release 4 probe, so when this matches, that probe matches too.
constexpr CodeFact kTitleVCode = {"title V entry code", 0x667BF5, kProbeBytes};
constexpr CodeFact kLcsMarker = {"title V \"lcs.\" marker", 0x68CFCC, {'l', 'c', 's', '.'}};
// Release probes 1 to 6: the first that matches names the release.
constexpr CodeFact kReleaseProbes[] = {
    {"release 1 probe (title 3)", 0x5C1E75, kProbeBytes},
    {"release 2 probe (title 3)", 0x5C2135, kProbeBytes},
    {"release 3 probe (title 3)", 0x5C6FD5, kProbeBytes},
    {"release 4 probe (title V)", 0x667BF5, kProbeBytes},
    {"release 5 probe (title V)", 0x667C45, kProbeBytes},
    {"release 6 probe (title V)", 0x666BA5, kProbeBytes},
};
// Supported releases are 1-based positions in kReleaseProbes, so reordering the probes changes
// what these numbers mean.
constexpr int kSupportedTitle3 = 1;
constexpr int kSupportedTitleV = 4;

// What the file holds at one fact's address.
FactFinding Examine(const pe::PeFile& image, const CodeFact& fact) {
  FactFinding finding{&fact, pe::FilePlaceOf(image, fact.address, 4),
                      pe::FourBytesAt(image, fact.address)};
  // An address the file does not hold leaves `found` empty, which counts as no match.
  finding.matches = finding.found && *finding.found == fact.bytes;
  return finding;
}

}  // namespace

BuildReport RecogniseBuild(const pe::PeFile& image) {
  BuildReport report;
  report.facts.push_back(Examine(image, kTitle3Code));
  report.facts.push_back(Examine(image, kTitleVCode));
  report.facts.push_back(Examine(image, kLcsMarker));
  for (const CodeFact& probe : kReleaseProbes) report.facts.push_back(Examine(image, probe));
  report.title3Code = report.facts[0].matches;
  report.titleVCode = report.facts[1].matches;
  report.lcsMarker = report.facts[2].matches;
  // The probes start at index 3, after the three facts above: a first match at facts[5] has i = 2
  // and gives release 3.
  for (std::size_t i = 0; i < std::size(kReleaseProbes); ++i) {
    if (report.facts[3 + i].matches) {
      report.release = static_cast<int>(i) + 1;
      break;
    }
  }
  // Orvane tests title 3's entry code first and installs only when the
  // release probe agrees; Brenmoth needs title V's entry code alone.
  report.orvaneInstalls = report.title3Code
                              ? report.release == kSupportedTitle3
                              : report.titleVCode && report.release == kSupportedTitleV;
  report.brenmothInstalls = report.titleVCode;
  return report;
}

std::string DescribeBuild(const BuildReport& report) {
  if (report.orvaneInstalls && report.title3Code) return "title 3, the supported build";
  // With title 3 handled above, this can only be title V's entry code together with release 4.
  if (report.orvaneInstalls) {
    return report.lcsMarker ? "title V, the supported build, with the \"lcs.\" marker"
                            : "title V, the supported build, without the \"lcs.\" marker";
  }
  const std::string release = std::to_string(report.release);
  if (report.release == 2 || report.release == 3) {
    return "title 3, release " + release + " (recognised, not supported)";
  }
  if (report.release == 5 || report.release == 6) {
    return "title V, release " + release + " (recognised, not supported)";
  }
  // Mixed cases end here, such as release 1 without title 3's entry code, or that entry code with
  // no probe matching.
  if (report.release != 0 || report.title3Code || report.titleVCode) {
    return "a build whose code bytes disagree with each other (not supported)";
  }
  return "unknown build (not supported)";
}

}  // namespace checkgame
