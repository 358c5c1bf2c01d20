/*
 * Identifies the host by its code bytes and redirects its table by rewriting absolute operands,
 * one word each.
 */
#include "anim_plugin/host_patch.h"

#include <cstring>

namespace brenmoth {

bool PatchHostWord(HostAddress address, uint32_t value) {
  return hostaccess::WriteBracketed(address, &value, sizeof value);
}

bool IsSupportedHost() {
  const auto size = static_cast<uint32_t>(kTitleVProbeBytes.size());
  // Comes before the comparison because memcmp would fault on an unmapped page.
  if (!hostaccess::IsReadable(kTitleVProbe, size)) return false;
  return std::memcmp(HostPointer<const void>(kTitleVProbe), kTitleVProbeBytes.data(),
                     kTitleVProbeBytes.size()) == 0;
}

void RedirectHostTable(const HostAnimGroupEntry* table) {
  const HostAddress base = AddressOf(table);
  // For a table at 0x500000, the animNames operand (offset 16) becomes 0x500010.
  for (const PatchSite& site : kPatchSites) PatchHostWord(site.address, base + site.fieldOffset);
}

}  // namespace brenmoth
