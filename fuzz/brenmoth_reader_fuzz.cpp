// Fuzz target: the data-file reader and the replacement-table build, then
// everything the host would read from the table, so a read past what the
// plug-in holds shows up under AddressSanitizer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "anim_plugin/data_reader.h"
#include "anim_plugin/replacement_table.h"
#include "anim_plugin/template_writer.h"

namespace {

// Stops the run with a finding when an invariant does not hold.
void Require(bool holds) {
  if (!holds) __builtin_trap();
}

// A small host table standing for the built-in one.
struct FakeHostTable {
  const char* names[2] = {"stand", "walk"};
  brenmoth::AnimDescriptor descriptors[2] = {{0, 1, 0}, {1, 2, 0}};
  brenmoth::HostAnimGroupEntry entries[3] = {{"man", "ped", 1, 2, names, descriptors},
                                             {"z", "b", 0, 0, nullptr, nullptr},
                                             {"y", "b", 0, 0, nullptr, nullptr}};
};

// Reads every field of every entry as the host does.
void ReadLikeTheHost(const brenmoth::ReplacementTable& table) {
  std::size_t bytes = 0;
  for (uint32_t group = 0; group < table.count; ++group) {
    const brenmoth::HostAnimGroupEntry& entry = table.entries[group];
    bytes += std::strlen(entry.groupName) + std::strlen(entry.blockName);
    for (uint32_t anim = 0; anim < entry.groupAnimCount; ++anim) {
      bytes += std::strlen(entry.animNames[anim]);
      bytes += static_cast<std::size_t>(entry.animDescriptors[anim].flags);
    }
  }
  Require(bytes != SIZE_MAX);
}

// What every record read from a file must satisfy.
void CheckRecords(const brenmoth::GroupList& groups, const brenmoth::ReplacementTable& table) {
  for (std::size_t index = 0; index < groups.size(); ++index) {
    const brenmoth::AnimGroupRecord& record = groups[index];
    Require(std::strlen(record.groupName) <= brenmoth::kMaxNameLength);
    Require(std::strlen(record.blockName) <= brenmoth::kMaxNameLength);
    Require(record.groupAnimCount == record.animNameList.size());
    Require(record.groupAnimCount == record.animDescriptors.size());
    Require(record.animNamePointers.size() == record.groupAnimCount + 1);
    Require(record.animNamePointers.back() == nullptr);
    Require(table.entries[index].groupAnimCount == record.groupAnimCount);
    for (const std::string& name : record.animNameList) {
      Require(name.size() <= brenmoth::kMaxNameLength);
    }
  }
}

// The field scanners on raw, unnormalised text.
void ScanRaw(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const brenmoth::HeaderFields header = brenmoth::ScanHeaderLine(text.c_str());
  const brenmoth::AnimFields anim = brenmoth::ScanAnimLine(text.c_str());
  Require(header.scan.converted < (1u << brenmoth::kHeaderFieldCount));
  Require(anim.scan.converted < (1u << brenmoth::kAnimFieldCount));
  Require((header.scan.converted & header.scan.tooWide) == 0);
  Require(header.scan.stoppedAt <= brenmoth::kHeaderFieldCount);
  Require(anim.scan.stoppedAt <= brenmoth::kAnimFieldCount);
  Require(std::strlen(header.groupName) <= brenmoth::kMaxNameLength);
  Require(std::strlen(anim.name) <= brenmoth::kMaxNameLength);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  ScanRaw(data, size);
  std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "r");
  if (file == nullptr) return 0;
  brenmoth::GroupList groups;
  std::vector<brenmoth::LineNote> notes;
  brenmoth::ReadGroups(file, groups, &notes);
  std::fclose(file);

  FakeHostTable host;
  const brenmoth::ReplacementTable table = brenmoth::BuildReplacementTable(groups, host.entries, 3);
  Require(table.count == std::max<std::size_t>(groups.size(), 3));
  CheckRecords(groups, table);
  ReadLikeTheHost(table);
  // The template writer on whatever table the file made.
  const std::string text = brenmoth::TemplateText(table.entries.get(), table.count);
  Require(text.size() >= table.count);
  return 0;
}
