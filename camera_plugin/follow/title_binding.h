// The follow camera's view of the host: every record offset, fixed global,
// title constant and behaviour difference it relies on, one row each with a
// column per supported title. The follow update is written once over these
// names and bound to one title's column; nothing else in the follow camera
// holds an offset.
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

// ---- The two titles ------------------------------------------------------

// The titles a binding is built for; each is one column of the layout below.
enum class HostTitle : uint8_t { k3, kV };

// A row of the layout names a field's offset, or a fixed address, on title 3
// and then on title V; a binding keeps its own title's column.
template <HostTitle kTitle>
constexpr uint32_t At(uint32_t title3, uint32_t titleV) {
  return kTitle == HostTitle::k3 ? title3 : titleV;
}

// The same for a title constant or behaviour difference.
template <HostTitle kTitle, class T>
constexpr T Value(T title3, std::type_identity_t<T> titleV) {
  return kTitle == HostTitle::k3 ? title3 : titleV;
}

// What only one title has: the rows whose other column is blank.
template <HostTitle kTitle>
struct TitleOnlyLayout;

template <>
struct TitleOnlyLayout<HostTitle::k3> {
  static constexpr HostGlobal<int32_t> screenWidth{0x8F4364};
  static constexpr HostGlobal<int32_t> screenHeight{0x8F4368};
  static constexpr int32_t kClass3Model = 126;
};

template <>
struct TitleOnlyLayout<HostTitle::kV> {
  static constexpr HostGlobal<uint8_t> invertLook{0xA10AF7};
  static constexpr HostGlobal<float> aspectRatio{0x94DD38};
  // Models with rules of their own.
  static constexpr ModelIndexPair kExtraClass5Model{194, kNoModel};
  static constexpr ModelIndexPair kClass6ModelA{195, 212};
  static constexpr ModelIndexPair kClass6ModelB{231, 211};  // also lifts the alpha offset
  static constexpr ModelIndexPair kFarDistanceModel{194, kNoModel};
};

// ---- The layout, one column per title ------------------------------------

template <HostTitle kTitle>
struct TitleLayout : TitleOnlyLayout<kTitle> {
  // The camera-mode record the host hands to every follow update.
  struct Mode {
    static constexpr HostField<uint8_t> resetApplied{At<kTitle>(0x03, 0x03)};
    static constexpr HostField<uint8_t> lookBehindGate{At<kTitle>(0x07, 0x07)};
    static constexpr HostField<uint8_t> resetRequest{At<kTitle>(0x0A, 0x0A)};
    static constexpr HostField<uint8_t> resetRequestHigh{At<kTitle>(0x0B, 0x0B)};
    // Both reset-request bytes, cleared at once.
    static constexpr HostField<uint16_t> resetRequestPair{At<kTitle>(0x0A, 0x0A)};
    static constexpr HostField<int16_t> modeId{At<kTitle>(0x0C, 0x0C)};
    static constexpr HostField<int32_t> lookDirection{At<kTitle>(0x28, 0x28)};
    static constexpr HostField<float> alpha{At<kTitle>(0xA8, 0xAC)};
    static constexpr HostField<float> alphaSpeed{At<kTitle>(0xAC, 0xB0)};
    static constexpr HostField<float> fieldOfView{At<kTitle>(0xB0, 0xB4)};
    static constexpr HostField<float> beta{At<kTitle>(0xB8, 0xBC)};
    static constexpr HostField<float> betaSpeed{At<kTitle>(0xBC, 0xC0)};
    static constexpr HostField<float> resetSentinel{At<kTitle>(0xC0, 0xC4)};
    static constexpr HostField<float> fixedDistance{At<kTitle>(0xC8, 0xCC)};
    static constexpr HostField<float> followDistance{At<kTitle>(0xCC, 0xD0)};
    static constexpr HostField<Vec3> targetPosition{At<kTitle>(0xF8, 0x120)};
    static constexpr HostField<Vec3> front{At<kTitle>(0x140, 0x168)};
    static constexpr HostField<Vec3> source{At<kTitle>(0x14C, 0x174)};
    static constexpr HostField<Vec3> up{At<kTitle>(0x164, 0x18C)};
    static constexpr HostField<HostRecordPointer> targetEntity{At<kTitle>(0x188, 0x1B0)};
  };

  // The camera director, a host global; its fields are also named by their
  // fixed addresses, which the checks below tie to these offsets.
  struct Camera {
    static constexpr HostAddress address =
        At<kTitle>(kTitle3Director.camera, kTitleVDirector.camera);
    static constexpr HostField<uint8_t> lookReleased{At<kTitle>(0x4E, 0x4A)};
    static constexpr HostField<uint8_t> lookBehindStarted{At<kTitle>(0x4F, 0x4B)};
    // Both look flags, cleared at once.
    static constexpr HostField<uint16_t> lookFlagsPair{At<kTitle>(0x4E, 0x4A)};
    static constexpr HostField<uint8_t> stampOnResetFlag{At<kTitle>(0x55, 0x51)};
    static constexpr HostField<uint8_t> keepOrientation{At<kTitle>(0x5B, 0x58)};
    static constexpr HostField<int32_t> resetStamp{At<kTitle>(0x90, 0x94)};
    static constexpr HostField<float> zoomLevel{At<kTitle>(0xD8, 0xDC)};
    static constexpr HostField<float> zoomValue{At<kTitle>(0xE0, 0xE4)};
  };

  // The followed entity when its type is vehicle.
  struct Vehicle {
    static constexpr HostField<Vec3> right{At<kTitle>(0x04, 0x04)};
    static constexpr HostField<Vec3> forward{At<kTitle>(0x14, 0x14)};
    static constexpr HostField<Vec3> upAxis{At<kTitle>(0x24, 0x24)};
    static constexpr HostField<float> positionZ{At<kTitle>(0x3C, 0x3C)};
    static constexpr HostField<uint8_t> typeAndStatus{At<kTitle>(0x50, 0x50)};
    static constexpr HostField<int16_t> modelIndex{At<kTitle>(0x5C, 0x5C)};
    static constexpr HostField<uint32_t> turnNotifyKey{At<kTitle>(0x64, 0x64)};
    static constexpr HostField<Vec3> velocity{At<kTitle>(0x78, 0x70)};
    static constexpr HostField<Vec3> turnVelocity{At<kTitle>(0x84, 0x7C)};
    static constexpr HostField<HostRecordPointer> handling{At<kTitle>(0x128, 0x120)};
    static constexpr HostField<HostRecordPointer> linkedEntity{At<kTitle>(0x1A4, 0x1A8)};
    static constexpr HostField<HostRecordPointer> passenger{At<kTitle>(0x1A8, 0x1AC)};
    static constexpr HostField<int32_t> vehicleType{At<kTitle>(0x284, 0x29C)};
    static constexpr HostField<HostRecordPointer> turretFrame{At<kTitle>(0x39C, 0x3B4)};
    static constexpr HostField<uint8_t> bikeContactCount{At<kTitle>(0x4DC, 0x4DC)};
    static constexpr HostField<float> slopeHeight{At<kTitle>(0x50C, 0x530)};
    static constexpr HostField<float> turretYaw{At<kTitle>(0x580, 0x5B0)};
    static constexpr HostField<float> turretPitch{At<kTitle>(0x584, 0x5B4)};
    static constexpr HostField<uint8_t> wheelContactCount{At<kTitle>(0x591, 0x5C4)};
  };

  // Any host entity (the followed one, a line-of-sight hit).
  struct Entity {
    static constexpr HostField<uint8_t> typeAndStatus{At<kTitle>(0x50, 0x50)};
  };
  // The record behind a vehicle's linkedEntity.
  struct LinkedEntity {
    static constexpr HostField<int32_t> entityState{At<kTitle>(0x164, 0x160)};
  };
  struct Handling {
    static constexpr HostField<uint32_t> handlingFlags{At<kTitle>(0xC8, 0xCC)};
  };
  struct ModelInfo {
    static constexpr HostField<HostRecordPointer> bounds{At<kTitle>(0x1C, 0x1C)};
  };
  struct ModelBounds {
    static constexpr HostField<float> sizeExtent{At<kTitle>(0x18, 0x14)};
    static constexpr HostField<float> slopeHeightBase{At<kTitle>(0x1C, 0x18)};
    static constexpr HostField<float> slopeReach{At<kTitle>(0x20, 0x1C)};
    static constexpr HostField<float> raiseExtent{At<kTitle>(0x28, 0x24)};
  };
  struct Pad {
    static constexpr HostField<uint8_t> mouseOrbitBlock{At<kTitle>(0xDF, 0xF0)};
  };
  struct MouseState {
    static constexpr HostField<float> horizontal{At<kTitle>(0x8, 0x8)};
    static constexpr HostField<float> vertical{At<kTitle>(0xC, 0xC)};
  };
  struct RenderCamera {
    static constexpr HostField<float> nearClip{At<kTitle>(0x80, 0x80)};
  };
  // The same on both titles; only the "lcs." variant rotates the turret part.
  using Turret = TurretPartLayout;

  // Fixed globals outside the address table; title 3 keeps its mouse
  // sensitivity inside the camera director.
  static constexpr HostGlobal<float> mouseSensitivity{At<kTitle>(0x6FAE8C, 0x94DBD0)};

  // Host model indices and codes.
  static constexpr ModelIndexPair kLevelHoldModel = Value<kTitle>(Unvaried(135), {142, 173});
  static constexpr ModelIndexPair kTurretModelA = Value<kTitle>(Unvaried(122), {162, 162});
  // Also turret model B.
  static constexpr ModelIndexPair kClass7Model = Value<kTitle>(Unvaried(97), {137, 138});
  static constexpr ModelIndexPair kClass5Model = Value<kTitle>(Unvaried(131), {171, 169});
  static constexpr int32_t kSteerBlockingEntityState = Value<kTitle>(13, 16);
  static constexpr uint32_t kTurretTurnCode = Value<kTitle, uint32_t>(26, 28);

  // Behaviour that differs between the titles.
  // Title V passes one more trailing flag word, 1.
  static constexpr uint32_t kLineOfSightFlagWords = Value<kTitle, uint32_t>(7, 8);
  // Only title V has a host invert-look setting.
  static constexpr bool kHostInvertLook = Value<kTitle>(false, true);
  // Title 3: width / height, computed once; title V: the host's own aspect float.
  static constexpr bool kAspectFromScreenSize = Value<kTitle>(true, false);
  // On title V only on the "lcs." variant.
  static constexpr bool kBoxFloorAlways = Value<kTitle>(true, false);
  // Title 3 counts model 126 as class 3.
  static constexpr bool kClass3ByModel = Value<kTitle>(true, false);
  // Title V's class 5/6 extras and model distances.
  static constexpr bool kExtraModelRules = Value<kTitle>(false, true);
  // Title 3 interpolates the zoom term from our table; title V takes the host's zoomValue as it is.
  static constexpr bool kZoomFromTable = Value<kTitle>(true, false);
  // Title 3 copies the host stamp on a reset.
  static constexpr bool kStampOnReset = Value<kTitle>(true, false);
  // Title V keeps alpha and beta at a reset while keepOrientation is set.
  static constexpr bool kKeepOrientationKeepsAngles = Value<kTitle>(false, true);

  // The director's fields are known both by offset and by fixed address.
  static_assert(Camera::address + Camera::lookReleased.offset == At<kTitle>(0x6FAD46, 0x7E46D2));
  static_assert(Camera::address + Camera::lookBehindStarted.offset ==
                At<kTitle>(0x6FAD47, 0x7E46D3));
  static_assert(Camera::address + Camera::stampOnResetFlag.offset ==
                At<kTitle>(0x6FAD4D, 0x7E46D9));
  static_assert(Camera::address + Camera::keepOrientation.offset == At<kTitle>(0x6FAD53, 0x7E46E0));
  static_assert(Camera::address + Camera::resetStamp.offset == At<kTitle>(0x6FAD88, 0x7E471C));
  static_assert(Camera::address + Camera::zoomLevel.offset == At<kTitle>(0x6FADD0, 0x7E4764));
  static_assert(Camera::address + Camera::zoomValue.offset == At<kTitle>(0x6FADD8, 0x7E476C));

  // Every camera-mode field lies inside one record of the director's mode
  // array, and the hooks find the active mode's id where the update does.
  static_assert(Mode::targetEntity.offset + 4 <=
                At<kTitle>(kTitle3Director.modeRecordSize, kTitleVDirector.modeRecordSize));
  static_assert(Mode::modeId.offset == kModeIdOffset);
};

// The two bindings, named so that the update's instantiations say their title.
struct Title3Layout : TitleLayout<HostTitle::k3> {};
struct TitleVLayout : TitleLayout<HostTitle::kV> {};

// ---- Checks --------------------------------------------------------------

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

}  // namespace orvane
