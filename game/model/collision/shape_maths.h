// The geometry every pair test shares: vectors through the game's maths
// routines (their operands live in guest stack room, as the game hands them
// over), and the rules that place a shape in world space.
#pragma once

#include <cstdint>

#include "game/maths/guest_floats.h"
#include "runtime/cpu/context.h"

namespace game::model::collision {

using maths::Vec3;
using x87::Real;

Vec3 Transform(X86Context& ctx, uint32_t matrix, const Vec3& p);  // matrix · p
Vec3 Rotate(X86Context& ctx, uint32_t matrix, const Vec3& v);     // 3x3 part · v
Real Length(X86Context& ctx, const Vec3& v);
Real LengthSquared(X86Context& ctx, const Vec3& v);
Vec3 Translation(const X86Context& ctx, uint32_t matrix);

using maths::Add;
using maths::Scaled;
using maths::Sub;
inline Real Zero(const X86Context& ctx) {
  return Real(ctx, 0.0);
}

// Placement: the centre of a sphere (or of a capsule test's second shape),
// the radius of a sphere or capsule, and a capsule's two points (a swept
// capsule keeps the new first point for its next test).
Vec3 Centre(X86Context& ctx, uint32_t shape);
Real Radius(X86Context& ctx, uint32_t shape);
struct Segment {
  Vec3 p0, p1;
};
Segment CapsulePoints(X86Context& ctx, uint32_t shape);

// Brings a world point into a box's frame: minus the translation, then
// through the inverse's rotation. False when the matrix has no inverse.
class BoxFrame {
 public:
  BoxFrame(X86Context& ctx, uint32_t box);
  bool usable() const { return usable_; }
  uint32_t matrix() const { return matrix_; }
  Vec3 In(const Vec3& world) const;

 private:
  X86Context& ctx_;
  uint32_t matrix_;
  float inverse_[12] = {};
  bool usable_ = true;
};

}  // namespace game::model::collision
