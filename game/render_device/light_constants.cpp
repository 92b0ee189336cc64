// The helpers that fill a light's constant block: five registers of
// position, negated direction, cone terms, attenuation terms and colour.
#include "game/maths/guest_floats.h"
#include "game/render_device/render_device.h"
#include "runtime/cpu/image_table.h"

using namespace game::render_device;
using maths::Fld;
using maths::FloatArg;
using maths::Fstp;
using maths::Real;

namespace {

enum Block : uint32_t {
  kPosition = 0,
  kDirection = 16,
  kCone = 32,
  kAttenuation = 48,
  kColour = 64
};

// Game-image floats of the cone and attenuation terms.
constexpr uint32_t kConeFirstScale = 0x141258, kConeFirstC1 = 0x141254;
constexpr uint32_t kConeA = 0x140BE0, kConeB = 0x141250, kConeC = 0x140BE4, kConeD = 0x140EBC;
constexpr uint32_t kConeMaxAngle = 0x14125C;

// The cone routine's six bodies in code order, for kinds 1..6.
constexpr uint32_t kConeCases = 0x34FEC;
constexpr uint32_t kConeKinds = 6;
const guest::JumpTable kConeTable =
    guest::JumpTable::Ranked("light cone kinds", kConeCases, kConeKinds, 0x34E40, kConeCases);

void Store4(uint32_t at, Real a, Real b, Real c) {
  Fstp(at, a);
  Fstp(at + 4, b);
  Fstp(at + 8, c);
  guest::WriteF32(at + 12, 0.0f);
}

}  // namespace

// (block, x, y, z): the position.
GUEST_FUNCTION(000350E0) {
  Store4(guest::Arg(ctx, 0) + kPosition, FloatArg(ctx, 1), FloatArg(ctx, 2), FloatArg(ctx, 3));
  guest::Return(ctx);
}

// (block, x, y, z): the direction, negated.
GUEST_FUNCTION(00035100) {
  Store4(guest::Arg(ctx, 0) + kDirection, -FloatArg(ctx, 1), -FloatArg(ctx, 2), -FloatArg(ctx, 3));
  guest::Return(ctx);
}

// (block, colour): four floats from the colour's bytes, byte 0 first.
GUEST_FUNCTION(00035130) {
  const uint32_t block = guest::Arg(ctx, 0), colour = guest::Arg(ctx, 1);
  const Real k = Fld(ctx, kByteToUnit);
  for (uint32_t i = 0; i < 4; ++i) {
    Fstp(block + kColour + 4 * i, Real(ctx, (colour >> (8 * i)) & 0xFF) * k);
  }
  guest::Return(ctx);
}

// (block, a, b, c, d, e, f): cone and attenuation terms as given.
GUEST_FUNCTION(00034E00) {
  const uint32_t block = guest::Arg(ctx, 0);
  Store4(block + kCone, FloatArg(ctx, 1), FloatArg(ctx, 2), FloatArg(ctx, 3));
  Store4(block + kAttenuation, FloatArg(ctx, 4), FloatArg(ctx, 5), FloatArg(ctx, 6));
  guest::Return(ctx);
}

// (block, angle, kind): the cone terms of a spot of that angle; an angle
// outside (0, max] takes the default terms whatever the kind.
GUEST_FUNCTION(00034E40) {
  const uint32_t block = guest::Arg(ctx, 0);
  const Real angle = FloatArg(ctx, 1);
  const Real zero = Fld(ctx, kZero), one = Fld(ctx, kOne), two(ctx, 2.0);
  uint32_t kind = guest::Arg(ctx, 2);
  if (!(zero < angle && angle <= Fld(ctx, kConeMaxAngle))) kind = 0;
  const Real q = Cos(angle * Fld(ctx, kDegreesToTurn));
  int body = -1;  // the default
  if (kind - 1 < kConeKinds) {
    body = kConeTable.Case(kind - 1);
    if (body == guest::JumpTable::kUnknown) kConeTable.Trap(ctx, kind - 1);
  }
  const Real r = one / (one - q);
  const Real s = one / ((one - q) * (one - q));
  Real c0 = one, c1 = zero, c2 = zero;
  switch (body) {
    case 0:
      c0 = q * Fld(ctx, kConeFirstScale);
      c1 = Fld(ctx, kConeFirstC1);
      break;
    case 1:
      c0 = -r * q;
      c1 = r;
      break;
    case 2:
      c0 = zero;
      c1 = -r * q;
      c2 = r;
      break;
    case 3:
      c0 = s * q * (q - Fld(ctx, kConeA));
      c1 = two * s;
      c2 = s * Fld(ctx, kMinusOne);
      break;
    case 4:
      c0 = s * q * Fld(ctx, kConeB);
      c1 = (q + one) * s * Fld(ctx, kConeC);
      c2 = s * Fld(ctx, kConeB);
      break;
    case 5:
      c0 = one - two * s * q * q;
      c1 = s * q * Fld(ctx, kConeC);
      c2 = s * Fld(ctx, kConeD);
      break;
    default:
      break;
  }
  Store4(block + kCone, c0, c1, c2);
  guest::Return(ctx);
}

// (block, range, falloff, mode): the attenuation terms {1, a1, a2, 0}.
GUEST_FUNCTION(00035010) {
  const uint32_t block = guest::Arg(ctx, 0);
  const Real x = FloatArg(ctx, 1), y = FloatArg(ctx, 2);
  const Real zero = Fld(ctx, kZero), one = Fld(ctx, kOne);
  const uint32_t mode = x < zero ? 0 : guest::Arg(ctx, 3);
  Real a1 = zero, a2 = zero;
  if (zero < y && y < one) {
    const Real rest = one - y;
    if (mode == 1) {
      a1 = rest / (x * y);
    } else if (mode == 2) {
      const Real g = rest * Fld(ctx, kHalf);
      a1 = g / (x * y);
      a2 = g / (x * x * y);
    } else if (mode == 3) {
      a2 = rest / (x * x * y);
    }
  }
  Store4(block + kAttenuation, Real(ctx, 1.0), a1, a2);
  guest::Return(ctx);
}

GUEST_FUNCTION(000351A0) {
  ctx.eax = guest::Arg(ctx, 0);
  guest::Return(ctx);
}
