/*
 * Runs a pooled ribbon effect in which a row of model points is sampled every frame and the
 * surface between neighbours is drawn as strips. Create lays out the points and then their rings
 * in one block. Handler warms the points up, then calls RingStep, which steps every point before
 * it moves the head and filled count kept in the record. Because those two are shared, one slot
 * index means the same moment in every ring, and Build relies on this when it joins two rings and
 * pulls both towards the reference point's. Draw sets up the render state before it calls Build
 * for the plain or the screen look.
 */
#include "game/effects/swept_ribbon.h"

#include <algorithm>

#include "game/effects/effect_object.h"
#include "game/effects/effect_vertex_scratch.h"
#include "game/effects/neighbours.h"
#include "game/effects/particle_draw.h"
#include "game/effects/trail_samples.h"
#include "game/entries/entry_lists.h"
#include "game/heap/game_heap.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/locals.h"
#include "game/render_device/render_device.h"
#include "runtime/hle/crt/float_to_int.h"
#include "runtime/hle/d3d8/texture_standins.h"

namespace game::effects::ribbon {

namespace {

namespace ob = object;
using maths::Fld;
using maths::Real;
using maths::Vec3;
using object::Copy3;
using object::S16;
using object::W16;

constexpr uint32_t kStateBodies[] = {0xA5D7A, 0xA5E3A, 0xA5EB3, 0xA5EC5, 0xA5F46, 0xA5F52};
constexpr guest::JumpTable kStates{"swept ribbon states", 0xA5F5C, kStateBodies};
constexpr uint32_t kStateBytes = 0xA5F74;
// Indices into kStateBodies, in the same order. The state word holds other values from the fade
// start on, namely the ob:: constants.
enum Body { kWarmUp, kSweep, kFadeStart, kFading, kDestroy, kIdle };

constexpr ob::TaskedKind kKind{"swept ribbon", kPool,       kStateHandler,   kDrawHandler,
                               kRelease,       kRecordSize, ob::kEffectLayer};

// There is no range check: i must lie in 0 to count - 1. Point 2 is 104 bytes into the block.
uint32_t Point(uint32_t r, int32_t i) {
  return guest::Read32(r + kPoints) + kPointSize * static_cast<uint32_t>(i);
}

uint32_t Create(X86Context& ctx, uint32_t owner, uint32_t flags, int32_t count, int32_t reference,
                int32_t rows, int32_t per_frame) {
  // Narrowed to the 16-bit field's range before the check, so a product such as 40000 turns
  // negative and is refused.
  const int16_t cap = static_cast<int16_t>(rows * per_frame);
  if (cap < 1 || per_frame < 1) {
    ob::Refuse(kKind.name, "ring capacity below 1");
    return 0;
  }
  // Build reads the reference point's ring for every strip, so the index must name one of the
  // points.
  if (count < 1 || reference < 0 || reference >= count) {
    ob::Refuse(kKind.name, "reference outside the points");
    return 0;
  }
  // With 3 points and 16 slots the points take 156 bytes and each ring 192, so the block is 732
  // bytes and the ring of point 1 starts at 156 + 192 = 348.
  const uint64_t point_bytes = static_cast<uint64_t>(count) * kPointSize;
  const uint64_t ring_bytes = 12u * static_cast<uint64_t>(cap);
  const ob::Made m =
      ob::CreateTasked(ctx, kKind, static_cast<uint64_t>(count) * (kPointSize + ring_bytes), false);
  if (m.record == 0) return 0;
  const uint32_t r = m.record;
  // Without an owner both owner checks are switched off whatever the caller passed, as Handler
  // would otherwise read fields through a null owner.
  if (owner == 0) flags = (flags & ~(ob::kNoOwnerCheck | ob::kOwnerFlagCheck)) | ob::kNoOwnerCheck;
  guest::Write32(r + ob::kFlags, flags);
  guest::Write32(r + kOwner, owner);
  if (owner != 0) guest::Write32(r + kOwnerModel, guest::Read32(owner + ob::kOwnerModel));
  W16(r + kPerFrame, per_frame);
  W16(r + kCap, cap);
  W16(r + kReference, reference);
  W16(r + kCount, count);
  guest::Write32(r + kEntry, m.entry);
  // A taper of 1 means no narrowing, since Build uses one unit minus this value. A fade of 1 is
  // full strength.
  guest::WriteF32(r + kTaper, 1.0f);
  guest::WriteF32(r + kFade, 1.0f);
  guest::Write32(r + kFadeFrames, static_cast<uint32_t>(static_cast<int32_t>(cap)));
  guest::Write32(r + kPoints, m.block);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t p = Point(r, i);
    // The record word is skipped because it is written next. Clearing the colour leaves its alpha
    // byte at zero, so a point's vertices get alpha 0 until a colour is set.
    guest::Fill(p + 4, 0, kPointSize - 4);
    guest::Write32(p + kPointRecord, r);
    guest::Write32(p + kPointRing, static_cast<uint32_t>(m.block + point_bytes + ring_bytes * i));
  }
  return r;
}

void Follow(X86Context& ctx, uint32_t p, uint32_t out) {
  guest::Call(ctx, sub_000336C0, {guest::Read32(p + kPointMatrix), p + kPointLocal, out});
}

// Writes one frame of samples for one point. The head comes from the record and is deliberately
// not stored back, since the points still to be stepped in this frame must start from the same
// slot.
void StepPoint(X86Context& ctx, uint32_t p) {
  const uint32_t r = guest::Read32(p + kPointRecord);
  render_device::Locals n_at(ctx, 12);
  Follow(ctx, p, n_at.at());
  const Vec3 n = maths::LoadVec3(ctx, n_at.at());
  const uint32_t ring = guest::Read32(p + kPointRing);
  const int32_t w = WriteTrailSamples(
      ctx, ring, S16(r + kCap), S16(r + kHead), maths::LoadVec3(ctx, p + kPointPrevious),
      maths::LoadVec3(ctx, p + kPointCurrent), n, S16(r + kPerFrame));
  maths::StoreVec3(RingEntry(ring, w), n);
  // Shifted after the samples are written, because they depend on the old pair, and previous is
  // copied before current is replaced.
  Copy3(p + kPointPrevious, p + kPointCurrent);
  maths::StoreVec3(p + kPointCurrent, n);
}

// Advances the whole ribbon by one frame. The head moves after the loop, so every point has
// written to the same slots.
void RingStep(X86Context& ctx, uint32_t r) {
  for (int32_t i = 0; i < S16(r + kCount); ++i)
    guest::Call(ctx, sub_000A1D60, {}, {.esi = Point(r, i)});
  const int32_t cap = S16(r + kCap), per_frame = S16(r + kPerFrame);
  // The head wraps at the capacity: with 16 slots and 4 samples a frame, 12 goes to 0. The filled
  // count climbs to the capacity and stays there.
  W16(r + kHead, (S16(r + kHead) + per_frame) % cap);
  if (S16(r + kFilled) < cap) W16(r + kFilled, std::min(S16(r + kFilled) + per_frame, cap));
}

void WarmUp(X86Context& ctx, uint32_t r) {
  const int32_t count = S16(r + kCount);
  // During the warm-up the head serves as a marker that the first pass is done. That pass gives
  // each point a real position, so that the copy below does not put the zeros from Create into the
  // history.
  if (S16(r + kHead) == 0) {
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t p = Point(r, i);
      Follow(ctx, p, p + kPointCurrent);
      Copy3(p + kPointPrevious, p + kPointCurrent);
    }
    W16(r + kHead, 1);
  }
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t p = Point(r, i);
    Copy3(p + kPointPrevious, p + kPointCurrent);
    Follow(ctx, p, p + kPointCurrent);
  }
  const int32_t delay = S16(r + kDelay);
  W16(r + kDelay, delay - 1);
  // A delay of 3 gives three warm-up calls; 0 or 1 gives one. The marker must be cleared here, or
  // the sweep would start sampling from slot 1.
  if (delay < 2) {
    W16(r + kHead, 0);
    guest::Write32(r + ob::kState, 1);
  }
}

// With a message, returns 1 if it was acted on. With none, checks the pause and the owner, then
// runs one step of the state machine and returns 0.
void Handler(X86Context& ctx) {
  const uint32_t r = guest::Arg(ctx, 0), message = guest::Arg(ctx, 1);
  ctx.eax = 0;
  if (message != 0) {
    if (ob::EndsOnMessage(ctx, r, message, true)) {
      ctx.eax = 1;
    } else if (message & ob::kEventMessage) {
      // A ribbon without an owner has no group an event could name.
      const uint32_t owner = guest::Read32(r + kOwner);
      if (owner != 0 &&
          ob::EventTargets(owner, static_cast<int32_t>(guest::Read32(r + kEventCode)))) {
        // An event makes the ribbon fade out instead of removing it at once.
        guest::Write32(r + ob::kState, ob::kFadeStart);
        guest::Call(ctx, sub_0007BEF0);
        ctx.eax = 1;
      }
    }
    return guest::Return(ctx);
  }
  const int32_t state = static_cast<int32_t>(guest::Read32(r + ob::kState));
  const uint32_t flags = guest::Read32(r + ob::kFlags), owner = guest::Read32(r + kOwner);
  if (state == 0 || state == 1) {
    if (ob::Paused()) return guest::Return(ctx);
    if (!(flags & ob::kNoOwnerCheck) &&
        ob::OwnerModelChanged(owner, guest::Read32(r + kOwnerModel)))
      guest::Write32(r + ob::kState, ob::kFadeStart);
    // The unsigned comparison holds when the top two bits of the word are both clear: 0x3FFFFFFF
    // starts the fade and 0x40000000 does not.
    if ((flags & ob::kOwnerFlagCheck) && guest::Read32(owner + ob::kOwnerMoveFlags) <= 0x3FFFFFFFu)
      guest::Write32(r + ob::kState, ob::kFadeStart);
  } else if (state == ob::kFading && ob::Paused()) {
    return guest::Return(ctx);
  }
  // Read again because either owner check may have moved the state to the fade start, which then
  // runs in this call.
  const int32_t now = static_cast<int32_t>(guest::Read32(r + ob::kState));
  switch (ob::StateCase(kStates, kStateBytes, now)) {
    case kWarmUp:
      WarmUp(ctx, r);
      break;
    case kSweep: {
      RingStep(ctx, r);
      const int32_t life = S16(r + kLife);
      // A life of 2 gives two sweep frames, as the fade starts when the value read is 1. Zero
      // steps to -1 without starting the fade, and a negative life is no longer counted.
      if (life >= 0) {
        W16(r + kLife, life - 1);
        if (life == 1) guest::Write32(r + ob::kState, ob::kFadeStart);
      }
      break;
    }
    case kFadeStart:
      guest::Write32(r + ob::kState, ob::kFading);
      // The life field becomes the fade's countdown. Falling through makes the first fade step
      // part of this same call.
      W16(r + kLife, static_cast<int16_t>(guest::Read32(r + kFadeFrames)));
      guest::Write32(r + kEventCode, 0);
      [[fallthrough]];
    case kFading:
      // The rings keep filling during the fade, so the ribbon goes on following the model while it
      // disappears.
      RingStep(ctx, r);
      // When the fade is over just the state changes; the entry is removed by the destroy step on
      // the next call.
      if (ob::FadeStep(ctx, r, kLife, kFade, kFadeFrames))
        guest::Write32(r + ob::kState, ob::kDestroy);
      break;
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
  const uint32_t flags = guest::Read32(r + ob::kFlags);
  ob::SetupHead(ctx, flags, kColourWord);
  // The screen look has its own fixed stage and blend settings, and the opaque, alpha-blend and
  // subtractive flags have no effect on it.
  if (flags & kScreenLook) {
    guest::Call(ctx, sub_000ED9C0, {0, 0}, {}, guest::Convention::kStdcall);
    ob::StageState(0, 12, 7);
    ob::StageState(0, 14, 2);
    ob::StageState(0, 15, 0);
    ob::StageState(0, 16, 2);
    ob::StageState(0, 18, 0);
    ob::StageState(1, 12, 1);
    ob::MarkStages(0x800);
    guest::Call(ctx, sub_00035410, {0x8006, 0x302, 0x303, 0x1500});
  } else {
    guest::Call(ctx, sub_000EB370, {0, 0}, {}, guest::Convention::kStdcall);
    ob::StageState(0, 12, 2);
    ob::StageState(0, 14, 0);
    ob::StageState(0, 16, 2);
    ob::StageState(0, 18, 0);
    ob::StageState(1, 12, 1);
    ob::MarkStages(0x800);
    // The flags are tested in order, so opaque wins over alpha blend and alpha blend over
    // subtractive when several are set. The last case applies when none is.
    if (flags & kOpaque)
      guest::Call(ctx, sub_00035410, {1, 1, 1, 0x1506});
    else if (flags & kAlphaBlend)
      guest::Call(ctx, sub_00035410, {0x8006, 0x302, 0x303, 0x1500});
    else if (flags & kSubtractive)
      guest::Call(ctx, sub_00035410, {0x800A, 0x302, 0x301, 0x1500});
    else
      guest::Call(ctx, sub_00035410, {0x8006, 0x302, 1, 0x1500});
  }
  ob::SetupTail(ctx, true);
}

// The point's alpha byte × f × fade (f left out in the flat screen look).
uint32_t Alpha(X86Context& ctx, uint32_t p, const Real* f, Real fade) {
  // The fourth colour byte is the point's own alpha. A null f leaves out the rise along the
  // ribbon, so alpha is then the same from the oldest sample to the newest.
  Real a(ctx, guest::Read8(p + kPointColour + 3));
  if (f != nullptr) a = a * *f;
  return crt::TruncateToInt(ctx, (a * fade).value()) & 0xFF;
}
uint32_t Colour(uint32_t p, uint32_t alpha) {
  // The first three bytes go from the high colour byte to the low one: bytes 0x10, 0x20, 0x30 with
  // alpha 0x80 give 0x80102030.
  const uint32_t c = p + kPointColour;
  return alpha << 24 | guest::Read8(c) << 16 | guest::Read8(c + 1) << 8 | guest::Read8(c + 2);
}

// The ribbon between every two neighbouring points, one strip each.
void Build(X86Context& ctx, uint32_t r, bool screen) {
  const int32_t cap = S16(r + kCap), filled = S16(r + kFilled), count = S16(r + kCount);
  const int32_t start = TrailStart(S16(r + kHead), filled, cap);
  const uint32_t stride = screen ? kScreenStride : kPlainStride;
  const uint32_t flags = guest::Read32(r + ob::kFlags);
  // The plain look always fades in along its length; the screen look does so just when its flag is
  // set.
  const bool rises = !screen || (flags & kScreenRises);
  const Real d(ctx, guest::ReadF64(kTaperBase));
  const Real width = Fld(ctx, ob::kUnit) - Fld(ctx, r + kTaper);
  const Real fade = Fld(ctx, r + kFade);
  // One sample draws as the oldest would: f = 0.
  const Real last(ctx, std::max(filled - 1, 1));
  // One guest stack area holds the view, projection and viewport data and the projected result, at
  // offsets 0, 48, 80 and 112. The first three are filled for the screen look alone.
  render_device::Locals locals(ctx, 48 + 32 + 32 + 16);
  const uint32_t view = locals.at(), projection = view + 48, viewport = projection + 32,
                 out = viewport + 32;
  if (screen) {
    guest::Call(ctx, sub_00014600, {guest::Call(ctx, sub_000135D0), view});
    guest::Call(ctx, sub_00034D60, {projection});
    guest::Call(ctx, sub_00034D80, {viewport});
  }
  const uint32_t reference = Point(r, S16(r + kReference));
  const uint32_t ref_ring = guest::Read32(reference + kPointRing);
  for (int32_t k = 0; k + 1 < count; ++k) {
    const uint32_t pk = Point(r, k), pn = Point(r, k + 1);
    VertexWriter v(VertexScratch(2ull * static_cast<uint32_t>(filled) * stride));
    if (!v.ok()) continue;
    for (int32_t j = 0; j < filled; ++j) {
      // Walks from the oldest sample and wraps at the capacity: with 16 slots and start 14, the
      // slots are 14, 15, 0, 1.
      const int32_t m = (start + j) % cap;
      const Real f = Real(ctx, j) / last;
      // The pull towards the reference point weakens as f rises. If d is 1, a taper of 0.25 gives
      // b = 0.75 at the oldest sample and 0 at the newest, so a coordinate of 10 with the
      // reference at 2 moves to 4 at the old end and stays at 10 at the new one.
      const Real b = (d - f) * width;
      const Vec3 pr = maths::LoadVec3(ctx, RingEntry(ref_ring, m));
      // Taking the two points in turn yields the zigzag vertex order of a strip. A point shared by
      // two strips gets the same positions in both, so their edges meet.
      for (const uint32_t p : {pk, pn}) {
        const Vec3 q = maths::LoadVec3(ctx, RingEntry(guest::Read32(p + kPointRing), m));
        const Vec3 at =
            maths::Stored({q.x + (pr.x - q.x) * b, q.y + (pr.y - q.y) * b, q.z + (pr.z - q.z) * b});
        const uint32_t alpha = Alpha(ctx, p, rises ? &f : nullptr, fade);
        v.F(at.x).F(at.y).F(at.z).W(Colour(p, alpha));
        if (screen) {
          guest::Call(ctx, sub_000351B0,
                      {guest::F(at.x.f32()), guest::F(at.y.f32()), guest::F(at.z.f32()), view,
                       projection, viewport, out, out + 4, out + 8});
          // The first two projected values become the vertex's texture coordinates, which brings
          // it from 16 to 24 bytes to match the screen stride.
          v.W(guest::Read32(out)).W(guest::Read32(out + 4));
        }
      }
    }
    DrawScratch(ctx, 6, 2 * static_cast<uint32_t>(filled), stride);
  }
}

void Draw(X86Context& ctx, uint32_t entry, uint32_t pass) {
  const uint32_t r = entries::Entry{entry}.cleanup_argument();
  // Nothing is drawn during the warm-up or before the first samples exist; the later code relies
  // on a filled count of at least 1.
  if (pass != ob::kDrawnPass || guest::Read32(r + ob::kState) == 0 || S16(r + kFilled) <= 0) return;
  guest::Call(ctx, sub_000A0570, {}, {.esi = r});
  if (guest::Read32(r + ob::kFlags) & kScreenLook) {
    guest::Call(ctx, sub_000DCE30, {1});
    // The value returned here is set on stage 0 before the strips are built and handed to the
    // closing call after they are drawn, so this order has to be kept.
    const uint32_t s =
        guest::Call(ctx, sub_000EB180, {0xFFFFFFFFu}, {}, guest::Convention::kStdcall);
    guest::Call(ctx, sub_000EB370, {0, s}, {}, guest::Convention::kStdcall);
    ob::StageState(0, 0, 3);
    ob::StageState(0, 1, 3);
    ob::MarkStages(1);
    guest::Call(ctx, sub_000A2230, {}, {.ebx = r});
    guest::Call(ctx, sub_000ED040, {s}, {}, guest::Convention::kStdcall);
  } else {
    guest::Call(ctx, sub_000DCE30, {0});
    guest::Call(ctx, sub_000A1FA0, {}, {.ebx = r});
  }
  guest::Call(ctx, sub_00035530, {0x901});
  guest::Call(ctx, sub_0001F860, {0xFFFFFFFFu});
}

}  // namespace

}  // namespace game::effects::ribbon

using namespace game::effects::ribbon;

// (owner, flags, count, reference, rows, per-frame) -> the record, or 0.
GUEST_FUNCTION(000A78B0) {
  const auto a = [&](int i) { return static_cast<int32_t>(guest::Arg(ctx, i)); };
  ctx.eax = Create(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), a(2), a(3), a(4), a(5));
  guest::Return(ctx);
}

// (record, message) -> 1 when a message was acted on.
GUEST_FUNCTION(000A5C70) {
  Handler(ctx);
}

// (entry, pass).
GUEST_FUNCTION(000A6070) {
  Draw(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

// (record): frees the point block and deletes the task.
GUEST_FUNCTION(000A0720) {
  // The rings lie in the same block as the points, so freeing this one pointer covers both.
  game::effects::object::ReleaseTasked(ctx, guest::Arg(ctx, 0), kPoints);
  guest::Return(ctx);
}

// esi = point: one frame of its samples.
GUEST_FUNCTION(000A1D60) {
  // The point alone is enough, because its first word leads back to the record.
  StepPoint(ctx, ctx.esi);
  guest::Return(ctx);
}

// esi = record: the render set-up.
GUEST_FUNCTION(000A0570) {
  RenderSetup(ctx, ctx.esi);
  guest::Return(ctx);
}

// ebx = record: the plain look's strips.
GUEST_FUNCTION(000A1FA0) {
  Build(ctx, ctx.ebx, false);
  guest::Return(ctx);
}

// ebx = record: the screen look's strips.
GUEST_FUNCTION(000A2230) {
  Build(ctx, ctx.ebx, true);
  guest::Return(ctx);
}
