#include "tools/brenmoth-table/anim_matching.h"

#include <algorithm>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace brenmoth::table {

namespace {

using IdAndIndex = std::pair<int32_t, uint32_t>;

// The group's animations by id, each id's uses in file order.
std::vector<IdAndIndex> ById(const AnimGroupRecord& group) {
  std::vector<IdAndIndex> ids(group.animDescriptors.size());
  for (uint32_t index = 0; index < ids.size(); ++index) {
    ids[index] = {group.animDescriptors[index].animId, index};
  }
  // Most groups list their ids in order already.
  if (!std::is_sorted(ids.begin(), ids.end())) std::sort(ids.begin(), ids.end());
  return ids;
}

// Pairs the n-th use of each id in the base with the n-th in the side.
void MatchIds(const AnimGroupRecord& base, const AnimGroupRecord& side, AnimMatch& match,
              std::vector<bool>& sideTaken) {
  const std::vector<IdAndIndex> baseIds = ById(base);
  const std::vector<IdAndIndex> sideIds = ById(side);
  std::size_t b = 0;
  std::size_t s = 0;
  while (b < baseIds.size() && s < sideIds.size()) {
    if (baseIds[b].first < sideIds[s].first) {
      ++b;
    } else if (sideIds[s].first < baseIds[b].first) {
      ++s;
    } else {
      match.sideOf[baseIds[b++].second] = sideIds[s].second;
      sideTaken[sideIds[s++].second] = true;
    }
  }
}

// Pairs the animations left over by name, in file order.
void MatchNames(const AnimGroupRecord& base, const AnimGroupRecord& side, AnimMatch& match,
                std::vector<bool>& sideTaken) {
  std::unordered_map<std::string_view, std::deque<uint32_t>> byName;
  for (uint32_t index = 0; index < sideTaken.size(); ++index) {
    if (!sideTaken[index]) byName[side.animNamePointers[index]].push_back(index);
  }
  if (byName.empty()) return;
  for (uint32_t index = 0; index < match.sideOf.size(); ++index) {
    if (match.sideOf[index] != kNoAnim) continue;
    const auto found = byName.find(base.animNamePointers[index]);
    if (found == byName.end() || found->second.empty()) continue;
    match.sideOf[index] = found->second.front();
    sideTaken[found->second.front()] = true;
    found->second.pop_front();
  }
}

}  // namespace

AnimMatch MatchAnims(const AnimGroupRecord& base, const AnimGroupRecord& side) {
  AnimMatch match;
  match.sideOf.assign(base.animDescriptors.size(), kNoAnim);
  std::vector<bool> sideTaken(side.animDescriptors.size(), false);
  MatchIds(base, side, match, sideTaken);
  MatchNames(base, side, match, sideTaken);
  for (uint32_t index = 0; index < sideTaken.size(); ++index) {
    if (!sideTaken[index]) match.added.push_back(index);
  }
  return match;
}

}  // namespace brenmoth::table
