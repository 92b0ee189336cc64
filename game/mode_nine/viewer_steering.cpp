// The free camera's steering: the camera record's orbit and dolly on the
// ViewerCamera's points, its right vector, and a pan and field-of-view step
// that work on the float field of view directly.
#include "game/camera/camera_moves.h"
#include "game/mode_nine/mode_nine.h"
#include "game/render_device/locals.h"
#include "runtime/cpu/guest_call.h"

GUEST_DECLARE(0008BCC0);  // esi camera record, (out): the unit up vector

using namespace camera;
using namespace mode_nine;
using game::render_device::Locals;

namespace {

constexpr EyeTarget kViewerPoints{cam::kEye, cam::kTarget};
constexpr uint32_t kPanStep = 0x1419E4;
constexpr uint32_t kFovStep = 0x13FD00;   // also the half of the pan's angle
constexpr uint32_t kFovLower = 0x140BDC;  // below it the field of view becomes kFovFloor
constexpr uint32_t kFovUpper = 0x14840C;  // above it, kFovCeiling
constexpr float kFovFloor = 3.0f, kFovCeiling = 160.0f;

Vec3 Eye(const X86Context& ctx, uint32_t c) {
  return maths::LoadVec3(ctx, c + cam::kEye);
}
Vec3 Target(const X86Context& ctx, uint32_t c) {
  return maths::LoadVec3(ctx, c + cam::kTarget);
}

// The up vector is written by its own routine; `out` keeps what it held
// when eye and target coincide.
void UpVector(X86Context& ctx, uint32_t c, uint32_t out) {
  guest::Call(ctx, sub_0008BCC0, {out}, {.esi = c});
}

}  // namespace

GUEST_FUNCTION(0008BDB0) {
  const uint32_t c = ctx.eax, out = ctx.edi;
  Vec3 d = SubStored(Target(ctx, c), Eye(ctx, c));
  if (NormaliseStored(ctx, d)) {
    const Locals up(ctx, 16);
    maths::StoreVec3(up.at(), Splat(ctx, 0, 0, 0));
    UpVector(ctx, c, up.at());
    Vec3 right = CrossStored(maths::LoadVec3(ctx, up.at()), d);
    NormaliseStored(ctx, right);
    maths::StoreVec3(out, right);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0008BE00) {
  Orbit(ctx, ctx.ecx, kViewerPoints, maths::FloatArg(ctx, 0), maths::FloatArg(ctx, 1));
  guest::Return(ctx);
}

GUEST_FUNCTION(0008BFA0) {
  Dolly(ctx, ctx.ecx, kViewerPoints, maths::FloatArg(ctx, 1));
  guest::Return(ctx);
}

GUEST_FUNCTION(0008C080) {
  const uint32_t c = ctx.eax;
  const Real dx = maths::FloatArg(ctx, 0), dy = maths::FloatArg(ctx, 1);
  const Real zero = K(ctx, kZero);
  if (!(dx == zero && dy == zero)) {
    const Locals room(ctx, 32);
    const uint32_t r = room.at(0), u = room.at(16);
    maths::StoreVec3(r, Splat(ctx, 0, 0, 0));
    maths::StoreVec3(u, Splat(ctx, 0, 0, 0));
    guest::Call(ctx, sub_0008BDB0, {}, {.eax = c, .edi = r});
    UpVector(ctx, c, u);
    const Real n = Length(SubStored(Target(ctx, c), Eye(ctx, c)));
    const Real angle = maths::Fld(ctx, c + cam::kFov) * K(ctx, kRadiansPerUnit) * K(ctx, kFovStep);
    const Real s = Tan(angle) * n * K(ctx, kPanStep);
    const Vec3 right = ScaleStored(maths::LoadVec3(ctx, r), (-(dx * s)).Stored());
    const Vec3 up = ScaleStored(maths::LoadVec3(ctx, u), (dy * s).Stored());
    maths::StoreVec3(c + cam::kTarget, AddStored(AddStored(Target(ctx, c), right), up));
    maths::StoreVec3(c + cam::kEye, AddStored(AddStored(Eye(ctx, c), right), up));
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0008C030) {
  const uint32_t c = ctx.ecx;
  const Real step = maths::FloatArg(ctx, 1);
  if (!(step == K(ctx, kZero))) {
    Real fov = (maths::Fld(ctx, c + cam::kFov) - step * K(ctx, kFovStep)).Stored();
    if (K(ctx, kFovLower) > fov) fov = Real(ctx, kFovFloor);
    if (fov > K(ctx, kFovUpper)) fov = Real(ctx, kFovCeiling);
    guest::WriteF32(c + cam::kFov, fov.f32());
  }
  guest::Return(ctx);
}
