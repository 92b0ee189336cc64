// Key evaluation of one sub-channel at a motion time: the key interval is
// found from the interval cached by the last evaluation, searching forwards or
// backwards; exact key times and the ends take keys as they are, times between
// keys go through the curve's interpolation function, and a blend-in mixes
// from the sub-channel's start value towards the motion's value at the end of
// the blend-in window.
#include "game/maths/guest_floats.h"
#include "game/model/motion/motion.h"
#include "runtime/cpu/guest_call.h"

using namespace game::motion;
using maths::Fld;
using maths::Fstp;
using x87::Real;

namespace {

// A key's first eight bytes are four u16: the upper halves of four floats.
void Expand(uint32_t key, uint32_t out) {
  for (uint32_t w = 0; w < 4; ++w)
    guest::Write32(out + 4 * w, uint32_t{guest::Read16(key + 2 * w)} << 16);
}

struct Keys {
  uint32_t curve, times, values, key_size;
  int32_t count;
  Real Time(const X86Context& ctx, int32_t i) const {
    return Fld(ctx, times + 4 * static_cast<uint32_t>(i));
  }
  uint32_t Key(int32_t i) const { return values + key_size * static_cast<uint32_t>(i); }
};

Keys KeysOf(uint32_t s) {
  const uint32_t k = Word(s + kSubCurve);
  return {k, Word(k + kCurveTimes), Word(k + kCurveValues), Word(s + kSubKeySize),
          Half(k + kCurveKeyCount)};
}

void Interpolate(X86Context& ctx, uint32_t s, uint32_t out, const Keys& keys, float t, int32_t i) {
  guest::CallAddress(ctx, Word(s + kSubFunction),
                     {out, keys.curve, guest::F(t), static_cast<uint32_t>(i)});
}

// One step of the interval search at interval i: the value of time t into
// `out` when t lies in it. `before` tells the backward search's third test.
bool TryInterval(X86Context& ctx, uint32_t s, uint32_t out, const Keys& keys, float t, int32_t i,
                 bool backward) {
  const Real ti = keys.Time(ctx, i), tn = keys.Time(ctx, i + 1), x(ctx, t);
  if (ti == x) {
    Expand(keys.Key(i), out);
  } else if (x == tn) {
    Expand(keys.Key(i + 1), out);
  } else if (backward ? ti < x : x < tn) {
    Interpolate(ctx, s, out, keys, t, i);
  } else {
    return false;
  }
  return true;
}

// D = from + (to - from) w, word by word.
void Mix(uint32_t d, uint32_t from, uint32_t to, Real w, const X86Context& ctx) {
  for (uint32_t k = 0; k < 16; k += 4) {
    const Real a = Fld(ctx, from + k);
    Fstp(d + k, a + (Fld(ctx, to + k) - a) * w);
  }
}

void Evaluate(X86Context& ctx, uint32_t s, float t, float blend_end, float blend_start) {
  const Keys keys = KeysOf(s);
  const uint32_t d = Word(s + kSubDestination);
  const uint32_t value = s + kSubValue;
  const int32_t last = keys.count - 1;
  const Real x(ctx, t), l(ctx, blend_end);
  if (Word(s + kSubFlags) & kSubBlendIn) {
    if (l == Fld(ctx, kZero)) {
      ClearFlags(s + kSubFlags, kSubBlendIn);
      CopyQuad(value, d);
    } else {
      ctx.esp -= 16;
      const uint32_t v = ctx.esp;
      CopyQuad(v, value);
      if (l >= keys.Time(ctx, last)) {
        Expand(keys.Key(last), v);
      } else if (l > keys.Time(ctx, 0)) {
        for (int32_t i = 0; i < last; ++i) {
          if (TryInterval(ctx, s, v, keys, blend_end, i, false)) break;
        }
      } else {
        Expand(keys.Key(0), v);
      }
      const Real t0(ctx, blend_start);
      Mix(d, value, v, (x - t0) / (l - t0), ctx);
      ctx.esp += 16;
      return;
    }
  }
  if (x >= keys.Time(ctx, last) || !(x > keys.Time(ctx, 0))) {
    Expand(keys.Key(x >= keys.Time(ctx, last) ? last : 0), d);
    CopyQuad(value, d);
    return;
  }
  const int32_t cached = Signed(s + kSubCache);
  if (x >= keys.Time(ctx, cached)) {
    for (int32_t i = cached; i < last; ++i) {
      if (TryInterval(ctx, s, value, keys, t, i, false)) {
        guest::Write32(s + kSubCache, static_cast<uint32_t>(i));
        break;
      }
    }
  } else {
    for (int32_t i = cached - 1; i >= 0; --i) {
      if (TryInterval(ctx, s, value, keys, t, i, true)) {
        guest::Write32(s + kSubCache, static_cast<uint32_t>(i));
        break;
      }
    }
  }
  guest::WriteF32(s + kSubLastTime, t);
  CopyQuad(d, value);
}

}  // namespace

// esi = the sub-channel; stack (t, L, t0), removed by the caller.
GUEST_FUNCTION(00073850) {
  Evaluate(ctx, ctx.esi, guest::ArgF32(ctx, 0), guest::ArgF32(ctx, 1), guest::ArgF32(ctx, 2));
  guest::Return(ctx);
}

GUEST_FUNCTION(000736F0) {
  const uint32_t out = guest::Arg(ctx, 0);
  const uint32_t curve = guest::Arg(ctx, 1);
  const Real t(ctx, guest::ArgF32(ctx, 2));
  const uint32_t i = guest::Arg(ctx, 3);
  const uint32_t times = Word(curve + kCurveTimes) + 4 * i;
  const uint32_t a = Word(curve + kCurveValues) + kShortKeySize * i;
  const Real ti = Fld(ctx, times);
  const Real d = Fld(ctx, times + 4) - ti;
  if (d <= Fld(ctx, kShortestInterval)) {
    Expand(a + kShortKeySize, out);
  } else {
    const Real w = (t - ti) / d;
    ctx.esp -= 32;
    Expand(a, ctx.esp);
    Expand(a + kShortKeySize, ctx.esp + 16);
    Mix(out, ctx.esp, ctx.esp + 16, w, ctx);
    ctx.esp += 32;
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00072EF0) {
  Expand(ctx.eax, ctx.ecx);
  guest::Return(ctx);
}

// ecx = the sub-channel, edx = its number; stack (t, L, t0).
GUEST_FUNCTION(00073B00) {
  const uint32_t s = ctx.ecx;
  const uint32_t pose = kPose + 16 * ctx.edx;
  const uint32_t d = Word(s + kSubDestination);
  const Real t(ctx, guest::ArgF32(ctx, 0)), l(ctx, guest::ArgF32(ctx, 1)),
      t0(ctx, guest::ArgF32(ctx, 2));
  if (!(l == Fld(ctx, kZero)) && t < l) {
    for (uint32_t k = 0; k < 16; k += 4) {
      const Real a = Fld(ctx, s + kSubValue + k);
      Fstp(d + k, a + (Fld(ctx, pose + k) - a) * (t - t0) / (l - t0));
    }
  } else {
    CopyQuad(d, pose);
    CopyQuad(s + kSubValue, pose);
    ClearFlags(s + kSubFlags, kSubBlendIn);
  }
  guest::Return(ctx);
}
