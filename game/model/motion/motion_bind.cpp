// Binding a track's current motion: each curve takes the sub-channel of the
// channel it drives, and a sub-channel starting a blend-in takes its node's
// present value, converted from the node's scaled and mirrored pose into the
// motion's own space (the per-frame update converts back).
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

constexpr uint32_t kDestinations[kSubCount] = {model::kModelNodePosition, model::kModelNodeScale,
                                               model::kModelNodeDirection};

void StartPosition(X86Context& ctx, uint32_t v, uint32_t ch, bool mirrored) {
  const uint32_t cf = Word(ch + kChannelFlags);
  if (mirrored) NegateFirst(v, cf, kNegatePosX);
  const Real a = Fld(ctx, ch + kChannelFactorA), b = Fld(ctx, ch + kChannelFactorB);
  if ((cf & kScaleZ) && Fld(ctx, v + 8) > Fld(ctx, kZero)) Fstp(v + 8, Fld(ctx, v + 8) / a);
  if (cf & kOffsetZ) Fstp(v + 8, Fld(ctx, v + 8) + b);
  if (cf & kScaleY) Fstp(v + 4, Fld(ctx, v + 4) / b);
  if (cf & kScaleX) Fstp(v, Fld(ctx, v) / b);
}

void StartDirection(X86Context& ctx, uint32_t v, uint32_t ch, bool mirrored) {
  const uint32_t cf = Word(ch + kChannelFlags);
  if (mirrored) {
    NegateFirst(v, cf, kNegateDirX);
    if (cf & kNegateRoll) Negate(v + 12);
  }
  if (cf & kScaleDirection) {
    const Real a = Fld(ctx, ch + kChannelFactorA);
    const Real t = Fld(ctx, kUnit) / a;
    guest::Call(ctx, sub_0003C4A0, {v, v, kNeutralDirection, guest::F(t.f32())});
    Fstp(v + 12, Fld(ctx, v + 12) / a);
  }
  guest::WriteF32(v + 12, QuantisedRoll(ctx, guest::ReadF32(v + 12)));
}

// The interpolation a curve's keys take, or none for a curve without a
// format bit.
struct Format {
  uint32_t function, key_size;
};
bool FormatOf(uint32_t flags, Format& out) {
  if (flags & kCurveShortKeys) {
    out = {kShortKeyInterpolation, kShortKeySize};
  } else if (flags & kCurveLongKeys) {
    out = {kLongKeyInterpolation, kLongKeySize};
  } else {
    return false;
  }
  return true;
}

// A curve that names no format, no component or no keys cannot drive
// anything and is left out.
void BindCurve(X86Context& ctx, uint32_t track, uint32_t curve, bool mirrored) {
  const uint32_t rf = Word(curve + kCurveFlags);
  Format format;
  if (!FormatOf(rf, format) || (rf & (kCurvePosition | kCurveScale | kCurveDirection)) == 0 ||
      Half(curve + kCurveKeyCount) <= 0) {
    return;
  }
  int32_t c = Half(curve + kCurveChannel);
  if (c < 0) return;
  c = Remapped(RemapTable(track), c);
  if (c < 0 || c >= Signed(track + kTrackChannelCount)) return;
  const uint32_t ch = Channel(track, c);
  if (!InGroup(track, ch)) return;
  const uint32_t node = NodeOf(track, c);
  if (Word(node + model::kModelNodeScene) == 0) return;
  guest::Write32(ch + kChannelNode, node);
  uint32_t s = 0;
  const uint32_t components[kSubCount] = {kCurvePosition, kCurveScale, kCurveDirection};
  for (uint32_t j = 0; j < kSubCount; ++j) {
    if ((rf & components[j]) == 0) continue;
    s = SubChannel(ch, j);
    guest::Write32(s + kSubFunction, format.function);
    guest::Write32(s + kSubKeySize, format.key_size);
  }
  const uint32_t h = Word(s + kSubFlags);
  guest::Write32(s + kSubCurve, curve);
  guest::Write32(s + kSubFlags, h & ~kSubWasDriven);
  const bool start = (h & kSubBlendIn) != 0;
  const uint32_t v = s + kSubValue;
  for (uint32_t j = 0; j < kSubCount; ++j) {
    if ((rf & components[j]) == 0) continue;
    const uint32_t dest = node + kDestinations[j];
    guest::Write32(s + kSubDestination, dest);
    if (!start) continue;
    CopyQuad(v, dest);
    if (j == kPositionSub) StartPosition(ctx, v, ch, mirrored);
    if (j == kDirectionSub) StartDirection(ctx, v, ch, mirrored);
  }
}

// Sub-channels that a curve drove before this binding and none drives now
// hold their node's present value.
void HoldUndriven(X86Context& ctx, uint32_t track) {
  const int32_t n = Signed(track + kTrackChannelCount);
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t ch = Channel(track, i);
    if (Word(ch + kChannelNode) == 0 || !InGroup(track, ch)) continue;
    const uint32_t node = NodeOf(track, i);
    for (uint32_t j = 0; j < kSubCount; ++j) {
      const uint32_t s = SubChannel(ch, j);
      if ((Word(s + kSubFlags) & kSubWasDriven) == 0) continue;
      ClearFlags(s + kSubFlags, kSubWasDriven);
      const uint32_t dest = node + kDestinations[j];
      guest::Write32(s + kSubDestination, dest);
      CopyQuad(s + kSubValue, dest);
      if (j == kDirectionSub) {
        guest::WriteF32(s + kSubValue + 12, QuantisedRoll(ctx, guest::ReadF32(s + kSubValue + 12)));
      }
    }
  }
}

}  // namespace

GUEST_FUNCTION(000741E0) {
  const uint32_t track = guest::Arg(ctx, 0);
  const uint32_t motion = Word(track + kTrackMotion);
  ctx.eax = 0;
  if (motion == 0) return guest::Return(ctx);
  const bool mirrored = (Word(track + kTrackFlags) & kMirrored) != 0;
  const int32_t count = Half(motion + kRecordCurveCount);
  for (int32_t k = 0; k < count; ++k) BindCurve(ctx, track, Curve(motion, k), mirrored);
  HoldUndriven(ctx, track);
  ctx.eax = 1;
  guest::Return(ctx);
}
