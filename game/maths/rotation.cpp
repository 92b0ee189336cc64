// Rotation matrices: about a coordinate axis by letter, about an arbitrary
// axis, and from a quaternion. Translations are 0.
#include "game/maths/constants.h"
#include "game/maths/guest_floats.h"
#include "game/maths/normalise.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/image_table.h"

using namespace maths;

namespace {

// The letter's byte in the image's table (for 'X'..'z') picks an entry of the
// routine's case table, whose bodies are, in code order, about X, about Y,
// about Z and the exit.
constexpr uint32_t kLetterBytes = 0x32BF8;  // + letter
constexpr uint32_t kLetterCases = 0x32C40;
constexpr auto kCases =
    guest::JumpTable::Ranked("rotation axis letters", kLetterCases, 4, 0x32B60, kLetterCases);
enum AxisCase : int { kAboutX = 0, kAboutY = 1, kAboutZ = 2 };

}  // namespace

// (out, axis letter, sine, cosine); a letter outside 'X'..'z', or one whose
// case is the exit, writes nothing.
GUEST_FUNCTION(00032B60) {
  const uint32_t out = guest::Arg(ctx, 0);
  const int8_t letter = static_cast<int8_t>(guest::Arg(ctx, 1));
  const float s = guest::ArgF32(ctx, 2), c = guest::ArgF32(ctx, 3);
  if (letter >= 'X' && letter <= 'z') {
    const uint32_t entry = guest::ByteTableEntry(kLetterBytes, static_cast<uint32_t>(letter));
    const int axis = kCases.Case(entry);
    // An entry outside the routine is code of its own, run in place of the rest.
    if (axis == guest::JumpTable::kUnknown) return kCases.Jump(ctx, entry);
    switch (axis) {
      case kAboutX:
        StoreMatrix34(out, {1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0});
        break;
      case kAboutY:
        StoreMatrix34(out, {c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0});
        break;
      case kAboutZ:
        StoreMatrix34(out, {c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0});
        break;
      default:
        break;
    }
  }
  guest::Return(ctx);
}

// (out, axis letter, angle in radians): the sine and cosine go to 00032B60.
GUEST_FUNCTION(000331E0) {
  const Real angle = FloatArg(ctx, 2);
  guest::Call(ctx, sub_00032B60,
              {guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::F(Sin(angle).f32()),
               guest::F(Cos(angle).f32())});
  guest::Return(ctx);
}

// (out, axis, angle in radians): rotation about the normalised axis; the
// caller's axis is not changed.
GUEST_FUNCTION(00032C80) {
  Vec3 axis = LoadVec3(ctx, guest::Arg(ctx, 1));
  Normalise(ctx, axis);
  const Vec3 n = Stored(axis);
  const Real x = n.x, y = n.y, z = n.z;
  const Real angle = FloatArg(ctx, 2);
  const Real c = Cos(angle), s = Sin(angle), t = Fld(ctx, kUnit) - c;
  const Real rows[9] = {t * x * x + c,     t * x * y - s * z, t * x * z + s * y,
                        t * x * y + s * z, t * y * y + c,     t * y * z - s * x,
                        t * x * z - s * y, t * y * z + s * x, t * z * z + c};
  StoreLinear(guest::Arg(ctx, 0), rows);
  guest::Return(ctx);
}

// (out, q): rotation of the normalised quaternion q = (x, y, z, w).
GUEST_FUNCTION(00032E00) {
  const uint32_t q = guest::Arg(ctx, 1);
  const Real x = Fld(ctx, q), y = Fld(ctx, q + 4), z = Fld(ctx, q + 8), w = Fld(ctx, q + 12);
  const Real s = Fld(ctx, kQuatScale) / (x * x + y * y + z * z + w * w);
  const Real xs = x * s, ys = y * s, zs = z * s;
  const Real wx = w * xs, wy = w * ys, wz = w * zs;
  const Real xx = x * xs, xy = x * ys, xz = x * zs, yy = y * ys, yz = y * zs, zz = z * zs;
  const Real one = Fld(ctx, kUnit);
  const Real rows[9] = {one - (yy + zz), xy - wz,         xz + wy,  //
                        xy + wz,         one - (xx + zz), yz - wx,  //
                        xz - wy,         yz + wx,         one - (xx + yy)};
  StoreLinear(guest::Arg(ctx, 0), rows);
  guest::Return(ctx);
}
