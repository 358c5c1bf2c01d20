// Shared pieces of the simulated host's own tests: a host image per title,
// and the host functions called through the title's addresses with the host's
// call forms, from compiled code as a plug-in calls them.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host_sim/core/host_functions.h"
#include "host_sim/core/host_image.h"
#include "platform/win_api.h"

namespace hostsim_test {

using hostsim::HostImage;
using hostsim::HostKind;
using hostsim::Vec3;

// The host's call forms of the functions under test.
using LineOfSight11Fn = uint8_t(CC_CDECL*)(const float*, const float*, void*, void**, uint32_t,
                                           uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                           uint32_t);
using LineOfSight12Fn = uint8_t(CC_CDECL*)(const float*, const float*, void*, void**, uint32_t,
                                           uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                           uint32_t, uint32_t);
using SphereTestFn = void*(CC_CDECL*)(float, float, float, float, uint32_t, uint32_t, uint32_t,
                                      uint32_t, uint32_t, uint32_t, uint32_t);
using WaterLevelAtFn = uint8_t(CC_CDECL*)(float, float, float, float*);
using SetNearClipFn = void(CC_CDECL*)(void*, float);
using NotifyTurretFn = void(CC_THISCALL*)(void*, uint32_t, uint32_t, float);
using MatrixAttachFn = void(CC_THISCALL*)(void*, void*, uint32_t);
using MatrixUpdateFn = void(CC_THISCALL*)(void*);

template <class Fn>
Fn At(uint32_t address) {
  return reinterpret_cast<Fn>(static_cast<uintptr_t>(address));
}

inline uint32_t Address(const void* pointer) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

// A host image of one supported title, fresh for each test.
class TitleTest : public ::testing::TestWithParam<HostKind> {
 protected:
  void SetUp() override { image_.emplace(GetParam()); }
  void TearDown() override {
    // A wrong call of a host function fails the test that made it.
    for (const std::string& problem : hostsim::Host().callProblems) ADD_FAILURE() << problem;
    hostsim::Host().callProblems.clear();
    image_.reset();
  }

  const hostsim::TitleTables& tables() const { return *image_->tables(); }
  bool title3() const { return hostsim::IsTitle3(GetParam()); }
  hostsim::HostWorld& world() const { return hostsim::Host().world; }
  const std::vector<hostsim::HostCall>& calls() const { return hostsim::Host().calls; }

  // The wrong calls recorded so far, which the test then answers for.
  static std::vector<std::string> TakeProblems() {
    std::vector<std::string> problems;
    problems.swap(hostsim::Host().callProblems);
    return problems;
  }

  // The value a call gave back under `name`, if any.
  static std::optional<hostsim::HostValue> ValueOf(const hostsim::HostCall& call,
                                                   const std::string& name) {
    for (const hostsim::HostValue& value : call.values) {
      if (value.name == name) return value;
    }
    return std::nullopt;
  }

  std::optional<HostImage> image_;
};

inline std::string TitleName(const ::testing::TestParamInfo<HostKind>& info) {
  return hostsim::IsTitle3(info.param) ? "Title3" : "TitleV";
}

}  // namespace hostsim_test
