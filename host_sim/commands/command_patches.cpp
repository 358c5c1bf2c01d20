// host-sim patches: the camera plug-in's version, then load it, or every plug-in of a game
// folder as a loader does, and list every host write made.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host_sim/core/anim_groups.h"
#include "host_sim/plugins/plugin_loading.h"

#include "host_sim/commands/commands.h"
#include "host_sim/core/host_image.h"
#include "host_sim/platform/host_platform.h"
#include "host_sim/plugins/plugin_symbols.h"
#include "host_sim/plugins/plugin_version.h"
#include "host_sim/session/host_session.h"
#include "platform/win_api.h"

namespace hostsim {

namespace {

// "55 8B EC" for a run of bytes.
std::string HexBytes(const std::vector<uint8_t>& bytes) {
  std::string text;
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

void PrintWrites(const HostSession& session) {
  for (const platform::HostWrite& write : session.writes()) {
    std::printf("0x%08X %zu %s -> %s\n", write.address, write.before.size(),
                HexBytes(write.before).c_str(), HexBytes(write.after).c_str());
  }
}

int RunPatches(HostKind kind, const std::string& plugin) {
  HostSession session(kind);
  session.StartRecordingWrites();
  void* module = session.Load(plugin);
  if (module == nullptr && !PluginFileFault().empty()) {
    std::fprintf(stderr, "host-sim patches: %s\n", session.LoadFailure(plugin).c_str());
    return 1;
  }
  std::printf("version: %s\n", PluginVersion(plugin).c_str());
  std::printf("load: %s\n", module != nullptr ? "ok" : "failed");
  if (module != nullptr && IsTitleV(kind)) {
    std::printf("lcsVariant: %s\n", LcsVariantOf(module).c_str());
  }
  PrintWrites(session);
  return 0;
}

// The .asi files of a game folder in the order a plug-in loader takes them: by file name,
// whatever the letter case.
std::vector<std::filesystem::path> PluginsInLoaderOrder(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> plugins;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::string extension = entry.path().extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (entry.is_regular_file() && extension == ".asi") plugins.push_back(entry.path());
  }
  const auto folded = [](const std::filesystem::path& path) {
    std::string name = path.filename().string();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
  };
  std::sort(plugins.begin(), plugins.end(),
            [&](const auto& a, const auto& b) { return folded(a) < folded(b); });
  return plugins;
}

// Loads every plug-in of the game folder into one host, as a loader does (the folder is the
// current folder), then prints each verdict, every write in order and, on title V, how the host
// reaches its anim groups afterwards.
int RunGameFolder(HostKind kind, const std::string& gameDir) {
  const std::vector<std::filesystem::path> plugins = PluginsInLoaderOrder(gameDir);
  std::error_code error;
  std::filesystem::current_path(gameDir, error);
  if (error || plugins.empty()) {
    std::fprintf(stderr, "host-sim patches: no .asi file in the game folder %s\n", gameDir.c_str());
    return 2;
  }
  HostSession session(kind, std::filesystem::current_path().string());
  session.StartRecordingWrites();
  void* orvane = nullptr;
  for (const std::filesystem::path& plugin : plugins) {
    // By its full path, as a loader names what it found: a bare name would be looked for in
    // host-sim's own folder first, which holds the built plug-ins.
    const std::string path = std::filesystem::absolute(plugin).string();
    void* module = session.Load(path);
    if (module == nullptr && !PluginFileFault().empty()) {
      std::fprintf(stderr, "host-sim patches: %s\n", session.LoadFailure(path).c_str());
      return 1;
    }
    std::printf("load %s: %s\n", plugin.filename().string().c_str(),
                module != nullptr ? "ok" : "failed");
    if (module != nullptr && PluginSymbol(module, symbols::kLcsVariant) != nullptr) orvane = module;
  }
  if (orvane != nullptr && IsTitleV(kind)) {
    std::printf("lcsVariant: %s\n", LcsVariantOf(orvane).c_str());
  }
  PrintWrites(session);
  if (IsTitleV(kind)) {
    const std::vector<HostGroupView> groups = ReadTableThroughHostCode();
    const auto disagreeing = std::count_if(groups.begin(), groups.end(), [](const auto& group) {
      return !group.disagreement.empty();
    });
    std::printf("anim groups the host reaches: %zu, %ld not as its table says\n", groups.size(),
                static_cast<long>(disagreeing));
    if (disagreeing != 0) return 1;
  }
  return 0;
}

}  // namespace

void AddPatchesCommand(CLI::App& app, int& exitCode) {
  auto* command = app.add_subcommand(
      "patches",
      "Load the camera plug-in (or every plug-in of a game folder) into a host and print every "
      "host write made");
  static std::string host;
  static std::string plugin = BuiltFileBesideProgram("Orvane.asi");
  static std::string gameDir;
  command->add_option("--host", host, AllHostKindNames())->required();
  auto* pluginOption =
      command->add_option("--plugin", plugin, "The plug-in file to load")->check(CLI::ExistingFile);
  command
      ->add_option("--game-dir", gameDir,
                   "Load every .asi file of this game folder instead, in a plug-in loader's "
                   "order (by name), with the folder as the current folder")
      ->check(CLI::ExistingDirectory)
      ->excludes(pluginOption);
  command->callback([&exitCode] {
    const std::optional<HostKind> kind = ParseHostKind(host);
    if (!kind) throw CLI::ValidationError("--host", "unknown host name: " + host);
    exitCode = gameDir.empty() ? RunPatches(*kind, plugin) : RunGameFolder(*kind, gameDir);
  });
}

}  // namespace hostsim
