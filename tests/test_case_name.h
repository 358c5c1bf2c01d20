// Names and prints a parameterised test case by its `name` field, so that every
// test says in words what it checks rather than ending in the parameter's bytes.
#pragma once

#include <ostream>
#include <string>

namespace test_support {

// The name generator for INSTANTIATE_TEST_SUITE_P over cases with a `name`.
struct CaseName {
  template <class Info>
  std::string operator()(const Info& info) const {
    return std::string(info.param.name);
  }
};

// A row of a table of cases, known by its `name`.
template <class Case>
concept NamedCase = requires(const Case& c, std::ostream& out) {
  out << c.name;
};

// Prints a case by its name in test listings and in the "where GetParam() = ..." line of a
// failure, in place of its bytes (which can hold uninitialised padding). GoogleTest finds it
// for the cases of a namespace that says `using test_support::PrintTo;`; being constrained, it
// wins over GoogleTest's own catch-all printer.
template <NamedCase Case>
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

}  // namespace test_support
