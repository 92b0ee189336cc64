// The trail sample rule of the trail effects: each frame a tracked point's
// path from the frame before last (P0) through the last frame (P1) to its
// new position (N) is smoothed into n spline samples kept in a ring of world
// positions, and a ring is drawn from its oldest sample to its head.
#pragma once

#include <cstdint>

#include "game/maths/guest_floats.h"

namespace game::effects {

// Writes n samples (k = 1 .. n, t = k × u / n, weights (u − t)² h,
// t (u − t) + h, t² h on P0, P1, N) into `ring` (cap entries of 12 bytes)
// from index w on; returns the index after the last one written.
int32_t WriteTrailSamples(const X86Context& ctx, uint32_t ring, int32_t cap, int32_t w,
                          const maths::Vec3& p0, const maths::Vec3& p1, const maths::Vec3& n,
                          int32_t count);

// The ring index a draw starts at: after the head once the ring is full,
// else 1.
inline int32_t TrailStart(int32_t head, int32_t filled, int32_t cap) {
  return filled == cap ? (head + 1) % cap : 1;
}

inline uint32_t RingEntry(uint32_t ring, int32_t index) {
  return ring + 12 * static_cast<uint32_t>(index);
}

}  // namespace game::effects
