// Sorting the followed vehicle into a class and looking up the per-class,
// per-zoom values. Pure lookups: they read host records and write nothing.
#pragma once

#include <bit>
#include <cstdint>

#include "camera_plugin/follow/camera_tables.h"
#include "camera_plugin/follow/title_binding.h"

namespace orvane {

// Handling bits that pick vehicle classes.
constexpr uint32_t kBikeHandlingBit = 0x10000;
constexpr uint32_t kClass2HandlingBit = 0x20000;
constexpr uint32_t kClass3HandlingBit = 0x40000;

constexpr uint8_t kEntityTypeMask = 0x07;
constexpr uint8_t kEntityTypeVehicle = 2;
constexpr uint8_t kStatusMask = 0xF8;
constexpr uint8_t kStatusTestedByClass2 = 0x50;

constexpr int32_t kVehicleTypePlain = 0;
constexpr int32_t kVehicleTypeClass4 = 1;
constexpr int32_t kVehicleTypeBikeLike = 5;

// The class of the followed vehicle and the conditions derived alongside it.
struct VehicleClassInfo {
  int vehicleClass;  // 0-7, row of kFollowClassParams
  int zoomClass;     // 0-4, column of the zoom and alpha tables
  bool class3Condition;
  bool class2Condition;
  bool bikeCondition;
  bool plainCar;
};

// The host's zoom step: zoomLevel truncated towards zero, answering 0 for
// anything that does not truncate to 1, 2 or 3 (also NaN and huge values,
// whose conversion to int would be undefined).
inline int ZoomStep(float zoomLevel) {
  if (!(zoomLevel >= 1.0f && zoomLevel < 4.0f)) return 0;
  return static_cast<int>(zoomLevel);
}

// The handling flags of a vehicle, through its handling record.
template <class Layout>
inline uint32_t HandlingFlags(const uint8_t* vehicle) {
  const uint8_t* handling = ReadRecord(vehicle, Layout::Vehicle::handling);
  return ReadField(handling, Layout::Handling::handlingFlags);
}

// The class that the host model rules give, or -1 when no model rule applies.
template <class Layout>
inline int ClassByModel(int32_t model, bool lcsVariant) {
  if (model == Layout::kClass7Model.Pick(lcsVariant)) return 7;
  if (model == Layout::kClass5Model.Pick(lcsVariant)) return 5;
  if constexpr (Layout::kExtraModelRules) {
    if (model == Layout::kExtraClass5Model.Pick(lcsVariant)) return 5;
    if (model == Layout::kClass6ModelA.Pick(lcsVariant) ||
        model == Layout::kClass6ModelB.Pick(lcsVariant)) {
      return 6;
    }
  }
  return -1;
}

// The zoom table column for a class: classes 5-7 borrow a column by condition.
inline int ZoomClassFor(int vehicleClass, bool class3Condition, bool class2Condition) {
  if (vehicleClass <= 4) return vehicleClass;
  if (class3Condition) return 3;
  if (class2Condition) return 2;
  return 0;
}

// Sorts the followed vehicle into its class for this frame.
template <class Layout>
inline VehicleClassInfo ClassifyVehicle(const uint8_t* vehicle, bool lcsVariant) {
  using V = typename Layout::Vehicle;
  const uint32_t flags = HandlingFlags<Layout>(vehicle);
  const int32_t model = ReadField(vehicle, V::modelIndex);
  const int32_t vehicleType = ReadField(vehicle, V::vehicleType);

  VehicleClassInfo info{};
  info.class3Condition = (flags & kClass3HandlingBit) != 0;
  if constexpr (Layout::kClass3ByModel) {
    info.class3Condition = info.class3Condition || model == Layout::kClass3Model;
  }
  info.class2Condition = (flags & kClass2HandlingBit) != 0;
  info.bikeCondition = (flags & kBikeHandlingBit) != 0 || vehicleType == kVehicleTypeBikeLike;
  info.plainCar = vehicleType == kVehicleTypePlain && !info.class3Condition &&
                  !info.class2Condition && !info.bikeCondition;

  const int byModel = ClassByModel<Layout>(model, lcsVariant);
  if (byModel >= 0) {
    info.vehicleClass = byModel;
  } else if (vehicleType == kVehicleTypeClass4) {
    info.vehicleClass = 4;
  } else if (info.bikeCondition) {
    info.vehicleClass = 1;
  } else if (info.class3Condition) {
    info.vehicleClass = 3;
  } else if (info.class2Condition) {
    info.vehicleClass = 2;
  } else {
    info.vehicleClass = 0;
  }
  info.zoomClass = ZoomClassFor(info.vehicleClass, info.class3Condition, info.class2Condition);
  return info;
}

// The status bits of an entity's type-and-status byte.
template <class Layout>
inline uint8_t StatusBits(const uint8_t* vehicle) {
  return ReadField(vehicle, Layout::Vehicle::typeAndStatus) & kStatusMask;
}

// The pitch offset for the zoom step and zoomClass, before the raise
// adjustments. A class-2 vehicle in status 0x50 keeps the step-2 offset at
// every zoom; an unknown zoom step has no offset.
template <class Layout>
inline float AlphaOffsetFor(const uint8_t* vehicle, int zoomClass, bool class2Condition,
                            float zoomLevel, bool useLcsAlphaAngles) {
  const AlphaOffsetSet& set =
      useLcsAlphaAngles ? kAlphaOffsetTables.lcs : kAlphaOffsetTables.standard;
  if (class2Condition && StatusBits<Layout>(vehicle) == kStatusTestedByClass2) {
    return set[1][zoomClass];
  }
  const int step = ZoomStep(zoomLevel);
  if (step == 0) return 0.0f;
  return set[step - 1][zoomClass];
}

// Where title 3's zoomValue passes from one zoom step to the next, and the
// width of step 1.
inline constexpr float kZoomValueStep2Start = 1.9f;
inline constexpr float kZoomValueStep1Start = 0.05f;
inline constexpr float kZoomValueStep1Width = 1.85f;
static_assert(std::bit_cast<uint32_t>(kZoomValueStep2Start) == 0x3FF33333);
static_assert(std::bit_cast<uint32_t>(kZoomValueStep1Start) == 0x3D4CCCCD);
static_assert(std::bit_cast<uint32_t>(kZoomValueStep1Width) == 0x3FECCCCD);

// Title 3's zoom term: zoomValue runs 0.05-1.9 across step 1 and 1.9-3.9 across
// step 2; the result never falls below the step-1 entry.
inline float InterpolatedZoomTerm(int zoomClass, float zoomLevel, float zoomValue) {
  const float t1 = ZoomDistanceTable[0][zoomClass];
  const float t2 = ZoomDistanceTable[1][zoomClass];
  const float t3 = ZoomDistanceTable[2][zoomClass];
  float t = zoomValue;
  switch (ZoomStep(zoomLevel)) {
    case 3:
      t = t3;
      break;
    case 2:
      t = ((zoomValue - kZoomValueStep2Start) * (t3 - t2)) * 0.5f + t2;
      break;
    case 1:
      t = ((zoomValue - kZoomValueStep1Start) * (t2 - t1)) / kZoomValueStep1Width + t1;
      break;
    default:
      break;
  }
  return t > t1 ? t : t1;
}

// The distance the zoom adds: title V keeps it ready in zoomValue.
template <class Layout>
inline float ZoomDistanceTerm(int zoomClass, float zoomLevel, float zoomValue) {
  if constexpr (Layout::kZoomFromTable) {
    return InterpolatedZoomTerm(zoomClass, zoomLevel, zoomValue);
  } else {
    return zoomValue;
  }
}

}  // namespace orvane
