/*
 * Supplies one address table per supported title, built on the first call and shared by reference
 * from then on. Code that works on either title takes its addresses from the chosen table instead
 * of branching on the title. The call lists are vectors because the titles differ in how many call
 * sites they have.
 */
#include "host_sim/core/title_tables.h"

namespace hostsim {

// The first mode record stands at 0x6FACF8 + 0x1A4 = 0x6FAE9C and the second at 0x6FB040. Array
// offset and record size are equal here by coincidence of layout, so they must not be swapped for
// each other. Equal code and read-only ends mean no read-only range.
const TitleTables& Title3Tables() {
  static const TitleTables tables{
      .signatureAddress = 0x5C1E70,
      .signatureValue = 0x53E58955,
      .probeAddress = 0x5C1E75,
      .smoothingRoutine = 0x456F40,
      .followCalls = {0x459A54, 0x459B36},
      .orbitXCalls = {0x53D628, 0x5225D2},
      .orbitYCalls = {0x52260E},
      .binderCall = 0x48BFB0,
      .padQuery = {0x4932F0, 0x493320, 0x493290, 0x4932C0},
      .padOrbitX = 0x4930C0,
      .padOrbitY = 0x493070,
      .padSteer = 0x492FF0,
      .lineOfSight = 0x4AF970,
      .sphereTest = 0x4B4710,
      .waterLevelAt = 0x555440,
      .setNearClip = 0x5A5070,
      .notifyTurret = 0x57C840,
      .matrixAttach = 0x4B8DD0,
      .matrixUpdate = 0x4B8EC0,
      .pad = 0x6F0360,
      .timeStep = 0x8E2CB4,
      .mouseState = 0x8809F0,
      .mouseActiveFlag = 0x60252C,
      .mouseCameraFlag = 0x5F03D8,
      .renderCameraPointer = 0x72676C,
      .turretNotifyTarget = 0x95CDBE,
      .stampSource = 0x885B48,
      .modelInfoTable = 0x83D408,
      .lineOfSightIgnore = 0x8F6494,
      .sphereHitPoint = 0x6E64C0,
      .camera = 0x6FACF8,
      .modeArrayOffset = 0x1A4,
      .modeRecordSize = 0x1A4,
      .codeEnd = 0x5D0000,
      .readOnlyEnd = 0x5D0000,
  };
  return tables;
}

// Here the mode array starts at 0x7E4688 + 0x188 = 0x7E4810, with records 0x1CC apart. The
// read-only range from 0x668000 to 0x69A000 contains the marker and the zoom table. Signature and
// probe share one address.
const TitleTables& TitleVTables() {
  static const TitleTables tables{
      .signatureAddress = 0x667BF5,
      .signatureValue = 0xB85548EC,
      .probeAddress = 0x667BF5,
      .smoothingRoutine = 0x4864E3,
      .followCalls = {0x483B3B, 0x483B79, 0x483C3C},
      .orbitXCalls = {0x57AB72, 0x5865B8},
      .orbitYCalls = {0x57ABAE},
      .binderCall = 0x4A4C02,
      .padQuery = {0x4AAC30, 0x4AAC00, 0x4AAC90, 0x4AAC60},
      .padOrbitX = 0x4AAEB0,
      .padOrbitY = 0x4AAF00,
      .padSteer = 0x4AAF50,
      .lineOfSight = 0x4D92D0,
      .sphereTest = 0x4D3F40,
      .waterLevelAt = 0x5C2BE0,
      .setNearClip = 0x64A860,
      .notifyTurret = 0x5F9DA0,
      .matrixAttach = 0x4DFA40,
      .matrixUpdate = 0x4DF8F0,
      .pad = 0x7DBCB0,
      .timeStep = 0x975424,
      .mouseState = 0x94D788,
      .mouseActiveFlag = 0x69C610,
      .mouseCameraFlag = 0xA10B4C,
      .renderCameraPointer = 0x8100BC,
      .turretNotifyTarget = 0xA10B8A,
      .stampSource = 0x974B2C,
      .modelInfoTable = 0x92D4C8,
      .lineOfSightIgnore = 0x9B6E58,
      .sphereHitPoint = 0x7D18C0,
      .camera = 0x7E4688,
      .modeArrayOffset = 0x188,
      .modeRecordSize = 0x1CC,
      .codeEnd = 0x668000,
      .readOnlyEnd = 0x69A000,
  };
  return tables;
}

}  // namespace hostsim
