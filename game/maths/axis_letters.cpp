// Axes named by a letter ('X' .. 'z'): a rotation column of a matrix, and the
// unit axis a normalisation falls back on for the zero vector. Which letter
// names which axis is the image's byte table; each routine switches on it
// through the jump table that follows its code.
#include "game/maths/constants.h"
#include "game/maths/guest_floats.h"
#include "game/maths/vector.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/image_table.h"

using namespace maths;

namespace {

constexpr uint32_t kFirstLetter = 'X', kLastLetter = 'z';

// Both switches have four bodies in code order: axis 0, 1, 2, then none.
constexpr int kNoAxis = 3;

constexpr uint32_t kColumnCases = 0xBFF08;
constexpr uint32_t kColumnLetters = 0xBFEC0;  // + letter
constexpr auto kColumns =
    guest::JumpTable::Ranked("matrix column letters", kColumnCases, 4, 0xBFEA0, kColumnCases);

constexpr uint32_t kUnitCases = 0xC02F8;
constexpr uint32_t kUnitLetters = 0xC02B0;  // + letter
constexpr auto kUnits =
    guest::JumpTable::Ranked("unit axis letters", kUnitCases, 4, 0xC0230, kUnitCases);

// The axis the letter names, or kNoAxis; letters outside 'X' .. 'z' name none.
int Axis(X86Context& ctx, const guest::JumpTable& cases, uint32_t letters, uint32_t letter) {
  if (letter < kFirstLetter || letter > kLastLetter) return kNoAxis;
  const uint32_t entry = guest::ByteTableEntry(letters, letter);
  const int axis = cases.Case(entry);
  if (axis == guest::JumpTable::kUnknown) cases.Trap(ctx, entry);
  return axis;
}

}  // namespace

// (matrix, letter, out): out = the rotation column the letter names.
GUEST_FUNCTION(000BFEA0) {
  const uint32_t m = guest::Arg(ctx, 0), out = guest::Arg(ctx, 2);
  const int axis = Axis(ctx, kColumns, kColumnLetters, guest::Arg(ctx, 1) & 0xFF);
  if (axis != kNoAxis) {
    const float column[3] = {guest::ReadF32(m + 4 * axis), guest::ReadF32(m + 16 + 4 * axis),
                             guest::ReadF32(m + 32 + 4 * axis)};
    for (int i = 0; i < 3; ++i) guest::WriteF32(out + 4 * i, column[i]);
  }
  guest::Return(ctx);
}

// (out, vector, letter) -> 1 when the vector was normalised (or has no
// length to divide by), 0 when it sums to zero and the letter's unit axis
// (or nothing) was written instead.
GUEST_FUNCTION(000C0230) {
  const uint32_t out = guest::Arg(ctx, 0), v = guest::Arg(ctx, 1);
  const Vec3 p = LoadVec3(ctx, v);
  const Real zero = Fld(ctx, kZero);
  if (Abs(p.y) + Abs(p.x) + Abs(p.z) == zero) {
    const int axis = Axis(ctx, kUnits, kUnitLetters, guest::Arg(ctx, 2) & 0xFF);
    if (axis != kNoAxis) {
      for (int i = 0; i < 3; ++i) guest::WriteF32(out + 4 * i, i == axis ? 1.0f : 0.0f);
    }
    ctx.eax = 0;
    guest::Return(ctx);
    return;
  }
  const Real length(ctx, guest::CallFloat(ctx, sub_000338C0, {v}));
  if (!(length == zero)) {
    const Real r = Fld(ctx, kUnit) / length;
    StoreVec3(out, {p.x * r, p.y * r, p.z * r});
  }
  ctx.eax = 1;
  guest::Return(ctx);
}
