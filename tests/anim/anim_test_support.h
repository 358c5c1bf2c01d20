// Shared pieces of the anim plug-in tests: scratch folders and files, and a
// compact text form of the groups a reader produced.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "anim_plugin/anim_data.h"
#include "anim_plugin/data_reader.h"
#include "tests/run_program.h"
#include "tests/scratch_folder.h"

namespace anim_test {

namespace fs = std::filesystem;

using test_support::ScratchFolder;

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

inline std::string ReadBytes(const std::string& path) {
  std::string bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  char chunk[4096];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
  std::fclose(file);
  return bytes;
}

// An open stream holding `bytes`, read from its start.
inline std::FILE* StreamOf(const std::string& bytes) {
  std::FILE* file = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  return file;
}

// The groups the plug-in's reader makes of `bytes`.
inline brenmoth::GroupList ReadText(const std::string& bytes) {
  brenmoth::GroupList groups;
  std::FILE* file = StreamOf(bytes);
  EXPECT_EQ(brenmoth::ReadGroups(file, groups), brenmoth::ReadOutcome::Read);
  std::fclose(file);
  return groups;
}

// "name/block/init/count[anim:id:flags,...]" per group, groups joined by " | ".
inline std::string Describe(const brenmoth::GroupList& groups) {
  std::string text;
  for (const brenmoth::AnimGroupRecord& group : groups) {
    if (!text.empty()) text += " | ";
    text += std::string(group.groupName) + "/" + group.blockName + "/" +
            std::to_string(group.initModelIndex) + "/" + std::to_string(group.groupAnimCount) + "[";
    const std::vector<std::string_view> names = brenmoth::AnimNamesOf(group);
    for (std::size_t index = 0; index < names.size(); ++index) {
      const brenmoth::AnimDescriptor& descriptor = group.animDescriptors[index];
      if (index > 0) text += ",";
      text += std::string(names[index]) + ":" + std::to_string(descriptor.animId) + ":" +
              std::to_string(descriptor.flags);
    }
    text += "]";
  }
  return text;
}

// The folder of the built plug-in, where host-sim and brenmoth-check lie too.
inline std::string BuiltFile(const std::string& name) {
  return (fs::path(BRENMOTH_PATH).parent_path() / name).string();
}

// Runs one of our i386 programs under `conditions`; returns its exit status and fills `output`
// with what it printed.
inline int RunBuiltProgram(const std::string& commandLine, std::string& output,
                           const test_support::RunConditions& conditions = {}) {
  test_support::ProgramRun run = test_support::RunI386Program(commandLine, false, conditions);
  output += run.output;
  return run.status;
}

}  // namespace anim_test
