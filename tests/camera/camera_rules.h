// The follow camera's rules as data: its class and zoom tables, and one case
// table per rule that both levels of test run, the in-process one (the
// update's phases against a scripted host) and the call-site one (whole
// frames through a simulated title). Each case states its inputs and the
// value the rule gives, worked out by hand; neither level takes a number from
// the plug-in itself.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace camera_rules {

using Xyz = std::array<float, 3>;

// ---- Titles ------------------------------------------------------------------

enum class Title { k3, kV, kVLcs };

// ---- Classes -----------------------------------------------------------------

// Handling bits that select classes, and the vehicle types with a meaning.
inline constexpr uint32_t kBikeBit = 0x10000;
inline constexpr uint32_t kClass2Bit = 0x20000;
inline constexpr uint32_t kClass3Bit = 0x40000;
inline constexpr int32_t kClass4Type = 1;
inline constexpr int32_t kBikeLikeType = 5;

// A model index with no model rule on any title.
inline constexpr int16_t kPlainModel = 100;

// One vehicle class's parameters, in the columns of the class table.
struct ClassRow {
  float raiseFactor, baseDistance, raiseOffset, minDistanceFactor, minLagDistance;
  float pitchSmoothing, maxPitchStep, orbitSmoothing, maxOrbitSpeed, headingGain, maxHeadingStep,
      orbitInputGain, pitchUpLimit, pitchDownLimit;
};

// clang-format off
inline constexpr ClassRow kClassRows[8] = {
    {1.3f, 1.0f, 0.4f, 10.0f, 15.0f, 0.5f, 1.0f, 0.85f, 0.2f, 0.075f, 0.05f, 0.8f, 0.7854f, 1.5533f},
    {1.1f, 1.0f, 0.1f, 10.0f, 11.0f, 0.5f, 1.0f, 0.85f, 0.2f, 0.075f, 0.05f, 0.75f, 0.7854f, 1.5533f},
    {1.1f, 1.0f, 0.2f, 10.0f, 15.0f, 0.05f, 0.05f, 0.9f, 0.05f, 0.01f, 0.05f, 1.0f, 0.17453294f, 1.2217305f},
    {1.1f, 3.5f, 0.2f, 10.0f, 25.0f, 0.5f, 1.0f, 0.75f, 0.1f, 0.005f, 0.2f, 1.0f, 1.553343f, 1.553343f},
    {0.9f, 1.0f, 0.1f, 10.0f, 15.0f, 0.5f, 1.0f, 0.9f, 0.05f, 0.005f, 0.05f, 1.0f, -0.2f, 1.2217305f},
    {1.1f, 1.0f, 0.2f, 10.0f, 5.0f, 0.5f, 1.0f, 0.75f, 0.1f, 0.005f, 0.2f, 1.0f, 0.7854f, 1.5533f},
    {1.1f, 1.0f, 0.2f, 10.0f, 5.0f, 0.5f, 1.0f, 0.75f, 0.1f, 0.005f, 0.2f, 1.0f, 0.34906587f, 1.2217305f},
    {1.3f, 1.0f, 0.4f, 10.0f, 15.0f, 0.5f, 1.0f, 0.85f, 0.2f, 0.075f, 0.05f, 0.8f, -0.18f, 0.7f},
};

// Zoom distances: rows are zoom steps 1-3, columns zoomClass 0-4.
inline constexpr float kZoomDistances[3][5] = {
    {-1.0f, -0.2f, -3.2f, 0.05f, -2.41f},
    {2.0f, 2.2f, 1.65f, 2.9f, 6.49f},
    {6.0f, 6.0f, 15.9f, 15.9f, 15.0f},
};

// Alpha offsets: [standard, "Use LCS alpha angles"][zoom step 1-3][zoomClass].
inline constexpr float kAlphaOffsets[2][3][5] = {
    {{0.08f, 0.08f, 0.15f, 0.08f, 0.08f},
     {0.07f, 0.08f, 0.3f, 0.08f, 0.08f},
     {0.055f, 0.05f, 0.15f, 0.06f, 0.08f}},
    {{0.12f, 0.08f, 0.15f, 0.08f, 0.08f},
     {0.1f, 0.08f, 0.3f, 0.08f, 0.08f},
     {0.065f, 0.05f, 0.15f, 0.06f, 0.08f}},
};
// clang-format on

// A vehicle and the class and zoom column the class rules give it.
struct ClassCase {
  const char* name;
  Title title;
  int16_t model = kPlainModel;
  uint32_t handlingFlags = 0;
  int32_t vehicleType = 0;
  int vehicleClass = 0;
  int zoomClass = 0;
};

// clang-format off
inline const ClassCase kClassCases[] = {
    {"T3_plain_car", Title::k3},
    // Only the three class bits count: every other handling bit leaves a plain car.
    {"T3_other_handling_bits_plain_car", Title::k3, kPlainModel, ~(kBikeBit | kClass2Bit | kClass3Bit)},
    {"TV_other_handling_bits_plain_car", Title::kV, kPlainModel, ~(kBikeBit | kClass2Bit | kClass3Bit)},
    {"T3_model97_class7", Title::k3, 97, 0, 0, 7, 0},
    {"T3_model97_before_bike_rule", Title::k3, 97, kBikeBit, 0, 7, 0},
    {"T3_model97_class2_flag_zoom_column2", Title::k3, 97, kClass2Bit, 0, 7, 2},
    {"T3_model131_class5", Title::k3, 131, 0, 0, 5, 0},
    {"T3_model131_class3_flag_zoom_column3", Title::k3, 131, kClass3Bit, 0, 5, 3},
    {"T3_model131_class2_flag_zoom_column2", Title::k3, 131, kClass2Bit, 0, 5, 2},
    {"T3_model131_both_flags_zoom_column3", Title::k3, 131, kClass3Bit | kClass2Bit, 0, 5, 3},
    {"T3_model126_class3", Title::k3, 126, 0, 0, 3, 3},
    {"T3_model137_falls_through", Title::k3, 137},
    {"T3_model194_falls_through", Title::k3, 194},
    {"T3_model195_falls_through", Title::k3, 195},
    {"T3_model231_falls_through", Title::k3, 231},
    {"T3_type1_before_bike_flag", Title::k3, kPlainModel, kBikeBit, kClass4Type, 4, 4},
    {"T3_bike_before_class3_flag", Title::k3, kPlainModel, kBikeBit | kClass3Bit, 0, 1, 1},
    {"T3_class3_flag", Title::k3, kPlainModel, kClass3Bit, 0, 3, 3},
    {"T3_class2_flag", Title::k3, kPlainModel, kClass2Bit, 0, 2, 2},
    {"T3_type5_bike_like", Title::k3, kPlainModel, 0, kBikeLikeType, 1, 1},
    {"TV_model137_class7", Title::kV, 137, 0, 0, 7, 0},
    {"TV_model171_class5", Title::kV, 171, 0, 0, 5, 0},
    {"TV_model171_class3_flag_zoom_column3", Title::kV, 171, kClass3Bit, 0, 5, 3},
    {"TV_model171_class2_flag_zoom_column2", Title::kV, 171, kClass2Bit, 0, 5, 2},
    {"TV_model171_both_flags_zoom_column3", Title::kV, 171, kClass3Bit | kClass2Bit, 0, 5, 3},
    {"TV_model194_class5_further", Title::kV, 194, 0, 0, 5, 0},
    {"TV_model195_class6_further", Title::kV, 195, 0, 0, 6, 0},
    {"TV_model231_class6_further_and_lifted", Title::kV, 231, 0, 0, 6, 0},
    {"TV_model231_class3_flag_zoom_column3", Title::kV, 231, kClass3Bit, 0, 6, 3},
    {"TV_model137_both_flags_zoom_column3", Title::kV, 137, kClass3Bit | kClass2Bit, 0, 7, 3},
    {"TV_model126_not_class3", Title::kV, 126},
    {"TV_model126_class3_by_flag", Title::kV, 126, kClass3Bit, 0, 3, 3},
    {"TV_model97_falls_through", Title::kV, 97},
    {"TV_model138_falls_through", Title::kV, 138},
    {"TV_model169_falls_through", Title::kV, 169},
    {"TV_model211_falls_through", Title::kV, 211},
    {"TV_model212_falls_through", Title::kV, 212},
    {"TV_type1_class4", Title::kV, kPlainModel, 0, kClass4Type, 4, 4},
    {"TV_type1_before_bike_flag", Title::kV, kPlainModel, kBikeBit, kClass4Type, 4, 4},
    {"TV_bike_before_class3_flag", Title::kV, kPlainModel, kBikeBit | kClass3Bit, 0, 1, 1},
    {"TV_class3_before_class2_flag", Title::kV, kPlainModel, kClass3Bit | kClass2Bit, 0, 3, 3},
    {"TV_class2_flag", Title::kV, kPlainModel, kClass2Bit, 0, 2, 2},
    {"TVLcs_model138_class7", Title::kVLcs, 138, 0, 0, 7, 0},
    {"TVLcs_model169_class5", Title::kVLcs, 169, 0, 0, 5, 0},
    {"TVLcs_model212_class6_further", Title::kVLcs, 212, 0, 0, 6, 0},
    {"TVLcs_model211_class6_further_and_lifted", Title::kVLcs, 211, 0, 0, 6, 0},
    {"TVLcs_model137_falls_through", Title::kVLcs, 137},
    {"TVLcs_model137_bike_flag_class1", Title::kVLcs, 137, kBikeBit, 0, 1, 1},
    {"TVLcs_model171_falls_through", Title::kVLcs, 171},
    {"TVLcs_model194_not_further", Title::kVLcs, 194},
    {"TVLcs_model195_falls_through", Title::kVLcs, 195},
    {"TVLcs_model231_not_lifted", Title::kVLcs, 231},
    {"TVLcs_model231_bike_flag_class1", Title::kVLcs, 231, kBikeBit, 0, 1, 1},
};
// clang-format on

// ---- Look controls -------------------------------------------------------------

// The pad's four look controls, the host's look state, and what the frame
// makes of them.
struct LookCase {
  const char* name;
  std::array<uint8_t, 4> pad;  // answers of the four look-control queries
  int32_t lookDirection;       // 3: looking forward
  uint8_t lookBehindGate;
  uint8_t presetReleased;  // look flags the host left set before the frame
  uint8_t presetBehind;
  bool freeOrbit;          // the player may orbit the camera this frame
  bool lookBehindStarted;  // the flag as the frame leaves it: a reset facing backwards
  bool lookReleased;       // the flag as the frame leaves it: a reset facing forwards
  const char* queries;     // the look-control queries the frame makes, in order
};

// clang-format off
inline const LookCase kLookCases[] = {
    {"nothing_pressed_looking_forward", {0, 0, 0, 0}, 3, 1, 0, 0, true, false, false, "123411234"},
    {"look_behind_pressed_looking_forward", {1, 0, 0, 0}, 3, 1, 0, 0, false, true, false, "111"},
    {"look_behind_held_during_a_look_gate_set", {1, 0, 0, 0}, 0, 1, 0, 0, false, false, false, "111"},
    {"look_behind_held_during_a_look_gate_clear", {1, 0, 0, 0}, 0, 0, 0, 0, false, true, false, "111"},
    {"all_released_during_a_look", {0, 0, 0, 0}, 1, 1, 0, 0, false, false, true, "123411234"},
    {"all_released_during_look_direction_0", {0, 0, 0, 0}, 0, 1, 0, 0, false, false, true, "123411234"},
    {"other_look_held_during_a_look", {0, 0, 1, 0}, 1, 1, 0, 0, false, false, false, "1231123"},
    {"third_control_looking_forward", {0, 0, 1, 0}, 3, 1, 0, 0, false, false, false, "1231123"},
    {"second_control_looking_forward", {0, 1, 0, 0}, 3, 0, 0, 0, false, false, false, "12112"},
    {"fourth_control_looking_forward", {0, 0, 0, 1}, 3, 0, 0, 0, false, false, false, "123411234"},
    {"fourth_control_during_a_look", {0, 0, 0, 1}, 1, 1, 0, 0, false, false, false, "123411234"},
    {"look_behind_flag_left_by_the_host", {0, 0, 0, 0}, 3, 1, 0, 1, true, true, false, "123411234"},
    {"look_released_flag_left_by_the_host", {0, 0, 0, 0}, 3, 1, 1, 0, true, false, true, "123411234"},
};
// clang-format on

// ---- Field of view ---------------------------------------------------------------

// A frame's motion and the field of view it leaves.
struct FovCase {
  const char* name;
  float before;  // fieldOfView when the frame starts
  Xyz velocity{};
  uint32_t handlingFlags = 0;
  int32_t vehicleType = 0;
  bool resetRequest = false;
  float timeStep = 1.0f;
  Xyz forward{0.0f, 1.0f, 0.0f};
  std::optional<float> worked{};  // the value worked out by hand, where there is one
  bool exact = false;             // the worked value holds to the bit
};

// clang-format off
inline const FovCase kFovCases[] = {
    {"decays_85_to_84_7", 85.0f, {}, 0, 0, false, 1.0f, {0.0f, 1.0f, 0.0f}, 84.7f, true},
    {"decays_with_half_step", 85.0f, {}, 0, 0, false, 0.5f},
    {"decay_from_100", 100.0f, {}, 0, 0, false, 1.0f, {0.0f, 1.0f, 0.0f}, 99.4f},
    {"forward_speed_widens", 70.0f, {0.0f, 2.4f, 0.0f}},
    {"forward_speed_widens_then_decays", 70.0f, {0.0f, 1.4f, 0.0f}, 0, 0, false, 1.0f, {0.0f, 1.0f, 0.0f}, 70.98f},
    {"forward_speed_widens_by_time_step", 75.0f, {0.0f, 2.4f, 0.0f}, 0, 0, false, 2.5f},
    {"speed_of_exactly_0_4_adds_nothing", 70.0f, {0.0f, 0.4f, 0.0f}, 0, 0, false, 1.0f, {0.0f, 1.0f, 0.0f}, 70.0f, true},
    {"sideways_speed_adds_nothing", 70.0f, {3.0f, 0.0f, 0.0f}, 0, 0, false, 1.0f, {0.0f, 1.0f, 0.0f}, 70.0f, true},
    {"reversing_adds_nothing", 70.0f, {0.0f, -3.0f, 0.0f}, 0, 0, false, 1.0f, {0.0f, 1.0f, 0.0f}, 70.0f, true},
    {"speed_along_a_tilted_forward", 72.0f, {0.5f, 1.0f, 2.0f}, 0, 0, false, 1.0f, {0.0f, 0.8f, 0.6f}},
    {"clamped_at_100", 99.0f, {0.0f, 20.0f, 0.0f}, 0, 0, false, 1.0f, {0.0f, 1.0f, 0.0f}, 100.0f, true},
    {"clamped_at_100_from_a_still_faster_car", 99.0f, {0.0f, 50.0f, 0.0f}, 0, 0, false, 1.0f, {0.0f, 1.0f, 0.0f}, 100.0f, true},
    {"raised_to_70", 50.0f, {}, 0, 0, false, 1.0f, {0.0f, 1.0f, 0.0f}, 70.0f, true},
    {"bike_widens", 70.0f, {0.0f, 2.4f, 0.0f}, kBikeBit},
    {"bike_like_type_widens", 70.0f, {0.0f, 2.4f, 0.0f}, 0, kBikeLikeType},
    {"class3_only_decays", 80.0f, {0.0f, 2.4f, 0.0f}, kClass3Bit},
    {"class3_at_70_stays", 70.0f, {0.0f, 5.0f, 0.0f}, kClass3Bit, 0, false, 1.0f, {0.0f, 1.0f, 0.0f}, 70.0f, true},
    {"class3_from_85_only_decays", 85.0f, {0.0f, 5.0f, 0.0f}, kClass3Bit, 0, false, 1.0f, {0.0f, 1.0f, 0.0f}, 84.7f, true},
    {"class2_only_decays", 80.0f, {0.0f, 2.4f, 0.0f}, kClass2Bit},
    {"type1_only_decays", 80.0f, {0.0f, 2.4f, 0.0f}, 0, kClass4Type},
    {"reset_request_sets_70", 90.0f, {0.0f, 20.0f, 0.0f}, 0, 0, true, 1.0f, {0.0f, 1.0f, 0.0f}, 70.0f, true},
    {"reset_request_from_85_sets_70", 85.0f, {0.0f, 5.0f, 0.0f}, 0, 0, true, 1.0f, {0.0f, 1.0f, 0.0f}, 70.0f, true},
};
// clang-format on

// Whether the vehicle widens the view with its speed: plain cars and bike-like vehicles.
inline bool WidensWithSpeed(uint32_t handlingFlags, int32_t vehicleType) {
  const bool bike = (handlingFlags & kBikeBit) != 0 || vehicleType == kBikeLikeType;
  const bool plainCar =
      vehicleType == 0 && (handlingFlags & (kBikeBit | kClass2Bit | kClass3Bit)) == 0;
  return bike || plainCar;
}

// The field of view a frame leaves, by the rule: widened by the forward speed
// past 0.4, the excess over 70 decayed by 0.98 per time-step unit, held in 70-100.
inline float FieldOfViewAfter(const FovCase& c) {
  if (c.resetRequest) return 70.0f;
  float fov = c.before;
  if (WidensWithSpeed(c.handlingFlags, c.vehicleType)) {
    const float forwardSpeed = (c.forward[0] * c.velocity[0] + c.forward[1] * c.velocity[1]) +
                               c.forward[2] * c.velocity[2];
    if (forwardSpeed > 0.4f) fov += (forwardSpeed - 0.4f) * c.timeStep;
  }
  if (fov > 70.0f) {
    const double decay = std::pow(static_cast<double>(0.98f), static_cast<double>(c.timeStep));
    fov = static_cast<float>(70.0 + (static_cast<double>(fov) - 70.0) * decay);
  }
  if (fov > 100.0f) return 100.0f;
  return fov < 70.0f ? 70.0f : fov;
}

// ---- Passenger raise ---------------------------------------------------------------

// One frame of a passenger-raise sequence.
struct RaiseFrame {
  bool setting;    // "SA bikes cam raise with passenger"
  bool bike;       // a bike-like vehicle, else a plain car
  bool passenger;  // a passenger rides
};

inline constexpr RaiseFrame kBikeWithPassenger{true, true, true};
inline constexpr RaiseFrame kBikeAlone{true, true, false};
inline constexpr RaiseFrame kCarWithPassenger{true, false, true};
inline constexpr RaiseFrame kSettingOffBike{false, true, true};
inline constexpr RaiseFrame kSettingOffCar{false, false, true};
inline constexpr RaiseFrame kSettingOffBikeAlone{false, true, false};

struct PassengerCase {
  const char* name;
  float timeStep;
  float raiseBefore;  // the raise the sequence starts from
  std::vector<RaiseFrame> frames;
  bool bikeByType = false;        // bike-like by vehicle type 5 rather than the handling bit
  std::optional<float> worked{};  // the raise after the last frame, worked out by hand
};

// clang-format off
inline const PassengerCase kPassengerCases[] = {
    {"rises_while_a_passenger_rides", 1.0f, 0.0f, {kBikeWithPassenger, kBikeWithPassenger, kBikeWithPassenger}, false, 0.06f},
    {"rises_by_two_hundredths", 1.0f, 0.0f, {kBikeWithPassenger}, true, 0.02f},
    {"stops_at_full_raise", 15.0f, 0.0f, {kBikeWithPassenger, kBikeWithPassenger, kBikeWithPassenger, kBikeWithPassenger, kBikeWithPassenger}, false, 1.0f},
    {"held_at_one_from_just_below", 1.0f, 0.99f, {kBikeWithPassenger}, true, 1.0f},
    {"stays_at_one", 1.0f, 1.0f, {kBikeWithPassenger}, true, 1.0f},
    {"sinks_when_the_seat_is_empty", 10.0f, 0.0f, {kBikeWithPassenger, kBikeWithPassenger, kBikeWithPassenger, kBikeAlone, kBikeAlone, kBikeAlone, kBikeAlone}, false, 0.0f},
    {"sinks_by_two_hundredths", 1.0f, 0.5f, {kBikeAlone}, true, 0.48f},
    {"held_at_zero_from_just_above", 1.0f, 0.01f, {kBikeAlone}, true, 0.0f},
    {"sinks_to_eight_hundredths", 1.0f, 0.1f, {kBikeAlone}, true, 0.08f},
    {"car_drops_it_at_once", 1.0f, 0.5f, {kCarWithPassenger}, true, 0.0f},
    {"car_drops_it_and_bike_starts_from_zero", 10.0f, 0.0f, {kBikeWithPassenger, kBikeWithPassenger, kCarWithPassenger, kBikeWithPassenger}, false, 0.2f},
    {"setting_off_no_raise", 10.0f, 0.0f, {kSettingOffBike, kSettingOffBike}, false, 0.0f},
    {"setting_off_car_keeps_it", 1.0f, 0.5f, {kSettingOffCar}, true, 0.5f},
    {"setting_off_bike_keeps_it", 1.0f, 0.5f, {kSettingOffBike}, true, 0.5f},
    {"setting_off_keeps_the_progress", 10.0f, 0.0f, {kBikeWithPassenger, kBikeWithPassenger, kSettingOffBikeAlone, kBikeAlone}, false, 0.2f},
};
// clang-format on

// The passenger raise after one frame, stepped as the rule does.
inline float StepPassengerRaise(float raise, const RaiseFrame& f, float dt) {
  if (!f.setting) return raise;
  if (!f.bike) return 0.0f;
  if (f.passenger && raise < 1.0f) {
    raise += dt * 0.02f;
    return raise > 1.0f ? 1.0f : raise;
  }
  if (!f.passenger && raise > 0.0f) {
    raise -= dt * 0.02f;
    return raise < 0.0f ? 0.0f : raise;
  }
  return raise;
}

// The height the passenger raise adds to the raise extent of a frame.
inline float PassengerRaiseHeight(float raise, const RaiseFrame& f) {
  return f.setting && f.bike ? raise * 0.4f : 0.0f;
}

// ---- Distance cap ------------------------------------------------------------------

// Two frames: the first puts the distance anchor `firstDistance` behind the
// target, then the target moves `targetShift` towards the anchor and the
// second frame asks for `distance`.
struct CapCase {
  const char* name;
  float firstDistance;
  float targetShift;
  float distance;
  float minDistance;
  float capped;  // the distance the rule allows, worked out by hand

  // How far the target now stands from the anchor.
  float anchorDistance() const { return firstDistance - targetShift; }
};

// clang-format off
inline const CapCase kCapCases[] = {
    {"grows_to_the_least_distance", 8.0f, 0.0f, 10.0f, 9.0f, 9.0f},
    {"grows_to_the_anchor", 8.0f, 0.0f, 10.0f, 5.0f, 8.0f},
    {"shrinks_at_once", 12.0f, 0.0f, 10.0f, 5.0f, 10.0f},
    {"not_capped_at_the_least_distance", 8.0f, 0.0f, 10.0f, 10.0f, 10.0f},
    {"not_capped_below_the_least_distance", 8.0f, 0.0f, 10.0f, 12.0f, 10.0f},
    {"target_moving_away_lets_it_grow", 8.0f, -3.0f, 10.0f, 5.0f, 10.0f},
    {"target_moving_towards_the_camera", 9.0f, 3.0f, 9.0f, 4.0f, 6.0f},
};
// clang-format on

// ---- Heading window ----------------------------------------------------------------

// The heading goal is moved by a whole turn until it lies from a quarter turn
// below to a half turn above beta.
struct WindowCase {
  const char* name;
  float goal, beta;
  float expected;  // the goal as the window leaves it
};

// clang-format off
inline const WindowCase kWindowCases[] = {
    {"goal_past_a_quarter_turn_below_moves_up_a_turn", -2.0f, 0.0f, 4.2831855f},
    {"goal_within_a_quarter_turn_below_kept", -1.5f, 0.0f, -1.5f},
    {"goal_past_a_half_turn_above_moves_down_a_turn", 3.5f, 0.0f, -2.7831855f},
    {"goal_within_a_half_turn_above_kept", 3.0f, 0.0f, 3.0f},
    // Both bounds belong to the window.
    {"goal_exactly_a_quarter_turn_below_kept", -1.5707964f, 0.0f, -1.5707964f},
    {"goal_exactly_a_half_turn_above_kept", 3.1415927f, 0.0f, 3.1415927f},
};
// clang-format on

}  // namespace camera_rules
