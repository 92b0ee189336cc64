/*
 * Records the path of a moving point in a ring and draws it as a glowing ribbon with a cap at its
 * head. Create makes the record and one block for both rings; Handler, called with message 0,
 * takes the record through attaching, running, fading and deletion. Only the running state adds
 * points, and it needs the two anchor positions that attaching has stored. Draw reads the same
 * record, sets up rendering and picks one of two looks, each of which ends with the cap. These
 * parts call each other through the guest entries at the bottom, so arguments passed in esi and
 * ecx must match there.
 */
#include "game/effects/glow_ribbon.h"

#include <algorithm>

#include "game/angles/angle_tables.h"
#include "game/camera/camera.h"
#include "game/effects/effect_object.h"
#include "game/effects/effect_system.h"
#include "game/effects/effect_vertex_scratch.h"
#include "game/effects/neighbours.h"
#include "game/effects/particle_draw.h"
#include "game/effects/trail_samples.h"
#include "game/entries/entry_lists.h"
#include "game/maths/vector.h"
#include "game/model/model_instance.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/locals.h"
#include "game/render_device/render_device.h"
#include "game/system/empty_routine.h"
#include "runtime/hle/crt/float_to_int.h"
#include "runtime/hle/d3d8/draw_hooks.h"
#include "runtime/hle/d3d8/resource_hooks.h"

GUEST_DECLARE(0008FCB0);  // (view, point, tolerance) -> 1 when the point is not seen

namespace game::effects::glow {

namespace {

namespace ob = object;
using maths::Fld;
using maths::Real;
using maths::Vec3;
using object::Add;
using object::Copy3;
using object::S16;
using object::Scale;
using object::Sub;
using object::W16;

// Body names these entries by position, so the list and the enum must keep the same order.
constexpr uint32_t kStateBodies[] = {0xA4B49, 0xA4BBD, 0xA4BF2, 0xA4C1F, 0xA4C2B};
constexpr guest::JumpTable kStates{"glow ribbon states", 0xA4C30, kStateBodies};
constexpr uint32_t kStateBytes = 0xA4C44;
// Indices of state bodies, not the state numbers held in the record. Handler stores ob::kFading
// and ob::kDestroy in kState, while its switch compares against these; the two sets must not be
// mixed.
enum Body { kAttach, kRun, kFading, kDestroy, kIdle };

constexpr ob::TaskedKind kKind{"glow ribbon", kPool,       kStateHandler,   kDrawHandler,
                               kRelease,      kRecordSize, ob::kEffectLayer};

constexpr int32_t kShowEvent = 1010, kHideEvent = 1011;

uint32_t Point(uint32_t r, int32_t i) {
  return RingEntry(guest::Read32(r + kPointRing), i);
}
// One 32-bit flag for each ring slot, under the same index as Point. Nothing is wrapped here, so i
// must already lie in 0 to capacity - 1; the flag ring ends the block, and i equal to the capacity
// would fall outside it.
uint32_t PointFlag(uint32_t r, int32_t i) {
  return guest::Read32(r + kFlagRing) + 4 * static_cast<uint32_t>(i);
}

// Returns 0 when the sizes are refused or no record can be made; otherwise the record starts with
// full fade and an even width.
uint32_t Create(X86Context& ctx, uint32_t owner, uint32_t matrix, uint32_t flags, int32_t length,
                int32_t steps) {
  // The record holds the capacity in 16 bits, so the product is narrowed before the check: 200 *
  // 200 = 40000 becomes -25536 and is refused. Steps is tested by itself because two negative
  // inputs give a positive product.
  const int16_t cap = static_cast<int16_t>(length * steps);
  if (cap < 1 || steps < 1) {
    ob::Refuse(kKind.name, "ring capacity below 1");
    return 0;
  }
  // Each slot takes 16 bytes, 12 for the point and 4 for its flag. Length 10 with 4 steps gives 40
  // slots and 640 bytes, with the flags starting at byte 480.
  const ob::Made m = ob::CreateTasked(ctx, kKind, uint64_t{16} * static_cast<uint32_t>(cap), false);
  if (m.record == 0) return 0;
  const uint32_t r = m.record;
  // Handler reads through the owner when either check asks for it, so a ribbon without an owner
  // must have the model check switched off and the flag check cleared, whatever the caller passed.
  if (owner == 0) flags = (flags & ~(ob::kNoOwnerCheck | ob::kOwnerFlagCheck)) | ob::kNoOwnerCheck;
  guest::Write32(r + ob::kFlags, flags);
  if (owner != 0) {
    guest::Write32(r + kOwner, owner);
    guest::Write32(r + kOwnerModel, guest::Read32(owner + ob::kOwnerModel));
  }
  guest::Write32(r + kMatrix, matrix);
  W16(r + kSteps, steps);
  W16(r + kCapacity, cap);
  guest::WriteF32(r + kTailFactor, 1.0f);
  guest::WriteF32(r + kFade, 1.0f);
  // The run state reads through this address every frame, so it needs a readable target from the
  // start; the record's own word serves as the default.
  guest::Write32(r + kStopWordAddress, r + kStopWord);
  guest::Write32(r + kEntry, m.entry);
  // By default the fade lasts as many frames as the ring has slots.
  guest::Write32(r + kFadeFrames, static_cast<uint32_t>(static_cast<int32_t>(cap)));
  guest::Write32(r + kPointRing, m.block);
  guest::Write32(r + kFlagRing, m.block + 12u * static_cast<uint32_t>(cap));
  return r;
}

// Writes the anchor's present position to `out`. The matrix is held by address and read again on
// each call, so it must stay valid for as long as the ribbon attaches or runs.
void Anchor(X86Context& ctx, uint32_t r, uint32_t out) {
  guest::Call(ctx, sub_000336C0, {guest::Read32(r + kMatrix), r + kLocalPoint, out});
}

// One frame of the ribbon: the spline points of the anchor's path since the
// last frame, each marked with the occlusion of the step before, then the
// anchor itself at the head.
void Step(X86Context& ctx, uint32_t r) {
  const int32_t cap = S16(r + kCapacity), steps = S16(r + kSteps);
  render_device::Locals local(ctx, 12);
  Anchor(ctx, r, local.at());
  const Vec3 p = maths::LoadVec3(ctx, local.at());
  // Without kRecordsOcclusion this stays 0, so the points count as seen and no camera query is
  // made.
  uint32_t hidden = 0;
  if (guest::Read32(r + ob::kFlags) & kRecordsOcclusion) {
    const uint32_t cam = guest::Call(ctx, sub_0003E210);
    hidden = guest::Call(ctx, sub_0008FCB0, {cam, local.at(), kOcclusionTolerance});
  }
  // The old head slot is the first one written again: the head held only the raw anchor, and a
  // smoothed sample now takes its place.
  const int32_t first = S16(r + kHead);
  const int32_t head = WriteTrailSamples(ctx, guest::Read32(r + kPointRing), cap, first,
                                         maths::LoadVec3(ctx, r + kAnchorBefore),
                                         maths::LoadVec3(ctx, r + kAnchorNow), p, steps);
  // Taken before kHiddenNow is replaced below, because the samples describe the path up to the
  // previous anchor and not the new one.
  const uint32_t was_hidden = guest::Read32(r + kHiddenNow);
  for (int32_t i = 0, at = first; i < steps; ++i, at = (at + 1) % cap) {
    guest::Write32(PointFlag(r, at), was_hidden);
    // Counts samples and stops at the capacity. With 40 slots and 4 steps it reaches 40 on the
    // tenth frame and stays there while old samples are overwritten.
    if (S16(r + kFilled) < cap) W16(r + kFilled, S16(r + kFilled) + 1);
  }
  maths::StoreVec3(Point(r, head), p);
  guest::Write32(PointFlag(r, head), hidden);
  W16(r + kHead, head);
  // The older anchor must take the newer one's value before p replaces it, or the next spline
  // would lose a position.
  Copy3(r + kAnchorBefore, r + kAnchorNow);
  maths::StoreVec3(r + kAnchorNow, p);
  guest::Write32(r + kHiddenBefore, was_hidden);
  guest::Write32(r + kHiddenNow, hidden);
}

// Starts the fade by loading the life counter with the fade length, so kLife counts run frames
// before this and fade frames after it. Calling it twice in one frame stores the same values
// again.
void EndRun(uint32_t r) {
  guest::Write32(r + ob::kState, ob::kFading);
  W16(r + kLife, static_cast<int16_t>(guest::Read32(r + kFadeFrames)));
}

void Handler(X86Context& ctx) {
  const uint32_t r = guest::Arg(ctx, 0), message = guest::Arg(ctx, 1);
  ctx.eax = 0;
  const uint32_t flags = guest::Read32(r + ob::kFlags);
  // Tested before everything else, so an end request is accepted even while paused. It only sets
  // the state; the deletion happens on a later call with message 0.
  if (message & ob::kEndMessage) {
    guest::Write32(r + ob::kState, ob::kDestroy);
    ctx.eax = 1;
    return guest::Return(ctx);
  }
  if (message & ob::kEventMessage) {
    const int32_t code = static_cast<int32_t>(guest::Read32(effects::kEventCode));
    if (!(flags & kKeepsOnEndAll) && code == static_cast<int32_t>(ob::kEndAllEvent)) {
      guest::Write32(r + ob::kState, ob::kDestroy);
      guest::Call(ctx, sub_0007BEF0);
      // Set after the guest call, which may leave its own value in eax. Show and hide events leave
      // the result at 0.
      ctx.eax = 1;
    } else if ((flags & kListens) && guest::Read32(effects::kEventTarget) == 0) {
      if (code == kHideEvent) guest::Write32(r + ob::kFlags, flags | kHidden);
      if (code == kShowEvent) guest::Write32(r + ob::kFlags, flags & ~kHidden);
    }
    return guest::Return(ctx);
  }
  // Other messages are ignored; only 0 advances the ribbon by a frame.
  if (message != 0) return guest::Return(ctx);
  const int32_t state = static_cast<int32_t>(guest::Read32(r + ob::kState));
  const uint32_t owner = guest::Read32(r + kOwner);
  if (state == 0 || state == 1) {
    // Pausing stops attaching, running and fading, owner checks included, but a ribbon already
    // marked for destruction is still deleted.
    if (ob::Paused()) return guest::Return(ctx);
    if (!(flags & ob::kNoOwnerCheck) &&
        ob::OwnerModelChanged(owner, guest::Read32(r + kOwnerModel)))
      EndRun(r);
    // True when both top bits of the word are clear: 0x3FFFFFFF ends the run and 0x40000000 keeps
    // it going.
    if ((flags & ob::kOwnerFlagCheck) && guest::Read32(owner + ob::kOwnerMoveFlags) <= 0x3FFFFFFFu)
      EndRun(r);
  } else if (state == ob::kFading && ob::Paused()) {
    return guest::Return(ctx);
  }
  // Read again because the owner checks may just have called EndRun; the fade then starts in this
  // same call, with no further Step.
  const int32_t now = static_cast<int32_t>(guest::Read32(r + ob::kState));
  switch (ob::StateCase(kStates, kStateBytes, now)) {
    case kAttach: {
      // While attaching, the head serves as a mark that the anchors have been primed. No point is
      // written to the ring in this state.
      if (S16(r + kHead) == 0) {
        Anchor(ctx, r, r + kAnchorNow);
        Copy3(r + kAnchorBefore, r + kAnchorNow);
        W16(r + kHead, 1);
      }
      Copy3(r + kAnchorBefore, r + kAnchorNow);
      Anchor(ctx, r, r + kAnchorNow);
      const int32_t left = S16(r + kAttachFrames) - 1;
      W16(r + kAttachFrames, left);
      // Attaching takes at least one call: a count of 3 lasts three calls, and 0 drops to -1 and
      // ends at once. The head must return to 0 here because Step starts writing at it.
      if (static_cast<int16_t>(left) <= 0) {
        W16(r + kHead, 0);
        guest::Write32(r + ob::kState, 1);
      }
      break;
    }
    case kRun: {
      guest::Call(ctx, sub_000A16A0, {}, {.esi = r});
      // A negative life sets no limit. A life of 3 gives three steps and ends on the third; 0
      // turns into -1 and so sets no limit either.
      const int32_t life = S16(r + kLife);
      bool ended = false;
      if (life >= 0) {
        W16(r + kLife, life - 1);
        ended = life == 1;
      }
      // The stop word is read only when the life has not already ended the run; any nonzero value
      // ends it.
      if (!ended) ended = guest::Read32(guest::Read32(r + kStopWordAddress)) != 0;
      if (ended) EndRun(r);
      break;
    }
    case kFading:
      // Step is not called here, so the points stay where they are while kFade, a factor in the
      // alphas of both looks, is worked on.
      if (ob::FadeStep(ctx, r, kLife, kFade, kFadeFrames))
        guest::Write32(r + ob::kState, ob::kDestroy);
      break;
    case kDestroy:
      // Deletes through the list entry rather than the record. Nothing after this point reads the
      // record.
      guest::Call(ctx, sub_00028000, {guest::Read32(r + kEntry)});
      break;
    case kIdle:
    case ob::kNotDispatched:
      break;
    default:
      return kStates.Jump(ctx, guest::ByteTableEntry(kStateBytes, static_cast<uint32_t>(now)));
  }
  // The guest calls above may have changed eax, so the result is set to 0 again.
  ctx.eax = 0;
  guest::Return(ctx);
}

void RenderSetup(X86Context& ctx, uint32_t view, uint32_t r) {
  const uint32_t flags = guest::Read32(r + ob::kFlags);
  guest::Call(ctx, sub_00035380, {1});
  guest::Call(ctx, sub_0005A1F0);
  guest::Call(ctx, sub_0005A1F0);
  guest::Call(ctx, sub_00035750, {4, guest::Read32(kColourRegister)});
  // kDepthTest sets the first argument and the comparison together, so they can't disagree; the
  // third is bit 1 of the flags, moved down to 0 or 1.
  guest::Call(
      ctx, sub_000354A0,
      {flags & ob::kDepthTest, (flags & ob::kDepthTest) ? 0x201u : 0x207u, (flags >> 1) & 1});
  guest::Call(ctx, sub_00035410, {0x8006, 0x302, 1, 0x1500});
  guest::Call(ctx, sub_000EB370, {0, 0}, {}, guest::Convention::kStdcall);
  ob::StageState(0, 12, 2);
  ob::StageState(0, 14, 0);
  ob::StageState(0, 16, 2);
  ob::StageState(0, 18, 0);
  ob::StageState(1, 12, 1);
  ob::MarkStages(0x800);
  guest::Call(ctx, sub_000354E0, {0x207, 0});
  guest::Call(ctx, sub_0005A1F0);
  guest::Call(ctx, sub_000353E0, {1});
  guest::Call(ctx, sub_000353B0, {0});
  {
    render_device::Locals m(ctx, 48);
    guest::Call(ctx, sub_00014600, {view, m.at()});
    guest::Call(ctx, sub_00035360, {m.at(), 0});
  }
  guest::Call(ctx, sub_0005A1F0);
  guest::Call(ctx, sub_00035530, {0});
  guest::Call(ctx, sub_0006F2C0);
}

// What both looks share: the direction the ribbon faces, its sides, widths
// and alphas along it.
class Shape {
 public:
  Shape(X86Context& ctx, uint32_t view, uint32_t r)
      : ctx_(ctx), r_(r), locals_(ctx, 32), e0_(Fld(ctx, kZero)) {
    out_ = locals_.at();
    in_ = out_ + 16;
    const Real zero = e0_, one(ctx, 1.0f);
    if (guest::Read32(r + ob::kFlags) & kFixedUp) {
      facing_ = {zero, one, zero};
    } else {
      const uint32_t eye = guest::Read32(view + render_device::view::kEye) + 12;
      const uint32_t target = guest::Read32(view + render_device::view::kTarget) + 12;
      // Points from the target back to the eye. One direction serves the whole ribbon, so it
      // doesn't turn separately at each point.
      facing_ = maths::Stored(Sub(maths::LoadVec3(ctx, eye), maths::LoadVec3(ctx, target)));
      maths::Normalise(ctx, facing_);
      facing_ = maths::Stored(facing_);
    }
    // Nudged reads this slot back even when the helper leaves it alone, so it needs a defined
    // value before the first call.
    maths::StoreVec3(out_, {zero, zero, zero});
  }

  const Vec3& facing() const { return facing_; }
  const Vec3& side() const { return side_; }
  Vec3 direction() const { return direction_; }

  // The side at a point whose neighbour is `to`; kept as it was when the
  // points coincide.
  void Along(const Vec3& from, const Vec3& to) {
    // Points from `to` toward `from`. The looks pass the older point first, so it runs toward the
    // tail; Cap passes the head first, so there it points out of the ribbon.
    direction_ = Nudged(Sub(from, to));
    // The path need not be at right angles to the facing direction, which makes the cross product
    // shorter than 1, so it is made unit again. Direction (0, 0, 1) with facing (0, 1, 0) gives a
    // side near (-1, 0, 0).
    side_ = Nudged(maths::Cross(direction_, facing_));
  }

  // Half the width at s, from the tail factor at the oldest point to the
  // full width at the newest.
  Real HalfWidth(Real s) const {
    const Real tail = Fld(ctx_, r_ + kTailFactor);
    // With a tail factor of 0.25 and a width of 8, s = 0 gives 2, s = 0.5 gives 5 and s = 1 gives
    // 8. Create's default factor of 1 gives the full width everywhere.
    return ((Fld(ctx_, ob::kUnit) - tail) * s + tail) * Fld(ctx_, r_ + kWidth);
  }
  // The alpha byte of `colour` at s, none for an occluded point.
  uint32_t Alpha(uint32_t colour, Real s, bool hidden) const {
    if (hidden) return 0;
    const Real a(ctx_, static_cast<int32_t>(guest::Read8(r_ + colour + 3)));
    // The colour's top byte scaled by fade and position, then cut to a whole number: 200 at half
    // fade and s = 0.5 gives 50.
    return crt::TruncateToInt(ctx_, (a * Fld(ctx_, r_ + kFade) * s).value()) & 0xFF;
  }
  uint32_t Colour(uint32_t colour, uint32_t alpha) const {
    const uint32_t c = guest::Read32(r_ + colour);
    // Swaps the lowest and third bytes and replaces the stored alpha: 0x00112233 with alpha 0x80
    // becomes 0x80332211.
    return alpha << 24 | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
  }

 private:
  // v with x nudged, made unit through the vector helpers; the last unit
  // vector stays when v has no length.
  Vec3 Nudged(const Vec3& v) {
    maths::StoreVec3(in_, v);
    guest::Call(ctx_, sub_000946F0, {out_, in_});
    return maths::LoadVec3(ctx_, out_);
  }

  X86Context& ctx_;
  uint32_t r_;
  render_device::Locals locals_;
  uint32_t out_ = 0, in_ = 0;
  Real e0_;
  Vec3 facing_{e0_, e0_, e0_}, side_{e0_, e0_, e0_}, direction_{e0_, e0_, e0_};
};

// Position along the ribbon of the j-th drawn point: 0 at the oldest, 1 at
// the newest (a lone point sits at 0).
Real Along(X86Context& ctx, uint32_t r, int32_t j) {
  // The floor of 1 avoids dividing by zero for a lone point. With 5 points, j = 3 gives 0.75.
  return Real(ctx, j) / Real(ctx, std::max(S16(r + kFilled) - 1, 1));
}

// The head cap through its entry, the alphas pushed as floats.
void DrawCap(X86Context& ctx, uint32_t view, uint32_t r, Real core_alpha, Real edge_alpha) {
  // The alphas already include the fade and run on the 0 to 255 scale; Cap must not apply the fade
  // again.
  guest::Call(ctx, sub_000A1930, {r, guest::F(core_alpha.f32()), guest::F(edge_alpha.f32())},
              {.ecx = view});
}

void TwoColour(X86Context& ctx, uint32_t view, uint32_t r) {
  const int32_t cap = S16(r + kCapacity), filled = S16(r + kFilled);
  const int32_t head = S16(r + kHead), first = TrailStart(head, filled, cap);
  Shape shape(ctx, view, r);
  render_device::Locals buffer(ctx, 6 * kVertexStride);
  const auto vertex = [&](VertexWriter& v, const Vec3& at, uint32_t colour) {
    v.F(at.x).F(at.y).F(at.z).W(colour);
  };
  // Each segment is drawn by itself as six vertices, edge, core, edge at both ends, which makes
  // two bands sharing the core line. Both ends use the segment's own side, so n points give n - 1
  // draws.
  for (int32_t j = 0; j + 1 < filled; ++j) {
    const int32_t a = (first + j) % cap, b = (first + j + 1) % cap;
    const Vec3 near = maths::LoadVec3(ctx, Point(r, a)), far = maths::LoadVec3(ctx, Point(r, b));
    shape.Along(near, far);
    const Real sa = Along(ctx, r, j), sb = Along(ctx, r, j + 1);
    const bool ha = guest::Read32(PointFlag(r, a)) != 0, hb = guest::Read32(PointFlag(r, b)) != 0;
    const Vec3 oa = Scale(shape.side(), shape.HalfWidth(sa));
    const Vec3 ob_ = Scale(shape.side(), shape.HalfWidth(sb));
    const uint32_t core_a = shape.Colour(kCoreColour, shape.Alpha(kCoreColour, sa, ha));
    const uint32_t core_b = shape.Colour(kCoreColour, shape.Alpha(kCoreColour, sb, hb));
    const uint32_t edge_a = shape.Colour(kEdgeColour, shape.Alpha(kEdgeColour, sa, ha));
    const uint32_t edge_b = shape.Colour(kEdgeColour, shape.Alpha(kEdgeColour, sb, hb));
    VertexWriter v(buffer.at());
    vertex(v, maths::Stored(Add(near, oa)), edge_a);
    vertex(v, maths::Stored(Add(far, ob_)), edge_b);
    vertex(v, near, core_a);
    vertex(v, far, core_b);
    vertex(v, maths::Stored(Sub(near, oa)), edge_a);
    vertex(v, maths::Stored(Sub(far, ob_)), edge_b);
    guest::Call(ctx, sub_000EC970, {6, 6, buffer.at(), kVertexStride}, {},
                guest::Convention::kStdcall);
  }
  // A hidden head gets no cap at all.
  if (guest::Read32(PointFlag(r, head)) != 0) return;
  const Real s = Along(ctx, r, filled - 1);
  DrawCap(ctx, view, r, Real(ctx, static_cast<int32_t>(shape.Alpha(kCoreColour, s, false))),
          Real(ctx, static_cast<int32_t>(shape.Alpha(kEdgeColour, s, false))));
}

void SingleColour(X86Context& ctx, uint32_t view, uint32_t r) {
  const int32_t cap = S16(r + kCapacity), filled = S16(r + kFilled);
  // A filling ring is drawn from its first sample, one short of the head,
  // which only the cap covers.
  const int32_t head = S16(r + kHead);
  const int32_t first = filled == cap ? TrailStart(head, filled, cap) : 0;
  // Two vertices for each point: 40 points need 80 vertices, or 1280 bytes. Without the room
  // nothing is drawn, the cap included.
  VertexWriter v(VertexScratch(uint64_t{2} * static_cast<uint32_t>(filled) * kVertexStride));
  if (!v.ok()) return;
  Shape shape(ctx, view, r);
  const auto pair = [&](const Vec3& at, const Vec3& offset, uint32_t colour) {
    const Vec3 a = maths::Stored(Add(at, offset)), b = maths::Stored(Sub(at, offset));
    v.F(a.x).F(a.y).F(a.z).W(colour);
    v.F(b.x).F(b.y).F(b.z).W(colour);
  };
  for (int32_t j = 0; j + 1 < filled; ++j) {
    const int32_t a = (first + j) % cap;
    const Vec3 at = maths::LoadVec3(ctx, Point(r, a));
    // The side comes from the next point, so the loop stops one short; the last pair below reuses
    // the side of the final segment. A lone point has no segment, its side is still zero and its
    // pair collapses onto the point.
    shape.Along(at, maths::LoadVec3(ctx, Point(r, (a + 1) % cap)));
    const Real s = Along(ctx, r, j);
    const bool hidden = guest::Read32(PointFlag(r, a)) != 0;
    pair(at, Scale(shape.side(), shape.HalfWidth(s)),
         shape.Colour(kCoreColour, shape.Alpha(kCoreColour, s, hidden)));
  }
  // The newest drawn pair narrows to what the cap's width leaves.
  const Real one = Fld(ctx, ob::kUnit);
  // With a tail factor of 0.25 and a width of 8 this is 6, where HalfWidth would give 8. At the
  // default factor of 1 it is 0 and the strip closes to a point.
  const Real narrowed = (one - Fld(ctx, r + kTailFactor)) * Fld(ctx, r + kWidth);
  const uint32_t alpha = shape.Alpha(kCoreColour, one, false);
  pair(maths::LoadVec3(ctx, Point(r, (first + filled - 1) % cap)), Scale(shape.side(), narrowed),
       shape.Colour(kCoreColour, alpha));
  // Must come before DrawCap, since Cap fills the scratch vertices again. The count matches the
  // pairs written: filled - 1 in the loop and one after it.
  DrawScratch(ctx, 6, 2 * static_cast<uint32_t>(filled), kVertexStride);
  if (guest::Read32(PointFlag(r, head)) != 0) return;
  const Real a(ctx, static_cast<int32_t>(alpha));
  DrawCap(ctx, view, r, a, a);
}

// The rounded cap: a fan from the newest point round a half circle facing
// away from the ribbon.
void Cap(X86Context& ctx, uint32_t view, uint32_t r, Real core_alpha, Real edge_alpha) {
  const int32_t cap = S16(r + kCapacity), head = S16(r + kHead);
  const Vec3 hp = maths::LoadVec3(ctx, Point(r, head));
  // The slot before the head, wrapping from 0 to capacity - 1.
  const Vec3 q = maths::LoadVec3(ctx, Point(r, (head != 0 ? head : cap) - 1));
  Shape shape(ctx, view, r);
  shape.Along(hp, q);
  const Vec3 d = shape.direction(), s = shape.side(), v = shape.facing();
  // The rim gets finer with the steps per frame: 4 steps give n = 12, so 13 rim points and the
  // centre make 14 vertices, 15 degrees apart over a half circle.
  const int32_t n = S16(r + kSteps) * 2 + 4;
  VertexWriter out(VertexScratch(uint64_t{static_cast<uint32_t>(n) + 2} * kVertexStride));
  if (!out.ok()) return;
  render_device::Locals room(ctx, 48 + 32);
  const uint32_t frame = room.at(), in = room.at(48), turned = room.at(64);
  const Real zero = Fld(ctx, kZero);
  // The columns are direction, side and facing, so a rim point's x goes outward along the ribbon
  // and its y sideways. The fourth float of each row is zero because hp is added after the turn.
  const Vec3 rows[3] = {{d.x, s.x, v.x}, {d.y, s.y, v.y}, {d.z, s.z, v.z}};
  for (uint32_t i = 0; i < 3; ++i) {
    maths::StoreVec3(frame + 16 * i, rows[i]);
    maths::Fstp(frame + 16 * i + 12, zero);
  }
  const auto colour = [&](Real alpha) {
    return shape.Colour(kCoreColour, crt::TruncateToInt(ctx, alpha.value()) & 0xFF);
  };
  out.F(hp.x).F(hp.y).F(hp.z).W(colour(core_alpha));
  // The rim keeps the core colour and takes only its alpha from the edge, in both looks.
  const uint32_t rim = colour(edge_alpha);
  const Real width = Fld(ctx, r + kWidth), sweep = Fld(ctx, kCapSweep) / Real(ctx, n);
  Real theta(ctx, -90.0f);
  for (int32_t i = 0; i <= n; ++i, theta = theta + sweep) {
    // The mask wraps negative angles into the 16-bit range that the tables are indexed with, so -1
    // becomes 0xFFFF.
    const uint32_t a = crt::TruncateToInt(ctx, (theta * Fld(ctx, kDegreeUnits)).value()) & 0xFFFF;
    // At -90 degrees this is the full width along +side, at 0 the tip straight ahead, and at 90
    // the full width along -side, so the rim meets both edges of the ribbon.
    maths::StoreVec3(in, {width * Real(ctx, angles::Cosine(a)),
                          zero - width * Real(ctx, angles::Sine(a)), zero});
    guest::Call(ctx, sub_00033730, {frame, in, turned});
    const Vec3 p = maths::Stored(Add(hp, maths::LoadVec3(ctx, turned)));
    out.F(p.x).F(p.y).F(p.z).W(rim);
  }
  DrawScratch(ctx, 7, static_cast<uint32_t>(n) + 2, kVertexStride);
}

// Only Draw asks this. Handler keeps stepping a hidden ribbon, so it comes back with its present
// path and not an old one.
bool HiddenNow(uint32_t r) {
  const uint32_t flags = guest::Read32(r + ob::kFlags), owner = guest::Read32(r + kOwner);
  if (flags & kHidden) return true;
  // Without an owner there is no byte to ask.
  return (flags & kHiddenWithOwner) && owner != 0 &&
         (guest::Read8(owner + kOwnerHideByte) & kOwnerHideBit);
}

void Draw(X86Context& ctx, uint32_t entry, uint32_t pass) {
  const uint32_t r = entries::Entry{entry}.cleanup_argument();
  // State 0 is still attaching and has no points. The filled count must be positive because both
  // looks index the ring by filled - 1.
  if (pass != ob::kDrawnPass || guest::Read32(r + ob::kState) == 0 || S16(r + kFilled) <= 0 ||
      HiddenNow(r))
    return;
  const uint32_t view = guest::Call(ctx, sub_000135D0);
  guest::Call(ctx, sub_000A0400, {view, r});
  guest::Call(ctx, sub_000DCE30, {0});
  const bool single = guest::Read32(r + ob::kFlags) & kSingleColour;
  guest::Call(ctx, single ? sub_000A5660 : sub_000A4D40, {view}, {.esi = r});
  // RenderSetup passed 0 to this same routine; the value is changed again once the ribbon is
  // drawn.
  guest::Call(ctx, sub_00035530, {0x901});
  guest::Call(ctx, sub_0001F860, {0xFFFFFFFFu});
}

}  // namespace

}  // namespace game::effects::glow

using namespace game::effects::glow;

// (owner, matrix, flags, length, steps per frame) -> the record, or 0.
GUEST_FUNCTION(000A81C0) {
  // Length and steps are read as signed so that Create can refuse negative values.
  const auto a = [&](int i) { return static_cast<int32_t>(guest::Arg(ctx, i)); };
  ctx.eax = Create(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2), a(3), a(4));
  guest::Return(ctx);
}

// (record, message) -> 1 when a message was acted on.
GUEST_FUNCTION(000A4A20) {
  // Handler performs the guest return itself or leaves through the jump table, so a Return here
  // would be a second one.
  Handler(ctx);
}

// (entry, pass).
GUEST_FUNCTION(000A7820) {
  Draw(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

// (record): frees the ring block and deletes the task.
GUEST_FUNCTION(000A0550) {
  // Both rings share one block that starts at the point ring, so the flag ring needs no release of
  // its own.
  game::effects::object::ReleaseTasked(ctx, guest::Arg(ctx, 0), kPointRing);
  guest::Return(ctx);
}

// esi = record: one frame of the ribbon.
GUEST_FUNCTION(000A16A0) {
  Step(ctx, ctx.esi);
  guest::Return(ctx);
}

// (view, record): the ribbon's render set-up.
GUEST_FUNCTION(000A0400) {
  RenderSetup(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

// (view), esi = record: the two-colour look.
GUEST_FUNCTION(000A4D40) {
  TwoColour(ctx, guest::Arg(ctx, 0), ctx.esi);
  guest::Return(ctx);
}

// (view), esi = record: the single-colour look.
GUEST_FUNCTION(000A5660) {
  SingleColour(ctx, guest::Arg(ctx, 0), ctx.esi);
  guest::Return(ctx);
}

// (record, core alpha, edge alpha as floats), ecx = view: the head cap.
GUEST_FUNCTION(000A1930) {
  Cap(ctx, ctx.ecx, guest::Arg(ctx, 0), maths::Real(ctx, guest::ArgF32(ctx, 1)),
      maths::Real(ctx, guest::ArgF32(ctx, 2)));
  guest::Return(ctx);
}
