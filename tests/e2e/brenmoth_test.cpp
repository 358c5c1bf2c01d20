// Brenmoth, both builds, through host-sim anim-table: the template it writes into an empty game
// folder (LF line ends from the Linux build, CR LF from the Windows build's text-mode writes),
// and the table the host reaches, from the template and from a file a modder changed.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/e2e/builds.h"
#include "tests/rules/brenmoth_template.h"
#include "tests/same_bytes.h"
#include "tests/scratch_folder.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// A game folder of its own for each run, removed afterwards.
using GameFolder = test_support::ScratchFolder;

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

using test_support::ReadBytes;
using test_support::SameBytes;

// The anim-group table the host reaches after Brenmoth loaded from this game folder (and was
// then freed that many times).
nlohmann::json AnimTable(const Build& build, const GameFolder& game, int frees = 0) {
  const test_support::ProgramRun run =
      RunHostSim("anim-table --game-dir " + game.path().string() + " --plugin " +
                 PluginFile(build, "Brenmoth.asi") + " --free-after-load " + std::to_string(frees));
  EXPECT_EQ(run.status, 0) << build.name;
  return nlohmann::json::parse(run.output, nullptr, false);
}

// The line ends each build's C runtime writes a text file with.
std::string InBuildsLineEnds(const Build& build, const std::string& text) {
  return &build == &kWindowsBuild ? rules::WithCrLf(text) : text;
}

// The template with one animation added to the first group, as its comment lines say.
std::string TemplateWithAnAnimationAdded() {
  std::string text = rules::ExpectedTemplate();
  // The header line itself, not the comment line that shows it.
  const std::string header = "\n%man ped    1  173\n";
  text.replace(text.find(header), header.size(), "\n%man ped    1  174\n");
  text.insert(text.find("\n%courier"), "walk_civi 173 354\n");
  return text;
}

TEST(BrenmothTemplate, IsWrittenWithEachBuildsLineEndsAndGivesTheSameTable) {
  nlohmann::json tables[2];
  const Build* builds[2] = {&kLinuxBuild, &kWindowsBuild};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(builds[i]->name);
    GameFolder game(std::string("e2e-template-") + builds[i]->name);
    tables[i] = AnimTable(*builds[i], game);
    EXPECT_TRUE(SameBytes(ReadBytes(game.File("Brenmoth.dat")),
                          InBuildsLineEnds(*builds[i], rules::ExpectedTemplate())));
  }
  ASSERT_TRUE(tables[0].is_array());
  EXPECT_EQ(tables[0].size(), 61u);
  EXPECT_EQ(tables[1], tables[0]);
}

TEST(BrenmothModifiedFile, GivesTheHostTheAddedAnimationOnBothBuilds) {
  nlohmann::json tables[2];
  const Build* builds[2] = {&kLinuxBuild, &kWindowsBuild};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(builds[i]->name);
    GameFolder game(std::string("e2e-modified-") + builds[i]->name);
    const std::string file = InBuildsLineEnds(*builds[i], TemplateWithAnAnimationAdded());
    WriteBytes(game.File("Brenmoth.dat"), file);
    tables[i] = AnimTable(*builds[i], game);
    EXPECT_TRUE(SameBytes(ReadBytes(game.File("Brenmoth.dat")), file))
        << "a file with content stays as it is";
  }
  ASSERT_TRUE(tables[0].is_array());
  const nlohmann::json& man = tables[0].at(0);
  EXPECT_EQ(man.at("count"), 174);
  EXPECT_EQ(man.at("anims").back(),
            nlohmann::json::parse(R"({"name": "walk_civi", "id": 173, "flags": 354})"));
  EXPECT_EQ(tables[1], tables[0]);
}

// The host keeps reading the table and the groups it points into for as long as it runs, so
// neither a loader's FreeLibrary nor more of them (another plug-in's) may take them away.
TEST(BrenmothFreedAfterLoading, LeavesTheHostTheSameTableOnBothBuilds) {
  for (const Build* build : {&kLinuxBuild, &kWindowsBuild}) {
    GameFolder loaded(std::string("e2e-loaded-") + build->name);
    const nlohmann::json table = AnimTable(*build, loaded);
    ASSERT_TRUE(table.is_array());
    ASSERT_EQ(table.size(), 61u);
    for (int frees : {1, 3}) {
      SCOPED_TRACE(std::string(build->name) + ", freed " + std::to_string(frees) + " times");
      GameFolder freed(std::string("e2e-freed-") + build->name);
      EXPECT_EQ(AnimTable(*build, freed, frees), table);
    }
  }
}

}  // namespace
}  // namespace e2e
