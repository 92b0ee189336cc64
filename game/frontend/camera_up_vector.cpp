// The mode-nine program's own copy of the camera up vector: the direction
// across the view closest to world up (near vertical, closest to world x),
// turned about the view by the roll. Its camera record is laid out
// differently from the camera module's, so the computation is its own.
#include "game/camera/camera_maths.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

namespace frontend {
namespace {

// The mode-nine camera record, all 32-bit floats.
constexpr uint32_t kEye = 8;      // point
constexpr uint32_t kTarget = 20;  // point
constexpr uint32_t kRoll = 40;

constexpr uint32_t kOneDouble = 0x13FD38;       // double: minuend of the verticality test
constexpr uint32_t kVerticalDouble = 0x13FD30;  // double: below it the view counts as vertical

// The unit up vector; false when eye and target coincide, since the view
// direction then has no length to normalise (the output stays untouched).
bool UpVector(X86Context& ctx, uint32_t record, maths::Vec3& out) {
  using camera::Real;
  maths::Vec3 d = camera::SubStored(maths::LoadVec3(ctx, record + kTarget),
                                    maths::LoadVec3(ctx, record + kEye));
  if (!camera::NormaliseStored(ctx, d)) return false;
  maths::Vec3 u = d;
  if (camera::KDouble(ctx, kOneDouble) - maths::Abs(d.y) < camera::KDouble(ctx, kVerticalDouble)) {
    const Real len = Sqrt(d.y * d.y + d.z * d.z);
    u = {len, -d.y * d.x / len, -d.z * d.x / len};
  } else {
    const Real len = Sqrt(d.x * d.x + d.z * d.z);
    u = {-d.x * d.y / len, len, -d.z * d.y / len};
  }
  const float roll = guest::ReadF32(record + kRoll);
  maths::Vec3 w = camera::RotateAbout(ctx, d, -roll, maths::Stored(u), false);
  if (!camera::NormaliseStored(ctx, w)) return false;
  out = w;
  return true;
}

}  // namespace
}  // namespace frontend

// Camera record in esi, (out): the unit up vector of the mode-nine camera.
GUEST_FUNCTION(0008BCC0) {
  const uint32_t out = guest::Arg(ctx, 0);
  maths::Vec3 up = camera::Splat(ctx, 0, 0, 0);
  if (frontend::UpVector(ctx, ctx.esi, up)) maths::StoreVec3(out, up);
  guest::Return(ctx);
}
