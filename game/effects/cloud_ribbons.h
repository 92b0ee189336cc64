// What the strand and bolt cloud ribbons share: camera-facing triangle
// strips written straight into the guest push buffer as inline vertex data,
// two 24-byte vertices (x, y, z, colour, u, v) a point, the texture running
// from the u base to one step further and back on every pair of points.
#pragma once

#include <cstdint>
#include <vector>

#include "game/maths/guest_floats.h"

namespace game::effects::cloud_ribbons {

// Game-image floats.
constexpr uint32_t kUStep = 0x148E8C, kUStepLimit = 0x1447C0, kAlphaFactor = 0x1409C4;
// The colour of the bolt ribbons (0x00RRGGBB); both set-ups reset it to white.
constexpr uint32_t kEffectColourWord = 0x9A7458;
constexpr uint32_t kWhite = 0x00FFFFFF;

// The most points one inline-data header can carry (its word count has 11
// bits).
constexpr uint32_t kMostPointsABlock = 170;

struct Vertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};

// The strip's vertex pairs, two a point.
class Strip {
 public:
  // The pair (p + side × half, colour, u, 0), (p − side × half, colour, u, 1).
  void Pair(const maths::Vec3& p, const maths::Vec3& side, maths::Real half, uint32_t colour,
            maths::Real u);
  // Submits the strip as push blocks of at most kMostPointsABlock points;
  // each block after the first starts again at the previous block's last
  // pair, so the picture is the one strip.
  void Submit(X86Context& ctx) const;
  const std::vector<Vertex>& vertices() const { return vertices_; }

 private:
  std::vector<Vertex> vertices_;
};

// a normalised, unless its length is exactly zero.
maths::Vec3 Unit(const X86Context& ctx, const maths::Vec3& a);
maths::Real Length(const maths::Vec3& a);
// The u after `base` for a point pair `length` apart: base + the length in
// ribbon widths × the step, kept between zero and the limit.
maths::Real NextU(const X86Context& ctx, maths::Real base, maths::Real length,
                  maths::Real half_width);
// The texture-stage shadow of both cloud set-ups: colour and alpha from the
// texture times the vertex, stage 1 off.
void CloudStages();
// Writes the view's eye − target (its camera nodes' positions) at `out`.
void EyeMinusTarget(X86Context& ctx, uint32_t view, uint32_t out);

}  // namespace game::effects::cloud_ribbons
