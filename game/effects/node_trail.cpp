/*
 * Runs a small state machine that samples a moving point each frame and starts effects at even
 * distances along its path. Create makes a zeroed record, and its caller must add the matrix,
 * local offset and spacing. Handler then takes the record through start, warm-up and trail states
 * until something sets kDestroy, after which the end state frees it. The states share three
 * positions: start and warm-up must fill the previous, current and last placed points before
 * TrailStep can spline between them. The last placed point persists across frames, so leftover
 * distance carries into the next one.
 */
#include "game/effects/node_trail.h"

#include "game/camera/camera.h"
#include "game/effects/effect_attachment.h"
#include "game/effects/effect_emitter.h"
#include "game/effects/effect_object.h"
#include "game/effects/effect_particle.h"
#include "game/effects/effect_system.h"
#include "game/effects/neighbours.h"
#include "game/effects/particle_create.h"
#include "game/effects/trail_samples.h"
#include "game/heap/game_heap.h"
#include "game/maths/vector.h"
#include "game/render_device/locals.h"

namespace game::effects::node_trail {

namespace {

namespace ob = object;
using maths::Fld;
using maths::Real;
using maths::Vec3;
using object::Copy3;
using object::S16;
using object::W16;

// The order must match enum Body, since the switch in Handler compares the case found here with
// those names. The byte table follows the five addresses directly: 0xA7FC4 + 20 = 0xA7FD8.
constexpr uint32_t kStateBodies[] = {0xA7E94, 0xA7EF6, 0xA7F5F, 0xA7FA2, 0xA7FBC};
constexpr guest::JumpTable kStates{"node trail states", 0xA7FC4, kStateBodies};
constexpr uint32_t kStateBytes = 0xA7FD8;
enum Body { kStartBody, kWarmUpBody, kTrailBody, kEndBody, kIdleBody };

// Sub-step samples of up to this many a frame sit on the guest stack; more
// take a GameHeap block for the frame.
constexpr uint32_t kStackSamples = 256;

uint32_t Create(X86Context& ctx, uint32_t owner, uint32_t group, uint32_t bank, uint32_t index) {
  // An owner of 0 would have its model read from guest address 264.
  if (owner == 0) {
    ob::Refuse("node trail", "no owner");
    return 0;
  }
  const uint32_t r = guest::Call(ctx, sub_0007BD30, {ob::kTaskPriority, kHandler, kRecordSize});
  if (r == 0) return 0;
  // Zeroing also puts the trail in state 0, the start state.
  guest::Fill(r, 0, kRecordSize);
  guest::Write32(r + kOwner, owner);
  // Handler compares this with an event's target, so an owner in group 0 listens for target 1.
  guest::Write32(r + kEventTarget, guest::Read32(owner + ob::kOwnerGroup) + 1);
  // A snapshot, so that OwnerGone can tell when the owner's model has changed.
  guest::Write32(r + kOwnerModel, guest::Read32(owner + ob::kOwnerModel));
  guest::Write32(r + kSubSteps, kDefaultSubSteps);
  W16(r + kGroup, static_cast<int32_t>(group));
  W16(r + kBank, static_cast<int32_t>(bank));
  W16(r + kTemplate, static_cast<int32_t>(index));
  // A negative count means no time limit; TrailFrame then never counts down.
  W16(r + kFramesLeft, -1);
  return r;
}

void Follow(X86Context& ctx, uint32_t r, uint32_t out) {
  guest::Call(ctx, sub_0003C560, {out, guest::Read32(r + kMatrix), r + kLocal});
}

void MoveHead(uint32_t r) {
  // Must run after kCurrent has been updated, or the head lags a frame behind the point.
  if (guest::Read32(r + kFlags) & kHasHead)
    Copy3(guest::Read32(r + kHeadAttachment) + attachment::kOrigin, r + kCurrent);
}

Real Length(X86Context& ctx, uint32_t v) {
  return Real(ctx, guest::CallFloat(ctx, sub_000338C0, {v}));
}

// Starts one effect of the trail's template at the last placed point.
void Place(X86Context& ctx, uint32_t r) {
  const uint32_t group = static_cast<uint32_t>(S16(r + kGroup)),
                 bank = static_cast<uint32_t>(S16(r + kBank)),
                 index = static_cast<uint32_t>(S16(r + kTemplate));
  // Either creator may return 0. That only leaves a gap, as the last placed point has already
  // moved on.
  if (guest::Read32(r + kFlags) & kPlaceParticles) {
    const uint32_t p = guest::Call(ctx, sub_0002B5C0, {group, bank, index});
    if (p != 0) Copy3(p + particle::kPosition, r + kLastPlaced);
  } else {
    const uint32_t e = guest::Call(ctx, sub_0002AC00, {group, bank, index});
    if (e != 0) Copy3(e + emitter::kPosition, r + kLastPlaced);
  }
}

// Walks from the last placed point towards sample `s`, one spacing a step,
// while more than a spacing of the way is left.
void PlaceTowards(X86Context& ctx, uint32_t r, uint32_t s, uint32_t d_at) {
  const Real spacing = Fld(ctx, r + kSpacing);
  // A spacing of zero or less would never finish the walk.
  if (!(spacing.value() > 0)) return;
  maths::StoreVec3(d_at, ob::Sub(maths::LoadVec3(ctx, s), maths::LoadVec3(ctx, r + kLastPlaced)));
  Real rest = Length(ctx, d_at);
  if (!(rest > spacing)) return;
  const Real zero = Fld(ctx, maths::kZero);
  Vec3 step{zero, zero, zero};
  // The direction is worked out once and the remaining distance is only counted down. With spacing
  // 1.4 and a sample 5 away, rest goes 5, 3.6, 2.2, 0.8: three effects are placed and 0.8 is left
  // for the next sample. A distance of exactly one spacing places nothing.
  for (int k = 0; rest > spacing; ++k) {
    if (k == 0) {
      const Real length = Length(ctx, d_at);
      Vec3 d = maths::LoadVec3(ctx, d_at);
      if (length != zero) d = maths::Stored(ob::Scale(d, Fld(ctx, ob::kUnit) / length));
      step = maths::Stored(ob::Scale(d, spacing));
    }
    maths::StoreVec3(r + kLastPlaced, ob::Add(maths::LoadVec3(ctx, r + kLastPlaced), step));
    Place(ctx, r);
    rest = rest - spacing;
  }
}

void TrailStep(X86Context& ctx, uint32_t r) {
  const uint32_t n = guest::Read32(r + kSubSteps);
  render_device::Locals locals(ctx, 24);
  const uint32_t next = locals.at(), d_at = locals.at(12);
  // The new position stays in a local until the end of the step, because the spline still needs
  // the old current point. The output goes last here but first in Follow's call.
  guest::Call(ctx, sub_000336C0, {guest::Read32(r + kMatrix), r + kLocal, next});
  if (n != 0) {
    // Computed in 64 bits because 12 * n can pass 32 bits: n = 0x20000000 gives 0x180000000, which
    // the check below turns into a refusal. On the stack the most is 256 * 12 = 3072 bytes.
    const uint64_t bytes = 12ull * n;
    const bool on_stack = n <= kStackSamples;
    render_device::Locals stack(ctx, on_stack ? static_cast<uint32_t>(bytes) : 0);
    uint32_t ring = stack.at();
    if (!on_stack) {
      ring = n > 0x7FFFFFFF || bytes > 0xFFFFFFFFull
                 ? 0
                 : guest::Call(ctx, sub_00079FF0, {heap::kGameHeap, static_cast<uint32_t>(bytes)});
      if (ring == 0) ob::Refuse("node trail step", "no room for its sub-steps");
    }
    // Without a buffer this frame places nothing, but the positions below still advance.
    if (ring != 0) {
      const int32_t count = static_cast<int32_t>(n);
      WriteTrailSamples(ctx, ring, count, 0, maths::LoadVec3(ctx, r + kPrevious),
                        maths::LoadVec3(ctx, r + kCurrent), maths::LoadVec3(ctx, next), count);
      for (int32_t i = 0; i < count; ++i) PlaceTowards(ctx, r, RingEntry(ring, i), d_at);
      if (!on_stack) guest::Call(ctx, sub_00079FA0, {heap::kGameHeap, ring});
    }
  }
  // Previous must take the old current before it is overwritten.
  Copy3(r + kPrevious, r + kCurrent);
  Copy3(r + kCurrent, next);
}

bool OwnerGone(uint32_t r) {
  const uint32_t flags = guest::Read32(r + kFlags), owner = guest::Read32(r + kOwner);
  bool gone = false;
  if (!(flags & ob::kNoOwnerCheck) && ob::OwnerModelChanged(owner, guest::Read32(r + kOwnerModel)))
    gone = true;
  // Unsigned compare: at or below 0x3FFFFFFF both top bits of the owner's word are clear, which
  // counts as gone.
  if ((flags & ob::kOwnerFlagCheck) && owner != 0 &&
      guest::Read32(owner + ob::kOwnerMoveFlags) <= 0x3FFFFFFF)
    gone = true;
  return gone;
}

// The trail state's frame: the step, then the frame count.
void TrailFrame(X86Context& ctx, uint32_t r) {
  guest::Call(ctx, sub_000A6F90, {}, {.esi = r});
  MoveHead(r);
  const int32_t frames = S16(r + kFramesLeft);
  if (frames < 0) return;
  // The step has already run, so a life of 2 gives three steps: 2 to 1, 1 to 0, then 0 to -1 ends
  // the trail. The end state runs on the next call.
  W16(r + kFramesLeft, frames - 1);
  if (frames - 1 < 0) guest::Write32(r + kState, ob::kDestroy);
}

void Handler(X86Context& ctx) {
  const uint32_t r = guest::Arg(ctx, 0), message = guest::Arg(ctx, 1);
  ctx.eax = 0;
  if (message != 0) {
    if (ob::EndsOnMessage(ctx, r, message, false)) {
      ctx.eax = 1;
    } else if ((message & ob::kEventMessage) &&
               guest::Read32(effects::kEventTarget) == guest::Read32(r + kEventTarget) &&
               static_cast<int32_t>(guest::Read32(effects::kEventCode)) == S16(r + kEventCode)) {
      // Only marks the trail; the record is freed when the end state next runs.
      guest::Write32(r + kState, ob::kDestroy);
      guest::Call(ctx, sub_0007BEF0);
      ctx.eax = 1;
    }
    return guest::Return(ctx);
  }
  const uint32_t state = guest::Read32(r + kState);
  // A trail already marked for destruction skips the pause test, so it is freed even while paused.
  if (state != static_cast<uint32_t>(ob::kDestroy)) {
    if (ob::Paused()) return guest::Return(ctx);
    if (OwnerGone(r)) guest::Write32(r + kState, ob::kDestroy);
  }
  // Read again because the owner check may just have changed it, in which case the end state runs
  // in this same call.
  const uint32_t now = guest::Read32(r + kState);
  if (now > static_cast<uint32_t>(ob::kDestroy)) return guest::Return(ctx);
  switch (ob::StateCase(kStates, kStateBytes, static_cast<int32_t>(now))) {
    case kStartBody:
      // All three positions start equal, so the first spline does not reach back to the zeroed
      // record's origin.
      Follow(ctx, r, r + kCurrent);
      Copy3(r + kPrevious, r + kCurrent);
      Copy3(r + kLastPlaced, r + kCurrent);
      MoveHead(r);
      guest::Write32(r + kState, 1);
      break;
    case kWarmUpBody: {
      Copy3(r + kLastPlaced, r + kPrevious);
      Copy3(r + kPrevious, r + kCurrent);
      Follow(ctx, r, r + kCurrent);
      MoveHead(r);
      // A delay of 2 waits one frame and starts trailing on the second; a delay of 1, 0 or less
      // starts on the first warm-up frame, which also runs a trail step.
      const int16_t left = static_cast<int16_t>(S16(r + kWarmUp) - 1);
      W16(r + kWarmUp, left);
      if (left > 0) break;
      guest::Write32(r + kState, 2);
      TrailFrame(ctx, r);
      break;
    }
    case kTrailBody:
      TrailFrame(ctx, r);
      break;
    case kEndBody:
      // The head is given a life of 1 rather than released here, and this must come before the
      // record holding its address is freed.
      if (guest::Read32(r + kFlags) & kHasHead)
        W16(guest::Read32(r + kHeadEmitter) + emitter::kLife, 1);
      guest::Call(ctx, sub_0007C010, {r});
      break;
    case kIdleBody:
    case ob::kNotDispatched:
      break;
    default:
      // The jumped-to body finishes the routine, so the shared return below must be skipped.
      return kStates.Jump(ctx, guest::ByteTableEntry(kStateBytes, now));
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

}  // namespace

}  // namespace game::effects::node_trail

using namespace game::effects::node_trail;

// (owner, group, bank, template index) -> the trail, or 0.
GUEST_FUNCTION(000A82B0) {
  ctx.eax =
      Create(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2), guest::Arg(ctx, 3));
  guest::Return(ctx);
}

// (trail, message) -> 1 when a message was taken.
GUEST_FUNCTION(000A7DB0) {
  Handler(ctx);
}

// esi = trail: one frame of the trail's path.
GUEST_FUNCTION(000A6F90) {
  TrailStep(ctx, ctx.esi);
  guest::Return(ctx);
}
