// The title families of the probe's releases: 1-3 title 3, 4-6 title V, and
// 0 (an unknown host) and anything else neither.
#include <gtest/gtest.h>

#include <string>

#include "camera_plugin/host_address_table.h"

#include "tests/test_case_name.h"

namespace camera_test {
namespace {

using test_support::PrintTo;

struct FamilyCase {
  // Becomes the suffix of the test's name, so it must be unique and limited to characters
  // GoogleTest accepts there.
  const char* name;
  int32_t release;
  // The two flags are separate because a release may belong to neither family; both false is the
  // expected answer for -1, 0 and 7.
  bool title3;
  bool titleV;
};

class TitleFamily : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(TitleFamily, ClassifiesTheReleaseAsTheProbeNumbersThem) {
  const FamilyCase& c = GetParam();
  // Both predicates are asked about every release, so a range reaching into the other family is
  // caught.
  EXPECT_EQ(orvane::IsTitle3Family(c.release), c.title3);
  EXPECT_EQ(orvane::IsTitleVFamily(c.release), c.titleV);
}

// The values cover both ends of each range and their neighbours: 0 and 1, 3 and 4, 6 and 7. An
// off-by-one in either predicate changes at least one answer.
INSTANTIATE_TEST_SUITE_P(Releases, TitleFamily,
                         ::testing::Values(FamilyCase{"NotProbed", -1, false, false},
                                           FamilyCase{"UnknownHost", 0, false, false},
                                           FamilyCase{"SupportedTitle3", 1, true, false},
                                           FamilyCase{"SecondTitle3Build", 2, true, false},
                                           FamilyCase{"ThirdTitle3Build", 3, true, false},
                                           FamilyCase{"SupportedTitleV", 4, false, true},
                                           FamilyCase{"SecondTitleVBuild", 5, false, true},
                                           FamilyCase{"ThirdTitleVBuild", 6, false, true},
                                           FamilyCase{"BeyondTheReleases", 7, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace camera_test
