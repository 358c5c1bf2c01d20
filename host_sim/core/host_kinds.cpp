/*
 * Ties each host kind to its name, title and image options in one constant table, and answers
 * lookups by scanning it. Parsing and printing names read the same rows, so the two directions
 * stay in step. For a kind with no row, DescriptionOf and the title tests built on it throw, while
 * HostKindName returns a question mark.
 */
#include "host_sim/core/host_kinds.h"

#include <array>
#include <stdexcept>

#include "host_sim/core/title_tables.h"

namespace hostsim {

namespace {

// The row count is written out, so a new kind needs a row and a larger count. A count above the
// number of rows would compile and leave entries with a null name, which the name comparisons must
// not meet.
constexpr std::array<HostKindInfo, 11> kKinds{{
    {HostKind::Title3, "title3", HostTitle::Three, false, false, 0},
    {HostKind::TitleV, "titleV", HostTitle::V, false, false, 0},
    {HostKind::TitleVLcs, "titleV-lcs", HostTitle::V, true, false, 0},
    {HostKind::Title3Protected, "title3-protected", HostTitle::Three, false, true, 0},
    {HostKind::TitleVProtected, "titleV-protected", HostTitle::V, false, true, 0},
    {HostKind::TitleVLcsProtected, "titleV-lcs-protected", HostTitle::V, true, true, 0},
    {HostKind::Release2, "release2", HostTitle::None, false, false, kRelease2Probe},
    {HostKind::Release3, "release3", HostTitle::None, false, false, kRelease3Probe},
    {HostKind::Release5, "release5", HostTitle::None, false, false, kRelease5Probe},
    {HostKind::Release6, "release6", HostTitle::None, false, false, kRelease6Probe},
    {HostKind::Unknown, "unknown", HostTitle::None, false, false, 0},
}};

}  // namespace

const HostKindInfo& DescriptionOf(HostKind kind) {
  for (const HostKindInfo& info : kKinds) {
    if (info.kind == kind) return info;
  }
  throw std::logic_error("a host kind without a description");
}

std::optional<HostKind> ParseHostKind(std::string_view name) {
  for (const HostKindInfo& entry : kKinds) {
    if (name == entry.name) return entry.kind;
  }
  // Matching is exact and case-sensitive, so "Title3" yields nothing.
  return std::nullopt;
}

const char* HostKindName(HostKind kind) {
  for (const HostKindInfo& entry : kKinds) {
    if (kind == entry.kind) return entry.name;
  }
  return "?";
}

std::string AllHostKindNames() {
  std::string names;
  for (const HostKindInfo& entry : kKinds)
    names += (names.empty() ? "" : ", ") + std::string(entry.name);
  return names;
}

bool IsTitle3(HostKind kind) {
  return DescriptionOf(kind).title == HostTitle::Three;
}
bool IsTitleV(HostKind kind) {
  return DescriptionOf(kind).title == HostTitle::V;
}

}  // namespace hostsim
