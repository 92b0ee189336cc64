// Copying one track's playing state onto a track of another player (of an
// instance of the same model): time, blend window and motion, the curve
// bindings and the sub-channels' values, so both play on in step.
#include "game/model/motion/motion.h"
#include "runtime/cpu/guest_call.h"

using namespace game::motion;
namespace model = game::model;

namespace {

constexpr uint32_t kCopiedTrackWords[] = {kTrackFlags,   kTrackTime,     kTrackBlendStart,
                                          kTrackStep,    kTrackBlendEnd, kTrackMotion,
                                          kTrackMotionId};
constexpr uint32_t kComponents[kSubCount] = {kCurvePosition, kCurveScale, kCurveDirection};
constexpr uint32_t kDestinations[kSubCount] = {model::kModelNodePosition, model::kModelNodeScale,
                                               model::kModelNodeDirection};

// The curves of dst's motion, from curve `from` on, bound on dst as they are
// on src. Curves that name no format or no component cannot be played and
// are left out, as the binding leaves them out.
void CopyCurves(uint32_t dst, uint32_t src, int32_t from) {
  const uint32_t motion = Word(dst + kTrackMotion);
  const uint32_t table = RemapTable(dst);
  const int32_t n = Signed(dst + kTrackChannelCount);
  const int32_t count = Half(motion + kRecordCurveCount);
  for (int32_t k = from < 0 ? 0 : from; k < count; ++k) {
    const uint32_t curve = Curve(motion, k);
    const uint32_t rf = Word(curve + kCurveFlags);
    const bool short_keys = (rf & kCurveShortKeys) != 0;
    if ((!short_keys && (rf & kCurveLongKeys) == 0) ||
        (rf & (kCurvePosition | kCurveScale | kCurveDirection)) == 0 ||
        Half(curve + kCurveKeyCount) <= 0) {
      continue;
    }
    const int32_t c = Remapped(table, Half(curve + kCurveChannel));
    if (c < 0 || c >= n) continue;
    const uint32_t cd = Channel(dst, c), cs = Channel(src, c);
    const uint32_t node = NodeOf(dst, c);
    if (!InGroup(dst, cd) || Word(node + model::kModelNodeScene) == 0) continue;
    guest::Write32(cd + kChannelNode, node);
    uint32_t last = 0;
    for (uint32_t j = 0; j < kSubCount; ++j) {
      if ((rf & kComponents[j]) == 0) continue;
      const uint32_t s = SubChannel(cd, j);
      guest::Write32(s + kSubFunction, short_keys ? kShortKeyInterpolation : kLongKeyInterpolation);
      guest::Write32(s + kSubKeySize, short_keys ? kShortKeySize : kLongKeySize);
      last = j;
    }
    const uint32_t sd = SubChannel(cd, last), ss = SubChannel(cs, last);
    guest::Write32(sd + kSubCurve, curve);
    for (uint32_t f : {kSubFlags, kSubCache, kSubLastTime}) guest::Write32(sd + f, Word(ss + f));
    CopyQuad(sd + kSubValue, ss + kSubValue);
    guest::Write32(sd + kSubDestination, node + kDestinations[last]);
    const uint32_t bit = Word(cs + kChannelFlags) & kCopiedBit;
    guest::Write32(cd + kChannelFlags, (Word(cd + kChannelFlags) & ~kCopiedBit) | bit);
  }
}

uint32_t CopyTrack(uint32_t dst, uint32_t src, int32_t values) {
  for (uint32_t f : kCopiedTrackWords) guest::Write32(dst + f, Word(src + f));
  if (Word(src + kTrackMotion) == 0) return 0;
  const int32_t n = Signed(dst + kTrackChannelCount);
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t cd = Channel(dst, i), cs = Channel(src, i);
    if (!InGroup(dst, cd) || Word(cd + kChannelNode) == 0) continue;
    for (uint32_t j = 0; j < kSubCount; ++j) {
      const uint32_t sd = SubChannel(cd, j);
      if (i < values) CopyQuad(sd + kSubValue, SubChannel(cs, j) + kSubValue);
      for (uint32_t f :
           {kSubFlags, kSubCache, kSubLastTime, kSubCurve, kSubFunction, kSubKeySize}) {
        guest::Write32(sd + f, 0);
      }
    }
  }
  CopyCurves(dst, src, 0);
  return 1;
}

}  // namespace

GUEST_FUNCTION(00073E20) {
  ctx.eax =
      CopyTrack(guest::Arg(ctx, 0), guest::Arg(ctx, 1), static_cast<int32_t>(guest::Arg(ctx, 2)));
  guest::Return(ctx);
}

// Entered inside the curve loop of the track copy, with the routine's own
// arguments (dst, src, n) in place: ebx = the curve to go on with.
GUEST_FUNCTION(00073FC9) {
  CopyCurves(guest::Arg(ctx, 0), guest::Arg(ctx, 1), static_cast<int32_t>(ctx.ebx));
  ctx.eax = 1;
  guest::Return(ctx);
}

GUEST_FUNCTION(000741A0) {
  const uint32_t dst = guest::Arg(ctx, 0), src = guest::Arg(ctx, 1);
  const int32_t count = static_cast<int32_t>(guest::Arg(ctx, 2));
  const uint32_t n = guest::Arg(ctx, 4);
  for (int32_t k = 0; k < count; ++k) {
    const uint32_t step = kTrackSize * static_cast<uint32_t>(k);
    guest::Call(ctx, sub_00073E20, {dst + step, src + step, n});
  }
  guest::Return(ctx);
}
