/*
 * Works out which host release is running and fills the address table for it. ProbeHostTitle looks
 * for one word at up to six places and caches the answer; FillTable, run by static initialisation,
 * uses it to pick a column of kRows. Releases other than 1 and 4 get a table of zeros, so a zero
 * entry must not be called or read through.
 */
#include "camera_plugin/host_address_table.h"

#include <iterator>

namespace orvane {

// Constant-initialised, so -1 is in place before any dynamic initialiser can probe, and a cached
// result is not overwritten later.
constinit int32_t HostTitleRelease = -1;

namespace {

// The bytes EC 48 55 B8 that stand in the start-up code of every recognised
// release, at a different place in each.
constexpr uint32_t kProbeValue = 0xB85548EC;

// Probe locations in release order 1-6; the first match wins.
constexpr HostAddress kProbeLocations[] = {0x5C1E75, 0x5C2135, 0x5C6FD5,
                                           0x667BF5, 0x667C45, 0x666BA5};

constexpr int32_t kSupportedTitle3 = 1;
constexpr int32_t kSupportedTitleV = 4;

// One row per entry: its address in title 3 and in title V.
struct Row {
  HostAddress HostAddressTable::*entry;
  HostAddress title3;
  HostAddress titleV;
};

// Name each entry once: the assertion below compares only counts, so a repeated entry would leave
// another at zero.
constexpr Row kRows[] = {
    {&HostAddressTable::padButtonQuery1, 0x4932F0, 0x4AAC30},
    {&HostAddressTable::padButtonQuery2, 0x493320, 0x4AAC00},
    {&HostAddressTable::padButtonQuery3, 0x493290, 0x4AAC90},
    {&HostAddressTable::padButtonQuery4, 0x4932C0, 0x4AAC60},
    {&HostAddressTable::padOrbitAxisX, 0x4930C0, 0x4AAEB0},
    {&HostAddressTable::padOrbitAxisY, 0x493070, 0x4AAF00},
    {&HostAddressTable::padSteerAxis, 0x492FF0, 0x4AAF50},
    {&HostAddressTable::lineOfSight, 0x4AF970, 0x4D92D0},
    {&HostAddressTable::sphereTest, 0x4B4710, 0x4D3F40},
    {&HostAddressTable::waterLevelAt, 0x555440, 0x5C2BE0},
    {&HostAddressTable::setCameraNearClip, 0x5A5070, 0x64A860},
    {&HostAddressTable::notifyTurretTurn, 0x57C840, 0x5F9DA0},
    {&HostAddressTable::matrixAttach, 0x4B8DD0, 0x4DFA40},
    {&HostAddressTable::matrixUpdate, 0x4B8EC0, 0x4DF8F0},
    {&HostAddressTable::pad, 0x6F0360, 0x7DBCB0},
    {&HostAddressTable::timeStep, 0x8E2CB4, 0x975424},
    {&HostAddressTable::mouseState, 0x8809F0, 0x94D788},
    {&HostAddressTable::mouseActiveFlag, 0x60252C, 0x69C610},
    {&HostAddressTable::mouseCameraFlag, 0x5F03D8, 0xA10B4C},
    {&HostAddressTable::renderCamera, 0x72676C, 0x8100BC},
    {&HostAddressTable::turretNotifyTarget, 0x95CDBE, 0xA10B8A},
    {&HostAddressTable::stampSource, 0x885B48, 0x974B2C},
    {&HostAddressTable::modelInfoTable, 0x83D408, 0x92D4C8},
    {&HostAddressTable::lineOfSightIgnore, 0x8F6494, 0x9B6E58},
    {&HostAddressTable::sphereHitPoint, 0x6E64C0, 0x7D18C0},
    {&HostAddressTable::binderCallSite, 0x48BFB0, 0x4A4C02},
};
static_assert(std::size(kRows) * sizeof(HostAddress) == sizeof(HostAddressTable),
              "every entry has a row");

// The table for the probed host: one column, or all zero.
HostAddressTable FillTable() {
  HostAddressTable table{};
  const int32_t release = ProbeHostTitle();
  for (const Row& row : kRows) {
    table.*row.entry = release == kSupportedTitle3   ? row.title3
                       : release == kSupportedTitleV ? row.titleV
                                                     : 0;
  }
  return table;
}

}  // namespace

int32_t ProbeHostTitle() {
  if (HostTitleRelease != -1) return HostTitleRelease;
  // Stays 0 when nothing matches; that is cached too, so a failed probe is not repeated.
  int32_t release = 0;
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kProbeLocations)); ++i) {
    uint32_t value = 0;
    // The read reports failure instead of faulting, since a location may be unmapped in the
    // running host. A match at 0x667BF5 has i = 3 and gives release 4.
    if (ReadHostWord(kProbeLocations[i], &value) && value == kProbeValue) {
      release = i + 1;
      break;
    }
  }
  HostTitleRelease = release;
  return release;
}

// Zero until this initialiser runs, so static initialisers in other files must not rely on it.
const HostAddressTable hostAddressTable = FillTable();

}  // namespace orvane
