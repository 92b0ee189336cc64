// The axes of a node's world matrix as vectors, and the normalisation the
// scene's transform kinds use: n(v) = v · sqrt(K1 / (K2 + v·v)), which needs
// no test for a zero vector (K2 keeps the divisor positive).
#pragma once

#include <cstdint>

#include "game/maths/guest_floats.h"
#include "game/scene/scene_node.h"

namespace game::scene {

constexpr uint32_t kFastNormNumerator = 0x13FD18;  // K1
constexpr uint32_t kFastNormBias = 0x13FDA8;       // K2

// n(v), stored as the guest keeps it in a 32-bit temporary.
inline maths::Vec3 FastNormal(const X86Context& ctx, const maths::Vec3& v) {
  const maths::Real f = Sqrt(maths::Fld(ctx, kFastNormNumerator) /
                             (maths::Fld(ctx, kFastNormBias) + maths::Dot(v, v)));
  return maths::Stored(maths::Vec3{v.x * f, v.y * f, v.z * f});
}

// Column c (3: the translation) of the world matrix of `node`.
inline maths::Vec3 WorldColumn(const X86Context& ctx, uint32_t node, int c) {
  const uint32_t m = node + kWorld + 4 * c;
  return {maths::Fld(ctx, m), maths::Fld(ctx, m + 16), maths::Fld(ctx, m + 32)};
}

inline void StoreWorldColumn(uint32_t node, int c, const maths::Vec3& v) {
  const uint32_t m = node + kWorld + 4 * c;
  maths::Fstp(m, v.x);
  maths::Fstp(m + 16, v.y);
  maths::Fstp(m + 32, v.z);
}

}  // namespace game::scene
