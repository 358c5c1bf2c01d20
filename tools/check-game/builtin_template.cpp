#include "tools/check-game/builtin_template.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include "anim_plugin/anim_data.h"
#include "anim_plugin/data_reader.h"
#include "anim_plugin/host_sites.h"
#include "anim_plugin/template_writer.h"

namespace checkgame {

namespace fs = std::filesystem;

namespace {

// "0x006857B0".
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// The loaded program's memory, as the program file gives it: each section's file data at its
// address, zeros after that data up to the section's extent, nothing anywhere else.
class ProgramMemory {
 public:
  explicit ProgramMemory(const pe::PeFile& image) : image_(image) {}

  // The `size` bytes at a host address, or nothing when they do not all lie in one section's
  // memory, or its data is cut short in the file.
  std::optional<std::vector<uint8_t>> Bytes(uint32_t address, uint64_t size) const {
    const pe::FileSection* section = SectionHolding(address);
    if (section == nullptr) return std::nullopt;
    const uint32_t into = address - image_.imageBase - section->virtualAddress;
    if (size > pe::MemoryExtent(*section) - into) return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size), 0);
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      const std::optional<uint8_t> byte = ByteAt(*section, into + static_cast<uint32_t>(at));
      if (!byte) return std::nullopt;
      bytes[at] = *byte;
    }
    return bytes;
  }

  // The NUL-terminated text at a host address, or nothing when its section ends first.
  std::optional<std::string> Text(uint32_t address) const {
    const pe::FileSection* section = SectionHolding(address);
    if (section == nullptr) return std::nullopt;
    std::string text;
    for (uint32_t into = address - image_.imageBase - section->virtualAddress;
         into < pe::MemoryExtent(*section); ++into) {
      const std::optional<uint8_t> byte = ByteAt(*section, into);
      if (!byte) return std::nullopt;
      if (*byte == 0) return text;
      text += static_cast<char>(*byte);
    }
    return std::nullopt;
  }

  // A little-endian 32-bit word at a host address.
  std::optional<uint32_t> Word(uint32_t address) const {
    const std::optional<std::vector<uint8_t>> bytes = Bytes(address, 4);
    if (!bytes) return std::nullopt;
    uint32_t word;
    std::memcpy(&word, bytes->data(), sizeof word);
    return word;
  }

 private:
  const pe::FileSection* SectionHolding(uint32_t address) const {
    if (address < image_.imageBase) return nullptr;
    const uint32_t relative = address - image_.imageBase;
    for (const pe::FileSection& section : image_.sections) {
      if (relative >= section.virtualAddress &&
          relative - section.virtualAddress < pe::MemoryExtent(section)) {
        return &section;
      }
    }
    return nullptr;
  }

  // The byte `into` bytes into a section's memory: its file data, then zeros; nothing where
  // the file ends before the data it announces.
  std::optional<uint8_t> ByteAt(const pe::FileSection& section, uint32_t into) const {
    if (into >= section.rawSize) return uint8_t{0};
    const uint64_t offset = uint64_t{section.rawOffset} + into;
    if (offset >= image_.bytes.size()) return std::nullopt;
    return image_.bytes[static_cast<std::size_t>(offset)];
  }

  const pe::PeFile& image_;
};

// One built-in group as copied out of the program, in the layout the template writer reads.
struct GroupCopy {
  std::string name;
  std::string block;
  int32_t initModelIndex = 0;
  std::vector<std::string> animNames;
  std::vector<const char*> animNamePointers;
  std::vector<brenmoth::AnimDescriptor> animDescriptors;
};

// The table's 24-byte entry, as the program file holds it.
struct EntryWords {
  uint32_t groupName;
  uint32_t blockName;
  int32_t initModelIndex;
  uint32_t groupAnimCount;
  uint32_t animNames;
  uint32_t animDescriptors;
};
static_assert(sizeof(EntryWords) == 24);

// "group 3 (courier)", or "group 3" before its name is known.
std::string GroupLabel(uint32_t group, const std::string& name) {
  const std::string label = "group " + std::to_string(group + 1);
  return name.empty() ? label : label + " (" + name + ")";
}

// Copies the table's groups out of the program's memory, following each entry's pointers.
class TableCopier {
 public:
  explicit TableCopier(const pe::PeFile& image) : memory_(image) {}

  // Every group, or nothing with why in `reason`.
  std::optional<std::vector<GroupCopy>> CopyAll(std::string& reason) {
    const uint32_t count = brenmoth::kHostAnimGroupCount;
    const std::optional<std::vector<uint8_t>> table =
        memory_.Bytes(brenmoth::kHostAnimGroupTable, uint64_t{count} * sizeof(EntryWords));
    if (!table) {
      reason = "the file does not hold title V's anim-group table at " +
               Hex(brenmoth::kHostAnimGroupTable) + " (" + std::to_string(count) + " entries)";
      return std::nullopt;
    }
    std::vector<GroupCopy> groups(count);
    uint32_t anims = 0;
    for (uint32_t group = 0; group < count; ++group) {
      EntryWords entry;
      std::memcpy(&entry, table->data() + group * sizeof entry, sizeof entry);
      if (!CopyGroup(group, entry, anims, groups[group], reason)) return std::nullopt;
    }
    return groups;
  }

 private:
  // One group: its two names, its numbers, and its animations' names and descriptors.
  bool CopyGroup(uint32_t group, const EntryWords& entry, uint32_t& anims, GroupCopy& copy,
                 std::string& reason) {
    if (!CopyText(entry.groupName, copy.name)) {
      reason = GroupLabel(group, "") + ": its name at " + Hex(entry.groupName) +
               " does not lie whole in the file's sections";
      return false;
    }
    if (!CopyText(entry.blockName, copy.block)) {
      reason = GroupLabel(group, copy.name) + ": its block name at " + Hex(entry.blockName) +
               " does not lie whole in the file's sections";
      return false;
    }
    copy.initModelIndex = entry.initModelIndex;
    // No file the plug-in reads back holds more; a count beyond it is no built-in table.
    if (entry.groupAnimCount > brenmoth::kReadLimits.animLines - anims) {
      reason = GroupLabel(group, copy.name) + ": its count of " +
               std::to_string(entry.groupAnimCount) + " animations is no built-in table's";
      return false;
    }
    anims += entry.groupAnimCount;
    for (uint32_t anim = 0; anim < entry.groupAnimCount; ++anim) {
      if (!CopyAnim(entry, anim, copy)) {
        reason = GroupLabel(group, copy.name) + ": animation " + std::to_string(anim + 1) + " of " +
                 std::to_string(entry.groupAnimCount) +
                 " does not lie whole in the file's sections (its name pointer at " +
                 Hex(entry.animNames + 4 * anim) + ", its descriptor at " +
                 Hex(entry.animDescriptors + 8 * anim) + ")";
        return false;
      }
    }
    return true;
  }

  // Animation `anim`: its name through the name array, and its 8-byte descriptor.
  bool CopyAnim(const EntryWords& entry, uint32_t anim, GroupCopy& copy) {
    const std::optional<uint32_t> name = memory_.Word(entry.animNames + 4 * anim);
    std::string text;
    if (!name || !CopyText(*name, text)) return false;
    const std::optional<std::vector<uint8_t>> descriptor =
        memory_.Bytes(entry.animDescriptors + 8 * anim, sizeof(brenmoth::AnimDescriptor));
    if (!descriptor) return false;
    brenmoth::AnimDescriptor copied;
    std::memcpy(&copied, descriptor->data(), sizeof copied);
    copy.animNames.push_back(std::move(text));
    copy.animDescriptors.push_back(copied);
    return true;
  }

  bool CopyText(uint32_t address, std::string& text) {
    std::optional<std::string> found = memory_.Text(address);
    if (!found) return false;
    text = std::move(*found);
    return true;
  }

  ProgramMemory memory_;
};

// The host-layout entries over the copies, which must stay in place while the entries are used.
std::vector<brenmoth::HostAnimGroupEntry> EntriesOver(std::vector<GroupCopy>& groups) {
  std::vector<brenmoth::HostAnimGroupEntry> entries;
  for (GroupCopy& group : groups) {
    for (const std::string& name : group.animNames) group.animNamePointers.push_back(name.c_str());
    entries.push_back({group.name.c_str(), group.block.c_str(), group.initModelIndex,
                       static_cast<uint32_t>(group.animDescriptors.size()),
                       group.animNamePointers.data(), group.animDescriptors.data()});
  }
  return entries;
}

}  // namespace

std::optional<std::string> BuiltInTemplateText(const pe::PeFile& image, std::string& reason) {
  const BuildReport report = RecogniseBuild(image);
  if (!report.brenmothInstalls) {
    reason = "the program is " + DescribeBuild(report) +
             "; Brenmoth writes its template only on title V's supported build, whose built-in "
             "table it copies";
    return std::nullopt;
  }
  std::optional<std::vector<GroupCopy>> groups = TableCopier(image).CopyAll(reason);
  if (!groups) {
    reason = "cannot read title V's built-in anim-group table: " + reason;
    return std::nullopt;
  }
  const std::vector<brenmoth::HostAnimGroupEntry> entries = EntriesOver(*groups);
  return brenmoth::TemplateText(entries.data(), static_cast<uint32_t>(entries.size()));
}

std::optional<std::string> BuiltInTemplateOfProgram(const fs::path& program, std::string& reason) {
  std::string error;
  const std::optional<pe::PeFile> image = pe::ReadPeFile(program.string(), error);
  if (!image) {
    reason = "cannot read the program " + program.string() + ": " + error;
    return std::nullopt;
  }
  std::optional<std::string> text = BuiltInTemplateText(*image, reason);
  if (!text) reason = program.string() + ": " + reason;
  return text;
}

}  // namespace checkgame
