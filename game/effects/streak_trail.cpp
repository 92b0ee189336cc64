/*
 * Runs a pooled streak effect in which each point samples its position on the owner's model into
 * its own ring, and a camera-facing strip is drawn from those rings. Create builds the record and
 * one block of points and rings, but leaves the matrix words and local offsets zero, so they must
 * be set before the first Handler call hands them to Follow. Handler then moves the record through
 * start, warm-up, sweep and fade; StepPoint writes the rings during the sweep, and Draw reads them
 * from state 2 on. Each point keeps its own head and filled count, so points share just the
 * capacity and step size.
 */
#include "game/effects/streak_trail.h"
#include "game/camera/camera.h"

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

namespace game::effects::streak {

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

constexpr uint32_t kStateBodies[] = {0xA6816, 0xA6853, 0xA68AD, 0xA68E6, 0xA68FC, 0xA6924, 0xA6930};
constexpr guest::JumpTable kStates{"streak trail states", 0xA6938, kStateBodies};
constexpr uint32_t kStateBytes = 0xA6954;
// These are indices of the bodies in kStateBodies, in the same order, so the two lists must change
// together. They are not the values kept in the state word: there the start, warm-up and sweep are
// 0, 1 and 2, and the later states use the ob:: constants of similar name.
enum Body { kStart, kWarmUp, kSweep, kFadeStart, kFading, kDestroy, kIdle };

constexpr ob::TaskedKind kKind{"streak trail", kPool,       kStateHandler,   kDrawHandler,
                               kRelease,       kRecordSize, ob::kEffectLayer};

// Visits the points from the last created to the first.
template <class F>
void ForEachPoint(uint32_t r, F f) {
  ob::ForEachBackward(r + kPointList, f);
}

uint32_t Create(X86Context& ctx, uint32_t owner, uint32_t holder, int32_t points, int32_t rows,
                int32_t per_frame) {
  // The capacity lives in a 16-bit field, so the product is narrowed before it is checked: 8 rows
  // of 4 give 32, while 200 by 200 gives 40000, which turns negative and is refused below.
  const int16_t cap = static_cast<int16_t>(rows * per_frame);
  if (cap < 1 || per_frame < 1) {
    ob::Refuse(kKind.name, "ring capacity below 1");
    return 0;
  }
  // Sizes are computed in 64 bits so that a large count cannot wrap to a small allocation. With a
  // capacity of 32 a point takes 64 + 12 × 32 = 448 bytes. A negative count becomes 4 GiB, more
  // than a 32-bit address space can hold.
  const uint64_t point_bytes = kPointHeader + 12u * static_cast<uint64_t>(cap);
  const uint64_t block_bytes =
      points < 0 ? uint64_t{1} << 32 : static_cast<uint64_t>(points) * point_bytes;
  const ob::Made m = ob::CreateTasked(ctx, kKind, block_bytes, false);
  if (m.record == 0) return 0;
  const uint32_t r = m.record, head = r + kPointList;
  ob::EmptyList(head);
  guest::Write32(r + ob::kFlags, owner != 0 ? kOwnedFlags : kLoneFlags);
  guest::Write32(r + kTextureHolder, holder);
  guest::Write32(r + kOwner, owner);
  // Without an owner neither the event target nor the model is written here. Handler later
  // compares both, the target with the global event's and the model with the owner's current one.
  if (owner != 0) {
    guest::Write32(r + kEventTarget, guest::Read32(owner + ob::kOwnerGroup) + 1);
    guest::Write32(r + kOwnerModel, guest::Read32(owner + ob::kOwnerModel));
  }
  guest::Write32(r + kEntry, m.entry);
  guest::Write32(r + kPoints, m.block);
  W16(r + kCap, cap);
  // The fade lasts as many frames as the ring has slots unless this field is changed before the
  // fade starts.
  guest::Write32(r + kFadeFrames, static_cast<uint32_t>(static_cast<int32_t>(cap)));
  W16(r + kPerFrame, per_frame);
  guest::WriteF32(r + kFade, 1.0f);
  for (int32_t i = 0; i < points; ++i) {
    const uint32_t p = static_cast<uint32_t>(m.block + point_bytes * static_cast<uint32_t>(i));
    // The header is cleared before the node is appended, since clearing it afterwards would wipe
    // the list links. The ring itself is left as it is, because the filled count of zero keeps
    // unwritten slots from being drawn.
    guest::Fill(p, 0, kPointHeader);
    ob::AppendNode(head, p);
    guest::Write32(p + kPointRecord, r);
    guest::Write32(p + kPointRing, p + kPointHeader);
  }
  return r;
}

// Puts the point's present position at `out`, worked out from its matrix and local offset. `out`
// is a guest address, so callers pass either a field of the point or guest stack space.
void Follow(X86Context& ctx, uint32_t p, uint32_t out) {
  guest::Call(ctx, sub_000336C0, {guest::Read32(p + kPointMatrix), p + kPointLocal, out});
}

// Adds one frame to a point's ring. The two earlier positions and the new one go to
// WriteTrailSamples, which returns the slot that becomes the new head; the exact new position is
// then stored in that slot.
void StepPoint(X86Context& ctx, uint32_t p, uint32_t r) {
  render_device::Locals n_at(ctx, 12);
  Follow(ctx, p, n_at.at());
  const Vec3 n = maths::LoadVec3(ctx, n_at.at());
  const uint32_t ring = guest::Read32(p + kPointRing);
  const int32_t cap = S16(r + kCap), per_frame = S16(r + kPerFrame);
  const int32_t w = WriteTrailSamples(ctx, ring, cap, S16(p + kPointHead),
                                      maths::LoadVec3(ctx, p + kPointPrevious),
                                      maths::LoadVec3(ctx, p + kPointCurrent), n, per_frame);
  maths::StoreVec3(RingEntry(ring, w), n);
  W16(p + kPointHead, w);
  // The history shifts after the samples are written, as they are built from the old pair.
  // Previous must be copied before current is overwritten, or both would hold the new position.
  Copy3(p + kPointPrevious, p + kPointCurrent);
  maths::StoreVec3(p + kPointCurrent, n);
  // The filled count stops at the capacity: with 4 samples a frame and 12 slots it goes 4, 8, 12,
  // 12.
  W16(p + kPointFilled, std::min(S16(p + kPointFilled) + per_frame, cap));
}

// Serves two kinds of call. A nonzero message may end the effect and returns 1 if it was acted on;
// a zero message advances the state machine by one frame and returns 0.
void Handler(X86Context& ctx) {
  const uint32_t r = guest::Arg(ctx, 0), message = guest::Arg(ctx, 1);
  ctx.eax = 0;
  if (message != 0) {
    if (ob::EndsOnMessage(ctx, r, message, false)) {
      ctx.eax = 1;
    } else if ((message & ob::kEventMessage) &&
               guest::Read32(effects::kEventTarget) == guest::Read32(r + kEventTarget) &&
               guest::Read32(effects::kEventCode) == guest::Read32(r + kEventCode)) {
      guest::Write32(r + ob::kState, ob::kDestroy);
      guest::Call(ctx, sub_0007BEF0);
      ctx.eax = 1;
    }
    return guest::Return(ctx);
  }
  const int32_t state = static_cast<int32_t>(guest::Read32(r + ob::kState));
  const bool running = state >= 0 && state <= 2;
  // A pause holds the running and fading states but not the fade start or destroy.
  if ((running || state == ob::kFading) && ob::Paused()) return guest::Return(ctx);
  if (running && !(guest::Read32(r + ob::kFlags) & ob::kNoOwnerCheck) &&
      ob::OwnerModelChanged(guest::Read32(r + kOwner), guest::Read32(r + kOwnerModel)))
    guest::Write32(r + ob::kState, ob::kFadeStart);
  // The state is read again because the owner check may just have changed it, in which case the
  // fade starts in this same call.
  const int32_t now = static_cast<int32_t>(guest::Read32(r + ob::kState));
  switch (ob::StateCase(kStates, kStateBytes, now)) {
    case kStart:
      // Previous and current begin at the same place, so the history never holds the zeros left by
      // Create.
      ForEachPoint(r, [&](uint32_t p) {
        Follow(ctx, p, p + kPointCurrent);
        Copy3(p + kPointPrevious, p + kPointCurrent);
      });
      guest::Write32(r + ob::kState, 1);
      break;
    case kWarmUp: {
      // The warm-up follows the model without recording samples, so the first sweep step has two
      // real earlier positions to work from.
      ForEachPoint(r, [&](uint32_t p) {
        Copy3(p + kPointPrevious, p + kPointCurrent);
        Follow(ctx, p, p + kPointCurrent);
      });
      const int32_t delay = S16(r + kDelay) - 1;
      W16(r + kDelay, delay);
      // A delay of 3 gives three warm-up frames; a delay of 0 or 1 still gives one.
      if (static_cast<int16_t>(delay) < 1) guest::Write32(r + ob::kState, 2);
      break;
    }
    case kSweep: {
      ForEachPoint(r,
                   [&](uint32_t p) { guest::Call(ctx, sub_000A2F40, {}, {.ebx = r, .edi = p}); });
      // A negative life means the sweep has no time limit. A life of 2 counts 2, 1, 0 and starts
      // the fade on reaching -1, so it gives three sweep frames.
      const int32_t life = S16(r + kLife);
      if (life >= 0) {
        W16(r + kLife, life - 1);
        if (life - 1 < 0) guest::Write32(r + ob::kState, ob::kFadeStart);
      }
      break;
    }
    case kFadeStart:
      // The life field is reused as the fade's countdown.
      W16(r + kLife, static_cast<int16_t>(guest::Read32(r + kFadeFrames)));
      guest::Write32(r + ob::kState, ob::kFading);
      break;
    case kFading: {
      // With 32 fade frames the factor runs 32/32, 31/32 and so on down to 0/32, and the step that
      // reaches zero also removes the entry. The points are not stepped here, so the streak fades
      // where it stands.
      const int32_t c = S16(r + kLife);
      maths::Fstp(r + kFade,
                  Real(ctx, c) / Real(ctx, static_cast<int32_t>(guest::Read32(r + kFadeFrames))));
      W16(r + kLife, c - 1);
      if (c - 1 >= 0) break;
      guest::Write32(r + ob::kState, ob::kDestroy);
      guest::Call(ctx, sub_00028000, {guest::Read32(r + kEntry)});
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

void RenderSetup(X86Context& ctx, uint32_t flags) {
  ob::SetupHead(ctx, flags, 0);
  guest::Call(ctx, sub_00035410, {0x8006, 0x302, 1, 0x1500});
  guest::Call(ctx, sub_000ED9C0, {0, 0}, {}, guest::Convention::kStdcall);
  ob::StageShadowA(0);
  ob::SetupTail(ctx, true);
}

// `a` scaled to length u, unless its length is exactly zero (then false).
bool Unit(const X86Context& ctx, Vec3& a) {
  const Real length = Sqrt(maths::Dot(a, a));
  // The exact test against zero guards the division. On false the vector is left unchanged, so the
  // caller can keep an earlier one.
  if (length == Fld(ctx, kZero)) return false;
  a = maths::Stored(Scale(a, Fld(ctx, ob::kUnit) / length));
  return true;
}

// Read through the holder on every call, so a change of the holder's texture shows at the next
// draw.
uint32_t TextureRecord(uint32_t r) {
  return guest::Read32(guest::Read32(r + kTextureHolder) + 4);
}

// Draws one point's strip from the oldest sample towards the newest, then a quad that closes it at
// the head. It needs at least two samples, which Draw checks: with none, s - 1 would become a huge
// unsigned vertex count.
void DrawPoint(X86Context& ctx, uint32_t r, uint32_t p, const Vec3& view) {
  const int32_t s = S16(p + kPointFilled), cap = S16(r + kCap);
  const int32_t start = TrailStart(S16(p + kPointHead), s, cap);
  const uint32_t ring = guest::Read32(p + kPointRing);
  const Real u = Fld(ctx, ob::kUnit), fraction = Fld(ctx, r + kStartFraction);
  const Real width = Fld(ctx, r + kWidth), fade = Fld(ctx, r + kFade);
  const Real last(ctx, s - 1);
  const Real zero = Fld(ctx, kZero);
  Vec3 side{zero, zero, zero}, head = side;
  uint32_t colour = 0;
  Vec3 pair[2] = {side, side};
  VertexWriter v(VertexScratch(uint64_t{2} * static_cast<uint32_t>(s - 1) * kVertexStride));
  if (!v.ok()) return;
  float tex_u = 0.0f;
  // Each step emits the pair at the older end of a segment, so 5 samples give 4 pairs, 8 vertices
  // and t = 0, 0.25, 0.5, 0.75. The newest sample is left to the quad, which reuses the last pair,
  // side and colour.
  for (int32_t k = 0; k + 1 < s; ++k) {
    const int32_t c = (start + k) % cap, n = (c + 1) % cap;
    const Real t = Real(ctx, k) / last;
    const Vec3 at = maths::LoadVec3(ctx, RingEntry(ring, c));
    head = maths::LoadVec3(ctx, RingEntry(ring, n));
    Vec3 along = Sub(at, head);
    Unit(ctx, along);
    // The cross product is at right angles to both the segment and the view direction, which turns
    // the strip's flat side to the camera. Two equal samples give a zero vector here.
    Vec3 across = maths::Cross(along, view);
    // A zero-length side keeps the previous pair's.
    if (Unit(ctx, across)) side = across;
    // Width grows linearly from the start fraction: with u = 1, fraction 0.25, width 2 and t = 0.5
    // the half-width is (0.75 × 0.5 + 0.25) × 2 = 1.25.
    const Real w = ((u - fraction) * t + fraction) * width;
    const uint32_t alpha =
        crt::TruncateToInt(ctx, (t * fade * Fld(ctx, kByteCeiling)).value()) & 0xFF;
    colour = alpha << 24 | 0xFFFFFF;
    pair[0] = maths::Stored(Add(at, Scale(side, w)));
    pair[1] = maths::Stored(Sub(at, Scale(side, w)));
    v.F(pair[0].x).F(pair[0].y).F(pair[0].z).W(colour).F(tex_u).F(0.0f);
    v.F(pair[1].x).F(pair[1].y).F(pair[1].z).W(colour).F(tex_u).F(1.0f);
    // The coordinate flips between 0 and 1 at each pair, so neighbouring segments show the texture
    // mirrored and meet without a jump.
    tex_u = tex_u == 0.0f ? 1.0f : 0.0f;
  }
  DrawScratch(ctx, 6, 2 * static_cast<uint32_t>(s) - 2, kVertexStride);
  guest::Call(ctx, sub_0008FB50, {TextureRecord(r), 0, 0, 0});
  VertexWriter q(VertexScratch(4 * kVertexStride));
  if (!q.ok()) return;
  // The tip lies at the newest sample with the full width, and the quad starts from the strip's
  // last pair, so the two join without a gap.
  const Vec3 tip[2] = {maths::Stored(Add(head, Scale(side, width))),
                       maths::Stored(Sub(head, Scale(side, width)))};
  q.F(pair[0].x).F(pair[0].y).F(pair[0].z).W(colour).F(1.0f).F(0.0f);
  q.F(pair[1].x).F(pair[1].y).F(pair[1].z).W(colour).F(1.0f).F(1.0f);
  q.F(tip[0].x).F(tip[0].y).F(tip[0].z).W(colour).F(0.0f).F(0.0f);
  q.F(tip[1].x).F(tip[1].y).F(tip[1].z).W(colour).F(0.0f).F(1.0f);
  DrawScratch(ctx, 6, 4, kVertexStride);
}

void Draw(X86Context& ctx, uint32_t entry, uint32_t pass) {
  const uint32_t r = entries::Entry{entry}.cleanup_argument();
  const uint32_t view = guest::Call(ctx, sub_000135D0);
  const int32_t state = static_cast<int32_t>(guest::Read32(r + ob::kState));
  // In states 0 and 1 no samples have been recorded yet, so there is nothing to draw.
  if (pass != ob::kDrawnPass || state <= 1) return;
  guest::Call(ctx, sub_0008FB50, {TextureRecord(r), 1, 0, 1});
  guest::Call(ctx, sub_000A0CC0, {guest::Read32(r + ob::kFlags)});
  guest::Call(ctx, sub_000DCE30, {1});
  render_device::Locals local(ctx, 16);
  const uint32_t eye = guest::Read32(view + render_device::view::kEye) + 12;
  const uint32_t target = guest::Read32(view + render_device::view::kTarget) + 12;
  // The direction runs from the target to the eye. It stays in guest stack memory because the
  // per-point routine takes it by address.
  maths::StoreVec3(local.at(), Sub(maths::LoadVec3(ctx, eye), maths::LoadVec3(ctx, target)));
  guest::Call(ctx, sub_0003C400, {local.at(), local.at()});
  ForEachPoint(r, [&](uint32_t p) {
    if (S16(p + kPointFilled) > 1) guest::Call(ctx, sub_000A3190, {p, local.at()}, {.eax = r});
  });
  guest::Call(ctx, sub_0001F860, {0xFFFFFFFFu});
}

}  // namespace

}  // namespace game::effects::streak

using namespace game::effects::streak;

// (owner, texture holder, points, rows, per-frame) -> the record, or 0.
GUEST_FUNCTION(000A7B10) {
  const auto a = [&](int i) { return static_cast<int32_t>(guest::Arg(ctx, i)); };
  ctx.eax = Create(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), a(2), a(3), a(4));
  guest::Return(ctx);
}

// (record, message) -> 1 when a message was acted on.
GUEST_FUNCTION(000A6740) {
  Handler(ctx);
}

// (entry, pass).
GUEST_FUNCTION(000A6A50) {
  Draw(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

// (record): frees the point block and deletes the task.
GUEST_FUNCTION(000A0E20) {
  game::effects::object::ReleaseTasked(ctx, guest::Arg(ctx, 0), kPoints);
  guest::Return(ctx);
}

// edi = point, ebx = record: one frame of the point's samples.
GUEST_FUNCTION(000A2F40) {
  // Handler passes the arguments in these same registers; both sides must change together.
  StepPoint(ctx, ctx.edi, ctx.ebx);
  guest::Return(ctx);
}

// (flags): the streak's render set-up.
GUEST_FUNCTION(000A0CC0) {
  RenderSetup(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// (point, view direction), eax = record: one point's streak.
GUEST_FUNCTION(000A3190) {
  // Taken from eax at once, because guest calls made while drawing return their results in that
  // register.
  const uint32_t r = ctx.eax;
  DrawPoint(ctx, r, guest::Arg(ctx, 0), maths::LoadVec3(ctx, guest::Arg(ctx, 1)));
  guest::Return(ctx);
}
