// Small vector and matrix helpers: fills, the translation column, component
// clamping, transforms that keep the zero vector at zero, and the level
// quantiser. Inputs are read before outputs are written.
#include "game/maths/guest_floats.h"
#include "game/maths/matrix_product.h"
#include "game/maths/vector.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/x87.h"
#include "runtime/hle/crt/float_to_int.h"

using namespace maths;

namespace {

constexpr uint32_t kZeroSum = 0x140960;         // double compared with the zero test's sum
constexpr uint32_t kFixedMatrix = 0x9919E8;     // the matrix M0
constexpr uint32_t kQuantiserPairs = 0x991A18;  // eight {scale, step} float pairs
constexpr uint32_t kNodeMatrix = 68;

void Fill(X86Context& ctx, std::initializer_list<float> values) {
  const uint32_t v = guest::Arg(ctx, 0);
  uint32_t at = v;
  for (float f : values) {
    guest::WriteF32(at, f);
    at += 4;
  }
  ctx.eax = v;
  guest::Return(ctx);
}

void SetTranslation(uint32_t m, float x, float y, float z) {
  guest::WriteF32(m + 12, x);
  guest::WriteF32(m + 28, y);
  guest::WriteF32(m + 44, z);
}

// Writes low to the components below it, then high to those above it;
// components in range (and NaN ones) are left as out holds them.
void Clamp(X86Context& ctx, int first) {
  const uint32_t v = guest::Arg(ctx, 0), out = guest::Arg(ctx, 3);
  const float low = guest::ArgF32(ctx, 1), high = guest::ArgF32(ctx, 2);
  float c[3];
  for (int i = 0; i < 3; ++i) c[i] = guest::ReadF32(v + 4 * i);
  for (int i = first; i < 3; ++i) {
    if (c[i] < low) guest::WriteF32(out + 4 * i, low);
  }
  for (int i = first; i < 3; ++i) {
    if (c[i] > high) guest::WriteF32(out + 4 * i, high);
  }
  guest::Return(ctx);
}

bool IsZeroSum(const X86Context& ctx, uint32_t v) {
  const Vec3 p = LoadVec3(ctx, v);
  const Real s = Abs(p.z) + Abs(p.y) + Abs(p.x);
  return s == Real(ctx, guest::ReadF64(kZeroSum));
}

}  // namespace

GUEST_FUNCTION(000BFE30) {
  Fill(ctx, {0.0f, 0.0f, 0.0f});
}
GUEST_FUNCTION(000BFE40) {
  Fill(ctx, {0.0f, 0.0f, 0.0f, 0.0f});
}
GUEST_FUNCTION(000BFE60) {
  Fill(ctx, {1.0f, 0.0f, 0.0f, 0.0f});
}
GUEST_FUNCTION(000BFE80) {
  Fill(ctx, {0.0f, 1.0f, 0.0f, 0.0f});
}

// (matrix, out vector): the translation column.
GUEST_FUNCTION(000C0030) {
  const uint32_t m = guest::Arg(ctx, 0), out = guest::Arg(ctx, 1);
  const float t[3] = {guest::ReadF32(m + 12), guest::ReadF32(m + 28), guest::ReadF32(m + 44)};
  for (int i = 0; i < 3; ++i) guest::WriteF32(out + 4 * i, t[i]);
  guest::Return(ctx);
}

GUEST_FUNCTION(000C0050) {
  const uint32_t m = guest::Arg(ctx, 0);
  SetTranslation(m, 0.0f, 0.0f, 0.0f);
  ctx.eax = m;
  guest::Return(ctx);
}

// (vector, matrix).
GUEST_FUNCTION(000C0060) {
  const uint32_t v = guest::Arg(ctx, 0);
  SetTranslation(guest::Arg(ctx, 1), guest::ReadF32(v), guest::ReadF32(v + 4),
                 guest::ReadF32(v + 8));
  guest::Return(ctx);
}

// (x, y, z, matrix).
GUEST_FUNCTION(000C0080) {
  SetTranslation(guest::Arg(ctx, 3), guest::ArgF32(ctx, 0), guest::ArgF32(ctx, 1),
                 guest::ArgF32(ctx, 2));
  guest::Return(ctx);
}

// (source, destination).
GUEST_FUNCTION(000C00A0) {
  const uint32_t s = guest::Arg(ctx, 0);
  SetTranslation(guest::Arg(ctx, 1), guest::ReadF32(s + 12), guest::ReadF32(s + 28),
                 guest::ReadF32(s + 44));
  guest::Return(ctx);
}

// (matrix, out): matrix times the fixed matrix of the image.
GUEST_FUNCTION(000C00C0) {
  guest::Call(ctx, sub_00032870, {guest::Arg(ctx, 0), kFixedMatrix, guest::Arg(ctx, 1)});
  guest::Return(ctx);
}

// (node) -> the node's matrix.
GUEST_FUNCTION(000C0490) {
  ctx.eax = guest::Arg(ctx, 0) + kNodeMatrix;
  guest::Return(ctx);
}

GUEST_FUNCTION(000BFF40) {
  Clamp(ctx, 0);
}
GUEST_FUNCTION(000BFFD0) {
  Clamp(ctx, 1);
}

// (out, matrix, vector): point transform; a zero vector stays zero.
GUEST_FUNCTION(000C0130) {
  const uint32_t out = guest::Arg(ctx, 0), m = guest::Arg(ctx, 1), v = guest::Arg(ctx, 2);
  if (IsZeroSum(ctx, v)) {
    StoreVec3(out, {Real(ctx, 0.0), Real(ctx, 0.0), Real(ctx, 0.0)});
  } else {
    guest::Call(ctx, sub_000336C0, {m, v, out});
  }
  guest::Return(ctx);
}

// (out, matrix, vector): the same with the rotation part only.
GUEST_FUNCTION(000C0180) {
  const uint32_t out = guest::Arg(ctx, 0), m = guest::Arg(ctx, 1), v = guest::Arg(ctx, 2);
  if (IsZeroSum(ctx, v)) {
    StoreVec3(out, {Real(ctx, 0.0), Real(ctx, 0.0), Real(ctx, 0.0)});
  } else {
    ctx.esp -= 48;
    const uint32_t local = ctx.esp;
    uint8_t rows[48];
    guest::ReadBytes(m, rows, sizeof rows);
    guest::WriteBytes(local, rows, sizeof rows);
    SetTranslation(local, 0.0f, 0.0f, 0.0f);
    guest::Call(ctx, sub_000336C0, {local, v, out});
    ctx.esp += 48;
  }
  guest::Return(ctx);
}

// (value, level) -> x87: the value truncated at the level's scale.
GUEST_FUNCTION(000C00E0) {
  const Real value = FloatArg(ctx, 0);
  const uint32_t level = guest::Arg(ctx, 1);
  double result = 0;
  if (level == 0) {
    result = static_cast<int32_t>(crt::TruncateToInt(ctx, value.value()));
  } else {
    const uint32_t pair = kQuantiserPairs + 8 * (level <= 7 ? level - 1 : 7);
    const Real scaled = value * Fld(ctx, pair);
    const Real whole(ctx, static_cast<int32_t>(crt::TruncateToInt(ctx, scaled.value())));
    result = (whole * Fld(ctx, pair + 4)).value();
  }
  x87::Push(ctx, result);
  guest::Return(ctx);
}
