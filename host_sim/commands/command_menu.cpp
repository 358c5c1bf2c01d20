// host-sim menu: set up a game folder with or without the debug-menu library
// and any of the gamepad library variants, load the camera plug-in, run the
// host's chained binder call, and print the entries the menu now holds under
// "Orvane". Optionally step settings as a user would, and run follow frames
// to show what the camera asked the gamepad libraries.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "host_sim/commands/commands.h"
#include "host_sim/core/host_functions.h"
#include "host_sim/core/host_image.h"
#include "host_sim/core/host_scene.h"
#include "host_sim/platform/host_platform.h"
#include "host_sim/plugins/plugin_loading.h"
#include "host_sim/session/host_session.h"
#include "outside_libs/debugmenu/debugmenu_standin.h"
#include "outside_libs/ginput/ginput_standin.h"
#include "platform/win_api.h"

namespace hostsim {

namespace {

namespace fs = std::filesystem;

constexpr char kMenuFile[] = "debugmenu.dll";
constexpr char kCategory[] = "Orvane";

// The gamepad library variants by their command-line names.
const std::map<std::string, std::string>& GInputVariants() {
  static const std::map<std::string, std::string> variants = {
      {"by-name", "GInputByName.asi"},   {"by-ordinal", "GInputByOrdinal.asi"},
      {"null-pad", "GInputNullPad.asi"}, {"mixed-case", "gINPUTcase.asi"},
      {"short-name", "GInpu.asi"},
  };
  return variants;
}

struct MenuOptions {
  std::string host;
  std::string plugin = BuiltFileBesideProgram("Orvane.asi");
  bool withoutMenu = false;
  std::vector<std::string> ginput;
  std::vector<int> flips;
  int frames = 1;
};

// A temporary game folder that is removed, with its files, when done.
class GameFolder {
 public:
  GameFolder() {
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    if (error) return;
    std::random_device random;
    for (int attempt = 0; attempt < 16 && path_.empty(); ++attempt) {
      const fs::path candidate = temporary / ("host-sim-game-" + std::to_string(random()));
      if (fs::create_directory(candidate, error)) path_ = candidate;
    }
  }
  ~GameFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;

  const fs::path& path() const { return path_; }

  // Copies a file into the folder; false when it cannot.
  bool Place(const fs::path& source, const std::string& name) const {
    std::error_code error;
    fs::copy_file(source, path_ / name, error);
    return !error;
  }

 private:
  fs::path path_;
};

// The inspection functions of the loaded menu library, if it was loaded.
bool LoadedMenu(DebugMenuStandinApi& api) {
  const win::Module menu = platform::FindLoadedLibrary(kMenuFile);
  return menu != nullptr &&
         BindDebugMenuStandin([menu](const char* name) { return GetProcAddress(menu, name); }, api);
}

// Indices of the menu entries registered under our category, in order.
std::vector<int32_t> OrvaneEntries(const DebugMenuStandinApi& menu) {
  std::vector<int32_t> indices;
  for (int32_t i = 0; i < menu.entryCount(); ++i) {
    if (std::string(menu.entryAt(i)->category) == kCategory) indices.push_back(i);
  }
  return indices;
}

// One entry line after `lead`: its number, its label and the value the menu shows.
void PrintEntry(const DebugMenuStandinApi& menu, int32_t index, int number, const char* lead) {
  const DebugMenuStandinEntry& entry = *menu.entryAt(index);
  if (entry.kind == kDebugMenuStandinCommand) {
    std::printf("%s%d %s\n", lead, number, entry.label);
    return;
  }
  const char* text = menu.valueText(index);
  if (text != nullptr) {
    std::printf("%s%d %s: %s\n", lead, number, entry.label, text);
  } else {
    std::printf("%s%d %s: %lld\n", lead, number, entry.label,
                static_cast<long long>(menu.value(index)));
  }
}

// The name of a pad slot as the camera uses it.
std::string SlotCall(const GInputStandinCall& call) {
  switch (call.slot) {
    case 2:
      return "IsPadActiveInput";
    case 4:
      return "RegisterHandler(" + std::to_string(call.kind) + ")";
    case 5:
      return "RequestData(" + std::to_string(call.kind) + ")";
    default:
      return "slot" + std::to_string(call.slot);
  }
}

// What one gamepad library saw of the camera.
void PrintPadLibrary(const std::string& file, win::Module module) {
  GInputStandinApi api;
  if (!BindGInputStandin([module](const char* name) { return GetProcAddress(module, name); },
                         api)) {
    std::printf("%s: no controls\n", file.c_str());
    return;
  }
  std::printf("%s: getter calls %d; pad calls:", file.c_str(), api.getterCalls());
  if (api.callCount() == 0) std::printf(" none");
  for (int32_t i = 0; i < api.callCount(); ++i)
    std::printf(" %s", SlotCall(*api.callAt(i)).c_str());
  std::printf("\n");
}

// Fills the game folder: the plug-in, the menu library if wanted, the pad libraries.
bool StageGameFolder(const GameFolder& game, const MenuOptions& options) {
  bool staged = !game.path().empty() && game.Place(options.plugin, "Orvane.asi");
  if (!options.withoutMenu)
    staged = staged && game.Place(platform::BuiltOutsideLibrary(kMenuFile), kMenuFile);
  for (const std::string& variant : options.ginput) {
    const std::string& file = GInputVariants().at(variant);
    staged = staged && game.Place(platform::BuiltOutsideLibrary(file), file);
  }
  return staged;
}

// Prints the entries under our category after the chained call, then the flips.
void PrintMenu(const MenuOptions& options) {
  DebugMenuStandinApi menu;
  if (!LoadedMenu(menu)) {
    std::printf("Orvane entries: none (debugmenu not loaded)\n");
    return;
  }
  const std::vector<int32_t> entries = OrvaneEntries(menu);
  std::printf("Orvane entries: %zu\n", entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i)
    PrintEntry(menu, entries[i], static_cast<int>(i), "  ");
  for (int number : options.flips) {
    if (number < 0 || static_cast<std::size_t>(number) >= entries.size()) {
      std::printf("flip %d: no such entry\n", number);
      continue;
    }
    menu.flip(entries[number]);
    PrintEntry(menu, entries[number], number, "flip ");
  }
}

// Loads the pad libraries and the plug-in from the staged game folder into one host, runs the
// binder call, prints the menu and runs the follow frames.
int RunMenuHost(HostKind kind, const MenuOptions& options, const fs::path& game) {
  HostSession session(kind, game.string());
  // The game's loader has loaded the gamepad libraries before the camera plug-in.
  std::vector<win::Module> pads;
  for (const std::string& variant : options.ginput) {
    pads.push_back(session.Load((game / GInputVariants().at(variant)).string()));
  }
  const bool loaded = session.Load((game / "Orvane.asi").string()) != nullptr;
  std::printf("host: %s\nload: %s\n", HostKindName(kind), loaded ? "ok" : "failed");
  if (!loaded && !PluginFileFault().empty()) {
    std::fprintf(stderr, "host-sim menu: %s\n", session.LoadFailure(options.plugin).c_str());
  }
  int exitCode = loaded ? 0 : 1;
  if (loaded) {
    const CallOutcome outcome = RunCaller(session.image().binderCaller(), 0, {});
    std::printf("binder call: returned 0x%08X%s, stack %s\n", outcome.result,
                outcome.result == kBinderTargetResult ? " (the host's former target)" : "",
                outcome.stackDelta == 0 ? "balanced" : "UNBALANCED");
    if (outcome.stackDelta != 0) exitCode = 1;
    PrintMenu(options);

    const HostScene& scene = session.scene();
    for (int frame = 0; frame < options.frames; ++frame) scene.CallFollow();
    std::printf("follow frames: %d\n", options.frames);
    for (std::size_t i = 0; i < pads.size(); ++i) {
      PrintPadLibrary(GInputVariants().at(options.ginput[i]), pads[i]);
    }
  }
  session.UnloadLibraries();
  // Orvane holds a reference on itself; the game folder's files go only once it is given back.
  platform::FreeLibrariesIn(game.string());
  return exitCode;
}

int RunMenu(HostKind kind, const MenuOptions& options) {
  GameFolder game;
  if (!StageGameFolder(game, options)) {
    std::fprintf(stderr, "cannot set up a game folder\n");
    return 2;
  }
  const fs::path previousFolder = fs::current_path();
  fs::current_path(game.path());
  const int exitCode = RunMenuHost(kind, options, game.path());
  fs::current_path(previousFolder);
  return exitCode;
}

}  // namespace

void AddMenuCommand(CLI::App& app, int& exitCode) {
  auto* command = app.add_subcommand(
      "menu",
      "Load the camera plug-in into a game folder with or without debugmenu and gamepad "
      "libraries, run the host's chained call and print the entries under \"Orvane\"");
  static MenuOptions options;
  std::vector<std::string> variantNames;
  for (const auto& [name, file] : GInputVariants()) variantNames.push_back(name);
  command->add_option("--host", options.host, AllHostKindNames())->required();
  command->add_option("--plugin", options.plugin, "The plug-in file to load")
      ->check(CLI::ExistingFile);
  command->add_flag("--without-debugmenu", options.withoutMenu,
                    "Leave debugmenu.dll out of the game folder");
  command
      ->add_option("--ginput", options.ginput,
                   "Load a gamepad library variant before the plug-in (repeatable)")
      ->check(CLI::IsMember(variantNames));
  command->add_option("--flip", options.flips,
                      "Step the entry with this number once, as the menu does (repeatable)");
  command->add_option("--frames", options.frames, "Follow-camera frames to run afterwards")
      ->check(CLI::NonNegativeNumber);
  command->callback([&exitCode] {
    const std::optional<HostKind> kind = ParseHostKind(options.host);
    if (!kind) throw CLI::ValidationError("--host", "unknown host name: " + options.host);
    exitCode = RunMenu(*kind, options);
  });
}

}  // namespace hostsim
