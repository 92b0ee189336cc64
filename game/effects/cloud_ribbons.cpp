/*
 * Builds textured triangle strips on the CPU and writes them into the push buffer, with the vector
 * and texture helpers a ribbon needs. A caller adds points to a Strip through Pair, then Submit
 * sends the lot in one or more blocks.
 */
#include "game/effects/cloud_ribbons.h"

#include <algorithm>
#include <atomic>

#include "game/effects/effect_object.h"
#include "game/render_device/camera_view.h"
#include "runtime/app/log.h"

GUEST_DECLARE(000EF990);  // stdcall (words) -> a push block
GUEST_DECLARE(000EF9B0);  // stdcall (end): the block submitted

namespace game::effects::cloud_ribbons {

namespace {

constexpr uint32_t kBeginEnd = 0x000417FC, kTriangleStrip = 6, kInlineData = 0x40001818;
// Two vertices a point, each of six words: x, y, z, colour, u and v.
constexpr uint32_t kWordsAPoint = 12;

std::atomic<uint32_t> s_split_logged{0};

}  // namespace

using maths::Real;
using maths::Vec3;

void Strip::Pair(const Vec3& p, const Vec3& side, Real half, uint32_t colour, Real u) {
  const Vec3 a = maths::Stored(maths::Add(p, maths::Scaled(side, half)));
  const Vec3 b = maths::Stored(maths::Sub(p, maths::Scaled(side, half)));
  vertices_.push_back({a.x.f32(), a.y.f32(), a.z.f32(), colour, u.f32(), 0.0f});
  vertices_.push_back({b.x.f32(), b.y.f32(), b.z.f32(), colour, u.f32(), 1.0f});
}

void Strip::Submit(X86Context& ctx) const {
  const uint32_t points = static_cast<uint32_t>(vertices_.size() / 2);
  if (points > kMostPointsABlock && logx::FirstFew(s_split_logged, 1))
    logx::Write(logx::kInfo, "effects: a cloud ribbon of %u points goes out in several blocks",
                points);
  // Consecutive blocks share a point, so the ribbon has no gap: with a limit of 100, 150 points go
  // out as 0 to 99 and 99 to 149. Fewer than two points draw nothing.
  for (uint32_t first = 0; first + 1 < points;) {
    const uint32_t n = std::min(points - first, kMostPointsABlock);
    const uint32_t words = kWordsAPoint * n;
    // The five extra words are three of header and two of tail.
    const uint32_t at =
        guest::Call(ctx, sub_000EF990, {words + 5}, {}, guest::Convention::kStdcall);
    guest::Write32(at, kBeginEnd);
    guest::Write32(at + 4, kTriangleStrip);
    // The word count sits from bit 18 up: 10 points are 120 words, giving 0x41E01818.
    guest::Write32(at + 8, kInlineData + words * 0x40000);
    guest::WriteBytes(at + 12, &vertices_[2 * first], 4 * words);
    const uint32_t tail = at + 12 + 4 * words;
    guest::Write32(tail, kBeginEnd);
    guest::Write32(tail + 4, 0);
    guest::Call(ctx, sub_000EF9B0, {tail + 8}, {}, guest::Convention::kStdcall);
    first += n - 1;
  }
}

Real Length(const Vec3& a) {
  return Sqrt(maths::Dot(a, a));
}

Vec3 Unit(const X86Context& ctx, const Vec3& a) {
  const Real length = Length(a);
  // A zero vector comes back unchanged instead of being divided by its length.
  if (length == maths::Fld(ctx, maths::kZero)) return a;
  const Real k = maths::Fld(ctx, maths::kUnit) / length;
  return maths::Stored(maths::Scaled(a, k));
}

Real NextU(const X86Context& ctx, Real base, Real length, Real half_width) {
  const Real zero = maths::Fld(ctx, maths::kZero);
  // Texture advance follows length over full width, so a segment of 8 with half width 2 adds 2
  // times kUStep, held between 0 and kUStepLimit.
  const Real grown = length / (half_width + half_width) * maths::Fld(ctx, kUStep);
  return base + std::max(zero, std::min(grown, maths::Fld(ctx, kUStepLimit)));
}

void CloudStages() {
  object::StageState(0, 12, 2);
  object::StageState(0, 14, 2);
  object::StageState(0, 16, 2);
  object::StageState(0, 18, 0);
  object::StageState(1, 12, 1);
  object::MarkStages(0x800);
}

void EyeMinusTarget(X86Context& ctx, uint32_t view, uint32_t out) {
  const uint32_t eye = guest::Read32(view + render_device::view::kEye) + 12;
  const uint32_t target = guest::Read32(view + render_device::view::kTarget) + 12;
  // The result points from the target towards the eye and is not normalised.
  maths::StoreVec3(out, maths::Sub(maths::LoadVec3(ctx, eye), maths::LoadVec3(ctx, target)));
}

}  // namespace game::effects::cloud_ribbons
