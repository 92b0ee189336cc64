/*
 * Turns counted draws into occlusion query indices and queued reports, and marks each index with
 * the latest fence that still needs it.
 */
#include "runtime/gpu/d3d12/logic/reports.h"

#include <algorithm>

namespace gpu::d3d12 {

float QueryFactor(uint32_t sw, uint32_t sh, uint32_t w, uint32_t h, uint32_t samples) {
  if (w == 0 || h == 0) return 1.0f;
  const float f = static_cast<float>(sw) * static_cast<float>(sh) /
                  (static_cast<float>(w) * static_cast<float>(h)) * static_cast<float>(samples);
  return f > 0 ? f : 1.0f;
}

uint32_t Reports::Take(float factor) {
  const uint32_t index = NextIndex();
  ++counter_;
  counted_.push_back({index, factor});
  return index;
}

void Reports::Queue(uint32_t address, uint64_t fence) {
  // The count is copied, not cleared, so a second report may cover the same queries.
  pending_.push_back({address, counted_, fence});
  for (const Query& q : counted_) held_[q.index] = std::max(held_[q.index], fence);
}

}  // namespace gpu::d3d12
