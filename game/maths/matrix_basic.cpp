// Matrices without arithmetic: identity, copy, transpose, translation, scale.
#include "game/maths/guest_floats.h"
#include "runtime/cpu/guest_function.h"

using maths::StoreMatrix34;

// MatrixIdentity (out).
GUEST_FUNCTION(000327E0) {
  StoreMatrix34(guest::Arg(ctx, 0), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
  guest::Return(ctx);
}

// MatrixCopy (src, dst); nothing when both are the same matrix.
GUEST_FUNCTION(00032810) {
  const uint32_t src = guest::Arg(ctx, 0), dst = guest::Arg(ctx, 1);
  if (src != dst) {
    for (uint32_t i = 0; i < 48; i += 4) guest::Write32(dst + i, guest::Read32(src + i));
  }
  guest::Return(ctx);
}

// Transposed linear part (src, dst), translation 0; dst may be src.
GUEST_FUNCTION(00032940) {
  float m[12];
  guest::ReadBytes(guest::Arg(ctx, 0), m, sizeof m);
  StoreMatrix34(guest::Arg(ctx, 1),
                {m[0], m[4], m[8], 0, m[1], m[5], m[9], 0, m[2], m[6], m[10], 0});
  guest::Return(ctx);
}

// Translation (out, x, y, z).
GUEST_FUNCTION(00032D80) {
  const float x = guest::ArgF32(ctx, 1), y = guest::ArgF32(ctx, 2), z = guest::ArgF32(ctx, 3);
  StoreMatrix34(guest::Arg(ctx, 0), {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z});
  guest::Return(ctx);
}

// Scale (out, sx, sy, sz), translation 0.
GUEST_FUNCTION(00032DC0) {
  const float x = guest::ArgF32(ctx, 1), y = guest::ArgF32(ctx, 2), z = guest::ArgF32(ctx, 3);
  StoreMatrix34(guest::Arg(ctx, 0), {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0});
  guest::Return(ctx);
}
