// The follow camera's constant tables against the rules' own: every class row
// and every alpha offset, to the bit. Most columns only show in a frame far
// from the cases the behaviour tests drive (a pitch gap past one radian, a
// class-6 vehicle's orbit speed), so a slip in a decimal is caught here.
#include <gtest/gtest.h>

#include "camera_plugin/follow/camera_tables.h"
#include "tests/camera/camera_rules.h"
#include "tests/camera/follow_test_support.h"

namespace {

using camera_rules::ClassRow;
using follow_test::Bits;
using orvane::FollowClassParams;

// One column of the class table, as the plug-in and the rules name it.
struct Column {
  const char* name;
  float FollowClassParams::*plugin;
  float ClassRow::*rule;
};

constexpr Column kColumns[] = {
    {"raiseFactor", &FollowClassParams::raiseFactor, &ClassRow::raiseFactor},
    {"baseDistance", &FollowClassParams::baseDistance, &ClassRow::baseDistance},
    {"raiseOffset", &FollowClassParams::raiseOffset, &ClassRow::raiseOffset},
    {"minDistanceFactor", &FollowClassParams::minDistanceFactor, &ClassRow::minDistanceFactor},
    {"minLagDistance", &FollowClassParams::minLagDistance, &ClassRow::minLagDistance},
    {"pitchSmoothing", &FollowClassParams::pitchSmoothing, &ClassRow::pitchSmoothing},
    {"maxPitchStep", &FollowClassParams::maxPitchStep, &ClassRow::maxPitchStep},
    {"orbitSmoothing", &FollowClassParams::orbitSmoothing, &ClassRow::orbitSmoothing},
    {"maxOrbitSpeed", &FollowClassParams::maxOrbitSpeed, &ClassRow::maxOrbitSpeed},
    {"headingGain", &FollowClassParams::headingGain, &ClassRow::headingGain},
    {"maxHeadingStep", &FollowClassParams::maxHeadingStep, &ClassRow::maxHeadingStep},
    {"orbitInputGain", &FollowClassParams::orbitInputGain, &ClassRow::orbitInputGain},
    {"pitchUpLimit", &FollowClassParams::pitchUpLimit, &ClassRow::pitchUpLimit},
    {"pitchDownLimit", &FollowClassParams::pitchDownLimit, &ClassRow::pitchDownLimit},
};
static_assert(sizeof kColumns / sizeof kColumns[0] * sizeof(float) == sizeof(FollowClassParams),
              "every column of the class table is checked");

TEST(FollowTables, EveryClassRowHoldsTheRulesValuesToTheBit) {
  for (int vehicleClass = 0; vehicleClass < orvane::kVehicleClassCount; ++vehicleClass) {
    for (const Column& column : kColumns) {
      EXPECT_EQ(Bits(orvane::kFollowClassParams[vehicleClass].*column.plugin),
                Bits(camera_rules::kClassRows[vehicleClass].*column.rule))
          << "class " << vehicleClass << ", " << column.name;
    }
  }
}

TEST(FollowTables, EveryAlphaOffsetHoldsTheRulesValueToTheBit) {
  const orvane::AlphaOffsetSet* sets[] = {&orvane::kAlphaOffsetTables.standard,
                                          &orvane::kAlphaOffsetTables.lcs};
  for (int set = 0; set < 2; ++set) {
    for (int step = 0; step < orvane::kZoomStepCount; ++step) {
      for (int zoomClass = 0; zoomClass < orvane::kZoomClassCount; ++zoomClass) {
        EXPECT_EQ(Bits((*sets[set])[step][zoomClass]),
                  Bits(camera_rules::kAlphaOffsets[set][step][zoomClass]))
            << (set == 0 ? "standard" : "\"Use LCS alpha angles\"") << " set, zoom step "
            << step + 1 << ", zoomClass " << zoomClass;
      }
    }
  }
}

}  // namespace
