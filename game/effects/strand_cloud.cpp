/*
 * Moves a set of strands along a chain of an owner's model parts, each strand leaving a trail of
 * samples that circle the chain at a varying angle and radius. The handler takes messages or, with
 * message 0, one frame. Its first frame sets up the part tables and sample arrays in one heap
 * block; later frames step the living strands until the cloud drains or ends. Strands share a
 * cache of segment lengths, which has to be cleared before they are stepped in a frame. Release
 * hands the strands, the block and the task back.
 */
#include "game/effects/strand_cloud.h"

#include "game/effects/effect_object.h"
#include "game/effects/effect_system.h"
#include "game/effects/neighbours.h"
#include "game/entries/entry_lists.h"
#include "game/heap/game_heap.h"
#include "game/maths/vector.h"
#include "game/render_device/locals.h"
#include "game/scene/part_lookup.h"
#include "game/script/objscript/records.h"
#include "runtime/app/log.h"
#include "runtime/cpu/x87.h"

GUEST_DECLARE(000A84A0);  // (cloud) -> 1 when set up
GUEST_DECLARE(000A8EF0);  // eax = cloud, ebx = strand: its frame

namespace game::effects::strand_cloud {

namespace {

namespace ob = object;
using maths::Fld;
using maths::Fstp;
using maths::Real;
using object::S16;
using object::W16;

constexpr uint32_t kStateBodies[] = {0xAAAA2, 0xAAB09, 0xAAC53, 0xAACA3, 0xAACAA, 0xAACB6};
constexpr guest::JumpTable kStates{"strand cloud states", 0xAACC0, kStateBodies};
constexpr uint32_t kStateBytes = 0xAACD8;
// The names follow the order of kStateBodies, so the two lists must change together; the strand
// states below are paired in the same way.
enum Body { kStart, kRun, kDrain, kEnding, kEnd, kIdle };

constexpr uint32_t kStrandBodies[] = {0xA8F13, 0xA8F19, 0xA9273, 0xA928B, 0xA92A7, 0xA92AC};
constexpr guest::JumpTable kStrandStates{"cloud strand states", 0xA92B4, kStrandBodies};
constexpr uint32_t kStrandBytes = 0xA92CC;
enum StrandBody { kNew, kTravel, kArrive, kFade, kGone, kStill };

// Samples that fall on a segment too short to measure sit this far along.
constexpr float kShortSegmentDistance = 0.01f;

// The game's random numbers, 0..65535.
Real Random(X86Context& ctx) {
  return Real(ctx, static_cast<int32_t>(guest::Call(ctx, sub_0001D8D0) & 0xFFFF));
}
// a + (b − a) × r × S with a fresh r.
Real Lerp(X86Context& ctx, Real a, Real b) {
  // Linear between a and b: with a scaled draw of 0.25, ends 2 and 4 give 2.5. Since each call
  // draws anew, adding or moving one shifts the random numbers that later code receives.
  return a + (b - a) * Random(ctx) * Fld(ctx, kRandomScale);
}
Real StartAngle(X86Context& ctx) {
  return Random(ctx) * Fld(ctx, kAngleRange) * Fld(ctx, kRandomScale) - Fld(ctx, kAngleOffset);
}

uint32_t Strand(uint32_t node) {
  return guest::Read32(node + ob::kNodeData);
}
template <class F>
void ForEachStrand(uint32_t cloud, F f) {
  // The walk is backward, which settles the order in which strands draw random numbers and which
  // dead strand is found first.
  ob::ForEachBackward(cloud + kStrandList, [&](uint32_t node) { f(Strand(node)); });
}

uint32_t Table(uint32_t cloud, uint32_t field, int32_t k) {
  return guest::Read32(cloud + field) + 4 * static_cast<uint32_t>(k);
}
uint32_t Sample(uint32_t strand, uint32_t field, int32_t i) {
  return guest::Read32(strand + field) + 4 * static_cast<uint32_t>(i);
}
// Segment numbers are 16-bit, hence the stride of 2 where the other sample arrays use 4.
uint32_t SampleSegment(uint32_t strand, int32_t i) {
  return guest::Read32(strand + kSampleSegments) + 2 * static_cast<uint32_t>(i);
}
int32_t LastSegment(uint32_t cloud) {
  // Segments join neighbouring parts and count from 0: five parts make segments 0 to 3, so the
  // last is 5 - 2 = 3.
  return S16(cloud + kParts) - 2;
}

// The length of segment k, measured once a frame.
Real SegmentLength(X86Context& ctx, uint32_t cloud, int32_t k) {
  const uint32_t cached = Table(cloud, kSegmentLengths, k);
  // Zero marks a length not yet measured. A segment that really has no length is just measured
  // again at the next request.
  if (Fld(ctx, cached) == Fld(ctx, maths::kZero)) {
    const uint32_t a = guest::Read32(Table(cloud, kPartMatrices, k)),
                   b = guest::Read32(Table(cloud, kPartMatrices, k + 1));
    render_device::Locals d(ctx, 12);
    // Offsets 12, 28 and 44 are the fourth column of a three-row matrix, the part's translation.
    for (uint32_t i = 0; i < 3; ++i)
      Fstp(d.at(4 * i), Fld(ctx, b + 12 + 16 * i) - Fld(ctx, a + 12 + 16 * i));
    Fstp(cached, Real(ctx, guest::CallFloat(ctx, sub_000338C0, {d.at()})));
  }
  return Fld(ctx, cached);
}

// The strand steps ask the cached length through its routine's entry.
Real Length(X86Context& ctx, uint32_t cloud, int32_t k) {
  return Real(ctx, guest::CallFloat(ctx, sub_000A8E30, {},
                                    {.esi = static_cast<uint32_t>(k), .edi = cloud}));
}

// Parts move between frames, so lengths kept from the last one would put strands and samples in
// the wrong place.
void ClearLengths(uint32_t cloud) {
  guest::Fill(guest::Read32(cloud + kSegmentLengths), 0,
              4 * static_cast<uint32_t>(S16(cloud + kParts)));
}

void DestroyEntry(X86Context& ctx, uint32_t cloud) {
  guest::Call(ctx, sub_00028000, {guest::Read32(cloud + kEntry)});
}

// Heap block, strands and part tables; false (the cloud ended) when the block
// cannot be had or the part list does not name every part.
bool Setup(X86Context& ctx, uint32_t cloud) {
  const uint32_t c = static_cast<uint32_t>(S16(cloud + kParts)),
                 n = static_cast<uint32_t>(S16(cloud + kStrands)),
                 b = static_cast<uint32_t>(S16(cloud + kCapacity));
  // A sample takes 14 bytes (three floats and a 16-bit segment), a part 12 (matrix pointer,
  // radius, length). Three strands of 10 samples on 4 parts need 420 + 48 = 468.
  const uint32_t bytes = 14 * n * b + 12 * c;
  const uint32_t block = guest::Call(ctx, sub_00079FF0, {heap::kGameHeap, bytes});
  if (block == 0) {
    ob::Refuse("strand cloud", "no heap block");
    guest::Write32(cloud + kState, ob::kDestroy);
    return false;
  }
  guest::Fill(block, 0, bytes);
  // Stored before the later checks can fail, so that Release finds the block and frees it on those
  // paths too.
  guest::Write32(cloud + kBlock, block);
  guest::Write32(cloud + kPartMatrices, block);
  guest::Write32(cloud + kPartRadii, block + 4 * c);
  guest::Write32(cloud + kSegmentLengths, block + 8 * c);
  uint32_t next = block + 12 * c;
  // Each strand takes its share in turn: distances, angles, radii, then segments. The step of
  // `next` must match the 14 bytes per sample counted above.
  ForEachStrand(cloud, [&](uint32_t s) {
    W16(s + kAlive, 1);
    W16(s + kStrandState, 0);
    guest::Write32(s + kCloud, cloud);
    for (const uint32_t field : {kSampleDistances, kSampleAngles, kSampleRadii}) {
      guest::Write32(s + field, next);
      next += 4 * b;
    }
    guest::Write32(s + kSampleSegments, next);
    next += 2 * b;
    // Sample 0 gets a random angle; its distance, radius and segment stay 0 from the fill. It is
    // the one sample in use, from which the next is measured.
    Fstp(Sample(s, kSampleAngles, 0), StartAngle(ctx));
    guest::WriteF32(s + kAlpha, 1.0f);
    W16(s + kSampleCapacity, static_cast<int32_t>(b));
    W16(s + kSamplesInUse, 1);
  });

  const uint32_t owner = guest::Read32(cloud + kOwner);
  const uint32_t form = guest::Read32(owner + kOwnerForm);
  uint32_t model = 0, scales = kScalesB;
  // Bit 0 is tested first, so a form of 3 takes the first branch, and that branch alone uses the
  // other scale table.
  if (form & 1) {
    model = guest::Read32(owner + 72);
    scales = kScalesA;
  } else if (form & 6) {
    model = guest::Read32(owner + 120);
  } else {
    model = guest::Read32(owner + 216);
    if (model == 0) model = guest::Read32(owner + 120);
  }
  // A form record may hold no model (0), and the reset word can name a form
  // before the form switch has run (the powered reaction sets it alone): a
  // cloud with no model to spiral round ends rather than look its parts up
  // through guest address 0.
  if (model == 0) {
    // The game's own forms allow it: information, said once, not a refusal.
    static std::atomic<uint32_t> s_no_model{0};
    if (logx::FirstFew(s_no_model, 1))
      logx::Write(logx::kInfo, "effects: no strand cloud made: the owner's form has no model");
    guest::Write32(cloud + kState, ob::kDestroy);
    return false;
  }
  const Real scale = Fld(ctx, scales + 4 * guest::Read32(owner + actors::kActorCharacter));
  guest::Write32(cloud + kModel, model);
  const uint32_t parts = guest::Read32(cloud + kPartList);
  uint32_t k = 0;
  // Parts past the chain's count are not read; a list too short for it ends
  // the cloud, whose segments would otherwise run through missing matrices.
  for (; k < c; ++k) {
    // The list's entries begin two bytes in and are signed; a part number of 0 or below ends it
    // early.
    const int16_t p = static_cast<int16_t>(guest::Read16(parts + 2 + 2 * k));
    if (p <= 0) break;
    guest::Write32(Table(cloud, kPartMatrices, static_cast<int32_t>(k)),
                   guest::Call(ctx, sub_0009DA70,
                               {guest::Read32(owner + actors::kActorPartMap), model,
                                static_cast<uint32_t>(p)}));
    // The radius is looked up by part number, not by place in the chain, and scaled for the
    // owner's character.
    Fstp(Table(cloud, kPartRadii, static_cast<int32_t>(k)),
         scale * Fld(ctx, kPartRadiusTable + 4 * static_cast<uint32_t>(p)));
  }
  if (k < c) {
    ob::Refuse("strand cloud", "part list shorter than its chain");
    guest::Write32(cloud + kState, ob::kDestroy);
    return false;
  }
  return true;
}

Real StrandSpeed(X86Context& ctx, uint32_t cloud) {
  const Real speed = Fld(ctx, cloud + kSpeed);
  return Lerp(ctx, speed * Fld(ctx, ob::kHalf), speed);
}

// Brings a dead strand back to the chain's start with one sample. Older samples stay in memory but
// fall outside the count in use.
void Restart(X86Context& ctx, uint32_t cloud, uint32_t s) {
  W16(s + kAlive, 1);
  W16(s + kStrandState, 0);
  guest::WriteF32(s + kDistance, 0.0f);
  guest::Write32(s + kSegment, 0);
  guest::WriteF32(s + kCarry, 0.0f);
  guest::WriteF32(s + kAlpha, 1.0f);
  W16(s + kSamplesInUse, 1);
  W16(s + kNewest, 0);
  guest::Write16(SampleSegment(s, 0), 0);
  guest::WriteF32(Sample(s, kSampleDistances, 0), 0.0f);
  guest::WriteF32(Sample(s, kSampleRadii, 0), 0.0f);
  Fstp(Sample(s, kSampleAngles, 0), StartAngle(ctx));
  Fstp(s + kStrandSpeed, StrandSpeed(ctx, cloud));
}

// Appends the sample `o` further along the chain than the newest one; at the
// chain's end the sample stops there and `o` becomes `t`, ending the frame's
// samples.
void AppendSample(X86Context& ctx, uint32_t cloud, uint32_t s, Real& o, Real t) {
  const bool steady = guest::Read32(cloud + kFlags) & kSteady;
  const int32_t old = S16(s + kNewest);
  int32_t seg = S16(SampleSegment(s, old));
  // Measured from the start of the old sample's segment, so it may reach past that segment's end.
  const Real h = Fld(ctx, Sample(s, kSampleDistances, old)) + o;
  Real distance = h;
  Real g = Length(ctx, cloud, seg);
  if (h > g) {
    // Walks on until the segments passed cover h. With lengths 5, 4 and 6, an old distance of 3
    // and o = 8, h is 11: 5 and 9 fall short, 15 covers it, so the sample lies 11 - 9 = 2 into
    // segment 2.
    for (;;) {
      if (seg >= LastSegment(cloud)) {
        seg = LastSegment(cloud);
        distance = Length(ctx, cloud, seg);
        // The caller subtracts o from t after this call, so it is left with 0 and its loop stops.
        o = t;
        break;
      }
      ++seg;
      const Real further = g + Length(ctx, cloud, seg);
      if (further >= h) {
        distance = h - g;
        break;
      }
      g = further;
    }
  }
  const int32_t cap = S16(s + kSampleCapacity);
  if (S16(s + kSamplesInUse) != cap) W16(s + kSamplesInUse, S16(s + kSamplesInUse) + 1);
  // The samples form a ring: with capacity 10, index 9 is followed by 0. Once the count in use
  // reaches the capacity, a new sample overwrites the oldest.
  const int32_t newest = (old + 1) % cap;
  W16(s + kNewest, newest);
  guest::Write16(SampleSegment(s, newest), static_cast<uint16_t>(seg));
  Fstp(Sample(s, kSampleDistances, newest), distance);

  const Real length = Length(ctx, cloud, seg);
  const Real r0 = Fld(ctx, Table(cloud, kPartRadii, seg));
  Real radius = r0;
  // Dividing by a tiny length would blow the radius up, so such a sample gets a fixed distance and
  // keeps the first part's radius.
  if (length < Fld(ctx, kShortSegment)) {
    guest::WriteF32(Sample(s, kSampleDistances, newest), kShortSegmentDistance);
  } else {
    // Blends the radii of the segment's two parts: 2 and 4 over a length of 10 give 3 at distance
    // 5. Part seg + 1 exists because seg stops at the last segment.
    radius = r0 + (Fld(ctx, Table(cloud, kPartRadii, seg + 1)) - r0) *
                      Fld(ctx, Sample(s, kSampleDistances, newest)) / length;
  }
  const Real old_angle = Fld(ctx, Sample(s, kSampleAngles, old));
  if (steady) {
    Fstp(Sample(s, kSampleRadii, newest), radius);
    const Real q1 = Fld(ctx, kSpiralQ1), q2 = Fld(ctx, kSpiralQ2);
    // A steady cloud turns without random draws, by an amount set by spacing and radius. At the
    // chain's end o is already t here.
    Fstp(Sample(s, kSampleAngles, newest), old_angle + (q2 / o + q2) * (q1 / radius + q1));
  } else {
    const Real jitter = Fld(ctx, cloud + kJitter);
    // The offset is lopsided: with kHalf as one half, a jitter of 2 moves the radius by between -1
    // and 2.
    Fstp(Sample(s, kSampleRadii, newest),
         radius + Lerp(ctx, -(jitter * Fld(ctx, ob::kHalf)), jitter));
    // Uses the jittered radius as stored, so a sample closer to the chain may turn further, either
    // way.
    const Real k =
        Fld(ctx, kJitterConstant) / Fld(ctx, Sample(s, kSampleRadii, newest)) + Fld(ctx, ob::kUnit);
    Fstp(Sample(s, kSampleAngles, newest), old_angle + Lerp(ctx, -k, k));
  }
}

void Travel(X86Context& ctx, uint32_t cloud, uint32_t s) {
  const bool steady = guest::Read32(cloud + kFlags) & kSteady;
  int32_t k = static_cast<int32_t>(guest::Read32(s + kSegment));
  const Real zero = Fld(ctx, maths::kZero);
  Real distance = Fld(ctx, s + kDistance);
  Real rest = Length(ctx, cloud, k) - distance;
  // The segment may have shrunk below the strand's distance since the last frame; without the
  // clamp the walk would gain length from a negative rest.
  if (!(rest > zero)) rest = zero;
  const Real speed = Fld(ctx, s + kStrandSpeed);
  const Real full = steady ? speed : Lerp(ctx, speed * Fld(ctx, ob::kHalf), speed);
  Real step = full;
  if (step > rest) {
    // With lengths 5 and 4, a strand at 3 that steps 4 uses up the 2 left, enters segment 1 with
    // step 2 and ends at distance 2.
    do {
      if (k >= LastSegment(cloud)) {
        W16(s + kStrandState, kArrived);
        distance = Length(ctx, cloud, k);
        break;
      }
      step = step - rest;
      distance = zero;
      ++k;
      rest = Length(ctx, cloud, k);
    } while (!(rest >= step));  // a length that is not a number walks on to the end
  }
  guest::Write32(s + kSegment, static_cast<uint32_t>(k));
  // On arrival the distance already stands at the chain's end, so the unused step must not be
  // added.
  if (S16(s + kStrandState) == kTravelling) distance = distance + step;
  Fstp(s + kDistance, distance);

  // Counts the full step even when the chain's end cut the strand short; AppendSample stops the
  // samples there by itself.
  Real t = Fld(ctx, s + kCarry) + full;
  const Real spacing = Fld(ctx, cloud + kSpacing);
  Real o = steady ? spacing : Lerp(ctx, spacing * Fld(ctx, ob::kHalf), spacing);
  // With carry 1, a step of 6 and spacing 3, t runs 7, 4, 1: two samples, and 1 is carried over. A
  // t equal to the spacing waits for the next frame. Spacing must be above 0 for t to shrink.
  while (t > o) {
    AppendSample(ctx, cloud, s, o, t);
    t = t - o;
  }
  Fstp(s + kCarry, t);
}

void Fade(X86Context& ctx, uint32_t s) {
  const Real alpha = Fld(ctx, s + kAlpha) - Fld(ctx, s + kFadeStep);
  Fstp(s + kAlpha, alpha);
  // The strand dies below zero, not at it: from alpha 1 with a step of 0.25, the fourth fade
  // reaches 0 and the fifth ends it.
  if (Fld(ctx, s + kAlpha) < Fld(ctx, maths::kZero)) {
    W16(s + kStrandState, kDead);
    W16(s + kAlive, 0);
  }
}

// False when an unknown step took over the routine (it returns for it).
bool StepStrand(X86Context& ctx, uint32_t cloud, uint32_t s) {
  const int32_t state = S16(s + kStrandState);
  switch (ob::StateCase(kStrandStates, kStrandBytes, state)) {
    case kNew:
      // A new strand starts moving in this same frame instead of losing one to the change of
      // state.
      W16(s + kStrandState, kTravelling);
      Travel(ctx, cloud, s);
      break;
    case kTravel:
      Travel(ctx, cloud, s);
      break;
    case kArrive:
      W16(s + kStrandState, kFading);
      // Fixes the fade step once, on arrival, so that alpha runs down over kFadeFrames frames; the
      // first fade follows at once.
      Fstp(s + kFadeStep, Fld(ctx, s + kAlpha) / Real(ctx, S16(cloud + kFadeFrames)));
      Fade(ctx, s);
      break;
    case kFade:
      Fade(ctx, s);
      break;
    case kGone:
      W16(s + kAlive, 0);
      break;
    case kStill:
    case ob::kNotDispatched:
      break;
    default:
      // Hands control to the guest code for this state, so the caller must not perform a return of
      // its own as well.
      kStrandStates.Jump(ctx, guest::ByteTableEntry(kStrandBytes, static_cast<uint32_t>(state)));
      return false;
  }
  return true;
}

// Steps every living strand; returns how many there were.
int StepAlive(X86Context& ctx, uint32_t cloud) {
  int alive = 0;
  ForEachStrand(cloud, [&](uint32_t s) {
    if (S16(s + kAlive) == 0) return;
    // Counted before the step, so a strand that dies in this frame still counts and the cloud sees
    // zero a frame later.
    ++alive;
    guest::Call(ctx, sub_000A8EF0, {}, {.eax = cloud, .ebx = s});
  });
  return alive;
}

void Run(X86Context& ctx, uint32_t cloud) {
  ClearLengths(cloud);
  const bool stream = guest::Read32(cloud + kFlags) & kStreamMode;
  if (stream) {
    const int16_t counter = static_cast<int16_t>(S16(cloud + kStreamCounter) + 1);
    W16(cloud + kStreamCounter, counter);
    // Strictly above the period: with period 3 a strand is due on the fourth frame. If none is
    // dead, the counter is not reset, and the restart follows once one is free.
    if (counter > S16(cloud + kPeriod)) {
      uint32_t dead = 0;
      ForEachStrand(cloud, [&](uint32_t s) {
        if (dead == 0 && S16(s + kAlive) == 0) dead = s;
      });
      if (dead != 0) {
        W16(cloud + kStreamCounter, 0);
        Restart(ctx, cloud, dead);
      }
    }
  }
  const int alive = StepAlive(ctx, cloud);
  if (stream) {
    const uint32_t frames = guest::Read32(cloud + kStreamFrames);
    // A frame count of 0 at this point means no limit. A count of 1 drops to 0 here and moves the
    // cloud to state 2, where living strands finish and no more are restarted.
    if (frames != 0) {
      guest::Write32(cloud + kStreamFrames, frames - 1);
      if (frames - 1 == 0) guest::Write32(cloud + kState, 2);
    }
  } else if (alive == 0) {
    guest::Write32(cloud + kState, kFading);
  }
}

void Handler(X86Context& ctx) {
  const uint32_t cloud = guest::Arg(ctx, 0), message = guest::Arg(ctx, 1);
  ctx.eax = 0;
  if (message != 0) {
    if (ob::EndsOnMessage(ctx, cloud, message, true)) {
      ctx.eax = 1;
    } else if ((message & ob::kEventMessage) &&
               guest::Read32(effects::kEventTarget) == guest::Read32(cloud + kEventTarget) &&
               guest::Read32(effects::kEventCode) == guest::Read32(cloud + kDrainEvent)) {
      guest::Write32(cloud + kState, 2);
      guest::Call(ctx, sub_0007BEF0);
      ctx.eax = 1;
    }
    return guest::Return(ctx);
  }
  const uint32_t state = guest::Read32(cloud + kState);
  // These states use the part matrices, so they hold still while paused and end when the owner's
  // model is no longer the one recorded at setup.
  if (state == 1 || state == 2 || state == static_cast<uint32_t>(kFading)) {
    if (ob::Paused()) return guest::Return(ctx);
    if (!(guest::Read32(cloud + kFlags) & ob::kNoOwnerCheck) &&
        ob::OwnerModelChanged(guest::Read32(cloud + kOwner), guest::Read32(cloud + kModel)))
      guest::Write32(cloud + kState, kFading);
  }
  // Read again because the check above may have changed it, so the ending begins in this same
  // call.
  const uint32_t now = guest::Read32(cloud + kState);
  if (now > static_cast<uint32_t>(ob::kDestroy)) return guest::Return(ctx);
  switch (ob::StateCase(kStates, kStateBytes, static_cast<int32_t>(now))) {
    case kStart:
      // On failure Setup has already set the destroy state; leaving here keeps it from being
      // overwritten with the running state.
      if (!guest::Call(ctx, sub_000A84A0, {cloud})) break;
      ForEachStrand(cloud, [&](uint32_t s) {
        // In stream mode strands begin dead, and Run brings them in one at a time. Otherwise they
        // set off together.
        if (guest::Read32(cloud + kFlags) & kStreamMode) W16(s + kAlive, 0);
        Fstp(s + kStrandSpeed, StrandSpeed(ctx, cloud));
      });
      guest::Write32(cloud + kState, 1);
      break;
    case kRun:
      Run(ctx, cloud);
      break;
    case kDrain:
      ClearLengths(cloud);
      // Draining steps the strands without restarting them; the entry is destroyed in the first
      // frame that finds none alive.
      if (StepAlive(ctx, cloud) != 0) break;
      guest::Write32(cloud + kState, kFading);
      guest::Write32(cloud + kState, ob::kDestroy);
      DestroyEntry(ctx, cloud);
      break;
    case kEnding:
      guest::Write32(cloud + kState, ob::kDestroy);
      DestroyEntry(ctx, cloud);
      break;
    case kEnd:
      DestroyEntry(ctx, cloud);
      break;
    case kIdle:
    case ob::kNotDispatched:
      break;
    default:
      return kStates.Jump(ctx, guest::ByteTableEntry(kStateBytes, now));
  }
  // Guest calls made during the frame may have changed eax, so the answer for message 0 is set
  // again.
  ctx.eax = 0;
  guest::Return(ctx);
}

// The task goes last, since the strand list and the block pointer are read from the cloud. A cloud
// that got no block skips the free.
void Release(X86Context& ctx, uint32_t cloud) {
  ForEachStrand(cloud, [&](uint32_t s) { script::objscript::Give(kStrandPool, s); });
  const uint32_t block = guest::Read32(cloud + kBlock);
  if (block != 0) guest::Call(ctx, sub_00079FA0, {heap::kGameHeap, block});
  guest::Call(ctx, sub_0007C010, {cloud});
}

}  // namespace

}  // namespace game::effects::strand_cloud

using namespace game::effects::strand_cloud;

// (cloud, message) -> 1 when a message was taken.
GUEST_FUNCTION(000AA9C0) {
  Handler(ctx);
}

// (cloud) -> 1 when set up; 0 when the cloud had to end.
GUEST_FUNCTION(000A84A0) {
  ctx.eax = Setup(ctx, guest::Arg(ctx, 0)) ? 1 : 0;
  guest::Return(ctx);
}

// eax = cloud, ebx = strand: the strand's frame.
GUEST_FUNCTION(000A8EF0) {
  // When StepStrand jumped elsewhere, that code does the returning; a second return here would
  // upset the guest stack.
  if (StepStrand(ctx, ctx.eax, ctx.ebx)) guest::Return(ctx);
}

// edi = cloud, esi = k -> x87 the length of segment k.
GUEST_FUNCTION(000A8E30) {
  // The length is left on top of the x87 stack, where the caller takes it as a float result.
  x87::Push(ctx, SegmentLength(ctx, ctx.edi, static_cast<int32_t>(ctx.esi)).value());
  guest::Return(ctx);
}

// (cloud): its strands back to their pool, its block freed, its task deleted.
GUEST_FUNCTION(000AA220) {
  Release(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}
