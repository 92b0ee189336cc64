// The per-frame update of one track: advance the motion time, wrap or hold
// at the ends, run the blend-in window, evaluate every driven sub-channel
// into its ModelNode and turn the motion-space value back into the node's
// mirrored and scaled pose (the inverse of the binding's start conversion).
#include "game/camera/camera.h"
#include "game/maths/guest_floats.h"
#include "game/model/motion/motion.h"
#include "runtime/cpu/guest_call.h"

using namespace game::motion;
using maths::Fld;
using maths::Fstp;
using x87::Real;
namespace model = game::model;

namespace {

// The node pose from the evaluated value, for a curve with flags rf.
void ToNodeSpace(X86Context& ctx, uint32_t track, uint32_t ch, uint32_t node, uint32_t rf) {
  const uint32_t cf = Word(ch + kChannelFlags);
  const bool mirrored = (Word(track + kTrackFlags) & kMirrored) != 0;
  const uint32_t pos = node + model::kModelNodePosition;
  const uint32_t dir = node + model::kModelNodeDirection;
  const uint32_t roll = node + model::kModelNodeRoll;
  const bool direction = (rf & kCurveDirection) != 0;
  const bool position = (rf & kCurvePosition) != 0;
  if (mirrored && position) NegateFirst(pos, cf, kNegatePosX);
  if (mirrored && direction) {
    NegateFirst(dir, cf, kNegateDirX);
    if (cf & kNegateRoll) Negate(roll);
  }
  const uint32_t a_word = ch + kChannelFactorA;
  if (direction && (cf & kScaleDirection)) {
    guest::Call(ctx, sub_0003C4A0, {dir, dir, kNeutralDirection, Word(a_word)});
    Fstp(roll, Fld(ctx, roll) * Fld(ctx, a_word));
  }
  if (position) {
    const Real a = Fld(ctx, a_word), b = Fld(ctx, ch + kChannelFactorB);
    if ((cf & kScaleZ) && Fld(ctx, pos + 8) > Fld(ctx, kZero)) Fstp(pos + 8, Fld(ctx, pos + 8) * a);
    if (cf & kOffsetZ) Fstp(pos + 8, Fld(ctx, pos + 8) - b);
    if (cf & kScaleY) Fstp(pos + 4, Fld(ctx, pos + 4) * b);
    if (cf & kScaleX) Fstp(pos, Fld(ctx, pos) * b);
  }
  if ((cf & kRootChannel) && direction) {
    guest::WriteF32(dir, 1.0f);
    guest::WriteF32(dir + 4, 0.0f);
    guest::WriteF32(dir + 8, 0.0f);
  }
}

// The channel loop from channel `from` on, then the end test; the result of
// the whole update.
uint32_t UpdateChannels(X86Context& ctx, uint32_t track, float blend_end, int32_t from) {
  const uint32_t t = Word(track + kTrackTime);
  const uint32_t t0 = Word(track + kTrackBlendStart);
  const uint32_t l = guest::F(blend_end);
  const int32_t n = Signed(track + kTrackChannelCount);
  for (int32_t i = from < 0 ? 0 : from; i < n; ++i) {
    const uint32_t ch = Channel(track, i);
    const uint32_t node = Word(ch + kChannelNode);
    if (node == 0 || (Word(node + model::kModelNodeFlags) & model::kNodeNoMotion) ||
        (Word(ch + kChannelFlags) & kNotUpdated) || !InGroup(track, ch)) {
      continue;
    }
    for (uint32_t j = 0; j < kSubCount; ++j) {
      const uint32_t s = SubChannel(ch, j);
      const uint32_t curve = Word(s + kSubCurve);
      if (curve != 0) {
        guest::Call(ctx, sub_00073850, {t, l, t0}, {.esi = s});
        ToNodeSpace(ctx, track, ch, node, Word(curve + kCurveFlags));
      } else if (Word(s + kSubFlags) & kSubBlendIn) {
        guest::Call(ctx, sub_00073B00, {t, l, t0}, {.ecx = s, .edx = j});
      } else {
        continue;
      }
      SetFlags(node + model::kModelNodeFlags, model::kNodeChanged);
    }
  }
  const uint32_t motion = Word(track + kTrackMotion);
  const Real next = Fld(ctx, track + kTrackTime) + Fld(ctx, track + kTrackStep);
  if (next <= Fld(ctx, kZero) || !(next < Fld(ctx, motion + kRecordLength))) {
    SetFlags(track + kTrackFlags, kEndReached);
  }
  return 1;
}

}  // namespace

GUEST_FUNCTION(000745C0) {
  const uint32_t track = guest::Arg(ctx, 0);
  const uint32_t motion = Word(track + kTrackMotion);
  ctx.eax = 0;
  if (motion == 0 || (Word(track + kTrackFlags) & kStopped)) return guest::Return(ctx);
  Fstp(track + kTrackTime, Fld(ctx, track + kTrackTime) + Fld(ctx, track + kTrackStep));
  const uint32_t f = Word(track + kTrackFlags);
  if (f & kEndReached) {
    guest::Write32(track + kTrackFlags, f & ~(kStopped | kEndReached));
    if (f & kLooping) {
      const Real length = Fld(ctx, motion + kRecordLength);
      Real t = Fld(ctx, track + kTrackTime);
      if (t < length && t <= Fld(ctx, kZero)) t = t + length;
      if (!(t < length)) t = t - length;
      Fstp(track + kTrackTime, t);
      SetFlags(track + kTrackFlags, kBlending);
      guest::Call(ctx, sub_000733F0, {track, 0});
      guest::Call(ctx, sub_000741E0, {track});
    }
  }
  float blend_end = 0.0f;
  if (Word(track + kTrackFlags) & kBlending) {
    if (Fld(ctx, track + kTrackTime) < Fld(ctx, track + kTrackBlendEnd)) {
      blend_end = guest::ReadF32(track + kTrackBlendEnd);
    } else {
      ClearFlags(track + kTrackFlags, kBlending);
    }
  }
  ClearFlags(track + kTrackFlags, kRestarted);
  ctx.eax = UpdateChannels(ctx, track, blend_end, 0);
  guest::Return(ctx);
}

// Entered inside the channel loop of the update, with the routine's own
// argument (the track) at [esp+4]: ebx = the channel to go on with, edx = the
// blend-in end time of this update (float bits).
GUEST_FUNCTION(000746DA) {
  ctx.eax = UpdateChannels(ctx, guest::Arg(ctx, 0), std::bit_cast<float>(ctx.edx),
                           static_cast<int32_t>(ctx.ebx));
  guest::Return(ctx);
}
