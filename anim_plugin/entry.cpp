// Brenmoth's whole run: at process attach, write the template if the data
// file is empty, read it, build the replacement table and point the host at it.
#include "anim_plugin/anim_data.h"
#include "anim_plugin/data_reader.h"
#include "anim_plugin/host_patch.h"
#include "anim_plugin/host_sites.h"
#include "anim_plugin/replacement_table.h"
#include "anim_plugin/template_writer.h"
#include "platform/win_api.h"

PLUGIN_DLLMAIN;

namespace brenmoth {

namespace {

constexpr const char* kDataFileName = "Brenmoth.dat";

// The groups read at start-up. The host keeps pointers into them, so they
// live, unchanged, until the process ends: the module is pinned first.
GroupList groupList;

// The table the host reads from start-up on; never released.
HostAnimGroupEntry* replacementTable = nullptr;

// The host's own table: the template's source, and the entries for groups
// the file leaves out.
const HostAnimGroupEntry* HostAnimGroupTable() {
  return HostPointer<const HostAnimGroupEntry>(kHostAnimGroupTable);
}

// Keeps our module loaded until the process ends, however often a loader or
// another plug-in frees it: the host reads the table and the groups it points
// into for as long as it runs. False when the system would not pin it.
bool PinOwnModule() {
  win::Module self = nullptr;
  return GetModuleHandleExW(win::kModuleFlagPin | win::kModuleFlagFromAddress,
                            reinterpret_cast<const win::WChar*>(&DllMain), &self) != win::kFalse;
}

// Pin, template, read, table, then the eight operands; nothing on a foreign
// host, whose memory at our addresses may hold anything, and nothing where the
// module could be unloaded under the host.
void StartUp() {
  if (!IsSupportedHost() || !PinOwnModule()) return;
  WriteTemplate(kDataFileName, HostAnimGroupTable(), kHostAnimGroupCount);
  ReadDataFile(kDataFileName, groupList);
  ReplacementTable table =
      BuildReplacementTable(groupList, HostAnimGroupTable(), kHostAnimGroupCount);
  replacementTable = table.entries.release();
  RedirectHostTable(replacementTable);
}

// After a start-up that failed before the host was written: gives back
// everything read, which nothing will ever use. Clearing allocates nothing,
// so it cannot fail when memory has run out.
void ReleaseFailedStartUp() {
  groupList.clear();
}

}  // namespace

}  // namespace brenmoth

PLUGIN_DLLMAIN {
  static_cast<void>(module);
  static_cast<void>(reserved);
  if (reason != win::kDllProcessAttach) return win::kTrue;
  // Out of memory must not escape into the loader. The host is only written
  // after everything is built (the table is the last allocation), so it then
  // runs as before, and the memory goes back to the game.
  try {
    brenmoth::StartUp();
  } catch (...) {
    brenmoth::ReleaseFailedStartUp();
  }
  return win::kTrue;
}
