/*
 * Draws the ribbons that up to three strands leave behind as a matrix moves. Each strand owns two
 * rings of points, one for its base and one for its tip, both cut from a single block at creation.
 * The task handler runs a state machine on the record: warm-up seeds the positions, the sweep adds
 * samples each frame, the fade counts down, and the last step ends the entry. The draw handler
 * only reads the record and rings, and joins neighbouring samples into quads whose alpha rises
 * towards the head.
 */
#include "game/effects/blade_trail.h"

#include <algorithm>

#include "game/effects/effect_object.h"
#include "game/effects/effect_vertex_scratch.h"
#include "game/effects/neighbours.h"
#include "game/effects/particle_draw.h"
#include "game/effects/trail_samples.h"
#include "game/entries/entry_lists.h"
#include "game/heap/game_heap.h"
#include "game/render_device/locals.h"
#include "game/render_device/render_device.h"
#include "runtime/hle/crt/float_to_int.h"

namespace game::effects::blade {

namespace {

namespace ob = object;
using maths::Fld;
using maths::Real;
using maths::Vec3;
using object::Add;
using object::Length;
using object::S16;
using object::Scale;
using object::Sub;
using object::W16;

constexpr uint32_t kStateBodies[] = {0xA61F7, 0xA6432, 0xA65DD, 0xA661A, 0xA6626};
constexpr guest::JumpTable kStates{"blade trail states", 0xA6630, kStateBodies};
constexpr uint32_t kStateBytes = 0xA6644;
// These are positions in kStateBodies, so the two orders must match. They are not the numbers
// stored in the record, which StateCase first takes through the byte table.
enum Body { kWarmUp, kSweep, kFading, kDestroy, kIdle };

constexpr ob::TaskedKind kKind{"blade trail", kPool,       kStateHandler,   kDrawHandler,
                               kRelease,      kRecordSize, ob::kEffectLayer};

uint32_t Strand(uint32_t r, int32_t j) {
  return r + kStrands + kStrandSize * static_cast<uint32_t>(j);
}
// `unit` becomes v × (u / |v|) unless |v| is zero, when it keeps its value.
void UnitInto(const X86Context& ctx, Vec3& unit, const Vec3& v) {
  const Real length = Length(v);
  if (length == Fld(ctx, kZero)) return;
  unit = maths::Stored(Scale(v, Fld(ctx, ob::kUnit) / length));
}
// The blades' unit rule: x nudged by the image constant first.
void BladeUnit(const X86Context& ctx, Vec3& unit, Vec3 v) {
  // The nudge comes before the length is taken, so both the zero test and the direction see the
  // changed x.
  v.x = (v.x + Fld(ctx, kXAdjust)).Stored();
  UnitInto(ctx, unit, v);
}

Vec3 Origin(const X86Context& ctx, uint32_t r) {
  const uint32_t m = guest::Read32(r + kMatrix);
  return {Fld(ctx, m + 12), Fld(ctx, m + 28), Fld(ctx, m + 44)};
}
// M × the strand's base point.
Vec3 Follow(X86Context& ctx, uint32_t r, uint32_t s) {
  // The routine writes its result to a guest address, so the point passes through 12 bytes of
  // guest locals.
  render_device::Locals out(ctx, 12);
  guest::Call(ctx, sub_000336C0, {guest::Read32(r + kMatrix), s + kBaseLocal, out.at()});
  return maths::LoadVec3(ctx, out.at());
}

uint32_t Create(X86Context& ctx, uint32_t holder, uint32_t owner, uint32_t matrix, int32_t count,
                int32_t rows, int32_t per_frame) {
  // The product is cut to 16 bits before the test: 200 rows of 200 become 40000, which reads as
  // -25536 and is refused. Testing per_frame as well catches two negative factors, whose product
  // would be positive.
  const int16_t cap = static_cast<int16_t>(rows * per_frame);
  if (cap < 1 || per_frame < 1) {
    ob::Refuse(kKind.name, "ring capacity below 1");
    return 0;
  }
  if (count < 1 || count > kMaxStrands) {
    ob::Refuse(kKind.name, "strand count outside 1 to 3");
    return 0;
  }
  const uint64_t ring_bytes = 12u * static_cast<uint64_t>(cap);
  // The block holds two rings of 12-byte points for each strand. With 2 strands, 4 rows and 3
  // samples a frame, cap is 12, a ring is 144 bytes and the block 576; strand 1 has its rings at
  // 288 and 432.
  const ob::Made m =
      ob::CreateTasked(ctx, kKind,
                       24u * static_cast<uint64_t>(count) * static_cast<uint32_t>(rows) *
                           static_cast<uint32_t>(per_frame),
                       true);
  if (m.record == 0) return 0;
  const uint32_t r = m.record;
  guest::Write32(r + ob::kFlags, owner != 0 ? kOwnedFlags : kLoneFlags);
  guest::Write32(r + kEntry, m.entry);
  guest::Write32(r + kTextureHolder, holder);
  guest::Write32(r + kOwner, owner);
  // The owner's model is noted now so that the handler can start the fade once the owner shows a
  // different one.
  if (owner != 0) guest::Write32(r + kOwnerModel, guest::Read32(owner + ob::kOwnerModel));
  W16(r + kPerFrame, per_frame);
  W16(r + kCap, cap);
  guest::Write32(r + kFadeFrames, static_cast<uint32_t>(static_cast<int32_t>(cap)));
  W16(r + kCount, count);
  guest::Write32(r + kMatrix, matrix);
  guest::WriteF32(r + kFade, 1.0f);
  // The stop pointer starts at a field of the record itself, so the sweep can follow it without a
  // null test until a caller puts in its own address.
  guest::Write32(r + kStopWord, r + kNeverStop);
  for (int32_t j = 0; j < count; ++j) {
    const uint32_t a = static_cast<uint32_t>(m.block + 2 * ring_bytes * static_cast<uint32_t>(j));
    guest::Write32(Strand(r, j) + kRingA, a);
    guest::Write32(Strand(r, j) + kRingB, static_cast<uint32_t>(a + ring_bytes));
  }
  return r;
}

// Each blade follows the node: its base at M × base point, its tip the
// length further out from the node's origin. `through_routine` takes the
// unit rule from the shared routine, as the sweep state does.
void UpdateBlades(X86Context& ctx, uint32_t r, bool through_routine) {
  const Vec3 o = Origin(ctx, r);
  const Real zero = Fld(ctx, kZero);
  Vec3 n{zero, zero, zero};
  render_device::Locals locals(ctx, 32);
  const uint32_t dest = locals.at(), v = dest + 16;
  // The routine's output starts at zero and, like n, keeps its value from strand to strand, so a
  // strand with no direction of its own takes over the one before it.
  maths::StoreVec3(dest, n);
  for (int32_t j = 0; j < S16(r + kCount); ++j) {
    const uint32_t s = Strand(r, j);
    const Vec3 w = maths::Stored(Follow(ctx, r, s));
    const Vec3 d = maths::Stored(Sub(w, o));
    if (through_routine) {
      maths::StoreVec3(v, d);
      guest::Call(ctx, sub_000946F0, {dest, v});
      n = maths::LoadVec3(ctx, dest);
    } else {
      BladeUnit(ctx, n, d);
    }
    // The old positions must be copied before the new ones are stored. SampleStep needs both
    // generations, along with the point it works out itself, to place its samples.
    maths::StoreVec3(s + kPreviousBase, maths::LoadVec3(ctx, s + kBase));
    maths::StoreVec3(s + kPreviousTip, maths::LoadVec3(ctx, s + kTip));
    maths::StoreVec3(s + kBase, w);
    maths::StoreVec3(s + kTip, Add(w, Scale(n, Fld(ctx, s + kLength))));
  }
}

// Adds one frame of samples to both rings of each strand. It reads the stored positions but leaves
// them alone, so UpdateBlades has to follow it.
void SampleStep(X86Context& ctx, uint32_t r) {
  const Vec3 o = Origin(ctx, r);
  const Real zero = Fld(ctx, kZero);
  const int32_t p = S16(r + kPerFrame), cap = S16(r + kCap);
  Vec3 n{zero, zero, zero}, g = n, e = n;
  for (int32_t j = 0; j < S16(r + kCount); ++j) {
    const uint32_t s = Strand(r, j);
    const uint32_t ring_a = guest::Read32(s + kRingA), ring_b = guest::Read32(s + kRingB);
    const Real length = Fld(ctx, s + kLength);
    const Vec3 at = maths::Stored(Follow(ctx, r, s));
    BladeUnit(ctx, n, Sub(at, o));
    const Vec3 tip = maths::Stored(Add(at, Scale(n, length)));
    const int32_t head = S16(s + kHead);
    WriteTrailSamples(ctx, ring_a, cap, head, maths::LoadVec3(ctx, s + kPreviousBase),
                      maths::LoadVec3(ctx, s + kBase), at, p);
    // Both rings are written from the same head with the same number of samples, so the index
    // returned for the tip ring holds for the base ring too.
    const int32_t w =
        WriteTrailSamples(ctx, ring_b, cap, head, maths::LoadVec3(ctx, s + kPreviousTip),
                          maths::LoadVec3(ctx, s + kTip), tip, p);
    // With a cap of 12 and 3 samples a frame, the count runs 3, 6, 9, 12 and then stays at 12.
    W16(s + kFilled, std::min(S16(s + kFilled) + p, cap));
    // Adding cap keeps the index from going negative: w = 0 with a cap of 12 gives 11.
    const int32_t last = (w + cap - 1) % cap;
    const Vec3 last_a = maths::LoadVec3(ctx, RingEntry(ring_a, last));
    const Vec3 last_b = maths::LoadVec3(ctx, RingEntry(ring_b, last));
    // The leading edge is estimated, not sampled. The last tip sample is moved towards the new tip
    // by the distance the base has covered, and the line from the base through that point sets the
    // edge's direction.
    const Real a = Length(Sub(at, last_a));
    BladeUnit(ctx, g, Sub(tip, last_b));
    const Vec3 t = maths::Stored(Add(last_b, Scale(g, a)));
    BladeUnit(ctx, e, Sub(t, at));
    // This pair lies in slot w, which also becomes the new head, and kFilled does not count it.
    maths::StoreVec3(RingEntry(ring_a, w), at);
    maths::StoreVec3(RingEntry(ring_b, w), Add(at, Scale(e, length * Fld(ctx, kHeadLength))));
    W16(s + kHead, w);
  }
}

void StartFade(uint32_t r) {
  // From here on kLife counts fade frames instead of sweep frames, so whatever was left of the
  // sweep is lost.
  W16(r + kLife, static_cast<int16_t>(guest::Read32(r + kFadeFrames)));
  guest::Write32(r + ob::kState, ob::kFading);
}

void WarmUp(X86Context& ctx, uint32_t r) {
  const uint32_t first = Strand(r, 0);
  // The first strand's head doubles as the mark that seeding is done: 0 means not yet, 1 means
  // done. It goes back to 0 before the sweep, so that strand starts at the same slot as the
  // others.
  if (S16(first + kHead) == 0) {
    for (int32_t j = 0; j < S16(r + kCount); ++j) {
      const uint32_t s = Strand(r, j);
      const Vec3 w = Follow(ctx, r, s);
      // The tip is seeded with the base point and has no real direction yet. After two warm-up
      // frames UpdateBlades has shifted that value out of both the current and the previous tip.
      for (const uint32_t at : {s + kBase, s + kTip}) maths::StoreVec3(at, w);
      maths::StoreVec3(guest::Read32(s + kRingA), w);
      maths::StoreVec3(guest::Read32(s + kRingB), w);
    }
    W16(first + kHead, 1);
  }
  UpdateBlades(ctx, r, false);
  const int32_t delay = S16(r + kDelay);
  W16(r + kDelay, delay - 1);
  // The test uses the value from before the decrement: a delay of 3 gives three warm-up frames,
  // while 0 and 1 both give one.
  if (delay < 2) {
    W16(first + kHead, 0);
    guest::Write32(r + ob::kState, 1);
  }
}

void Sweep(X86Context& ctx, uint32_t r) {
  // Sampling comes before the update because it needs the last two stored positions; the other way
  // round, the newest stored position would already be this frame's.
  guest::Call(ctx, sub_000A25C0, {r});
  UpdateBlades(ctx, r, true);
  const bool stopped = guest::Read32(guest::Read32(r + kStopWord)) != 0;
  const int32_t life = S16(r + kLife);
  bool goes_on = !stopped;
  // A life of 1 ends the sweep in this frame and 5 ends it in the fifth. A life of 0 drops to -1
  // and then counts as negative, which means no limit, so only the stop word or the owner check
  // ends it.
  if (life >= 0) {
    W16(r + kLife, life - 1);
    goes_on = goes_on && static_cast<int16_t>(life - 1) != 0;
  }
  if (!goes_on) StartFade(r);
}

void Handler(X86Context& ctx) {
  const uint32_t r = guest::Arg(ctx, 0), message = guest::Arg(ctx, 1);
  ctx.eax = 0;
  // A non-zero message never advances the trail; it can only end it, and 1 is returned when it
  // did.
  if (message != 0) {
    if (ob::EndsOnMessage(ctx, r, message, false)) ctx.eax = 1;
    return guest::Return(ctx);
  }
  const int32_t state = static_cast<int32_t>(guest::Read32(r + ob::kState));
  if (state == 0 || state == 1) {
    // The pause test comes first, so the owner's model is not compared while the game is paused.
    if (ob::Paused()) return guest::Return(ctx);
    if (!(guest::Read32(r + ob::kFlags) & ob::kNoOwnerCheck) &&
        ob::OwnerModelChanged(guest::Read32(r + kOwner), guest::Read32(r + kOwnerModel)))
      StartFade(r);
  } else if (state == ob::kFading && ob::Paused()) {
    return guest::Return(ctx);
  }
  // The state is read again because StartFade may just have changed it; the fade then takes effect
  // in this same call.
  const int32_t now = static_cast<int32_t>(guest::Read32(r + ob::kState));
  switch (ob::StateCase(kStates, kStateBytes, now)) {
    case kWarmUp:
      WarmUp(ctx, r);
      break;
    case kSweep:
      Sweep(ctx, r);
      break;
    case kFading:
      if (ob::FadeStep(ctx, r, kLife, kFade, kFadeFrames))
        guest::Write32(r + ob::kState, ob::kDestroy);
      break;
    case kDestroy:
      // The record must not be used after this call, since ending the entry leads to the release
      // that takes the ring block and the task away.
      guest::Call(ctx, sub_00028000, {guest::Read32(r + kEntry)});
      break;
    case kIdle:
    case ob::kNotDispatched:
      break;
    default:
      // The jump takes over the rest of the handler, so its result is returned as it is, without
      // the guest return below.
      return kStates.Jump(ctx, guest::ByteTableEntry(kStateBytes, static_cast<uint32_t>(now)));
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

void RenderSetup(X86Context& ctx, uint32_t r) {
  const uint32_t flags = guest::Read32(r + ob::kFlags);
  // kMultiply changes the stage value and two words of the sub_00035410 call; the rest of the
  // set-up is the same for both kinds.
  const bool multiply = flags & kMultiply;
  ob::SetupHead(ctx, flags, kColourWord);
  guest::Call(ctx, sub_000ED9C0, {0, 0}, {}, guest::Convention::kStdcall);
  ob::StageShadowA(multiply ? 16 : 0);
  guest::Call(ctx, sub_00035410,
              {0x8006, multiply ? 0x306u : 0x302u, multiply ? 0x302u : 1u, 0x1500});
  ob::SetupTail(ctx, true);
}

uint32_t TextureRecord(uint32_t r) {
  return guest::Read32(guest::Read32(r + kTextureHolder) + 4);
}

// Joins slot i, the older end with colour c0, to slot next with c1. Base points lie at v = 1 and
// tip points at v = 0, while u falls from 1 to 0 towards the head. Positions are copied as raw
// words, so their bits do not change.
void Quad(X86Context& ctx, uint32_t s, int32_t i, int32_t next, uint32_t c0, uint32_t c1) {
  VertexWriter v(VertexScratch(4 * kVertexStride));
  if (!v.ok()) return;
  const uint32_t ring_a = guest::Read32(s + kRingA), ring_b = guest::Read32(s + kRingB);
  const struct {
    uint32_t ring;
    int32_t index;
    uint32_t colour;
    float u, v;
  } corners[4] = {{ring_a, i, c0, 1, 1},
                  {ring_b, i, c0, 1, 0},
                  {ring_a, next, c1, 0, 1},
                  {ring_b, next, c1, 0, 0}};
  for (const auto& c : corners) {
    const uint32_t at = RingEntry(c.ring, c.index);
    v.W(guest::Read32(at)).W(guest::Read32(at + 4)).W(guest::Read32(at + 8));
    v.W(c.colour).F(c.u).F(c.v);
  }
  DrawScratch(ctx, 6, 4, kVertexStride);
}

uint32_t Alpha(X86Context& ctx, Real share, Real fade) {
  return crt::TruncateToInt(ctx, (share * fade * Fld(ctx, kAlphaScale)).value()) & 0xFF;
}

void DrawQuads(X86Context& ctx, uint32_t r) {
  const int32_t cap = S16(r + kCap), count = S16(r + kCount);
  const Real fade = Fld(ctx, r + kFade);
  int32_t i = 0;
  // Two samples have no band before the head: the head quad takes the
  // alphas three samples would give it.
  uint32_t alpha0 = 0, alpha1 = Alpha(ctx, Real(ctx, 1.0), fade);
  for (int32_t j = 0; j < count; ++j) {
    const uint32_t s = Strand(r, j);
    const int32_t filled = S16(s + kFilled);
    i = TrailStart(S16(s + kHead), filled, cap);
    // With 5 samples span is 3, and the three bands run from 0 to 1/3, 1/3 to 2/3 and 2/3 to 1.
    // With 2 samples span is 0, but the loop does not run, so nothing is divided by it.
    const Real span(ctx, filled - 2);
    for (int32_t k = 0; k + 2 < filled; ++k) {
      alpha0 = Alpha(ctx, Real(ctx, k) / span, fade);
      alpha1 = Alpha(ctx, Real(ctx, k + 1) / span, fade);
      const int32_t next = (i + 1) % cap;
      Quad(ctx, s, i, next, alpha0 << 24 | 0x808080, alpha1 << 24 | 0x808080);
      i = next;
    }
  }
  guest::Call(ctx, sub_0008FB50, {TextureRecord(r), 0, 0, 0});
  // The head quads come last and reuse the final band's alphas. A single i serves every strand
  // because SampleStep moves all the heads and counts by equal steps.
  for (int32_t j = 0; j < count; ++j)
    Quad(ctx, Strand(r, j), i, (i + 1) % cap, alpha0 << 24 | 0x808080, alpha1 << 24 | 0x808080);
}

void Draw(X86Context& ctx, uint32_t entry, uint32_t pass) {
  const uint32_t r = entries::Entry{entry}.cleanup_argument();
  if (pass != ob::kDrawnPass || guest::Read32(r + ob::kState) == 0) return;
  for (int32_t j = 0; j < S16(r + kCount); ++j) {
    // One strand with fewer than two samples holds back the whole trail, as a quad needs two
    // neighbouring samples and DrawQuads does not test for them.
    if (S16(Strand(r, j) + kFilled) < 2) return;
  }
  guest::Call(ctx, sub_0008FB50, {TextureRecord(r), 0, 0, 0});
  guest::Call(ctx, sub_0008FB50, {TextureRecord(r), 1, 0, 1});
  // The set-up takes the record in esi and the quads take it in edi, not on the stack, so these
  // registers must match what the two functions read.
  guest::Call(ctx, sub_000A0740, {}, {.esi = r});
  guest::Call(ctx, sub_000DCE30, {1});
  guest::Call(ctx, sub_000A08C0, {}, {.edi = r});
  guest::Call(ctx, sub_00035530, {0x901});
  guest::Call(ctx, sub_0001F860, {0xFFFFFFFFu});
}

}  // namespace

}  // namespace game::effects::blade

using namespace game::effects::blade;

// (texture holder, owner, matrix, strands, rows, per-frame) -> the record, or 0.
GUEST_FUNCTION(000A79E0) {
  // The three counts are read as signed, so a negative one reaches the range checks in Create as a
  // negative number.
  const auto a = [&](int i) { return static_cast<int32_t>(guest::Arg(ctx, i)); };
  ctx.eax =
      Create(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2), a(3), a(4), a(5));
  guest::Return(ctx);
}

// (record, message) -> 1 when a message was acted on.
GUEST_FUNCTION(000A6120) {
  Handler(ctx);
}

// (entry, pass).
GUEST_FUNCTION(000A2EB0) {
  Draw(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

// (record): frees the ring block and deletes the task.
GUEST_FUNCTION(000A0CA0) {
  game::effects::object::ReleaseTasked(ctx, guest::Arg(ctx, 0), kRingBlock);
  guest::Return(ctx);
}

// (record): one frame of samples of every strand.
GUEST_FUNCTION(000A25C0) {
  SampleStep(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// esi = record: the render set-up.
GUEST_FUNCTION(000A0740) {
  RenderSetup(ctx, ctx.esi);
  guest::Return(ctx);
}

// edi = record: the quads.
GUEST_FUNCTION(000A08C0) {
  DrawQuads(ctx, ctx.edi);
  guest::Return(ctx);
}
