// ValueTrack chains: built from templates, restarted, advanced through the
// step table of the image, finished and freed. A track decodes its stream in
// place as its time passes and never allocates while it runs.
#include "game/maths/guest_floats.h"
#include "game/pools/fixed_pool.h"
#include "game/scene/value_track_steps.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"
#include "runtime/hle/crt/float_to_int.h"

using namespace game::scene::values;
using maths::Fld;
using maths::Fstp;
using maths::Real;

namespace {

// Plays chains of timed tracks held in guest memory. A chain is copied from templates into pool
// records, armed by a restart, then moved on by a time delta: the advance adds the delta to a
// track's time and runs steps from the table until one of them waits, finishes or stops. The step
// kept in the track's state carries it from one advance to the next, and step 0 makes it inert. A
// freshly built track therefore needs a restart, or a step set from outside, before an advance has
// any effect.
constexpr uint32_t kLastStep = 6;

// Recurses along the template's next link, so the tracks come out in template order. A null
// template ends the chain, and so does a pool that returns 0: tracks already taken stay linked and
// the caller gets a shorter chain, or 0 if the first request failed.
uint32_t Build(X86Context& ctx, uint32_t tpl) {
  if (tpl == 0) return 0;
  const uint32_t track = guest::Call(ctx, sub_0001C460, {kTrackPool});
  if (track == 0) return 0;
  guest::Fill(track, 0, kTrackSize);
  guest::Write32(track + kNext, Build(ctx, guest::Read32(tpl + kTplNext)));
  const int32_t offset = crt::TruncateToSigned(ctx, guest::ReadF32(tpl + kTplOffset));
  // The offset is cut to a whole number and kept in 16 bits. RestartTracks reads it back as
  // signed, so -2.7 becomes -2, is stored as 0xFFFE and returns as -2.
  guest::Write16(track + kTimeOffset, static_cast<uint16_t>(offset));
  guest::Write8(track + kChannel, guest::Read8(tpl + kTplChannel));
  guest::Write8(track + kValueFormat, guest::Read8(tpl + kTplValueFormat));
  guest::Write8(track + kTangentFormat, guest::Read8(tpl + kTplTangentFormat));
  guest::Write32(track + kStream, guest::Read32(tpl + kTplStream));
  guest::Write32(track + kLength, guest::Read32(tpl + kTplLength));
  return track;
}

// The rest of the chain goes back to the pool before the track itself.
void Free(X86Context& ctx, uint32_t track) {
  if (track == 0) return;
  // The link has to be read before the record goes back to the pool, since its contents cannot be
  // relied on afterwards.
  Free(ctx, guest::Read32(track + kNext));
  guest::Call(ctx, sub_0001C500, {kTrackPool, track});
}

// The steps call the key, segment-length, pending-mode and emit routines
// through their entries, with the registers each takes, as the game's step
// bodies do.
void EmitThroughEntry(X86Context& ctx, uint32_t track, uint32_t callback, uint32_t context) {
  guest::Call(ctx, sub_00015D40, {context}, {.esi = track, .edi = callback});
}

// Runs a single track and ignores its link. The local s picks the case to run now, while the step
// in the state tells the next advance where to resume, so a case that moves on by itself sets
// both.
void Advance(X86Context& ctx, uint32_t track, uint32_t context, uint32_t callback, float delta) {
  if (track == 0 || (State(track) & kStepMask) == 0) return;
  Fstp(track + kTime, Fld(ctx, track + kTime) + Real(ctx, delta));
  // The new time is already stored here, so a track with a negative offset builds up time over
  // several advances before any step runs.
  if (Fld(ctx, track + kTime) < Real(ctx, guest::ReadF64(kTimeThreshold))) return;
  // The length of a segment completed in this advance, given back to the
  // time of the final emit.
  Real completed(ctx, 0.0);
  uint32_t s = State(track) & kStepMask;
  while (s <= kLastStep) {
    switch (kSteps.Case(s)) {
      case kNextKey:
        s = guest::Call(ctx, sub_00015C80, {}, {.eax = track});
        break;
      case kNextSegment:
        if (State(track) & kModeApplied) EmitThroughEntry(ctx, track, callback, context);
        s = guest::Call(ctx, sub_00015A80, {}, {.esi = track});
        break;
      case kTimeCheck: {
        const Real frames(ctx, guest::Read16(track + kFrames));
        const Real time = Fld(ctx, track + kTime);
        // Reaching the frame count exactly completes the segment. With 10 frames, a time of 9.5
        // emits and waits, while 12.5 completes it and carries 2.5 into the next one.
        if (!(frames <= time)) {
          EmitThroughEntry(ctx, track, callback, context);
          SetStep(track, kRunning);
          return;
        }
        // Holds just the latest completed segment. Lengths of 10 and then 4 from a time of 15.5
        // leave 1.5 with 4 here, so the final emit sees 5.5.
        completed = frames;
        Fstp(track + kTime, time - frames);
        SetStep(track, kFirstKey);
        s = kFirstKey;
        break;
      }
      case kToLaterKey:
        SetStep(track, kLaterKey);
        s = kLaterKey;
        break;
      case kFinalEmit:
        Fstp(track + kTime, Fld(ctx, track + kTime) + completed);
        guest::Call(ctx, sub_00015C00, {}, {.eax = track});
        EmitThroughEntry(ctx, track, callback, context);
        return;
      case kStop:
        return;
      default:
        // An entry that matches no known case takes over the rest of the advance with the same
        // four arguments; the loop does not resume after it.
        guest::CallAddress(ctx, kSteps.Entry(s), {track, context, callback, guest::F(delta)});
        return;
    }
  }
}

void AdvanceFromGuest(X86Context& ctx, bool chain) {
  const uint32_t context = guest::Arg(ctx, 1), callback = guest::Arg(ctx, 2);
  const float delta = guest::ArgF32(ctx, 3);
  if (chain) {
    AdvanceTracks(ctx, guest::Arg(ctx, 0), context, callback, delta);
  } else {
    Advance(ctx, guest::Arg(ctx, 0), context, callback, delta);
  }
  guest::Return(ctx);
}

}  // namespace

namespace game::scene::values {

void RestartTracks(X86Context& ctx, uint32_t track, float t) {
  for (; track != 0; track = guest::Read32(track + kNext)) {
    guest::Write32(track + kCursor, guest::Read32(track + kStream));
    // The mask keeps bits 4, 5 and 7 of the old state; the step and the other flags come from the
    // restart value.
    SetState(track, static_cast<uint8_t>((State(track) & 0xB0) | kRestartedState));
    guest::Write8(track + kCommand, 0);
    guest::Write8(track + kMode, 0);
    guest::Write16(track + kRepetitions, 0);
    guest::Write16(track + kFrames, 0);
    const int16_t offset = static_cast<int16_t>(guest::Read16(track + kTimeOffset));
    Fstp(track + kTime, Real(ctx, offset) + Real(ctx, t));
    guest::Fill(track + kStart, 0, 16);
  }
}

// Each track through the one-track advance, by name.
void AdvanceTracks(X86Context& ctx, uint32_t track, uint32_t context, uint32_t callback,
                   float delta) {
  for (; track != 0; track = guest::Read32(track + kNext)) {
    guest::Call(ctx, sub_00015E70, {track, context, callback, guest::F(delta)});
  }
}

// A track at the end of its stream gets one last advance, which must come before its step is
// cleared because Advance ignores step 0. The other tracks are stopped without an emit.
void FinishTracks(X86Context& ctx, uint32_t track, uint32_t context, uint32_t callback,
                  float delta) {
  for (; track != 0; track = guest::Read32(track + kNext)) {
    if (guest::Read8(track + kMode) == kEndOfStream) {
      guest::Call(ctx, sub_00015E70, {track, context, callback, guest::F(delta)});
    }
    SetStep(track, 0);
  }
}

}  // namespace game::scene::values

GUEST_FUNCTION(00015840) {
  ctx.eax = guest::Call(ctx, sub_0001C520, {kTrackPool, kTrackSize, 4});
  guest::Return(ctx);
}

GUEST_FUNCTION(00015830) {
  ctx.eax = kTrackPool;
  guest::Return(ctx);
}

GUEST_FUNCTION(00016030) {
  ctx.eax = Build(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(00016000) {
  Free(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(00015880) {
  RestartTracks(ctx, guest::Arg(ctx, 0), guest::ArgF32(ctx, 1));
  guest::Return(ctx);
}

GUEST_FUNCTION(00015F90) {
  AdvanceFromGuest(ctx, true);
}
GUEST_FUNCTION(00015F8E) {
  AdvanceFromGuest(ctx, true);
}

GUEST_FUNCTION(00015FC0) {
  FinishTracks(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2),
               guest::ArgF32(ctx, 3));
  guest::Return(ctx);
}

GUEST_FUNCTION(00015E70) {
  AdvanceFromGuest(ctx, false);
}

GUEST_FUNCTION(00015860) {
  const uint32_t track = guest::Arg(ctx, 0);
  SetStep(track, guest::Arg(ctx, 1));
  guest::Return(ctx);
}
