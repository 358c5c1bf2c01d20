// Shared set-up of the camera plug-in tests: a simulated host with Orvane
// loaded into it the way the game's loader does.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host_sim/core/host_functions.h"
#include "host_sim/core/host_image.h"
#include "host_sim/plugins/plugin_loading.h"
#include "platform/standin/standin.h"
#include "platform/win_api.h"
#include "tests/scratch_folder.h"

namespace camera_test {

using hostsim::HostImage;
using hostsim::HostKind;

// A global of the loaded plug-in, found by its (mangled) symbol name.
template <class T>
T* PluginGlobal(void* module, const char* symbol) {
  return reinterpret_cast<T*>(GetProcAddress(static_cast<win::Module>(module), symbol));
}

// The argument word of a pointer or a float.
inline uint32_t Arg(const void* pointer) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}
inline uint32_t Arg(float value) {
  return std::bit_cast<uint32_t>(value);
}

class HostTest : public ::testing::Test {
 protected:
  // Builds the host; the plug-in is not loaded yet.
  void BuildHost(HostKind kind) {
    image_.emplace(kind);
    standin::ClearRecords();
  }

  // Loads Orvane; null when it refused to load.
  void* LoadOrvane() {
    module_ = hostsim::LoadPlugin(ORVANE_PATH);
    return module_;
  }

  void BuildAndLoad(HostKind kind) {
    BuildHost(kind);
    ASSERT_NE(LoadOrvane(), nullptr) << "Orvane refused " << hostsim::HostKindName(kind);
  }

  const hostsim::TitleTables& tables() const { return *image_->tables(); }

  // Makes the camera mode at `index` active, with the given identifier.
  void SetActiveMode(uint8_t index, int16_t modeId) {
    const uint32_t camera = tables().camera;
    HostImage::Poke<uint8_t>(camera + 0x76, index);
    HostImage::Poke<int16_t>(
        camera + tables().modeArrayOffset + tables().modeRecordSize * index + 0xC, modeId);
  }

  void SetTimeStep(float step) { HostImage::Poke<float>(tables().timeStep, step); }

  // Runs a host caller routine and checks the stack came back balanced.
  hostsim::CallOutcome Run(const hostsim::HostCaller& caller, uint32_t object,
                           const std::vector<uint32_t>& args) {
    const hostsim::CallOutcome outcome = hostsim::RunCaller(caller, object, args);
    EXPECT_EQ(outcome.stackDelta, 0) << "stack unbalanced after the " << caller.name;
    return outcome;
  }

  void TearDown() override {
    // A wrong call of a host function fails the test that made it.
    for (const std::string& problem : hostsim::Host().callProblems) ADD_FAILURE() << problem;
    hostsim::Host().callProblems.clear();
    image_.reset();
    standin::UnloadAll();
  }

  std::optional<HostImage> image_;
  void* module_ = nullptr;
};

}  // namespace camera_test

// ---- Plug-in functions and scratch folders ----------------------------------

namespace camera_test {

// A function of the loaded plug-in, found by its (mangled) symbol name.
template <class Fn>
Fn PluginFunction(void* module, const char* symbol) {
  return reinterpret_cast<Fn>(GetProcAddress(static_cast<win::Module>(module), symbol));
}

// The folder the build puts the plug-ins and the stand-in outside libraries in.
inline std::filesystem::path BuildFolder() {
  return std::filesystem::path(ORVANE_PATH).parent_path();
}

using test_support::ScratchFolder;

// Creates folders below `base` until the folder's Windows path ("Z:\...") is
// exactly `length` characters long, and returns it. `length` must exceed the
// base's own Windows length by at least 2.
inline std::filesystem::path MakeFolderOfWindowsLength(std::filesystem::path base,
                                                       std::size_t length) {
  constexpr std::size_t kLongestComponent = 200;
  std::size_t current = standin::ToWindowsPath(base.string()).size();
  while (current < length) {
    const std::size_t remaining = length - current;  // separator included
    // Never leave a single character over: it could not hold a separator and a name.
    const std::size_t name = remaining - 1 <= kLongestComponent
                                 ? remaining - 1
                                 : std::min(kLongestComponent, remaining - 3);
    base /= std::string(name, 'd');
    current += name + 1;
  }
  std::filesystem::create_directories(base);
  return base;
}

}  // namespace camera_test
