/*
 * Draws jagged ribbons that trail behind moving anchor points and then fade out. Create allocates
 * one record and a block of strands, each strand a header followed by its own ring of points. The
 * handler, run with message 0, steps the record through start, attach, grow, fade and destroy, and
 * Grow adds points to each ring while the grow state lasts. Draw later turns each ring into a
 * camera-facing strip. Both sides depend on one ring rule: kFilled counts the settled points, and
 * the slot at kHead holds the live tip, which the next settled point overwrites.
 */
#include "game/effects/lightning_trail.h"
#include "game/camera/camera.h"

#include <algorithm>

#include "game/effects/effect_object.h"
#include "game/effects/effect_vertex_scratch.h"
#include "game/effects/neighbours.h"
#include "game/effects/particle_draw.h"
#include "game/entries/entry_lists.h"
#include "game/heap/game_heap.h"
#include "game/maths/vector.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/locals.h"
#include "game/render_device/render_device.h"
#include "game/scene/directions.h"
#include "runtime/hle/crt/float_to_int.h"

namespace game::effects::lightning {

namespace {

namespace ob = object;
using maths::Fld;
using maths::Real;
using maths::Vec3;
using object::Add;
using object::Copy3;
using object::Length;
using object::S16;
using object::Scale;
using object::Sub;
using object::W16;

constexpr uint32_t kStateBodies[] = {0xA6C3C, 0xA6C73, 0xA6CDB, 0xA6D3E, 0xA6D4D, 0xA6D7B, 0xA6D87};
constexpr guest::JumpTable kStates{"lightning trail states", 0xA6D90, kStateBodies};
constexpr uint32_t kStateBytes = 0xA6DAC;
// Listed in the order of kStateBodies, since the handler switches on these as case indices. They
// are not the state values: what gets written to the record is ob::kFadeStart, ob::kFading or
// ob::kDestroy.
enum Body { kStart, kAttach, kGrow, kFadeStart, kFading, kDestroy, kIdle };

constexpr ob::TaskedKind kKind{"lightning trail", kPool,       kStateHandler,   kDrawHandler,
                               kRelease,          kRecordSize, ob::kEffectLayer};

// Does not wrap, so callers reduce the index modulo the ring size first. A point is three floats,
// 12 bytes.
uint32_t Point(uint32_t strand, int32_t i) {
  return guest::Read32(strand + kRing) + 12 * static_cast<uint32_t>(i);
}
// Grow uses the result as a blend factor, both between half and full stride and between -jitter
// and +jitter.
Real RandomShare(X86Context& ctx) {
  return Real(ctx, guest::Call(ctx, sub_0001D8D0)) * Fld(ctx, kRandomScale);
}

// Visits the strands from the last created to the first.
template <class F>
void ForEachStrand(uint32_t r, F f) {
  ob::ForEachBackward(r + kStrandList, f);
}

// Clears only the strand headers, so each strand's matrix has to be filled in before the handler
// first runs state 0, which reads it through Anchor. Returns 0 when the ring size is refused or
// the allocation fails.
uint32_t Create(X86Context& ctx, uint32_t flags, uint32_t holder, uint32_t owner, int32_t count,
                int16_t n, int16_t steps) {
  if (n < 1) {
    ob::Refuse(kKind.name, "ring capacity below 1");
    return 0;
  }
  // Sizes are worked out in 64 bits so that a large count cannot wrap to a small block. A negative
  // count becomes 2^32, one more than 32 bits can hold.
  const uint64_t strand_bytes = kStrandHeader + 12u * static_cast<uint64_t>(n);
  const uint64_t block_bytes =
      count < 0 ? uint64_t{1} << 32 : static_cast<uint64_t>(count) * strand_bytes;
  const ob::Made m = ob::CreateTasked(ctx, kKind, block_bytes, false);
  if (m.record == 0) return 0;
  const uint32_t r = m.record, head = r + kStrandList;
  ob::EmptyList(head);
  // With no owner the handler must not look at an owner's model or move flags, so the flag check
  // is switched off and the no-owner bit forced on, whatever the caller passed.
  if (owner == 0) flags = (flags & ~(ob::kNoOwnerCheck | ob::kOwnerFlagCheck)) | ob::kNoOwnerCheck;
  guest::Write32(r + ob::kFlags, flags);
  guest::Write32(r + kTextureHolder, holder);
  guest::Write32(r + kOwner, owner);
  if (owner != 0) {
    guest::Write32(r + kEventTarget, guest::Read32(owner + ob::kOwnerGroup) + 1);
    guest::Write32(r + kOwnerModel, guest::Read32(owner + ob::kOwnerModel));
  }
  guest::Write32(r + kEntry, m.entry);
  guest::Write32(r + kStrands, m.block);
  W16(r + kPoints, n);
  W16(r + kSteps, steps);
  // The fade lasts as many frames as the ring has points unless this field is changed before the
  // fade starts.
  guest::Write32(r + kFadeFrames, static_cast<uint32_t>(static_cast<int32_t>(n)));
  guest::WriteF32(r + kFade, 1.0f);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t s = static_cast<uint32_t>(m.block + strand_bytes * static_cast<uint32_t>(i));
    guest::Fill(s, 0, kStrandHeader);
    ob::AppendNode(head, s);
    guest::Write32(s + kStrandRecord, r);
    guest::Write32(s + kRing, s + kStrandHeader);
  }
  return r;
}

// Transforms the strand's local offset by its matrix, giving the anchor's position at the moment
// of the call.
void Anchor(X86Context& ctx, uint32_t s, uint32_t out) {
  guest::Call(ctx, sub_000336C0, {guest::Read32(s + kStrandMatrix), s + kStrandLocal, out});
}

// One frame of a strand: the spline points of the anchor's path, each
// reached from the last point by random strides pushed sideways.
void Grow(X86Context& ctx, uint32_t r, uint32_t s) {
  // The path is a quadratic B-spline over the last two stored anchors and the present one. With k
  // at one half, t = 0 gives the midpoint of before and now, and t = 1 the midpoint of now and p,
  // so successive frames join smoothly.
  const Real c1 = Fld(ctx, ob::kUnit), k = Fld(ctx, ob::kHalf), e0 = Fld(ctx, kZero);
  const int32_t n = S16(r + kPoints), steps = S16(r + kSteps);
  const Real stride = Fld(ctx, r + kStride), jitter = Fld(ctx, r + kJitter);
  const Real step = c1 / Real(ctx, steps);
  render_device::Locals locals(ctx, 16 + 48 + 16);
  const uint32_t p_at = locals.at(), frame = p_at + 16, w_at = frame + 48;
  Anchor(ctx, s, p_at);
  const Vec3 p = maths::LoadVec3(ctx, p_at);
  const Vec3 before = maths::LoadVec3(ctx, s + kAnchorBefore);
  const Vec3 now = maths::LoadVec3(ctx, s + kAnchorNow);
  // Growth resumes from the last settled point, the slot before head; at head 0 that is slot n -
  // 1. The slot at head itself is only last frame's tip.
  int32_t head = S16(s + kHead);
  Vec3 q = maths::LoadVec3(
      ctx, S16(s + kFilled) != 0 ? Point(s, (head != 0 ? head : n) - 1) : Point(s, 0));
  Vec3 u{e0, e0, e0};
  auto random_stride = [&] { return stride * k + (stride - stride * k) * RandomShare(ctx); };
  Real t = Real(ctx, 0.0);
  for (int32_t i = 0; i < steps; ++i) {
    t = t + step;
    const Real h = c1 - t;
    const Vec3 x = maths::Stored(
        Add(Add(Scale(before, k * h * h), Scale(now, h * t + k)), Scale(p, k * t * t)));
    const Vec3 d = maths::Stored(Sub(x, q));
    Real length = Length(d);
    Real a = random_stride();
    // Lays points while the remaining distance exceeds the next random stride. With length 10 and
    // strides 4, 3 and 5, two points are laid and the last 3 units are left; q stays behind, so
    // the next spline point is measured from there. The stride must be positive for the length to
    // shrink.
    for (int32_t j = 0; length > a; ++j) {
      if (j == 0) {
        const Real dl = Length(d);
        // Direction and frame are built once per spline step, as u does not change inside the
        // loop. At zero length the earlier u is kept, which avoids a division by zero.
        if (!(dl == e0)) u = maths::Stored({d.x / dl, d.y / dl, d.z / dl});
        maths::StoreVec3(w_at, u);
        guest::Call(ctx, sub_0009DE40, {frame, w_at});
      }
      const Real azimuth = Real(ctx, guest::Call(ctx, sub_0001D8D0)) * Fld(ctx, kAzimuthScale) *
                               Fld(ctx, kRandomScale) -
                           Fld(ctx, kAzimuthBase);
      guest::Call(ctx, sub_0009D830, {w_at, guest::F(90.0f), guest::F(azimuth.f32())});
      guest::Call(ctx, sub_00033730, {frame, w_at, w_at});
      Vec3 w = maths::LoadVec3(ctx, w_at);
      const Real wl = Length(w);
      if (!(wl == e0)) w = maths::Stored({w.x / wl, w.y / wl, w.z / wl});
      const Real o = -jitter + (jitter - -jitter) * RandomShare(ctx);
      // The sideways push stays in q, so offsets add up from point to point until the next spline
      // step aims from q again.
      q = maths::Stored(Add(Add(q, Scale(u, a)), Scale(w, o)));
      maths::StoreVec3(Point(s, head), q);
      length = length - a;
      a = random_stride();
      head = (head + 1) % n;
      if (S16(s + kFilled) < n) W16(s + kFilled, S16(s + kFilled) + 1);
    }
  }
  // The live tip goes in at head without advancing it or counting it in kFilled, which keeps the
  // strip attached to the anchor between settled points.
  maths::StoreVec3(Point(s, head), p);
  W16(s + kHead, head);
}

void Handler(X86Context& ctx) {
  const uint32_t r = guest::Arg(ctx, 0), message = guest::Arg(ctx, 1);
  ctx.eax = 0;
  if (message != 0) {
    // The end message is tried first. Otherwise an event must match both the target and the code
    // held in the record, and it starts the fade rather than ending the trail at once.
    if (ob::EndsOnMessage(ctx, r, message, false)) {
      ctx.eax = 1;
    } else if ((message & ob::kEventMessage) &&
               guest::Read32(effects::kEventTarget) == guest::Read32(r + kEventTarget) &&
               guest::Read32(effects::kEventCode) == guest::Read32(r + kEventCode)) {
      guest::Call(ctx, sub_0007BEF0);
      guest::Write32(r + ob::kState, ob::kFadeStart);
      ctx.eax = 1;
    }
    return guest::Return(ctx);
  }
  const int32_t state = static_cast<int32_t>(guest::Read32(r + ob::kState));
  const uint32_t flags = guest::Read32(r + ob::kFlags), owner = guest::Read32(r + kOwner);
  if (state >= 0 && state <= 2) {
    if (ob::Paused()) return guest::Return(ctx);
    if (!(flags & ob::kNoOwnerCheck) &&
        ob::OwnerModelChanged(owner, guest::Read32(r + kOwnerModel)))
      guest::Write32(r + ob::kState, ob::kFadeStart);
    // True when neither of the top two bits of the owner's move flags is set.
    if ((flags & ob::kOwnerFlagCheck) && guest::Read32(owner + ob::kOwnerMoveFlags) <= 0x3FFFFFFFu)
      guest::Write32(r + ob::kState, ob::kFadeStart);
  } else if (state == ob::kFading && ob::Paused()) {
    return guest::Return(ctx);
  }
  // Read again because the owner checks may just have changed the state, in which case the fade
  // begins in this same call.
  const int32_t now = static_cast<int32_t>(guest::Read32(r + ob::kState));
  switch (ob::StateCase(kStates, kStateBytes, now)) {
    case kStart:
      ForEachStrand(r, [&](uint32_t s) {
        Anchor(ctx, s, s + kAnchorNow);
        // Counts slot 0 as settled and moves head to 1; the attach case below fills that slot
        // before anything reads it.
        W16(s + kFilled, S16(s + kFilled) + 1);
        W16(s + kHead, S16(s + kHead) + 1);
      });
      guest::Write32(r + ob::kState, 1);
      [[fallthrough]];
    case kAttach: {
      ForEachStrand(r, [&](uint32_t s) {
        Copy3(s + kAnchorBefore, s + kAnchorNow);
        Anchor(ctx, s, s + kAnchorNow);
        Copy3(Point(s, 0), s + kAnchorNow);
      });
      // Slot 0 follows the anchor until the countdown ends. A count of 3 leaves 2, then 1, then 0,
      // and the third frame falls through and already grows.
      const int32_t left = S16(r + kAttachFrames) - 1;
      W16(r + kAttachFrames, left);
      if (static_cast<int16_t>(left) > 0) break;
      guest::Write32(r + ob::kState, 2);
      [[fallthrough]];
    }
    case kGrow: {
      ForEachStrand(r, [&](uint32_t s) {
        // Grow needs the two older anchors as they stood, so the history is shifted only after it
        // returns.
        guest::Call(ctx, sub_000A37A0, {s}, {.esi = r});
        Copy3(s + kAnchorBefore, s + kAnchorNow);
        Anchor(ctx, s, s + kAnchorNow);
      });
      // A negative life never runs out. A life of 2 grows for two frames, and the fade starts on
      // the next.
      const int32_t life = S16(r + kLife);
      if (life < 0) break;
      W16(r + kLife, life - 1);
      if (life <= 1) guest::Write32(r + ob::kState, ob::kFadeStart);
      break;
    }
    case kFadeStart:
      // kLife is reused as the fade countdown. From 8 frames the fade runs 8/8, 7/8 and so on down
      // to 0/8, and the following call reaches the destroy case.
      W16(r + kLife, static_cast<int16_t>(guest::Read32(r + kFadeFrames)));
      guest::Write32(r + ob::kState, ob::kFading);
      [[fallthrough]];
    case kFading: {
      const int32_t f = S16(r + kLife);
      maths::Fstp(r + kFade,
                  Real(ctx, f) / Real(ctx, static_cast<int32_t>(guest::Read32(r + kFadeFrames))));
      W16(r + kLife, f - 1);
      if (f - 1 < 0) guest::Write32(r + ob::kState, ob::kDestroy);
      break;
    }
    case kDestroy:
      guest::Call(ctx, sub_00028000, {guest::Read32(r + kEntry)});
      break;
    case kIdle:
    case ob::kNotDispatched:
      break;
    default:
      return kStates.Jump(ctx, guest::ByteTableEntry(kStateBytes, static_cast<uint32_t>(now)));
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

void RenderSetup(X86Context& ctx, uint32_t r) {
  ob::SetupHead(ctx, guest::Read32(r + ob::kFlags), 0);
  guest::Call(ctx, sub_00035410, {0x8006, 0x302, 1, 0x1500});
  guest::Call(ctx, sub_000ED9C0, {0, 0}, {}, guest::Convention::kStdcall);
  ob::StageState(0, 12, 2);
  ob::StageState(0, 14, 2);
  ob::StageState(0, 16, 2);
  ob::StageState(0, 18, 0);
  ob::StageState(1, 12, 1);
  ob::MarkStages(0x800);
  ob::SetupTail(ctx, true);
}

void DrawStrand(X86Context& ctx, uint32_t r, uint32_t s, const Vec3& view) {
  const int32_t n = S16(r + kPoints), filled = S16(s + kFilled), head = S16(s + kHead);
  const bool full = filled == n;
  // A full ring starts at its oldest point, just after the tip: with n = 8 and head = 2 the order
  // is 3 to 7, then 0 to 2, making 7 segments. A partly filled ring runs from slot 0 to the tip,
  // so it has as many segments as settled points.
  const int32_t first = full ? (head + 1) % n : 0, segments = full ? n - 1 : filled;
  const Real e0 = Fld(ctx, kZero), half = Fld(ctx, r + kHalfWidth);
  const Real w2 = Real(ctx, 2.0) * half, u_start = Fld(ctx, r + kUStart);
  const Real fade = Fld(ctx, r + kFade), last(ctx, filled - 1);
  VertexWriter v(VertexScratch(uint64_t{2} * static_cast<uint32_t>(segments + 1) * kVertexStride));
  if (!v.ok()) return;
  Vec3 dn{e0, e0, e0}, side = dn;
  Real next_u = u_start;
  auto pair = [&](const Vec3& at, Real u, uint32_t colour) {
    const Vec3 a = maths::Stored(Add(at, Scale(side, half)));
    const Vec3 b = maths::Stored(Sub(at, Scale(side, half)));
    v.F(a.x).F(a.y).F(a.z).W(colour).F(u).F(0.0f);
    v.F(b.x).F(b.y).F(b.z).W(colour).F(u).F(1.0f);
  };
  for (int32_t i = 0; i < segments; ++i) {
    const Vec3 a = maths::LoadVec3(ctx, Point(s, (first + i) % n));
    const Vec3 b = maths::LoadVec3(ctx, Point(s, (first + i + 1) % n));
    const Vec3 d = Sub(a, b);
    const Real length = Length(d);
    if (!(length == e0)) dn = maths::Stored({d.x / length, d.y / length, d.z / length});
    side = maths::Stored(maths::Cross(dn, view));
    const Real sl = Length(side);
    // When the segment points straight along the view the side stays zero, and both vertices of
    // the pair fall on the same spot.
    if (!(sl == e0)) side = maths::Stored({side.x / sl, side.y / sl, side.z / sl});
    Real u = u_start;
    // The texture runs forwards on even segments and back on odd ones: points 0, 1, 2 get u_start,
    // next_u, u_start. The step follows the segment's length relative to the strip's width, held
    // between 0 and kUStepLimit.
    if (i % 2 == 0) {
      const Real grown = length / w2 * Fld(ctx, kUScale);
      next_u = u_start + std::max(e0, std::min(grown, Fld(ctx, kUStepLimit)));
    } else {
      u = next_u;
    }
    // Opacity rises from zero at the oldest point towards the tip, scaled by the record's fade.
    const uint32_t alpha =
        crt::TruncateToInt(ctx, (Real(ctx, i) / last * fade * Fld(ctx, kByteCeiling)).value()) &
        0xFF;
    pair(a, u, alpha << 24 | 0xFFFFFF);
  }
  const bool last_even = segments > 0 && (segments - 1) % 2 == 0;
  // The closing pair has zero alpha, so the tip fades out too. Its u continues the alternation:
  // after 3 segments the last index is 2, which is even, so it takes next_u.
  pair(maths::LoadVec3(ctx, Point(s, (first + segments) % n)), last_even ? next_u : u_start,
       0x00FFFFFF);
  DrawScratch(ctx, 6, 2 * static_cast<uint32_t>(segments) + 2, kVertexStride);
}

void Draw(X86Context& ctx, uint32_t entry, uint32_t pass) {
  const uint32_t r = entries::Entry{entry}.cleanup_argument();
  // States 0 and 1 draw nothing, as no strand has been grown yet.
  if (pass != ob::kDrawnPass || guest::Read32(r + ob::kState) < 2) return;
  guest::Call(ctx, sub_000A0E40, {r});
  guest::Call(ctx, sub_000DCE30, {1});
  guest::Call(ctx, sub_0008FB50,
              {guest::Read32(guest::Read32(r + kTextureHolder) + 4),
               guest::Read32(r + kTextureIndex), 0, 0});
  const uint32_t view = guest::Call(ctx, sub_000135D0);
  render_device::Locals local(ctx, 16);
  const uint32_t eye = guest::Read32(view + render_device::view::kEye) + 12;
  const uint32_t target = guest::Read32(view + render_device::view::kTarget) + 12;
  // One direction, from the target back towards the eye, serves all the strands; DrawStrand
  // crosses it with each segment to turn the strip to the camera.
  maths::StoreVec3(local.at(), Sub(maths::LoadVec3(ctx, eye), maths::LoadVec3(ctx, target)));
  guest::Call(ctx, sub_0003C400, {local.at(), local.at()});
  ForEachStrand(r, [&](uint32_t s) {
    guest::Call(ctx, sub_000A3E20, {s, local.at()}, {.eax = r});
  });
  guest::Call(ctx, sub_0001F860, {0xFFFFFFFFu});
}

}  // namespace

}  // namespace game::effects::lightning

using namespace game::effects::lightning;

// (flags, texture holder, owner, strands, points, steps) -> the record, or 0.
GUEST_FUNCTION(000A7C60) {
  // Points and steps are cut to 16 signed bits, so 0x8000 points arrives negative and is refused.
  ctx.eax =
      Create(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2),
             static_cast<int32_t>(guest::Arg(ctx, 3)), static_cast<int16_t>(guest::Arg(ctx, 4)),
             static_cast<int16_t>(guest::Arg(ctx, 5)));
  guest::Return(ctx);
}

// (record, message) -> 1 when a message was acted on.
GUEST_FUNCTION(000A6B40) {
  Handler(ctx);
}

// (entry, pass).
GUEST_FUNCTION(000A6EA0) {
  Draw(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

// (record): frees the strand block and deletes the task.
GUEST_FUNCTION(000A0F90) {
  game::effects::object::ReleaseTasked(ctx, guest::Arg(ctx, 0), kStrands);
  guest::Return(ctx);
}

// (strand), esi = record: one frame of the strand's growth.
GUEST_FUNCTION(000A37A0) {
  // The record comes in esi and the strand on the stack, matching the handler's call in the grow
  // case.
  Grow(ctx, ctx.esi, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// (strand, view direction), eax = record: the strand's strip.
GUEST_FUNCTION(000A3E20) {
  const uint32_t r = ctx.eax;
  DrawStrand(ctx, r, guest::Arg(ctx, 0), maths::LoadVec3(ctx, guest::Arg(ctx, 1)));
  guest::Return(ctx);
}

// (record): the lightning's render set-up.
GUEST_FUNCTION(000A0E40) {
  RenderSetup(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}
