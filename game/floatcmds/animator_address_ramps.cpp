// Animators on values a script names by operand: A's value is the frame
// count n, B the target, inline data after the pair. The integer ramp of a
// record pair divides as integers; the others as floats.
#include <bit>
#include <climits>

#include "game/camera/camera.h"
#include "game/floatcmds/animators.h"
#include "game/floatcmds/vector_helpers.h"
#include "game/render_device/locals.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/hle/crt/float_to_int.h"

namespace game::floatcmds {
namespace {

using namespace animator;
using x87::Real;

Real InlineF(const X86Context& ctx, uint32_t at) {
  return Real(ctx, guest::ReadF32(at));
}

// 0x9A37D: an IntegerRamp on Q+4 and a FloatRamp on Q+12, both or none. A
// count of 0 or a quotient that overflows makes nothing.
uint32_t RecordPair(Command& c, int32_t n, uint32_t q, uint32_t r) {
  const uint32_t next = r + 8;
  if (!Usable(q)) return next;
  const int32_t distance = static_cast<int32_t>(guest::Read32(r) - guest::Read32(q + 4));
  if (n == 0 || (distance == INT_MIN && n == -1)) return next;
  const uint32_t x1 = TakeAnimator();
  if (x1 == 0) return next;
  const uint32_t x2 = TakeAnimator();
  if (x2 == 0) {
    ReturnAnimator(x1);
    return next;
  }
  LinkAnimator(c.env, x1);
  LinkAnimator(c.env, x2);
  guest::Write16(x1, kIntegerRamp);
  guest::Write32(x1 + 24, n);
  guest::Write32(x1 + 20, q + 4);
  guest::Write32(x1 + 16, distance / n);
  guest::Write16(x2, kFloatRamp);
  guest::Write32(x2 + 24, n);
  guest::Write32(x2 + 20, q + 12);
  const Real step = (InlineF(c.ctx, r + 4) - InlineF(c.ctx, q + 12)) / Real(c.ctx, n);
  guest::WriteF32(x2 + 16, step.f32());
  return next;
}

}  // namespace

uint32_t AddressRampCommand(Command& c, uint32_t body) {
  switch (body) {
    case 0x9A37D:
    case 0x9B598:
    case 0x9B61E:
    case 0x9B69E:
    case 0x9B71B:
    case 0x9C855:
      break;
    default:
      return kNoAnimatorCommand;
  }
  X86Context& ctx = c.ctx;
  OperandList o(c);
  if (!o.Pair()) return BadOperand(kAnimatorFamily, c);
  const int32_t n = static_cast<int32_t>(Load(o[0]));
  const uint32_t b = o[1], r = o.end();
  if (body == 0x9A37D) return RecordPair(c, n, Load(b), r);
  const uint32_t next = r + (body == 0x9C855 ? 12 : body == 0x9B598 || body == 0x9B61E ? 4 : 8);
  if (!Usable(b)) return next;
  const Kind kinds[] = {kIntegerRamp, kFloatRamp, kIntegerAccel, kFloatAccel, kVectorRamp};
  const uint32_t bodies[] = {0x9B598, 0x9B61E, 0x9B69E, 0x9B71B, 0x9C855};
  Kind kind = kVectorRamp;
  for (int i = 0; i < 5; ++i) {
    if (bodies[i] == body) kind = kinds[i];
  }
  AnimatorBatch batch(c, kind);
  const uint32_t x = batch.Next();
  if (x == 0) return next;
  switch (body) {
    case 0x9B598:
    case 0x9B61E: {
      // The integer ramp reads the word at B as a float too.
      const Real step = (InlineF(ctx, r) - InlineF(ctx, b)) / Real(ctx, n);
      guest::Write32(x + 24, n);
      guest::Write32(x + 20, b);
      if (body == 0x9B598) {
        guest::Write32(x + 16, crt::TruncateToInt(ctx, step.value()));
      } else {
        guest::WriteF32(x + 16, step.f32());
      }
      break;
    }
    case 0x9B69E:
    case 0x9B71B:
      guest::Write32(x + 16, guest::Read32(r));
      guest::Write32(x + 20, guest::Read32(r + 4));
      guest::Write32(x + 24, b);
      guest::Write32(x + 28, n);
      break;
    default: {  // 0x9C855
      guest::Write32(x + 32, n);
      guest::Write32(x + 28, b);
      render_device::Locals d(ctx, 12);
      guest::Call(ctx, sub_0003C470, {d.at(), r, b});
      guest::Call(ctx, sub_000922E0,
                  {x + 16, d.at(), std::bit_cast<uint32_t>(static_cast<float>(n))});
      break;
    }
  }
  return batch.End(next);
}

}  // namespace game::floatcmds
