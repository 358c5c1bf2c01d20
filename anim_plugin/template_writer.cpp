#include "anim_plugin/template_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

namespace brenmoth {

namespace {

// Appends a number right-aligned in a field of `width` columns. When the
// number does not fit, one blank still parts it from the text before it, so
// the line reads back as the fields it was written from.
void AppendRightAligned(std::string& line, int64_t value, int width) {
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const int length = static_cast<int>(end - digits);
  line.append(static_cast<std::size_t>(std::max(width - length, 1)), ' ');
  line.append(digits, end);
}

// Appends a line and its line end.
void AppendLine(std::string& text, const std::string& line) {
  text += line;
  text += '\n';
}

// A group's header, its anim lines in the host's order, and an empty line.
void AppendGroup(std::string& text, const HostAnimGroupEntry& entry) {
  AppendLine(text, FormatHeaderLine(entry.groupName, entry.blockName, entry.initModelIndex,
                                    static_cast<int32_t>(entry.groupAnimCount)));
  for (uint32_t index = 0; index < entry.groupAnimCount; ++index) {
    const AnimDescriptor& descriptor = entry.animDescriptors[index];
    AppendLine(text, FormatAnimLine(entry.animNames[index], descriptor.animId, descriptor.flags));
  }
  text += '\n';
}

// Whether the open stream holds nothing. Seeks first: an append stream's
// position is not at the end until something is written on some C runtimes.
bool IsEmptyStream(std::FILE* file) {
  return std::fseek(file, 0, SEEK_END) == 0 && std::ftell(file) == 0;
}

}  // namespace

std::string FormatHeaderLine(const char* groupName, const char* blockName, int32_t initModelIndex,
                             int32_t groupAnimCount) {
  std::string line = "%";
  line += groupName;
  line += ' ';
  line += blockName;
  AppendRightAligned(line, initModelIndex, kHeaderNumberWidth);
  AppendRightAligned(line, groupAnimCount, kHeaderNumberWidth);
  return line;
}

std::string FormatAnimLine(const char* name, int32_t animId, uint16_t flags) {
  std::string line = name;
  AppendRightAligned(line, animId, kAnimIdEndColumn - static_cast<int>(line.size()));
  AppendRightAligned(line, flags, kFlagsWidth);
  return line;
}

std::string TemplateText(const HostAnimGroupEntry* table, uint32_t groups) {
  std::string text;
  for (const char* comment : kTemplateComments) AppendLine(text, comment);
  text += '\n';
  for (uint32_t group = 0; group < groups; ++group) AppendGroup(text, table[group]);
  return text;
}

void WriteTemplate(const char* path, const HostAnimGroupEntry* table, uint32_t groups) {
  // Text mode, so the lines end as the platform's text files do; closed
  // however writing ends, out of memory included.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "a"), &std::fclose);
  if (file == nullptr || !IsEmptyStream(file.get())) return;
  const std::string text = TemplateText(table, groups);
  std::fwrite(text.data(), 1, text.size(), file.get());
}

}  // namespace brenmoth
