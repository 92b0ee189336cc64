// Byte ranges of loaded data that a preparation rewrites in place. A loader
// reads counts and offsets from the parts it rewrites as it goes, so parts
// that overlap would change what was checked before it is followed: such
// data is refused.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace guest {

class DisjointRanges {
 public:
  // [at, at + bytes), in any common frame of reference (offsets from the
  // data's start, computed in 64 bits).
  void Add(uint64_t at, uint64_t bytes) { ranges_.emplace_back(at, at + bytes); }
  // True when no two ranges share a byte.
  bool Disjoint() {
    std::sort(ranges_.begin(), ranges_.end());
    for (size_t i = 1; i < ranges_.size(); ++i)
      if (ranges_[i].first < ranges_[i - 1].second) return false;
    return true;
  }

 private:
  std::vector<std::pair<uint64_t, uint64_t>> ranges_;
};

}  // namespace guest
