// Which animation of one group is which in another file's copy of the group:
// the game finds an animation by its id within its group, so animations are
// matched by id first (the n-th use of an id with the n-th), then, among the
// rest, by name (the same animation given another id).
#pragma once

#include <cstdint>
#include <vector>

#include "anim_plugin/anim_data.h"

namespace brenmoth::table {

constexpr uint32_t kNoAnim = UINT32_MAX;

struct AnimMatch {
  std::vector<uint32_t> sideOf;  // per animation of the base: its index in the side, or kNoAnim
  std::vector<uint32_t> added;   // the side's animations that match none, in the side's order
};

AnimMatch MatchAnims(const AnimGroupRecord& base, const AnimGroupRecord& side);

}  // namespace brenmoth::table
