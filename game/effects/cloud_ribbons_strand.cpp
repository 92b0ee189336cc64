// A strand cloud drawn: every living strand a ribbon through its samples
// from the oldest to the newest, each sample placed on its segment of the
// chain and turned around it by its angle, faded in along the ribbon.
#include "game/camera/camera.h"
#include "game/effects/cloud_ribbons.h"
#include "game/effects/effect_object.h"
#include "game/effects/neighbours.h"
#include "game/effects/particle_draw.h"
#include "game/effects/strand_cloud.h"
#include "game/entries/entry_lists.h"
#include "game/maths/vector.h"
#include "game/model/model_instance.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/locals.h"
#include "game/render_device/render_device.h"
#include "game/scene/directions.h"
#include "runtime/hle/crt/float_to_int.h"

// The draw entry tests the pass, the owner and its model, runs the render set-up, and calls the
// ribbon function for each living strand with a shared view direction. A ribbon works in two
// stages: it first turns the strand's ring of samples into world points, oldest first, then builds
// and submits the strip from those points. Neighbouring samples often share a chain segment, so
// the segment's frame is kept between samples and rebuilt when the segment index changes.
GUEST_DECLARE(000A8640);  // (cloud): render set-up
GUEST_DECLARE(000A93C0);  // edi = strand, (view direction): its ribbon

namespace game::effects::cloud_ribbons {

namespace {

namespace ob = object;
namespace sc = strand_cloud;
using maths::Fld;
using maths::Real;
using maths::Vec3;
using object::S16;

constexpr uint32_t kAxisLift = 0x140BFC, kAngleScale = 0x1419E0;
constexpr uint32_t kStrandColourWord = 0x9A745C;
constexpr uint32_t kOwnerLocks = actors::kActorLocks, kHidden = 0x2;

void StrandSetup(X86Context& ctx, uint32_t) {
  guest::Write32(kEffectColourWord, kWhite);
  guest::Call(ctx, sub_00035380, {1});
  guest::Call(ctx, sub_00035750, {4, guest::Read32(kStrandColourWord)});
  guest::Call(ctx, sub_000354A0, {1, 0x201, 0});
  guest::Call(ctx, sub_00035410, {0x8006, 0x302, 1, 0x1500});
  guest::Call(ctx, sub_000ED9C0, {0, 0}, {}, guest::Convention::kStdcall);
  CloudStages();
  guest::Call(ctx, sub_000354E0, {0x207, 0});
  guest::Call(ctx, sub_000353E0, {1});
  guest::Call(ctx, sub_000353B0, {0});
  render_device::Locals m(ctx, 48);
  guest::Call(ctx, sub_000327E0, {m.at()});
  guest::Call(ctx, sub_00035670, {m.at(), 30, 1});
  ob::LoadViewMatrix(ctx);
  guest::Call(ctx, sub_00035530, {0});
  guest::Call(ctx, sub_0006F2C0);
}

// The last column of a 3x4 matrix stored by rows of 16 bytes, hence offsets 12, 28 and 44.
Vec3 Translation(const X86Context& ctx, uint32_t m) {
  return {Fld(ctx, m + 12), Fld(ctx, m + 28), Fld(ctx, m + 44)};
}

// The frame around segment k: columns U (the part's second axis), N (along
// the segment, lifted a little) and N × U.
struct SegmentFrame {
  // The segment the frame was built for; -1 before the first build.
  int32_t segment;
  uint32_t matrix;  // guest 3x4 of the frame
  // World position of the segment's first part, and the unit direction towards the next part with
  // the lift included.
  Vec3 start, along;
};

// Reads the matrices of parts k and k + 1, so the part table must reach one entry past the highest
// segment index a sample holds.
void BuildFrame(X86Context& ctx, uint32_t cloud, int32_t k, SegmentFrame& f) {
  const uint32_t parts = guest::Read32(cloud + sc::kPartMatrices);
  const uint32_t m0 = guest::Read32(parts + 4 * static_cast<uint32_t>(k)),
                 m1 = guest::Read32(parts + 4 * static_cast<uint32_t>(k + 1));
  const Real zero = Fld(ctx, maths::kZero);
  f.segment = k;
  f.start = Translation(ctx, m0);
  Vec3 n = maths::Sub(Translation(ctx, m1), f.start);
  // Added before normalising, so the lift tilts a short segment more than a long one.
  n.y = n.y + Fld(ctx, kAxisLift);
  f.along = Unit(ctx, maths::Stored(n));
  const Vec3 u{Fld(ctx, m0 + 4), Fld(ctx, m0 + 20), Fld(ctx, m0 + 36)};
  // U is not made square to the lifted direction, so the frame can be slightly skewed and this
  // column shorter than one; SamplePoint normalises its result for that reason.
  const Vec3 w = maths::Stored(maths::Cross(f.along, u));
  // The fourth column is zero because the frame only turns directions; SamplePoint adds the start
  // position itself.
  const Real rows[3][4] = {
      {u.x, f.along.x, w.x, zero}, {u.y, f.along.y, w.y, zero}, {u.z, f.along.z, w.z, zero}};
  for (uint32_t r = 0; r < 3; ++r)
    for (uint32_t c = 0; c < 4; ++c) maths::Fstp(f.matrix + 16 * r + 4 * c, rows[r][c]);
}

// The samples lie in parallel arrays indexed by i: 16-bit segment numbers and 32-bit floats for
// angle, distance and radius. The point is start + along × distance + direction × radius.
Vec3 SamplePoint(X86Context& ctx, uint32_t cloud, uint32_t s, int32_t i, SegmentFrame& f) {
  const int32_t k = S16(guest::Read32(s + sc::kSampleSegments) + 2 * static_cast<uint32_t>(i));
  if (k != f.segment) BuildFrame(ctx, cloud, k, f);
  const auto at = [&](uint32_t field) {
    return Fld(ctx, guest::Read32(s + field) + 4 * static_cast<uint32_t>(i));
  };
  const int32_t turn =
      crt::TruncateToSigned(ctx, (at(sc::kSampleAngles) * Fld(ctx, kAngleScale)).value());
  // Two vectors: the direction made from the angles at 0, and the same direction turned by the
  // segment's frame at 12.
  render_device::Locals d(ctx, 24);
  guest::Call(ctx, sub_0009D8C0, {d.at(), 0x4000, static_cast<uint32_t>(turn)});
  guest::Call(ctx, sub_00033730, {f.matrix, d.at(), d.at(12)});
  const Vec3 dir = Unit(ctx, maths::LoadVec3(ctx, d.at(12)));
  return maths::Stored(
      maths::Add(maths::Add(f.start, maths::Scaled(f.along, at(sc::kSampleDistances))),
                 maths::Scaled(dir, at(sc::kSampleRadii))));
}

void StrandRibbon(X86Context& ctx, uint32_t s, uint32_t view_at) {
  const int32_t m = S16(s + sc::kSamplesInUse), cap = S16(s + sc::kSampleCapacity);
  if (m < 2) return;
  const uint32_t cloud = guest::Read32(s + sc::kCloud);
  // A full ring has its oldest sample just after the newest; one still filling starts at slot 0.
  // With a capacity of 8, all in use and the newest at 2, first is 3 and the order is 3, 4, 5, 6,
  // 7, 0, 1, 2.
  const int32_t first = m == cap ? (S16(s + sc::kNewest) + 1) % m : 0;
  render_device::Locals frame(ctx, 48);
  const Real zero = Fld(ctx, maths::kZero);
  // Segment -1 matches no real segment, so the first sample builds the frame. The frame refers to
  // the guest scratch above, which must stay alive until the points are done.
  SegmentFrame f{-1, frame.at(), {zero, zero, zero}, {zero, zero, zero}};
  std::vector<Vec3> points;
  points.reserve(static_cast<size_t>(m));
  for (int32_t j = 0; j < m; ++j)
    points.push_back(SamplePoint(ctx, cloud, s, (first + j) % cap, f));

  const Vec3 view = maths::LoadVec3(ctx, view_at);
  const Real half = Fld(ctx, cloud + sc::kHalfWidth), base = Fld(ctx, cloud + sc::kUBase);
  const Real one = Fld(ctx, maths::kUnit);
  const Real full =
      Fld(ctx, cloud + sc::kAlphaScale) * Fld(ctx, s + sc::kAlpha) * Fld(ctx, kAlphaFactor);
  // The ramp cannot be zero here, since m is at least 2. If kHalf holds 0.5 and kUnit 1, m = 5
  // gives a ramp of 2 and shares of 0, 0.5, 1 and 1, and the fifth pair is clear.
  const Real ramp = Real(ctx, m - 1) * Fld(ctx, ob::kHalf);
  Strip strip;
  Vec3 t = points[0];
  Real next_u = base;
  for (int32_t j = 0; j < m; ++j) {
    // The last point has no successor and reuses the direction of the segment that led to it.
    if (j + 1 < m)
      t = maths::Stored(
          maths::Sub(points[static_cast<size_t>(j + 1)], points[static_cast<size_t>(j)]));
    const Vec3 side = Unit(ctx, maths::Stored(maths::Cross(Unit(ctx, t), view)));
    Real u = base;
    if (j % 2 == 0)
      next_u = NextU(ctx, base, Length(t), half);
    else
      u = next_u;
    // White with a zero top byte: the alpha can be OR-ed in below, and the last pair, which skips
    // that step, stays clear.
    uint32_t colour = kWhite;
    if (j + 1 < m) {
      const Real share = std::max(zero, std::min(Real(ctx, j) * one / ramp, one));
      colour |= (crt::TruncateToInt(ctx, (share * full).value()) & 0xFF) << 24;
    }
    strip.Pair(points[static_cast<size_t>(j)], side, half, colour, u);
  }
  strip.Submit(ctx);
}

void DrawStrands(X86Context& ctx, uint32_t entry, uint32_t pass) {
  if (pass != ob::kDrawnPass) return;
  const uint32_t view = guest::Call(ctx, sub_000135D0);
  const uint32_t cloud = entries::Entry{entry}.cleanup_argument();
  const uint32_t owner = guest::Read32(cloud + sc::kOwner);
  // A hidden owner ends the draw before any render state is touched.
  if (guest::Read8(owner + kOwnerLocks) & kHidden) return;
  // Without the flag, the strands show only while the owner still has the model instance the cloud
  // recorded.
  if (!(guest::Read32(cloud + sc::kFlags) & sc::kDrawAfterModelChange) &&
      guest::Read32(cloud + sc::kModel) != guest::Read32(owner + actors::kActorInstance))
    return;
  guest::Call(ctx, sub_0008FB50,
              {guest::Read32(guest::Read32(cloud + sc::kTextureHolder) + 4),
               guest::Read32(cloud + sc::kTextureIndex), 0, 0});
  guest::Call(ctx, sub_000A8640, {cloud});
  guest::Call(ctx, sub_000DCE30, {1});
  // Eye minus target is written at 12; the copy at 0 is the vector the ribbons receive, after the
  // call below has been given both.
  render_device::Locals v(ctx, 24);
  EyeMinusTarget(ctx, view, v.at(12));
  object::Copy3(v.at(), v.at(12));
  guest::Call(ctx, sub_0003C400, {v.at(), v.at(12)});
  ob::ForEachBackward(cloud + sc::kStrandList, [&](uint32_t node) {
    const uint32_t s = guest::Read32(node);
    if (S16(s + sc::kAlive) != 0) guest::Call(ctx, sub_000A93C0, {v.at()}, {.edi = s});
  });
  guest::Call(ctx, sub_0001F860, {0xFFFFFFFFu});
}

}  // namespace

}  // namespace game::effects::cloud_ribbons

using namespace game::effects::cloud_ribbons;

// (entry, pass).
GUEST_FUNCTION(000AADD0) {
  DrawStrands(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

// (cloud): the render set-up.
GUEST_FUNCTION(000A8640) {
  StrandSetup(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// edi = strand, (view direction): its ribbon.
GUEST_FUNCTION(000A93C0) {
  StrandRibbon(ctx, ctx.edi, guest::Arg(ctx, 0));
  guest::Return(ctx);
}
