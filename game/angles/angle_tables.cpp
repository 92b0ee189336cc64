// AngleTablesBuild and AtanLookup.
#include "game/angles/angle_tables.h"

#include "game/heap/game_heap.h"
#include "game/maths/constants.h"
#include "game/maths/guest_floats.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/hle/crt/float_to_int.h"

using maths::Fld;
using maths::Real;

namespace {

constexpr uint32_t kSineStep = 0x144FD8;      // Ks; with maths::kAngleScale, radians per entry
constexpr uint32_t kAtanStep = 0x144FD4;      // Kt: ratio per arctangent entry
constexpr uint32_t kAtanToAngle = 0x144FD0;   // Kr: radians to angle units
constexpr uint32_t kRatioToIndex = 0x144FDC;  // Ki

// The x87 stack top through the run-time library's conversion, toward zero.
uint32_t Truncate(X86Context& ctx, Real v) {
  x87::Push(ctx, v.value());
  return guest::Call(ctx, sub_000E3930);
}

}  // namespace

// AngleTablesBuild (). The allocations are used untested, as the game does:
// the heap has room for them at start-up.
GUEST_FUNCTION(000799B0) {
  const uint32_t sine = guest::Call(ctx, sub_00079FF0, {game::heap::kGameHeap, 0x10000});
  guest::Write32(angles::kSineTablePointer, sine);
  const uint32_t atan =
      guest::Call(ctx, sub_00079FF0, {game::heap::kGameHeap, 2 * angles::kAtanEntries});
  guest::Write32(angles::kAtanTablePointer, atan);

  const Real step = Fld(ctx, kSineStep), scale = Fld(ctx, maths::kAngleScale);
  for (uint32_t i = 0; i < 0x4000; ++i) {
    maths::Fstp(sine + 4 * i, Sin(Real(ctx, i) * step * scale));
  }
  const Real ratio_step = Fld(ctx, kAtanStep), to_angle = Fld(ctx, kAtanToAngle);
  for (uint32_t i = 0; i + 1 < angles::kAtanEntries; ++i) {
    const Real a = Atan(Real(ctx, i) * ratio_step) * to_angle;
    guest::Write16(atan + 2 * i, static_cast<uint16_t>(Truncate(ctx, a)));
  }
  guest::Write16(atan + 2 * (angles::kAtanEntries - 1), angles::kEighthTurn);
  guest::Return(ctx);
}

// AtanLookup (ratio in [0, 1]): the table entry, zero-extended; the index is
// rounded half away from zero and not bounded.
GUEST_FUNCTION(00079A60) {
  const Real c = maths::FloatArg(ctx, 0) * Fld(ctx, kRatioToIndex);
  const Real half = Fld(ctx, maths::kHalf);
  const uint32_t index = Truncate(ctx, c > Fld(ctx, maths::kZero) ? c + half : c - half);
  ctx.eax = guest::Read16(guest::Read32(angles::kAtanTablePointer) + 2 * index);
  guest::Return(ctx);
}
