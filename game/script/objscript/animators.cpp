// The value animators: each frame every animator of a group's list changes
// its value once (an integer, a float, a vector, a matrix translation, a
// colour, a point on a circle, or a falling position that bounces and can
// start a landing script), counts its frames down and leaves the list when
// the count reaches 0. A count that starts at 0 runs 2^32 - 1 frames.
//
// The walk saves ebp, esi, edi and ebx; the second entry is the loop head
// with those already pushed, esi = the record and ebp = its node.
#include "game/angles/angle_tables.h"
#include "game/script/objscript/records.h"
#include "game/script/objscript/run_script.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"
#include "runtime/cpu/x87_real.h"
#include "runtime/hle/crt/float_to_int.h"

namespace {

using namespace game::script::objscript;
using x87::Real;

constexpr uint32_t kBodies[] = {0x94994, 0x949A8, 0x949BE, 0x949E1, 0x94953,
                                0x94A00, 0x94B40, 0x94A77, 0x94AD6, 0x94B9F};
constexpr guest::JumpTable kKinds{"value animator kinds", 0x94C94, kBodies};
enum Kind { kAdd, kAddF, kRamp, kRampF, kAdd3, kMove3, kMoveMatrix, kColour, kCircle, kBounce };
// Each kind's frame counter.
constexpr uint32_t kCounter[] = {24, 24, 28, 28, 32, 44, 44, 52, 48, 68};
constexpr uint32_t kBounceLimit = 0x13FC68;  // float

// A matrix's translation: x, y, z in the fourth column.
constexpr uint32_t kTx = 12, kTy = 28, kTz = 44;

uint32_t W(uint32_t a) {
  return guest::Read32(a);
}
Real F(X86Context& ctx, uint32_t a) {
  return Real(ctx, guest::ReadF32(a));
}
void AddF(X86Context& ctx, uint32_t to, uint32_t delta) {
  guest::WriteF32(to, (F(ctx, to) + F(ctx, delta)).f32());
}
// Three floats at `to` += three at `delta`, then `delta` += `step` when given.
void Move(X86Context& ctx, const uint32_t (&to)[3], uint32_t delta, uint32_t step) {
  for (uint32_t i = 0; i < 3; ++i) AddF(ctx, to[i], delta + 4 * i);
  if (step != 0)
    for (uint32_t i = 0; i < 3; ++i) AddF(ctx, delta + 4 * i, step + 4 * i);
}

void Circle(X86Context& ctx, uint32_t r) {
  const uint32_t a = W(r + 32) + W(r + 36);
  guest::Write32(r + 36, W(r + 36) + W(r + 40));
  guest::Write32(r + 32, a);
  const uint32_t m = W(r + 44);
  const Real radius = F(ctx, r + 28);
  guest::WriteF32(m + kTx, (F(ctx, r + 16) + radius * Real(ctx, angles::Cosine(a))).f32());
  guest::WriteF32(m + kTz, (F(ctx, r + 24) + radius * Real(ctx, angles::Sine(a))).f32());
}

void Bounce(X86Context& ctx, uint32_t r) {
  const uint32_t m = W(r + 64);
  Move(ctx, {m + kTx, m + kTy, m + kTz}, r + 40, r + 52);
  const uint32_t vy = r + 44;
  guest::WriteF32(vy, (F(ctx, vy) - F(ctx, r + 32)).f32());
  const Real floor = F(ctx, r + 24), height = F(ctx, r + 28);
  if (!(F(ctx, m + kTy) - floor < height)) return;
  guest::WriteF32(m + kTy, (floor + height).f32());
  if (F(ctx, vy) < F(ctx, kBounceLimit))
    guest::WriteF32(vy, (-(F(ctx, vy) * F(ctx, r + 36))).f32());
  if (const uint32_t landing = W(r + 20)) {
    const uint32_t t = W(r + 16);
    RunScript(ctx, W(t + thread::kGroup), t, landing);
  }
}

void Step(X86Context& ctx, uint32_t r, int kind) {
  switch (kind) {
    case kAdd:
      guest::Write32(W(r + 20), W(W(r + 20)) + W(r + 16));
      break;
    case kAddF:
      AddF(ctx, W(r + 20), r + 16);
      break;
    case kRamp:
      guest::Write32(W(r + 24), W(W(r + 24)) + W(r + 16));
      guest::Write32(r + 16, W(r + 16) + W(r + 20));
      break;
    case kRampF:
      AddF(ctx, W(r + 24), r + 16);
      AddF(ctx, r + 16, r + 20);
      break;
    case kAdd3: {
      const uint32_t p = W(r + 28);
      Move(ctx, {p, p + 4, p + 8}, r + 16, 0);
      break;
    }
    case kMove3: {
      const uint32_t p = W(r + 40);
      Move(ctx, {p, p + 4, p + 8}, r + 16, r + 28);
      break;
    }
    case kMoveMatrix: {
      const uint32_t m = W(r + 40);
      Move(ctx, {m + kTx, m + kTy, m + kTz}, r + 16, r + 28);
      break;
    }
    case kColour: {
      for (uint32_t k = 0; k < 4; ++k) AddF(ctx, r + 16 + 4 * k, r + 32 + 4 * k);
      const uint32_t p = W(r + 48);
      for (uint32_t k = 0; k < 4; ++k) {
        guest::Write8(
            p + k, static_cast<uint8_t>(crt::TruncateToInt(ctx, guest::ReadF32(r + 16 + 4 * k))));
      }
      break;
    }
    case kCircle:
      Circle(ctx, r);
      break;
    case kBounce:
      Bounce(ctx, r);
      break;
  }
}

// The walk from node n until it is back at the head. Returns false when a
// foreign step body took over the rest of the walk.
bool Walk(X86Context& ctx, uint32_t n) {
  for (; W(n + node::kOwner) != node::kHead; n = W(n + node::kNext)) {
    const uint32_t r = W(n + node::kOwner);
    const int32_t kind = static_cast<int16_t>(guest::Read16(r + animator::kKind));
    if (kind < 0 || kind >= static_cast<int32_t>(animator::kKinds)) continue;
    const int body = kKinds.Case(static_cast<uint32_t>(kind));
    if (body == guest::JumpTable::kUnknown) {
      ctx.esi = r;
      ctx.ebp = n;
      kKinds.Jump(ctx, static_cast<uint32_t>(kind));
      return false;
    }
    Step(ctx, r, body);
    const uint32_t counter = r + kCounter[body];
    const uint32_t left = W(counter) - 1;
    guest::Write32(counter, left);
    if (left != 0) continue;
    const uint32_t previous = W(r + 8), next = W(r + 12);
    guest::Write32(previous + node::kNext, next);
    guest::Write32(next + node::kPrevious, previous);
    Give(kAnimatorPool, r);
  }
  return true;
}

void Leave(X86Context& ctx) {
  ctx.ebx = guest::Pop(ctx);
  ctx.edi = guest::Pop(ctx);
  ctx.esi = guest::Pop(ctx);
  ctx.ebp = guest::Pop(ctx);
  guest::Return(ctx);
}

}  // namespace

GUEST_FUNCTION(00094920) {
  const uint32_t head = ctx.eax;
  guest::Push(ctx, ctx.ebp);
  guest::Push(ctx, ctx.esi);
  guest::Push(ctx, ctx.edi);
  guest::Push(ctx, ctx.ebx);
  if (Walk(ctx, W(head + node::kNext))) Leave(ctx);
}

GUEST_FUNCTION(00094938) {
  if (Walk(ctx, ctx.ebp)) Leave(ctx);
}
