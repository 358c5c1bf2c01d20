// The file version of a PE file's version resource, read from a resource tree laid down byte by
// byte as Microsoft's PE format and VERSIONINFO descriptions give it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pe/pe_resources.h"
#include "tests/platform/pe_builder.h"
#include "tests/test_case_name.h"

namespace {

using test_support::PrintTo;

using namespace platform_test;

constexpr uint32_t kResourceRva = 0x1000;  // section 0
constexpr uint32_t kSubdirectory = 0x80000000;

constexpr uint32_t kVersionTypeEntry = 0x18;  // the root's second entry: its ID
constexpr uint32_t kDataEntryRva = 0x60;
constexpr uint32_t kSignature = 0x98;

// A DLL whose only section holds the resources (changed first by `change`), with the resource
// directory naming it.
std::vector<uint8_t> DllWithResources(const std::function<void(std::vector<uint8_t>&)>& change) {
  // File version 2.7.13.4 and product version 9.8.7.6, laid out as pe_builder.h describes.
  PeSection resources = VersionResourceSection(0, {2, 7, 13, 4}, {9, 8, 7, 6});
  if (change) change(resources.bytes);
  PeLayout layout;
  layout.directories[2] = {kResourceRva, static_cast<uint32_t>(resources.bytes.size())};
  layout.sections = {std::move(resources)};
  return BuildPe(layout);
}

TEST(VersionResource, GivesTheFixedPartsFileVersion) {
  pe::FileVersion version{};
  std::string problem;
  ASSERT_TRUE(pe::ReadFileVersion(DllWithResources(nullptr), &version, &problem)) << problem;
  EXPECT_EQ(pe::VersionText(version), "2.7.13.4");
}

struct BrokenCase {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> change;
  const char* reason;
};

const BrokenCase kBrokenCases[] = {
    {"NoVersionType", [](std::vector<uint8_t>& b) { b[kVersionTypeEntry] = 6; },
     "holds no version resource"},
    {"LanguageLevelOutsideTheDirectory",
     [](std::vector<uint8_t>& b) { Poke32(b, 0x44, kSubdirectory | 0x400); },
     "lie outside the directory"},
    {"BytesOutsideTheImage", [](std::vector<uint8_t>& b) { Poke32(b, kDataEntryRva, 0x7FFF0000); },
     "bytes lie outside the image"},
    {"AnotherKey", [](std::vector<uint8_t>& b) { b[0x70 + 6] = 'W'; }, "no fixed file information"},
    {"NoSignature", [](std::vector<uint8_t>& b) { Poke32(b, kSignature, 0); },
     "no fixed file information"},
};

class BrokenVersionResource : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenVersionResource, IsRefusedWithItsReason) {
  pe::FileVersion version{};
  std::string problem;
  EXPECT_FALSE(pe::ReadFileVersion(DllWithResources(GetParam().change), &version, &problem));
  EXPECT_NE(problem.find(GetParam().reason), std::string::npos) << problem;
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenVersionResource, testing::ValuesIn(kBrokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VersionResource, AFileWithoutResourcesHasNone) {
  PeLayout layout;
  layout.sections = {PeSection{".data", kWritableData, std::vector<uint8_t>(16)}};
  pe::FileVersion version{};
  std::string problem;
  EXPECT_FALSE(pe::ReadFileVersion(BuildPe(layout), &version, &problem));
  EXPECT_EQ(problem, "the image has no resource directory");
}

}  // namespace
