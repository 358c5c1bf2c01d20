// The parts of the platform tests' helpers that the Windows build of the shared tests needs:
// scratch folders. The program folder there is the test program's own, which Windows gives.
#include <algorithm>
#include <string>

#include "tests/platform/platform_test_support.h"

namespace platform_test {

namespace fs = std::filesystem;

void LibraryFolderTest::SetUp() {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  std::replace(name.begin(), name.end(), '/', '_');
  root_ = fs::temp_directory_path() / "platform-tests" / name;
  programFolder_ = root_ / "program";
  currentFolder_ = root_ / "current";
  fs::create_directories(programFolder_);
  fs::create_directories(currentFolder_);
  previousCurrentFolder_ = fs::current_path();
  fs::current_path(currentFolder_);
}

void LibraryFolderTest::TearDown() {
  fs::current_path(previousCurrentFolder_);
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

}  // namespace platform_test
