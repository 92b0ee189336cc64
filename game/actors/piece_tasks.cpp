/*
 * Steps debris and burst tasks through a stored state, one message at a time. The handler turns
 * the state into a body number by way of the kind's byte table and calls that kind's callbacks,
 * which do the work on the pieces. The other routines are helpers for such callbacks: shape set,
 * node reset, random spins and position.
 */
#include "game/actors/piece_tasks.h"

#include "game/maths/guest_floats.h"
#include "game/model/collision/shape_records.h"
#include "game/random/lcg_random.h"
#include "game/scene/scene_node.h"

using maths::Fld;
using maths::Real;
namespace n = game::model::collision;

namespace game::actors {

namespace {
constexpr uint32_t kRandomUnit = 0x140B78;
constexpr uint32_t kSetFlags = 0x2004;
}  // namespace

void PreparePieceShapes(X86Context& ctx, uint32_t task) {
  const uint32_t set = task + kPieceShapeSet;
  guest::Call(ctx, sub_0006F750, {set, n::kWallProbeList});
  guest::Call(ctx, sub_0006F7A0, {set, n::kWallProbeList});
  guest::Write32(task + kPieceSetShapes, task + kPieceShapes);
  guest::Write32(task + kPieceSetFlags, kSetFlags);
  guest::Write32(task + kPieceSetCount, kMaxPieces);
  // Comes last, so the switch works on a set whose shape address, flags and count of 32 are
  // already in place.
  guest::Call(ctx, sub_0006F360, {set, 2});
}

void ZeroPieceNode(uint32_t node) {
  for (const uint32_t at : {4u, 8u, 12u, 52u, 56u, 60u}) guest::WriteF32(node + at, 0.0f);
}

// scale and base are guest addresses of floats, not values. Both sizes are drawn before either
// sign, four draws in all; another order would give other spins from the same random sequence.
void RandomSpins(X86Context& ctx, uint32_t task, uint32_t k, uint32_t scale, uint32_t base) {
  const Real u = Fld(ctx, kRandomUnit);
  for (const uint32_t array : {kPieceSpinA, kPieceSpinB}) {
    const Real r(ctx, guest::Call(ctx, sub_0001D8D0));
    maths::Fstp(PieceWord(task, array, k), r * Fld(ctx, scale) * u + Fld(ctx, base));
  }
  for (const uint32_t array : {kPieceSpinA, kPieceSpinB}) {
    if (guest::Call(ctx, sub_0001D8D0) & 1) {
      const uint32_t at = PieceWord(task, array, k);
      guest::WriteF32(at, -guest::ReadF32(at));
    }
  }
}

void PieceTaskHandler(X86Context& ctx, const PieceTaskKind& kind) {
  enum Body { kStart, kRun, kEnd, kRelease, kIdle };
  const uint32_t t = guest::Arg(ctx, 0), message = guest::Arg(ctx, 1);
  ctx.eax = 0;
  // Bit 0 wins over the event, so end_event is skipped when both arrive. Ending only stores the
  // state here; the body runs on a later message 0.
  if ((message & 1) || ((message & 0x800) && guest::Read32(kEventCode) == kEndEffects)) {
    if ((message & 1) == 0 && kind.end_event != nullptr) kind.end_event(ctx, t);
    guest::Write32(t + kPieceState, kStateEnding);
    ctx.eax = 1;
    return guest::Return(ctx);
  }
  const uint32_t state = guest::Read32(t + kPieceState);
  // The unsigned compare also turns away negative states, which keeps the byte table index in
  // range.
  if (message != 0 || state > kStateReleased) return guest::Return(ctx);
  const uint32_t entry = guest::ByteTableEntry(kind.state_bytes, state);
  switch (kind.states.Case(entry)) {
    case kStart:
      guest::Write32(t + kPieceState, kStateRunning);
      if (kind.start != nullptr) kind.start(t);
      kind.run(ctx, t);
      break;
    case kRun:
      kind.run(ctx, t);
      break;
    case kEnd:
      kind.end(ctx, t);
      guest::Write32(t + kPieceState, kStateReleased);
      kind.release(ctx, t);
      break;
    case kRelease:
      kind.release(ctx, t);
      break;
    case kIdle:
      break;
    default:
      return kind.states.Jump(ctx, entry);
  }
  // The callbacks may leave their own value in eax, so the 0 result is written again.
  ctx.eax = 0;
  guest::Return(ctx);
}

maths::Vec3 WorldPosition(const X86Context& ctx, uint32_t scene_node) {
  return {Fld(ctx, scene_node + 80), Fld(ctx, scene_node + 96), Fld(ctx, scene_node + 112)};
}

}  // namespace game::actors
