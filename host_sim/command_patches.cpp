// host-sim patches: the camera plug-in's version, then load it and list every host write it made.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "host_sim/commands.h"
#include "host_sim/host_image.h"
#include "host_sim/plugin_symbols.h"
#include "host_sim/plugin_version.h"
#include "platform/standin/standin.h"
#include "platform/win_api.h"

namespace hostsim {

namespace {

// "55 8B EC" for a run of bytes.
std::string HexBytes(const std::vector<uint8_t>& bytes) {
  std::string text;
  // Room for a space, two hex digits and the terminator.
  char byte[4];
  for (uint8_t value : bytes) {
    std::snprintf(byte, sizeof byte, text.empty() ? "%02X" : " %02X", value);
    text += byte;
  }
  return text;
}

// The plug-in's title-V variant flag, found by its symbol: "0", "1", or "unknown" when the
// plug-in does not expose it.
std::string LcsVariantOf(void* module) {
  const auto* flag = static_cast<const uint8_t*>(PluginSymbol(module, symbols::kLcsVariant));
  return flag != nullptr ? std::to_string(*flag) : "unknown";
}

int RunPatches(HostKind kind, const std::string& plugin) {
  HostImage image(kind);
  // Drops what was recorded up to here, so the list printed below starts with the plug-in's load.
  standin::ClearRecords();
  void* module = LoadPlugin(plugin);
  // Only a fault of the plug-in file ends the command with 1. A null module without such a fault
  // goes on: it prints "load: failed", still lists the recorded writes and returns 0.
  if (module == nullptr && !PluginFileFault().empty()) {
    std::fprintf(stderr, "host-sim patches: %s\n", PluginLoadFailure(plugin, kind).c_str());
    return 1;
  }
  std::printf("version: %s\n", PluginVersion(plugin).c_str());
  std::printf("load: %s\n", module != nullptr ? "ok" : "failed");
  if (module != nullptr && IsTitleV(kind)) {
    std::printf("lcsVariant: %s\n", LcsVariantOf(module).c_str());
  }
  for (const standin::HostWrite& write : standin::HostWrites()) {
    // Address, byte count, then the bytes before and after, as in "0x00401000 2 55 8B -> 90 90".
    std::printf("0x%08X %zu %s -> %s\n", write.address, write.before.size(),
                HexBytes(write.before).c_str(), HexBytes(write.after).c_str());
  }
  return 0;
}

}  // namespace

void AddPatchesCommand(CLI::App& app, int& exitCode) {
  auto* command = app.add_subcommand(
      "patches", "Load the camera plug-in into a host and print every host write it made");
  // Static because the options and the callback use these strings during parsing, after this
  // function has returned.
  static std::string host;
  static std::string plugin = BuiltFileBesideProgram("Orvane.asi");
  command->add_option("--host", host, AllHostKindNames())->required();
  command->add_option("--plugin", plugin, "The plug-in file to load")->check(CLI::ExistingFile);
  // Runs during parsing and holds `exitCode` by reference, so the caller's variable must outlive
  // the parse. An unknown host name throws before `exitCode` is set.
  command->callback([&exitCode] {
    const std::optional<HostKind> kind = ParseHostKind(host);
    if (!kind) throw CLI::ValidationError("--host", "unknown host name: " + host);
    exitCode = RunPatches(*kind, plugin);
  });
}

}  // namespace hostsim
