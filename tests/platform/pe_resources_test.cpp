// The file version of a PE file's version resource, read from a resource tree laid down byte by
// byte as Microsoft's PE format and VERSIONINFO descriptions give it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/standin/pe/pe_resources.h"
#include "tests/platform/pe_builder.h"

namespace {

using namespace platform_test;

constexpr uint32_t kResourceRva = 0x1000;  // section 0
constexpr uint32_t kSubdirectory = 0x80000000;

// A resource directory level: no flags, no time stamp, version 0.0, then its entry counts.
void PutLevel(std::vector<uint8_t>& bytes, uint16_t named, uint16_t byId) {
  Put32(bytes, 0);
  Put32(bytes, 0);
  Put32(bytes, 0);
  Put16(bytes, named);
  Put16(bytes, byId);
}

// The resource section: an icon type (3) with no names, then the version type (16) with name 1,
// language 0x409, and a VS_VERSIONINFO whose fixed part gives file version 2.7.13.4 and product
// version 9.8.7.6.
//   0x00 root (2 IDs)   0x20 icon names (none)   0x30 version names (1)   0x48 languages (1)
//   0x60 data entry     0x70 VS_VERSIONINFO: 6 bytes, the key (32 bytes), 2 of padding, then
//   VS_FIXEDFILEINFO (52 bytes) at 0x98.
std::vector<uint8_t> ResourceBytes() {
  std::vector<uint8_t> bytes;
  PutLevel(bytes, 0, 2);
  Put32(bytes, 3);
  Put32(bytes, kSubdirectory | 0x20);
  Put32(bytes, 16);
  Put32(bytes, kSubdirectory | 0x30);
  PutLevel(bytes, 0, 0);  // 0x20
  PutLevel(bytes, 0, 1);  // 0x30
  Put32(bytes, 1);
  Put32(bytes, kSubdirectory | 0x48);
  PutLevel(bytes, 0, 1);  // 0x48
  Put32(bytes, 0x409);
  Put32(bytes, 0x60);
  Put32(bytes, kResourceRva + 0x70);  // 0x60: the data entry
  Put32(bytes, 92);
  Put32(bytes, 0);
  Put32(bytes, 0);
  Put16(bytes, 92);  // 0x70: wLength, wValueLength, wType
  Put16(bytes, 52);
  Put16(bytes, 0);
  for (char c : std::string("VS_VERSION_INFO")) Put16(bytes, static_cast<uint16_t>(c));
  Put16(bytes, 0);
  Put16(bytes, 0);           // padding to 0x98
  Put32(bytes, 0xFEEF04BD);  // 0x98: signature
  Put32(bytes, 0x00010000);
  Put32(bytes, 0x00020007);  // file version 2.7
  Put32(bytes, 0x000D0004);  // .13.4
  Put32(bytes, 0x00090008);  // product version 9.8
  Put32(bytes, 0x00070006);  // .7.6
  for (int i = 0; i < 7; ++i) Put32(bytes, 0);
  return bytes;
}

constexpr uint32_t kVersionTypeEntry = 0x18;  // the root's second entry: its ID
constexpr uint32_t kDataEntryRva = 0x60;
constexpr uint32_t kSignature = 0x98;

// A DLL whose only section holds the resources (changed first by `change`), with the resource
// directory naming it.
std::vector<uint8_t> DllWithResources(const std::function<void(std::vector<uint8_t>&)>& change) {
  std::vector<uint8_t> resources = ResourceBytes();
  if (change) change(resources);
  PeLayout layout;
  layout.sections = {PeSection{".rsrc", kReadOnlyData, resources}};
  layout.directories[2] = {kResourceRva, static_cast<uint32_t>(resources.size())};
  return BuildPe(layout);
}

TEST(VersionResource, GivesTheFixedPartsFileVersion) {
  standin::pe::FileVersion version{};
  std::string problem;
  ASSERT_TRUE(standin::pe::ReadFileVersion(DllWithResources(nullptr), &version, &problem))
      << problem;
  EXPECT_EQ(standin::pe::VersionText(version), "2.7.13.4");
}

struct BrokenCase {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> change;
  const char* reason;
};

void PrintTo(const BrokenCase& c, std::ostream* out) {
  *out << c.name;
}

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
  standin::pe::FileVersion version{};
  std::string problem;
  EXPECT_FALSE(
      standin::pe::ReadFileVersion(DllWithResources(GetParam().change), &version, &problem));
  EXPECT_NE(problem.find(GetParam().reason), std::string::npos) << problem;
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenVersionResource, testing::ValuesIn(kBrokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VersionResource, AFileWithoutResourcesHasNone) {
  PeLayout layout;
  layout.sections = {PeSection{".data", kWritableData, std::vector<uint8_t>(16)}};
  standin::pe::FileVersion version{};
  std::string problem;
  EXPECT_FALSE(standin::pe::ReadFileVersion(BuildPe(layout), &version, &problem));
  EXPECT_EQ(problem, "the image has no resource directory");
}

}  // namespace
