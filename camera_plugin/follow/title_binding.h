// The follow camera's view of the host: for each supported title, every
// record offset, fixed global, title constant and behaviour difference it
// relies on. The follow update is written once over these names and bound to
// one of the two layouts; nothing else in the follow camera holds an offset.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "camera_plugin/follow/vec3.h"
#include "camera_plugin/host_memory.h"
#include "camera_plugin/host_sites.h"

namespace orvane {

// ---- Typed access --------------------------------------------------------

// A field of a host record: where it sits from the record's start, and its type.
template <class T>
struct HostField {
  uint32_t offset;
};

// A host datum at a fixed address (not reached through the address table).
template <class T>
struct HostGlobal {
  HostAddress address;
};

// A 32-bit host pointer stored in a host record.
using HostRecordPointer = HostAddress;

// Reads a field; host records carry no alignment promise, so go through memcpy.
template <class T>
inline T ReadField(const uint8_t* record, HostField<T> field) {
  T value;
  std::memcpy(&value, record + field.offset, sizeof value);
  return value;
}

// Writes a field with exactly the field's width.
template <class T>
inline void WriteField(uint8_t* record, HostField<T> field, std::type_identity_t<T> value) {
  std::memcpy(record + field.offset, &value, sizeof value);
}

// Follows a pointer field to the record it points at (null stays null).
inline uint8_t* ReadRecord(const uint8_t* record, HostField<HostRecordPointer> field) {
  return HostPointer<uint8_t>(ReadField(record, field));
}

// Reads a fixed host global.
template <class T>
inline T ReadGlobal(HostGlobal<T> global) {
  T value;
  std::memcpy(&value, HostPointer<const uint8_t>(global.address), sizeof value);
  return value;
}

// ---- Title constants that depend on the "lcs." variant -------------------

// A host model index that is one number on the plain title and may be another
// on its "lcs." variant.
struct ModelIndexPair {
  int32_t plain;
  int32_t lcs;

  // The model index in force for the running host.
  constexpr int32_t Pick(bool lcsVariant) const { return lcsVariant ? lcs : plain; }
};

// A model index of a title without the variant: the same number either way.
constexpr ModelIndexPair Unvaried(int32_t model) {
  return {model, model};
}

// Stands for "no such model on this host variant": no 16-bit index equals it.
constexpr int32_t kNoModel = 0x10000;

// ---- Compile-time checks of a layout ---------------------------------------

// The bytes one field covers, for the overlap and alignment checks.
struct FieldSpan {
  uint32_t offset;
  uint32_t size;
  uint32_t alignment;
};

// The span of a field; vectors align as their floats do.
template <class T>
constexpr FieldSpan SpanOf(HostField<T> field) {
  return {field.offset, sizeof(T), std::is_same_v<T, Vec3> ? 4u : uint32_t{sizeof(T)}};
}

// Whether no two fields of a record share a byte.
constexpr bool FieldsDisjoint(std::initializer_list<FieldSpan> fields) {
  for (const FieldSpan* a = fields.begin(); a != fields.end(); ++a) {
    for (const FieldSpan* b = a + 1; b != fields.end(); ++b) {
      if (a->offset < b->offset + b->size && b->offset < a->offset + a->size) return false;
    }
  }
  return true;
}

// Whether every field sits at its natural alignment (the host's compiler laid
// them out that way; a misaligned offset is a typing mistake).
constexpr bool FieldsAligned(std::initializer_list<FieldSpan> fields) {
  for (const FieldSpan& field : fields) {
    if (field.offset % field.alignment != 0) return false;
  }
  return true;
}

// Whether every field ends within a record of the given size.
constexpr bool FieldsWithin(std::initializer_list<FieldSpan> fields, uint32_t recordSize) {
  for (const FieldSpan& field : fields) {
    if (field.offset + field.size > recordSize) return false;
  }
  return true;
}

// ---- The turret part -----------------------------------------------------

// A turret part's host matrix, and the 72-byte wrapper bound to it.
struct TurretPartLayout {
  static constexpr uint32_t matrixOffset = 0x10;  // from the vehicle's turretFrame
  static constexpr uint32_t wrapperSize = 72;
  static constexpr HostField<Vec3> rotationRow0{0};
  static constexpr HostField<Vec3> rotationRow1{16};
  static constexpr HostField<Vec3> rotationRow2{32};
  static constexpr HostField<Vec3> position{48};
};

// ---- Title 3 -------------------------------------------------------------

struct Title3Layout {
  // The camera-mode record the host hands to every follow update.
  struct Mode {
    static constexpr HostField<uint8_t> resetApplied{0x03};
    static constexpr HostField<uint8_t> lookBehindGate{0x07};
    static constexpr HostField<uint8_t> resetRequest{0x0A};
    static constexpr HostField<uint8_t> resetRequestHigh{0x0B};
    static constexpr HostField<uint16_t> resetRequestPair{0x0A};  // both bytes, cleared at once
    static constexpr HostField<int16_t> modeId{0x0C};
    static constexpr HostField<int32_t> lookDirection{0x28};
    static constexpr HostField<float> alpha{0xA8};
    static constexpr HostField<float> alphaSpeed{0xAC};
    static constexpr HostField<float> fieldOfView{0xB0};
    static constexpr HostField<float> beta{0xB8};
    static constexpr HostField<float> betaSpeed{0xBC};
    static constexpr HostField<float> resetSentinel{0xC0};
    static constexpr HostField<float> fixedDistance{0xC8};
    static constexpr HostField<float> followDistance{0xCC};
    static constexpr HostField<Vec3> targetPosition{0xF8};
    static constexpr HostField<Vec3> front{0x140};
    static constexpr HostField<Vec3> source{0x14C};
    static constexpr HostField<Vec3> up{0x164};
    static constexpr HostField<HostRecordPointer> targetEntity{0x188};
  };

  // The camera director, a host global; its fields are also named by their
  // fixed addresses, which the checks below tie to these offsets.
  struct Camera {
    static constexpr HostAddress address = kTitle3Director.camera;
    static constexpr HostField<uint8_t> lookReleased{0x4E};
    static constexpr HostField<uint8_t> lookBehindStarted{0x4F};
    static constexpr HostField<uint16_t> lookFlagsPair{0x4E};  // both look flags, cleared at once
    static constexpr HostField<uint8_t> stampOnResetFlag{0x55};
    static constexpr HostField<uint8_t> keepOrientation{0x5B};
    static constexpr HostField<int32_t> resetStamp{0x90};
    static constexpr HostField<float> zoomLevel{0xD8};
    static constexpr HostField<float> zoomValue{0xE0};
  };

  // The followed entity when its type is vehicle.
  struct Vehicle {
    static constexpr HostField<Vec3> right{0x04};
    static constexpr HostField<Vec3> forward{0x14};
    static constexpr HostField<Vec3> upAxis{0x24};
    static constexpr HostField<float> positionZ{0x3C};
    static constexpr HostField<uint8_t> typeAndStatus{0x50};
    static constexpr HostField<int16_t> modelIndex{0x5C};
    static constexpr HostField<uint32_t> turnNotifyKey{0x64};
    static constexpr HostField<Vec3> velocity{0x78};
    static constexpr HostField<Vec3> turnVelocity{0x84};
    static constexpr HostField<HostRecordPointer> handling{0x128};
    static constexpr HostField<HostRecordPointer> linkedEntity{0x1A4};
    static constexpr HostField<HostRecordPointer> passenger{0x1A8};
    static constexpr HostField<int32_t> vehicleType{0x284};
    static constexpr HostField<HostRecordPointer> turretFrame{0x39C};
    static constexpr HostField<uint8_t> bikeContactCount{0x4DC};
    static constexpr HostField<float> slopeHeight{0x50C};
    static constexpr HostField<float> turretYaw{0x580};
    static constexpr HostField<float> turretPitch{0x584};
    static constexpr HostField<uint8_t> wheelContactCount{0x591};
  };

  // Any host entity (the followed one, a line-of-sight hit).
  struct Entity {
    static constexpr HostField<uint8_t> typeAndStatus{0x50};
  };
  // The record behind a vehicle's linkedEntity.
  struct LinkedEntity {
    static constexpr HostField<int32_t> entityState{0x164};
  };
  struct Handling {
    static constexpr HostField<uint32_t> handlingFlags{0xC8};
  };
  struct ModelInfo {
    static constexpr HostField<HostRecordPointer> bounds{0x1C};
  };
  struct ModelBounds {
    static constexpr HostField<float> sizeExtent{0x18};
    static constexpr HostField<float> slopeHeightBase{0x1C};
    static constexpr HostField<float> slopeReach{0x20};
    static constexpr HostField<float> raiseExtent{0x28};
  };
  struct Pad {
    static constexpr HostField<uint8_t> mouseOrbitBlock{0xDF};
  };
  struct MouseState {
    static constexpr HostField<float> horizontal{0x8};
    static constexpr HostField<float> vertical{0xC};
  };
  struct RenderCamera {
    static constexpr HostField<float> nearClip{0x80};
  };
  // Only the "lcs." variant rotates the turret part, which title 3 never is.
  using Turret = TurretPartLayout;

  // Fixed globals outside the address table.
  static constexpr HostGlobal<float> mouseSensitivity{0x6FAE8C};  // a camera-director field
  static constexpr HostGlobal<int32_t> screenWidth{0x8F4364};
  static constexpr HostGlobal<int32_t> screenHeight{0x8F4368};

  // Host model indices and codes.
  static constexpr ModelIndexPair kLevelHoldModel = Unvaried(135);
  static constexpr ModelIndexPair kTurretModelA = Unvaried(122);
  static constexpr ModelIndexPair kClass7Model = Unvaried(97);  // also turret model B
  static constexpr ModelIndexPair kClass5Model = Unvaried(131);
  static constexpr int32_t kClass3Model = 126;
  static constexpr int32_t kSteerBlockingEntityState = 13;
  static constexpr uint32_t kTurretTurnCode = 26;

  // Behaviour that differs between the titles.
  static constexpr uint32_t kLineOfSightFlagWords = 7;
  static constexpr bool kHostInvertLook = false;       // no host invert-look setting
  static constexpr bool kAspectFromScreenSize = true;  // width / height, computed once
  static constexpr bool kBoxFloorAlways = true;        // not only on the "lcs." variant
  static constexpr bool kClass3ByModel = true;         // model 126 counts as class 3
  static constexpr bool kExtraModelRules = false;      // no class 5/6 extras, no model distances
  static constexpr bool kZoomFromTable = true;         // zoom term interpolated from our table
  static constexpr bool kStampOnReset = true;          // copies the host stamp on a reset
  static constexpr bool kKeepOrientationKeepsAngles = false;
};

// ---- Title V -------------------------------------------------------------

struct TitleVLayout {
  struct Mode {
    static constexpr HostField<uint8_t> resetApplied{0x03};
    static constexpr HostField<uint8_t> lookBehindGate{0x07};
    static constexpr HostField<uint8_t> resetRequest{0x0A};
    static constexpr HostField<uint8_t> resetRequestHigh{0x0B};
    static constexpr HostField<uint16_t> resetRequestPair{0x0A};
    static constexpr HostField<int16_t> modeId{0x0C};
    static constexpr HostField<int32_t> lookDirection{0x28};
    static constexpr HostField<float> alpha{0xAC};
    static constexpr HostField<float> alphaSpeed{0xB0};
    static constexpr HostField<float> fieldOfView{0xB4};
    static constexpr HostField<float> beta{0xBC};
    static constexpr HostField<float> betaSpeed{0xC0};
    static constexpr HostField<float> resetSentinel{0xC4};
    static constexpr HostField<float> fixedDistance{0xCC};
    static constexpr HostField<float> followDistance{0xD0};
    static constexpr HostField<Vec3> targetPosition{0x120};
    static constexpr HostField<Vec3> front{0x168};
    static constexpr HostField<Vec3> source{0x174};
    static constexpr HostField<Vec3> up{0x18C};
    static constexpr HostField<HostRecordPointer> targetEntity{0x1B0};
  };

  struct Camera {
    static constexpr HostAddress address = kTitleVDirector.camera;
    static constexpr HostField<uint8_t> lookReleased{0x4A};
    static constexpr HostField<uint8_t> lookBehindStarted{0x4B};
    static constexpr HostField<uint16_t> lookFlagsPair{0x4A};
    static constexpr HostField<uint8_t> stampOnResetFlag{0x51};
    static constexpr HostField<uint8_t> keepOrientation{0x58};
    static constexpr HostField<int32_t> resetStamp{0x94};
    static constexpr HostField<float> zoomLevel{0xDC};
    static constexpr HostField<float> zoomValue{0xE4};
  };

  struct Vehicle {
    static constexpr HostField<Vec3> right{0x04};
    static constexpr HostField<Vec3> forward{0x14};
    static constexpr HostField<Vec3> upAxis{0x24};
    static constexpr HostField<float> positionZ{0x3C};
    static constexpr HostField<uint8_t> typeAndStatus{0x50};
    static constexpr HostField<int16_t> modelIndex{0x5C};
    static constexpr HostField<uint32_t> turnNotifyKey{0x64};
    static constexpr HostField<Vec3> velocity{0x70};
    static constexpr HostField<Vec3> turnVelocity{0x7C};
    static constexpr HostField<HostRecordPointer> handling{0x120};
    static constexpr HostField<HostRecordPointer> linkedEntity{0x1A8};
    static constexpr HostField<HostRecordPointer> passenger{0x1AC};
    static constexpr HostField<int32_t> vehicleType{0x29C};
    static constexpr HostField<HostRecordPointer> turretFrame{0x3B4};
    static constexpr HostField<uint8_t> bikeContactCount{0x4DC};
    static constexpr HostField<float> slopeHeight{0x530};
    static constexpr HostField<float> turretYaw{0x5B0};
    static constexpr HostField<float> turretPitch{0x5B4};
    static constexpr HostField<uint8_t> wheelContactCount{0x5C4};
  };

  struct Entity {
    static constexpr HostField<uint8_t> typeAndStatus{0x50};
  };
  struct LinkedEntity {
    static constexpr HostField<int32_t> entityState{0x160};
  };
  struct Handling {
    static constexpr HostField<uint32_t> handlingFlags{0xCC};
  };
  struct ModelInfo {
    static constexpr HostField<HostRecordPointer> bounds{0x1C};
  };
  struct ModelBounds {
    static constexpr HostField<float> sizeExtent{0x14};
    static constexpr HostField<float> slopeHeightBase{0x18};
    static constexpr HostField<float> slopeReach{0x1C};
    static constexpr HostField<float> raiseExtent{0x24};
  };
  struct Pad {
    static constexpr HostField<uint8_t> mouseOrbitBlock{0xF0};
  };
  struct MouseState {
    static constexpr HostField<float> horizontal{0x8};
    static constexpr HostField<float> vertical{0xC};
  };
  struct RenderCamera {
    static constexpr HostField<float> nearClip{0x80};
  };
  using Turret = TurretPartLayout;

  static constexpr HostGlobal<float> mouseSensitivity{0x94DBD0};
  static constexpr HostGlobal<uint8_t> invertLook{0xA10AF7};
  static constexpr HostGlobal<float> aspectRatio{0x94DD38};

  static constexpr ModelIndexPair kLevelHoldModel{142, 173};
  static constexpr ModelIndexPair kTurretModelA{162, 162};
  static constexpr ModelIndexPair kClass7Model{137, 138};
  static constexpr ModelIndexPair kClass5Model{171, 169};
  // Models with rules of their own on title V only.
  static constexpr ModelIndexPair kExtraClass5Model{194, kNoModel};
  static constexpr ModelIndexPair kClass6ModelA{195, 212};
  static constexpr ModelIndexPair kClass6ModelB{231, 211};  // also lifts the alpha offset
  static constexpr ModelIndexPair kFarDistanceModel{194, kNoModel};
  static constexpr int32_t kSteerBlockingEntityState = 16;
  static constexpr uint32_t kTurretTurnCode = 28;

  static constexpr uint32_t kLineOfSightFlagWords = 8;  // one more trailing flag word, 1
  static constexpr bool kHostInvertLook = true;
  static constexpr bool kAspectFromScreenSize = false;  // the host's own aspect float
  static constexpr bool kBoxFloorAlways = false;
  static constexpr bool kClass3ByModel = false;
  static constexpr bool kExtraModelRules = true;
  static constexpr bool kZoomFromTable = false;  // the host's zoomValue as it is
  static constexpr bool kStampOnReset = false;
  static constexpr bool kKeepOrientationKeepsAngles = true;
};

// ---- Checks --------------------------------------------------------------

// The fixed host address of a camera-director field.
template <class Layout, class T>
constexpr HostAddress CameraFieldAddress(HostField<T> field) {
  return Layout::Camera::address + field.offset;
}

// The director's fields are known both by offset and by fixed address.
static_assert(CameraFieldAddress<Title3Layout>(Title3Layout::Camera::lookReleased) == 0x6FAD46);
static_assert(CameraFieldAddress<Title3Layout>(Title3Layout::Camera::lookBehindStarted) ==
              0x6FAD47);
static_assert(CameraFieldAddress<Title3Layout>(Title3Layout::Camera::stampOnResetFlag) == 0x6FAD4D);
static_assert(CameraFieldAddress<Title3Layout>(Title3Layout::Camera::keepOrientation) == 0x6FAD53);
static_assert(CameraFieldAddress<Title3Layout>(Title3Layout::Camera::resetStamp) == 0x6FAD88);
static_assert(CameraFieldAddress<Title3Layout>(Title3Layout::Camera::zoomLevel) == 0x6FADD0);
static_assert(CameraFieldAddress<Title3Layout>(Title3Layout::Camera::zoomValue) == 0x6FADD8);
static_assert(CameraFieldAddress<TitleVLayout>(TitleVLayout::Camera::lookReleased) == 0x7E46D2);
static_assert(CameraFieldAddress<TitleVLayout>(TitleVLayout::Camera::lookBehindStarted) ==
              0x7E46D3);
static_assert(CameraFieldAddress<TitleVLayout>(TitleVLayout::Camera::stampOnResetFlag) == 0x7E46D9);
static_assert(CameraFieldAddress<TitleVLayout>(TitleVLayout::Camera::keepOrientation) == 0x7E46E0);
static_assert(CameraFieldAddress<TitleVLayout>(TitleVLayout::Camera::resetStamp) == 0x7E471C);
static_assert(CameraFieldAddress<TitleVLayout>(TitleVLayout::Camera::zoomLevel) == 0x7E4764);
static_assert(CameraFieldAddress<TitleVLayout>(TitleVLayout::Camera::zoomValue) == 0x7E476C);

// Title 3 keeps its mouse sensitivity inside the camera director.
static_assert(Title3Layout::mouseSensitivity.address == Title3Layout::Camera::address + 0x194);

// Checks that hold for either title's layout.
template <class L>
constexpr bool LayoutIsConsistent() {
  using M = typename L::Mode;
  using C = typename L::Camera;
  using V = typename L::Vehicle;
  using B = typename L::ModelBounds;
  using T = typename L::Turret;
  // Pairs cleared by one 16-bit store must be adjacent, low byte first.
  const bool pairs = M::resetRequestHigh.offset == M::resetRequest.offset + 1 &&
                     M::resetRequestPair.offset == M::resetRequest.offset &&
                     C::lookBehindStarted.offset == C::lookReleased.offset + 1 &&
                     C::lookFlagsPair.offset == C::lookReleased.offset;
  const bool mode =
      FieldsDisjoint({SpanOf(M::resetApplied), SpanOf(M::lookBehindGate), SpanOf(M::resetRequest),
                      SpanOf(M::resetRequestHigh), SpanOf(M::modeId), SpanOf(M::lookDirection),
                      SpanOf(M::alpha), SpanOf(M::alphaSpeed), SpanOf(M::fieldOfView),
                      SpanOf(M::beta), SpanOf(M::betaSpeed), SpanOf(M::resetSentinel),
                      SpanOf(M::fixedDistance), SpanOf(M::followDistance),
                      SpanOf(M::targetPosition), SpanOf(M::front), SpanOf(M::source), SpanOf(M::up),
                      SpanOf(M::targetEntity)}) &&
      FieldsAligned({SpanOf(M::modeId), SpanOf(M::lookDirection), SpanOf(M::alpha),
                     SpanOf(M::alphaSpeed), SpanOf(M::fieldOfView), SpanOf(M::beta),
                     SpanOf(M::betaSpeed), SpanOf(M::resetSentinel), SpanOf(M::fixedDistance),
                     SpanOf(M::followDistance), SpanOf(M::targetPosition), SpanOf(M::front),
                     SpanOf(M::source), SpanOf(M::up), SpanOf(M::targetEntity)});
  const bool camera =
      FieldsDisjoint({SpanOf(C::lookReleased), SpanOf(C::lookBehindStarted),
                      SpanOf(C::stampOnResetFlag), SpanOf(C::keepOrientation),
                      SpanOf(C::resetStamp), SpanOf(C::zoomLevel), SpanOf(C::zoomValue)}) &&
      FieldsAligned({SpanOf(C::lookFlagsPair), SpanOf(C::resetStamp), SpanOf(C::zoomLevel),
                     SpanOf(C::zoomValue)});
  const bool vehicle =
      FieldsDisjoint({SpanOf(V::right), SpanOf(V::forward), SpanOf(V::upAxis), SpanOf(V::positionZ),
                      SpanOf(V::typeAndStatus), SpanOf(V::modelIndex), SpanOf(V::turnNotifyKey),
                      SpanOf(V::velocity), SpanOf(V::turnVelocity), SpanOf(V::handling),
                      SpanOf(V::linkedEntity), SpanOf(V::passenger), SpanOf(V::vehicleType),
                      SpanOf(V::turretFrame), SpanOf(V::bikeContactCount), SpanOf(V::slopeHeight),
                      SpanOf(V::turretYaw), SpanOf(V::turretPitch),
                      SpanOf(V::wheelContactCount)}) &&
      FieldsAligned({SpanOf(V::right), SpanOf(V::forward), SpanOf(V::upAxis), SpanOf(V::positionZ),
                     SpanOf(V::modelIndex), SpanOf(V::turnNotifyKey), SpanOf(V::velocity),
                     SpanOf(V::turnVelocity), SpanOf(V::handling), SpanOf(V::linkedEntity),
                     SpanOf(V::passenger), SpanOf(V::vehicleType), SpanOf(V::turretFrame),
                     SpanOf(V::slopeHeight), SpanOf(V::turretYaw), SpanOf(V::turretPitch)});
  const bool bounds = FieldsDisjoint({SpanOf(B::sizeExtent), SpanOf(B::slopeHeightBase),
                                      SpanOf(B::slopeReach), SpanOf(B::raiseExtent)}) &&
                      FieldsAligned({SpanOf(B::sizeExtent), SpanOf(B::slopeHeightBase),
                                     SpanOf(B::slopeReach), SpanOf(B::raiseExtent)});
  const bool turret = FieldsDisjoint({SpanOf(T::rotationRow0), SpanOf(T::rotationRow1),
                                      SpanOf(T::rotationRow2), SpanOf(T::position)}) &&
                      FieldsWithin({SpanOf(T::rotationRow0), SpanOf(T::rotationRow1),
                                    SpanOf(T::rotationRow2), SpanOf(T::position)},
                                   T::wrapperSize);
  return pairs && mode && camera && vehicle && bounds && turret;
}

static_assert(LayoutIsConsistent<Title3Layout>());
static_assert(LayoutIsConsistent<TitleVLayout>());

// Every camera-mode field lies inside one record of the director's mode array.
static_assert(Title3Layout::Mode::targetEntity.offset + 4 <= kTitle3Director.modeRecordSize);
static_assert(TitleVLayout::Mode::targetEntity.offset + 4 <= kTitleVDirector.modeRecordSize);

}  // namespace orvane
