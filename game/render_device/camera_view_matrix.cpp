// A camera view's matrix, its cached inverse, and its up direction given as
// a roll about the view direction or as an explicit vector. The matrix is
// recomputed only when the view's own flag or a changed eye or target says
// so; the inverse only when asked for after such a change.
#include <cmath>

#include "game/camera/camera.h"
#include "game/maths/guest_floats.h"
#include "game/maths/matrix_basic.h"
#include "game/maths/matrix_inverse.h"
#include "game/maths/rotation.h"
#include "game/maths/vector.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/locals.h"
#include "game/render_device/render_device.h"
#include "game/scene/animated_points.h"
#include "game/scene/float_evaluator.h"
#include "game/scene/matrix_builders.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/x87.h"

GUEST_DECLARE(00032F10);  // look-at (out, eye, up, target)

using namespace game::render_device;
using namespace game::render_device::view;
using maths::Fld;
using maths::Real;

namespace {

constexpr uint32_t kTiny = 0x13FD08;                                  // double
constexpr uint32_t kVerticalOne = 0x13FD38, kVerticalEps = 0x13FD30;  // doubles
constexpr uint32_t kParallelEps = 0x13FD2C;

bool Changed(uint32_t object) {
  return object != 0 && (guest::Read32(object + kPositionFlags) & kPositionChanged) != 0;
}

void OrFlags(uint32_t v, uint32_t bits) {
  guest::Write32(v + kFlags, guest::Read32(v + kFlags) | bits);
}

void PushFloat(X86Context& ctx, double v) {
  x87::Push(ctx, v);
}

}  // namespace

// (view): the look-at matrix from eye, up and target, when needed.
GUEST_FUNCTION(00014330) {
  const uint32_t v = guest::Arg(ctx, 0);
  if (v == 0) return guest::Return(ctx);
  const uint32_t flags = guest::Read32(v + kFlags);
  const uint32_t eye = guest::Read32(v + kEye), target = guest::Read32(v + kTarget);
  if ((flags & kFrozen) != 0) return guest::Return(ctx);
  if ((flags & kMatrixStale) == 0 && !Changed(eye) && !Changed(target)) return guest::Return(ctx);

  Locals l(ctx, 48);
  const uint32_t e = l.at(), t = l.at(16), u = l.at(32);
  guest::Call(ctx, sub_000270B0, {eye, e});
  guest::Call(ctx, sub_000270B0, {target, t});
  if (guest::Call(ctx, sub_00013EB0, {v, u}) == 0)
    maths::StoreVec3(u, {Real(ctx, 0), Real(ctx, 1), Real(ctx, 0)});
  guest::Call(ctx, sub_00032F10, {v + kMatrix, e, u, t});
  for (uint32_t object : {eye, target}) {
    if (object != 0) {
      guest::Write32(object + kPositionFlags,
                     guest::Read32(object + kPositionFlags) & ~kPositionChanged);
    }
  }
  guest::Write32(v + kFlags, (guest::Read32(v + kFlags) & 0x3FFFFFFF) | kInverseStale);
  guest::Return(ctx);
}

// (view) -> the view matrix, brought up to date.
GUEST_FUNCTION(00014480) {
  const uint32_t v = guest::Arg(ctx, 0);
  guest::Call(ctx, sub_00014330, {v});
  ctx.eax = v + kMatrix;
  guest::Return(ctx);
}

// (view, out): the view matrix, brought up to date, copied.
GUEST_FUNCTION(00014600) {
  const uint32_t v = guest::Arg(ctx, 0), out = guest::Arg(ctx, 1);
  guest::Call(ctx, sub_00014330, {v});
  if (v != 0) guest::Call(ctx, sub_00032810, {v + kMatrix, out});
  guest::Return(ctx);
}

// (view) -> the inverse record, recomputed when stale. A singular matrix
// leaves the previous inverse; without a record nothing is written.
GUEST_FUNCTION(00013FD0) {
  const uint32_t v = guest::Arg(ctx, 0);
  ctx.eax = 0;
  if (v == 0) return guest::Return(ctx);
  if ((guest::Read32(v + kFlags) & kInverseStale) != 0) {
    if (guest::Read32(v + kInverse) == 0) {
      guest::Write32(v + kInverse, guest::Call(ctx, sub_0001C220));
    }
    if (const uint32_t record = guest::Read32(v + kInverse)) {
      guest::Call(ctx, sub_000329C0, {v + kMatrix, record});
      guest::Write32(v + kFlags, guest::Read32(v + kFlags) & ~kInverseStale);
    }
  }
  ctx.eax = guest::Read32(v + kInverse);
  guest::Return(ctx);
}

GUEST_FUNCTION(000144A0) {
  const uint32_t v = guest::Arg(ctx, 0);
  guest::Call(ctx, sub_00014330, {v});
  ctx.eax = guest::Call(ctx, sub_00013FD0, {v});
  guest::Return(ctx);
}

// (view) -> 1 when the next update would recompute the matrix.
GUEST_FUNCTION(00013FA0) {
  const uint32_t v = guest::Arg(ctx, 0);
  ctx.eax = ((guest::Read32(v + kFlags) & kMatrixStale) != 0 || Changed(guest::Read32(v + kEye)) ||
             Changed(guest::Read32(v + kTarget)))
                ? 1
                : 0;
  guest::Return(ctx);
}

// (vector, out) -> 0 with out normalised; -1 for a missing pointer or a
// vector with every component within the image's tiny value of 0.
GUEST_FUNCTION(000136C0) {
  const uint32_t in = guest::Arg(ctx, 0), out = guest::Arg(ctx, 1);
  ctx.eax = 0xFFFFFFFF;
  if (in == 0 || out == 0) return guest::Return(ctx);
  const double tiny = guest::ReadF64(kTiny);
  bool degenerate = true;
  for (int i = 0; i < 3; ++i) degenerate &= std::fabs(guest::ReadF32(in + 4 * i)) <= tiny;
  if (degenerate) return guest::Return(ctx);
  guest::Call(ctx, sub_00033830, {in, out});
  ctx.eax = 0;
  guest::Return(ctx);
}

// (view, out) -> 1 with the unit vector from eye to target; 0 without a view,
// eye or target, or for a degenerate difference (out then holds it).
GUEST_FUNCTION(00013CC0) {
  const uint32_t v = guest::Arg(ctx, 0), out = guest::Arg(ctx, 1);
  ctx.eax = 0;
  if (v == 0) return guest::Return(ctx);
  const uint32_t eye = guest::Read32(v + kEye), target = guest::Read32(v + kTarget);
  if (eye == 0 || target == 0) return guest::Return(ctx);
  {
    Locals l(ctx, 32);
    guest::Call(ctx, sub_000270B0, {eye, l.at()});
    guest::Call(ctx, sub_000270B0, {target, l.at(16)});
    guest::Call(ctx, sub_000337D0, {l.at(16), l.at(), out});
  }
  ctx.eax = guest::Call(ctx, sub_000136C0, {out, out}) == 0 ? 1 : 0;
  guest::Return(ctx);
}

// (view, out) -> 1 with the up vector: the explicit one, or the one the roll
// gives.
GUEST_FUNCTION(00013EB0) {
  const uint32_t v = guest::Arg(ctx, 0), out = guest::Arg(ctx, 1);
  ctx.eax = 0;
  if (v == 0 || out == 0) return guest::Return(ctx);
  if ((guest::Read32(v + kFlags) & kExplicitUp) != 0) {
    for (uint32_t i = 0; i < 3; ++i) guest::Write32(out + 4 * i, guest::Read32(v + kRoll + 4 * i));
    ctx.eax = 1;
    return guest::Return(ctx);
  }
  ctx.eax = guest::Call(ctx, sub_00013DC0, {guest::Read32(v + kRoll), out}, {.ecx = v});
  guest::Return(ctx);
}

// ecx view; (roll, out) -> 1 with the up vector for that roll, 0 when the
// view direction is undefined.
GUEST_FUNCTION(00013DC0) {
  const uint32_t v = ctx.ecx;
  const Real roll = maths::FloatArg(ctx, 0);
  const uint32_t out = guest::Arg(ctx, 1);
  Locals l(ctx, 16 + 16 + 48 + 16);
  const uint32_t d = l.at(), w = l.at(16), r = l.at(32), turned = l.at(80);
  if (guest::Call(ctx, sub_00013CC0, {v, d}) == 0) {
    ctx.eax = 0;
    return guest::Return(ctx);
  }
  const maths::Vec3 dv = maths::LoadVec3(ctx, d);
  const Real abs_y(ctx, std::fabs(dv.y.value()));
  if (Real(ctx, guest::ReadF64(kVerticalOne)) - abs_y < Real(ctx, guest::ReadF64(kVerticalEps))) {
    const Real len = Sqrt(dv.y * dv.y + dv.z * dv.z);
    maths::StoreVec3(w, {len, -dv.x * dv.y / len, -dv.x * dv.z / len});
  } else {
    const Real len = Sqrt(dv.x * dv.x + dv.z * dv.z);
    maths::StoreVec3(w, {-dv.x * dv.y / len, len, -dv.z * dv.y / len});
  }
  guest::Call(ctx, sub_00032C80, {r, d, guest::F((-roll).f32())});
  guest::Call(ctx, sub_00033730, {r, w, turned});
  guest::Call(ctx, sub_00033830, {turned, out});
  ctx.eax = 1;
  guest::Return(ctx);
}

// ecx view, esi up -> x87: the roll that up vector makes about the view
// direction; 0 (the image's zero) when it cannot be told.
GUEST_FUNCTION(00013D30) {
  const uint32_t v = ctx.ecx, up = ctx.esi;
  Locals l(ctx, 16 + 48 + 16);
  const uint32_t d = l.at(), m = l.at(16), r = l.at(64);
  if (guest::Call(ctx, sub_00013CC0, {v, d}) == 0) {
    PushFloat(ctx, guest::ReadF32(kZero));
    return guest::Return(ctx);
  }
  guest::Call(ctx, sub_0003C4E0, {up, d});
  const Real c(ctx, x87::Pop(ctx));
  if (Fld(ctx, kOne) - Real(ctx, std::fabs(c.value())) < Fld(ctx, kParallelEps)) {
    PushFloat(ctx, guest::ReadF32(kZero));
    return guest::Return(ctx);
  }
  guest::Call(ctx, sub_00032F10, {m, kRollOrigin, kReferenceUp, d});
  guest::Call(ctx, sub_00033730, {m, up, r});
  // The atan2 leaves its result on the x87 stack as this routine's.
  guest::Call(ctx, sub_00012260, {guest::F(-guest::ReadF32(r)), guest::Read32(r + 4)});
  guest::Return(ctx);
}

// (view) -> x87 roll.
GUEST_FUNCTION(00014020) {
  const uint32_t v = guest::Arg(ctx, 0);
  if (v == 0) {
    PushFloat(ctx, guest::ReadF32(kZero));
  } else if ((guest::Read32(v + kFlags) & kExplicitUp) != 0) {
    guest::Call(ctx, sub_00013D30, {}, {.ecx = v, .esi = v + kRoll});
  } else {
    PushFloat(ctx, guest::ReadF32(v + kRoll));
  }
  guest::Return(ctx);
}

// (view, roll): a roll that differs marks the matrix and the inverse stale.
// On a view with an explicit up vector the roll becomes that vector, if the
// view direction allows one.
GUEST_FUNCTION(00014070) {
  const uint32_t v = guest::Arg(ctx, 0), roll = guest::Arg(ctx, 1);
  if (v == 0) return guest::Return(ctx);
  if ((guest::Read32(v + kFlags) & kExplicitUp) != 0) {
    Locals l(ctx, 16);
    if (guest::Call(ctx, sub_00013DC0, {roll, l.at()}, {.ecx = v}) != 0) {
      guest::Call(ctx, sub_00013F00, {v, l.at()});
    }
    return guest::Return(ctx);
  }
  const float now = guest::ReadF32(v + kRoll), next = std::bit_cast<float>(roll);
  if (!(next == now)) OrFlags(v, kMatrixStale | kInverseStale);
  guest::Write32(v + kRoll, roll);
  guest::Return(ctx);
}

// (view, up): the explicit up vector normalised, or the roll it makes. A
// degenerate vector changes nothing.
GUEST_FUNCTION(00013F00) {
  const uint32_t v = guest::Arg(ctx, 0), up = guest::Arg(ctx, 1);
  if (v == 0 || up == 0) return guest::Return(ctx);
  if ((guest::Read32(v + kFlags) & kExplicitUp) == 0) {
    guest::Call(ctx, sub_00013D30, {}, {.ecx = v, .esi = up});
    const float roll = static_cast<float>(x87::Pop(ctx));
    guest::Call(ctx, sub_00014070, {v, guest::F(roll)});
    return guest::Return(ctx);
  }
  Locals l(ctx, 16);
  if (guest::Call(ctx, sub_000136C0, {up, l.at()}) != 0) return guest::Return(ctx);
  bool same = true;
  for (uint32_t i = 0; i < 3; ++i) {
    same &= guest::ReadF32(l.at(4 * i)) == guest::ReadF32(v + kRoll + 4 * i);
  }
  if (!same) {
    OrFlags(v, kMatrixStale | kInverseStale);
    for (uint32_t i = 0; i < 3; ++i) guest::Write32(v + kRoll + 4 * i, guest::Read32(l.at(4 * i)));
  }
  guest::Return(ctx);
}
