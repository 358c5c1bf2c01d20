// host-sim anim-table: load the anim-group plug-in into title V and print the
// anim-group table the host now reaches through its code.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <string>

#include "host_sim/commands/commands.h"
#include "host_sim/core/anim_groups.h"
#include "host_sim/core/host_image.h"
#include "host_sim/plugins/plugin_loading.h"
#include "host_sim/session/host_session.h"

namespace hostsim {

namespace {

// The absolute form of a path, resolved before the current folder changes.
std::string AbsolutePath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::canonical(path, error);
  return error ? path : resolved.string();
}

// Builds title V, loads the plug-in from the game folder, frees it `frees` times and prints the
// table.
int RunAnimTable(const std::string& gameDir, const std::string& plugin, int frees) {
  const std::string pluginPath = AbsolutePath(plugin);
  HostSession session(HostKind::TitleV);
  // The plug-in finds its data file in the current folder, as in the game. A
  // folder that cannot be entered, missing ones included, ends here with 2.
  std::error_code error;
  std::filesystem::current_path(gameDir, error);
  if (error) {
    std::fprintf(stderr, "cannot enter the game folder %s\n", gameDir.c_str());
    return 2;
  }
  void* module = session.Load(pluginPath);
  if (module == nullptr) {
    std::fprintf(stderr, "host-sim anim-table: %s\n", session.LoadFailure(pluginPath).c_str());
    return 1;
  }
  for (int free = 1; free <= frees; ++free) {
    if (!FreePlugin(module)) {
      std::fprintf(stderr, "host-sim anim-table: FreeLibrary %d of %s failed\n", free,
                   pluginPath.c_str());
      return 1;
    }
  }
  const std::vector<HostGroupView> groups = ReadTableThroughHostCode();
  std::printf("%s\n", AnimTableJson(groups).c_str());
  for (uint32_t index = 0; index < groups.size(); ++index) {
    if (groups[index].disagreement.empty()) continue;
    std::fprintf(stderr, "group %u: %s\n", index + 1, groups[index].disagreement.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

void AddAnimTableCommand(CLI::App& app, int& exitCode) {
  auto* command = app.add_subcommand(
      "anim-table",
      "Load the anim-group plug-in into title V and print, as JSON, the anim-group table the "
      "host reaches through its code");
  static std::string gameDir;
  static std::string plugin = BuiltFileBesideProgram("Brenmoth.asi");
  command
      ->add_option("--game-dir", gameDir,
                   "The game folder: the current folder while the plug-in loads, where it "
                   "reads (and, when empty or missing, writes) Brenmoth.dat")
      ->required();
  command->add_option("--plugin", plugin, "The plug-in file to load")->check(CLI::ExistingFile);
  static int frees = 0;
  command
      ->add_option("--free-after-load", frees,
                   "Call FreeLibrary on the plug-in this many times after it loaded, as its "
                   "loader or another plug-in may, before the table is read")
      ->check(CLI::NonNegativeNumber);
  command->callback([&exitCode] { exitCode = RunAnimTable(gameDir, plugin, frees); });
}

}  // namespace hostsim
