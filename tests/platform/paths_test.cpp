// Conversion between Linux paths and the Windows paths the plug-ins see.
#include <gtest/gtest.h>

#include <string>

#include "platform/standin/standin.h"
#include "tests/platform/platform_test_support.h"
#include "tests/test_case_name.h"

namespace {

using test_support::PrintTo;

// Both suites take this type, but from and to swap sides: Linux to Windows in the first, Windows
// to Linux in the second.
struct PathCase {
  const char* name;
  const char* from;
  const char* to;
};

class WindowsPathOf : public testing::TestWithParam<PathCase> {};

TEST_P(WindowsPathOf, PutsTheLinuxRootOnDriveZ) {
  EXPECT_EQ(standin::ToWindowsPath(GetParam().from), GetParam().to);
}

// In DotsResolved the "." vanishes, ".." takes back the first "title" and the second one adds it
// again, which leaves \games\title\x.asi.
INSTANTIATE_TEST_SUITE_P(Paths, WindowsPathOf,
                         testing::Values(PathCase{"File", "/a/b.dll", "Z:\\a\\b.dll"},
                                         PathCase{"Root", "/", "Z:\\"},
                                         PathCase{"DotsResolved", "/games/./title/../title/x.asi",
                                                  "Z:\\games\\title\\x.asi"}),
                         platform_test::CaseName());

// A separate fixture keeps the directions apart: an instantiation feeds every TEST_P of its
// fixture, so a shared one would run each case through both conversions.
class LinuxPathOf : public testing::TestWithParam<PathCase> {};

TEST_P(LinuxPathOf, TakesDriveZAsTheLinuxRoot) {
  EXPECT_EQ(standin::ToLinuxPath(GetParam().from), GetParam().to);
}

// An empty result means that the path has no Linux counterpart, as on drive C. A relative path
// only has its separators turned.
INSTANTIATE_TEST_SUITE_P(
    Paths, LinuxPathOf,
    testing::Values(PathCase{"DriveZ", "Z:\\a\\b.dll", "/a/b.dll"},
                    PathCase{"LowerCaseDriveAndSlashes", "z:/a/b.dll", "/a/b.dll"},
                    PathCase{"RootOfDriveZ", "Z:\\", "/"},
                    PathCase{"RootOfCurrentDrive", "\\a\\b", "/a/b"},
                    PathCase{"RelativePathStaysRelative", "sub\\b.dll", "sub/b.dll"},
                    PathCase{"OtherDriveHasNoLinuxPath", "C:\\Windows\\System32\\psapi.dll", ""}),
    platform_test::CaseName());

// The space and the capitals must survive both conversions unchanged.
TEST(PathConversion, WindowsPathOfAbsoluteLinuxPathLeadsBack) {
  const std::string linuxPath = "/tmp/some folder/Orvane.asi";
  EXPECT_EQ(standin::ToLinuxPath(standin::ToWindowsPath(linuxPath)), linuxPath);
}

}  // namespace
