// The camera frame: up is the direction across the view closest to world up
// (near vertical, closest to world x), turned about the view by the roll;
// right is up x view.
#include "game/camera/camera_basis.h"

#include "game/camera/camera_record.h"
#include "runtime/cpu/guest_function.h"

namespace camera {
namespace {

constexpr uint32_t kOneDouble = 0x13FD38;       // double: minuend of the verticality test
constexpr uint32_t kVerticalDouble = 0x13FD30;  // double: below it the view counts as vertical

}  // namespace

bool ViewDirection(const X86Context& ctx, uint32_t record, Vec3& d) {
  d = SubStored(maths::LoadVec3(ctx, record + kTarget), maths::LoadVec3(ctx, record + kEye));
  return NormaliseStored(ctx, d);
}

bool UpVector(X86Context& ctx, uint32_t record, Vec3& out) {
  Vec3 d = Splat(ctx, 0, 0, 0);
  if (!ViewDirection(ctx, record, d)) return false;
  Vec3 v = d;
  if (KDouble(ctx, kOneDouble) - maths::Abs(d.y) < KDouble(ctx, kVerticalDouble)) {
    const Real l = Sqrt(d.y * d.y + d.z * d.z);
    v = {l, -d.x * d.y / l, -d.x * d.z / l};
  } else {
    const Real l = Sqrt(d.x * d.x + d.z * d.z);
    v = {-d.x * d.y / l, l, -d.z * d.y / l};
  }
  // The roll is negated as an integer and handed over unscaled.
  const int32_t roll = static_cast<int32_t>(guest::Read32(record + kRoll));
  const float angle = static_cast<float>(static_cast<int32_t>(0u - static_cast<uint32_t>(roll)));
  Vec3 w = RotateAbout(ctx, d, angle, maths::Stored(v), false);
  if (!NormaliseStored(ctx, w)) return false;
  out = w;
  return true;
}

bool RightVector(X86Context& ctx, uint32_t record, Vec3& out) {
  Vec3 d = Splat(ctx, 0, 0, 0), u = d;
  if (!ViewDirection(ctx, record, d) || !UpVector(ctx, record, u)) return false;
  out = CrossStored(u, d);
  NormaliseStored(ctx, out);
  return true;
}

}  // namespace camera

// (record, out): the camera's unit up vector.
GUEST_FUNCTION(0003BCF0) {
  const uint32_t out = guest::Arg(ctx, 1);
  camera::Vec3 up = camera::Splat(ctx, 0, 0, 0);
  if (camera::UpVector(ctx, guest::Arg(ctx, 0), up)) maths::StoreVec3(out, up);
  guest::Return(ctx);
}

// (record, out): the camera's unit right vector.
GUEST_FUNCTION(0003BE00) {
  const uint32_t out = guest::Arg(ctx, 1);
  camera::Vec3 right = camera::Splat(ctx, 0, 0, 0);
  if (camera::RightVector(ctx, guest::Arg(ctx, 0), right)) maths::StoreVec3(out, right);
  guest::Return(ctx);
}
