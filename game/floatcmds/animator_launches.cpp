// Animators on a node's local matrix (M = node j + 116 of each selected
// member): an orbit around a centre, launches along a given, random or
// cone-bound direction, and a ballistic throw onto a floor that may run a
// landing script. Speeds come from ranges through the game's random
// numbers: speed = lo + (hi - lo) x r x Kr, velocity = U x speed,
// acceleration = U x (speed / lo) x e (U x e when lo is Z).
#include <bit>

#include "game/angles/atan2_angle.h"
#include "game/camera/camera.h"
#include "game/floatcmds/animators.h"
#include "game/floatcmds/node_family.h"
#include "game/floatcmds/operands.h"
#include "game/maths/constants.h"
#include "game/maths/guest_floats.h"
#include "game/maths/vector.h"
#include "game/random/lcg_random.h"
#include "game/render_device/locals.h"
#include "game/scene/directions.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/hle/crt/float_to_int.h"

namespace game::floatcmds {
namespace {

using namespace animator;
using maths::Fld;
using x87::Real;

constexpr uint32_t kAngleFactor = 0x1419E0;                     // float angles to binary angles
constexpr uint32_t kAzimuth1 = 0x1488E0, kAzimuth2 = 0x1488D8;  // doubles

// A draw in lo..hi, stored as a float.
float Between(X86Context& ctx, Real lo, Real hi) {
  return (lo + (hi - lo) * RandomDraw(ctx) * Fld(ctx, kRandomScale)).f32();
}
uint32_t Bits(float f) {
  return std::bit_cast<uint32_t>(f);
}

struct Speeds {
  Real lo, hi, e;
};

// One draw: the velocity and acceleration along the unit direction u.
void Launch(X86Context& ctx, const Speeds& s, uint32_t u, uint32_t velocity,
            uint32_t acceleration) {
  const Real speed(ctx, Between(ctx, s.lo, s.hi));
  const Real k = s.lo == Fld(ctx, maths::kZero) ? s.e : speed / s.lo * s.e;
  guest::Call(ctx, sub_0003C3D0, {velocity, u, Bits(speed.f32())});
  guest::Call(ctx, sub_0003C3D0, {acceleration, u, Bits(k.f32())});
}

// U = F normalised; false (nothing written) when F's length is Z.
bool Direction(X86Context& ctx, uint32_t u, uint32_t f) {
  const Real length(ctx, guest::CallFloat(ctx, sub_000338C0, {f}));
  if (length == Fld(ctx, maths::kZero)) return false;
  guest::Call(ctx, sub_0003C400, {u, f});
  return true;
}

uint32_t LocalMatrix(uint32_t member, uint32_t j) {
  return NodeOf(Attached(member), j) + node_field::kLocal;
}

// Operands resolved one after another from `at`; the first one outside the
// format stops the rest.
struct Cursor {
  Command& c;
  uint32_t at;
  bool ok = true;
  uint32_t Next() {
    uint32_t x = 0;
    if (!ok) return 0;
    const OperandEnd r = ResolveOne(c.ctx, c.bank, x, at);
    ok = r.valid;
    at = r.end;
    return x;
  }
  // A value operand's float, read before the next operand resolves.
  float Value() { return std::bit_cast<float>(Load(Next())); }
};

// 0x9B9AB: circles each member's matrix around the centre.
uint32_t Orbit(Command& c, Cursor& o, int32_t n, int32_t members, uint32_t j) {
  X86Context& ctx = c.ctx;
  const uint32_t centre = o.Next();
  const Real wlo(ctx, o.Value()), whi(ctx, o.Value()), wa(ctx, o.Value());
  if (!o.ok) return BadOperand(kAnimatorFamily, c);
  if (!Usable(centre)) return o.at;
  const Real ka = Fld(ctx, kAngleFactor);
  const int32_t w1 = crt::TruncateToSigned(ctx, (wlo * ka).value());
  const int32_t w2 = crt::TruncateToSigned(ctx, (whi * ka).value());
  render_device::Locals d(ctx, 12);
  AnimatorBatch batch(c, kOrbit);
  batch.PerMember(members, [&](uint32_t member, uint32_t x) {
    const uint32_t m = LocalMatrix(member, j);
    guest::Write32(x + 48, n);
    guest::Write32(x + 44, m);
    for (uint32_t i = 0; i < 3; ++i) {
      guest::Write32(x + 16 + 4 * i, guest::Read32(centre + 4 * i));
      guest::WriteF32(d.at(4 * i), (Fld(ctx, centre + 4 * i) - Fld(ctx, m + 12 + 16 * i)).f32());
    }
    guest::WriteF32(x + 28, static_cast<float>(guest::CallFloat(ctx, sub_000338C0, {d.at()})));
    guest::Write32(x + 32,
                   guest::Call(ctx, sub_00079AB0, {guest::Read32(d.at()), guest::Read32(d.at(8))}));
    const uint32_t r = guest::Call(ctx, sub_0001D8D0);
    const int32_t w = w1 + static_cast<int32_t>(static_cast<uint32_t>(w2 - w1) * r) / 65536;
    guest::Write32(x + 36, w);
    const Real k = w1 != 0 ? Real(ctx, w) / Real(ctx, w1) : Real(ctx, 1.0);
    guest::Write32(x + 40, crt::TruncateToInt(ctx, (k * wa * ka).value()));
  });
  return batch.End(o.at);
}

}  // namespace

uint32_t LaunchCommand(Command& c, uint32_t body) {
  switch (body) {
    case 0x9B9AB:
    case 0x9BE03:
    case 0x9C032:
    case 0x9C212:
    case 0x9C464:
      break;
    default:
      return kNoAnimatorCommand;
  }
  X86Context& ctx = c.ctx;
  OperandList pair(c);
  if (!pair.Pair()) return BadOperand(kAnimatorFamily, c);
  const int32_t n = static_cast<int32_t>(Load(pair[0]));
  const int32_t members = static_cast<int32_t>(Load(pair[1]));
  const uint32_t j = guest::Read32(pair.end());
  Cursor o{c, pair.end() + 4};
  if (body == 0x9B9AB) return Orbit(c, o, n, members, j);

  const Speeds s{Real(ctx, o.Value()), Real(ctx, o.Value()), Real(ctx, o.Value())};
  if (!o.ok) return BadOperand(kAnimatorFamily, c);
  render_device::Locals scratch(ctx, 16 + 48);
  const uint32_t u = scratch.at(), q = scratch.at(16);
  // A MatrixMotion (kind 8) of each member's matrix, f drawing its direction.
  auto motions = [&](auto direction) {
    AnimatorBatch batch(c, kMatrixMotion);
    batch.PerMember(members, [&](uint32_t member, uint32_t x) {
      guest::Write32(x + 44, n);
      guest::Write32(x + 40, LocalMatrix(member, j));
      direction();
      Launch(ctx, s, u, x + 16, x + 28);
    });
    return batch;
  };

  if (body == 0x9BE03) {
    const uint32_t r4 = o.at;
    const AnimatorBatch batch = motions([&] {
      const float a = Between(ctx, Fld(ctx, r4), Fld(ctx, r4 + 4));
      const float b = Between(ctx, Fld(ctx, r4 + 8), Fld(ctx, r4 + 12));
      guest::Call(ctx, sub_0009D830, {u, Bits(a), Bits(b)});
    });
    return batch.End(r4 + 16);
  }

  const uint32_t f = o.Next();
  if (!o.ok) return BadOperand(kAnimatorFamily, c);
  const bool have_f = Usable(f);

  if (body == 0x9C212) {
    const uint32_t r5 = o.at;
    if (!have_f) return r5 + 8;
    guest::Call(ctx, sub_0009E000, {q, f});
    const AnimatorBatch batch = motions([&] {
      const Real k1(ctx, guest::ReadF64(kAzimuth1)), k2(ctx, guest::ReadF64(kAzimuth2));
      const float b = (RandomDraw(ctx) * k1 * k2).f32();
      const float a = Between(ctx, Fld(ctx, r5), Fld(ctx, r5 + 4));
      guest::Call(ctx, sub_0009D830, {u, Bits(a), Bits(b)});
      guest::Call(ctx, sub_00033730, {q, u, u});
    });
    return batch.End(r5 + 8);
  }

  if (body == 0x9C032) {
    if (!have_f || !Direction(ctx, u, f)) return o.at;
    return motions([] {}).End(o.at);
  }

  // 0x9C464: the direction is taken before G and H resolve.
  const bool launches = have_f && Direction(ctx, u, f);
  const float ground = o.Value(), clearance = o.Value();
  if (!o.ok) return BadOperand(kAnimatorFamily, c);
  const uint32_t r7 = o.at, next = r7 + 12;
  if (!launches) return next;
  const uint32_t offset = guest::Read32(r7 + 8);
  AnimatorBatch batch(c, kBallistic);
  batch.PerMember(members, [&](uint32_t member, uint32_t x) {
    guest::Write32(x + 68, n);
    guest::Write32(x + 64, LocalMatrix(member, j));
    Launch(ctx, s, u, x + 40, x + 52);
    guest::Write32(x + 16, c.bank);
    guest::WriteF32(x + 24, ground);
    guest::WriteF32(x + 28, clearance);
    guest::Write32(x + 32, guest::Read32(r7));
    guest::Write32(x + 36, guest::Read32(r7 + 4));
    guest::Write32(x + 20, offset != 0 ? r7 + 8 + offset : 0);
  });
  return batch.End(next);
}

}  // namespace game::floatcmds
