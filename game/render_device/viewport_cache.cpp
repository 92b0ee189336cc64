// The viewport and projection caches that drawing code reads back, the point
// projection through them, and the depth read.
#include "game/maths/guest_floats.h"
#include "game/render_device/render_device.h"
#include "runtime/gpu/formats/texture_desc.h"
#include "runtime/hle/crt/float_to_int.h"

using namespace game::render_device;
using maths::Fld;
using maths::FloatArg;
using maths::Fstp;
using maths::Real;

namespace {

constexpr uint32_t kMatrix44Bytes = 64;
constexpr uint32_t kLockDepth = 0xC0;  // read-only, no wait
constexpr uint32_t kDepthOutside = 0xFFFFFF;

// m[r][c] of a row-major 4 x 4 matrix.
uint32_t M(uint32_t m, int r, int c) {
  return guest::Read32(m + 16 * r + 4 * c);
}

}  // namespace

// (x, y, width, height, minZ, maxZ): the rectangle truncated to integers.
GUEST_FUNCTION(00034D10) {
  for (int i = 0; i < 4; ++i) {
    guest::Write32(kViewportCache + 4 * i, crt::TruncateToInt(ctx, guest::ArgF32(ctx, i)));
  }
  guest::Write32(kViewportCache + 16, guest::Arg(ctx, 4));
  guest::Write32(kViewportCache + 20, guest::Arg(ctx, 5));
  guest::Return(ctx);
}

// (out): the ProjectionCache.
GUEST_FUNCTION(00034D60) {
  uint8_t bytes[kProjectionCacheBytes];
  guest::ReadBytes(kProjectionCache, bytes, sizeof bytes);
  guest::WriteBytes(guest::Arg(ctx, 0), bytes, sizeof bytes);
  guest::Return(ctx);
}

// (out) -> out: the viewport as six floats; the integers are converted as
// unsigned values, so a negative one gains 2^32.
GUEST_FUNCTION(00034D80) {
  const uint32_t out = guest::Arg(ctx, 0);
  for (int i = 0; i < 4; ++i) {
    const int32_t v = static_cast<int32_t>(guest::Read32(kViewportCache + 4 * i));
    Real r(ctx, v);
    if (v < 0) r = r + Fld(ctx, kTwoTo32);
    Fstp(out + 4 * i, r);
  }
  guest::Write32(out + 16, guest::Read32(kViewportCache + 16));
  guest::Write32(out + 20, guest::Read32(kViewportCache + 20));
  ctx.eax = out;
  guest::Return(ctx);
}

// (matrix, kind): the projection terms for kinds 0 and 1, and the matrix as
// registers 184..187 for every kind.
GUEST_FUNCTION(000352E0) {
  const uint32_t m = guest::Arg(ctx, 0), kind = guest::Arg(ctx, 1);
  if (kind == 0 || kind == 1) {
    const uint32_t terms[7] = {guest::F(kind == 0 ? 0.0f : 1.0f),
                               M(m, 0, 0),
                               kind == 0 ? M(m, 0, 2) : M(m, 0, 3),
                               M(m, 1, 1),
                               kind == 0 ? M(m, 1, 2) : M(m, 1, 3),
                               M(m, 2, 2),
                               M(m, 2, 3)};
    guest::WriteBytes(kProjectionCache, terms, sizeof terms);
  }
  guest::Call(ctx, sub_000EC1F0, {}, {.ecx = kProjectionRegister, .edx = m});
  guest::Return(ctx);
}

// (x, y, z, matrix 3x4, projection record, viewport floats, outX, outY, outZ)
// -> outZ.
GUEST_FUNCTION(000351B0) {
  const Real x = FloatArg(ctx, 0), y = FloatArg(ctx, 1), z = FloatArg(ctx, 2);
  const uint32_t m = guest::Arg(ctx, 3), p = guest::Arg(ctx, 4), v = guest::Arg(ctx, 5);
  const auto row = [&](int r) {
    const uint32_t a = m + 16 * r;
    return Fld(ctx, a) * x + Fld(ctx, a + 4) * y + Fld(ctx, a + 8) * z + Fld(ctx, a + 12);
  };
  const Real tx = row(0), ty = row(1), tz = row(2);
  const auto P = [&](int i) { return Fld(ctx, p + 4 * i); };
  Real sx = P(1) * tx, sy = P(3) * ty, w(ctx, 1.0);
  if (guest::ReadF32(p) == guest::ReadF32(kZero)) {
    sx = sx + P(2) * tz;
    sy = sy + P(4) * tz;
    w = Fld(ctx, kMinusOne) / tz;
  } else {
    sx = sx + P(2);
    sy = sy + P(4);
  }
  const Real sz = P(5) * tz + P(6);
  const Real half = Fld(ctx, kHalf);
  const uint32_t out_z = guest::Arg(ctx, 8);
  Fstp(guest::Arg(ctx, 6), (sx * w + Fld(ctx, kOne)) * Fld(ctx, v + 8) * half + Fld(ctx, v));
  Fstp(guest::Arg(ctx, 7), (half - sy * w * half) * Fld(ctx, v + 12) + Fld(ctx, v + 4));
  Fstp(out_z, sz * w);
  ctx.eax = out_z;
  guest::Return(ctx);
}

// (x, y, out) -> out: one depth value of the depth surface, shifted down to
// its 24 depth bits. The surface stays locked, as the game leaves it. A
// point outside the surface reads nothing and answers the far depth.
GUEST_FUNCTION(00035940) {
  const uint32_t x = guest::Arg(ctx, 0) & 0xFFFF, y = guest::Arg(ctx, 1) & 0xFFFF;
  const uint32_t out = guest::Arg(ctx, 2);
  const uint32_t surface = guest::Read32(kDepthSurface);
  ctx.esp -= 8;
  const uint32_t locked = ctx.esp;
  guest::Call(ctx, sub_000F0040, {surface, locked, 0, kLockDepth}, {}, guest::Convention::kStdcall);
  const uint32_t pitch = guest::Read32(locked), bits = guest::Read32(locked + 4);
  ctx.esp += 8;

  uint32_t depth = kDepthOutside;
  gpu::TextureDesc desc;
  const uint64_t at = uint64_t{bits} + uint64_t{y} * pitch + 4 * uint64_t{x};
  if (gpu::Describe(surface, desc) && x < desc.width && y < desc.height && at <= 0xFFFFFFFC &&
      guest::Fits(static_cast<uint32_t>(at), 4)) {
    depth = guest::Read32(static_cast<uint32_t>(at)) >> 8;
  }
  guest::Write32(out, depth);
  ctx.eax = out;
  guest::Return(ctx);
}
