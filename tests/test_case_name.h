// Names a parameterised test case by its `name` field, so that every test
// says in words what it checks rather than ending in the parameter's bytes.
#pragma once

#include <string>

namespace test_support {

// The name generator for INSTANTIATE_TEST_SUITE_P over cases with a `name`.
struct CaseName {
  template <class Info>
  std::string operator()(const Info& info) const {
    return std::string(info.param.name);
  }
};

}  // namespace test_support
