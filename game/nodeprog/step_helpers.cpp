// The timed steps of the node programs: a countdown yielding the reciprocal of
// the time left, an accumulate-and-test step, three- and four-float blends,
// and setting a ModelNode's pose from a pose record or moving part of the way
// toward one.
//
// NodePoseRecord (48 bytes): +0 orientation (pairs with ModelNode +36), +16
// position (ModelNode +4), +32 scale (ModelNode +20), four floats each.
#include "game/maths/constants.h"
#include "game/maths/guest_floats.h"
#include "game/model/model_instance.h"
#include "runtime/cpu/guest_function.h"

namespace {

using maths::Fld;
using maths::Fstp;
using maths::Real;
namespace model = game::model;

constexpr uint32_t kRecordOrientation = 0, kRecordPosition = 16, kRecordScale = 32;

void Blend(X86Context& ctx, int n) {
  const uint32_t a = guest::Arg(ctx, 0), b = guest::Arg(ctx, 1), out = guest::Arg(ctx, 3);
  const Real t = maths::FloatArg(ctx, 2);
  for (int k = 0; k < n; ++k) {
    const Real ak = Fld(ctx, a + 4 * k);
    Fstp(out + 4 * k, (Fld(ctx, b + 4 * k) - ak) * t + ak);
  }
  guest::Return(ctx);
}

}  // namespace

// (counter, decrement, out) -> 1 when the count ran out; out = 1 / time left.
GUEST_FUNCTION(000ABD00) {
  const uint32_t counter = guest::Arg(ctx, 0), out = guest::Arg(ctx, 2);
  const Real c = (Fld(ctx, counter) - maths::FloatArg(ctx, 1)).Stored();
  Fstp(counter, c);
  if (c <= Fld(ctx, maths::kZero)) {
    guest::WriteF32(out, 0.0f);
    guest::WriteF32(counter, 0.0f);
    ctx.eax = 1;
  } else {
    Fstp(out, Fld(ctx, maths::kUnit) / c);
    ctx.eax = 0;
  }
  guest::Return(ctx);
}

// (limit, step, value) -> 1 when value + step reaches the limit, or the step
// is zero so that the caller never stalls.
GUEST_FUNCTION(000ABDF0) {
  const uint32_t value = guest::Arg(ctx, 2);
  const Real step = maths::FloatArg(ctx, 1);
  const Real v = (step + Fld(ctx, value)).Stored();
  Fstp(value, v);
  ctx.eax = (v >= maths::FloatArg(ctx, 0) || step == Real(ctx, 0.0)) ? 1 : 0;
  guest::Return(ctx);
}

// (a, b, t, out): out = a + t (b - a), three floats, then four.
GUEST_FUNCTION(000AC1C0) {
  Blend(ctx, 3);
}
GUEST_FUNCTION(000AC270) {
  Blend(ctx, 4);
}

// (node, record): the node takes the record's pose.
GUEST_FUNCTION(000AC4B0) {
  const uint32_t node = guest::Arg(ctx, 0), record = guest::Arg(ctx, 1);
  for (uint32_t k = 0; k < 4; ++k)
    guest::Write32(node + model::kModelNodeDirection + 4 * k, guest::Read32(record + 4 * k));
  for (uint32_t k = 0; k < 8; ++k)
    guest::Write32(node + model::kModelNodePosition + 4 * k,
                   guest::Read32(record + kRecordPosition + 4 * k));
  guest::At<uint32_t>(node + model::kModelNodeFlags) |= model::kNodeChanged;
  guest::Return(ctx);
}

// (node, record, n): the node's pose moves 1/n of the way toward the record.
// n = 0 acts as n = 1 (the pose is taken) instead of filling it with
// infinities.
GUEST_FUNCTION(000AC510) {
  const uint32_t node = guest::Arg(ctx, 0), record = guest::Arg(ctx, 1);
  Real n = maths::FloatArg(ctx, 2);
  if (n == Real(ctx, 0.0)) n = Fld(ctx, maths::kUnit);
  const Real f = Fld(ctx, maths::kUnit) / n;
  struct Pair {
    uint32_t node_field, record_field;
  };
  const Pair pairs[] = {{model::kModelNodeDirection, kRecordOrientation},
                        {model::kModelNodePosition, kRecordPosition},
                        {model::kModelNodeScale, kRecordScale}};
  float differences[3][4];
  for (int p = 0; p < 3; ++p)
    for (uint32_t k = 0; k < 4; ++k)
      differences[p][k] = (Fld(ctx, record + pairs[p].record_field + 4 * k) -
                           Fld(ctx, node + pairs[p].node_field + 4 * k))
                              .f32();
  for (int p = 0; p < 3; ++p)
    for (uint32_t k = 0; k < 4; ++k) {
      const uint32_t at = node + pairs[p].node_field + 4 * k;
      Fstp(at, Fld(ctx, at) + (Real(ctx, differences[p][k]) * f).Stored());
    }
  guest::At<uint32_t>(node + model::kModelNodeFlags) |= model::kNodeChanged;
  guest::Return(ctx);
}
