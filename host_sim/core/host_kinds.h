// The hosts the simulator can build, by name, and what each one is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hostsim {

// The hosts the simulator can build. The -Protected ones are the same builds laid out as a
// program whose sections all carry the write flag (common in copy-protected programs): their code
// pages read as PAGE_EXECUTE_WRITECOPY and their data pages as PAGE_WRITECOPY until written.
enum class HostKind {
  Title3,
  TitleV,
  TitleVLcs,
  Title3Protected,
  TitleVProtected,
  TitleVLcsProtected,
  Release2,
  Release3,
  Release5,
  Release6,
  Unknown
};

// "title3", "titleV", "titleV-lcs", "title3-protected", ..., "release2", ..., "unknown".
std::optional<HostKind> ParseHostKind(std::string_view name);
const char* HostKindName(HostKind kind);
// Every host name, comma-separated, for help texts.
std::string AllHostKindNames();
bool IsTitle3(HostKind kind);  // the supported title-3 build, in either layout
bool IsTitleV(HostKind kind);  // the supported title-V build, with or without the marker

enum class HostTitle { None, Three, V };

// What each host is: its name, its title, and how its image is built.
struct HostKindInfo {
  HostKind kind;
  const char* name;
  HostTitle title;
  bool lcsMarker;         // title V with "lcs." at the marker address
  bool copyOnWrite;       // laid out as a program whose sections carry the write flag
  uint32_t releaseProbe;  // a further recognised release: where its probe bytes stand
};
const HostKindInfo& DescriptionOf(HostKind kind);

}  // namespace hostsim
