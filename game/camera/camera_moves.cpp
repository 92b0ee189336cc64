// Moving the camera directly: orbit about the target, dolly toward it, the
// field of view and a pan, and the pad-driven free camera that combines them.
// Each returns at once when its amounts equal the image's zero, and changes
// nothing when eye and target coincide.
#include "game/camera/camera_moves.h"

#include "game/camera/camera.h"
#include "game/camera/camera_basis.h"
#include "game/camera/camera_record.h"
#include "game/maths/vector.h"
#include "game/render_device/locals.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/wrapping.h"
#include "runtime/cpu/x87.h"
#include "runtime/hle/crt/float_to_int.h"
#include "runtime/hle/crt/maths.h"

GUEST_DECLARE(0003BE70);
GUEST_DECLARE(0003C020);
GUEST_DECLARE(0003C0C0);
GUEST_DECLARE(0003C130);

using namespace camera;
using game::render_device::Locals;

namespace {

constexpr uint32_t kRadiansToElevation = 0x140AA0;  // acos result to the elevation's unit
constexpr uint32_t kStickToAngle = 0x140BE4;        // stick amount to the orbit's angle
constexpr uint32_t kElevationMax = 0x1419D8;
constexpr uint32_t kElevationMin = 0x13FD18;
constexpr uint32_t kDollyStep = 0x1419DC;
constexpr uint32_t kFovStep = 0x140C98;
constexpr uint32_t kPanStep = 0x1419E4;

Vec3 Eye(const X86Context& ctx, uint32_t r, EyeTarget at = kRecordPoints) {
  return maths::LoadVec3(ctx, r + at.eye);
}
Vec3 Target(const X86Context& ctx, uint32_t r, EyeTarget at = kRecordPoints) {
  return maths::LoadVec3(ctx, r + at.target);
}

// a x b from the vector routine, through this frame's guest stack.
Vec3 Cross(X86Context& ctx, const Vec3& a, const Vec3& b) {
  Locals room(ctx, 48);
  maths::StoreVec3(room.at(0), a);
  maths::StoreVec3(room.at(16), b);
  guest::Call(ctx, sub_00033900, {room.at(0), room.at(16), room.at(32)});
  return maths::LoadVec3(ctx, room.at(32));
}

}  // namespace

namespace camera {

Real Elevation(X86Context& ctx, const Vec3& t) {
  Locals room(ctx, 32);
  maths::StoreVec3(room.at(0), t);
  maths::StoreVec3(room.at(16), Splat(ctx, 0, 1, 0));
  guest::Call(ctx, sub_0003C4E0, {room.at(0), room.at(16)});
  guest::Call(ctx, sub_000E3798);
  return Real(ctx, x87::Pop(ctx)) * K(ctx, kRadiansToElevation);
}

void Orbit(X86Context& ctx, uint32_t r, EyeTarget at, Real yaw, Real pitch) {
  const Real zero = K(ctx, kZero);
  if (yaw == zero && pitch == zero) return;
  Vec3 t = SubStored(Target(ctx, r, at), Eye(ctx, r, at));
  if (!NormaliseStored(ctx, t)) return;
  const Vec3 up = Splat(ctx, 0, 1, 0);
  const Real theta = Elevation(ctx, t);
  Real o = pitch * K(ctx, kStickToAngle);
  if (theta + o > K(ctx, kElevationMax)) o = K(ctx, kElevationMax) - theta;
  if (theta + o < K(ctx, kElevationMin)) o = K(ctx, kElevationMin) - theta;
  Vec3 axis = Cross(ctx, up, t);
  NormaliseStored(ctx, axis);
  t = RotateAbout(ctx, axis, (o * K(ctx, kRadiansPerUnit)).f32(), t, true);
  const Real d = Length(SubStored(Target(ctx, r, at), Eye(ctx, r, at)));
  const Real turn = yaw * K(ctx, kStickToAngle) * K(ctx, kRadiansPerUnit);
  t = RotateAbout(ctx, up, turn.f32(), t, true);
  t = ScaleStored(t, d.Stored());
  maths::StoreVec3(r + at.eye, SubStored(Target(ctx, r, at), t));
}

void Dolly(X86Context& ctx, uint32_t r, EyeTarget at, Real amount) {
  if (amount == K(ctx, kZero)) return;
  Vec3 d = SubStored(Target(ctx, r, at), Eye(ctx, r, at));
  if (!NormaliseStored(ctx, d)) return;
  const Real distance = Length(SubStored(Target(ctx, r, at), Eye(ctx, r, at)));
  const Real w = distance * (K(ctx, kUnit) - amount * K(ctx, kDollyStep));
  maths::StoreVec3(r + at.eye, SubStored(Target(ctx, r, at), ScaleStored(d, w.Stored())));
}

}  // namespace camera

namespace {

void Fov(X86Context& ctx, uint32_t r, Real amount) {
  if (amount == K(ctx, kZero)) return;
  const Real step = amount * K(ctx, kFovStep) * K(ctx, kPolarAngleScale);
  const int32_t k = crt::TruncateToSigned(ctx, step.value());
  // The truncation keeps a large step's low 32 bits; twice that, and the
  // sum, wrap as the guest's do.
  int32_t fov = guest::WrapAdd(static_cast<int32_t>(guest::Read32(r + kFov)), guest::WrapMul(2, k));
  if (fov < kFovMin) fov = kFovMin;
  if (fov > kFovMax) fov = kFovMax;
  guest::Write32(r + kFov, static_cast<uint32_t>(fov));
}

void Pan(X86Context& ctx, uint32_t r, Real dx, Real dy) {
  const Real zero = K(ctx, kZero);
  if (dx == zero && dy == zero) return;
  Vec3 right = Splat(ctx, 0, 0, 0), up = right;
  if (!RightVector(ctx, r, right) || !UpVector(ctx, r, up)) return;
  const Real d = Length(SubStored(Target(ctx, r), Eye(ctx, r)));
  const int32_t h = static_cast<int32_t>(guest::Read32(r + kFov)) / 2;
  const Real angle = Real(ctx, h) * K(ctx, kFovUnitScale) * K(ctx, kRadiansPerUnit) * K(ctx, kHalf);
  const Real c = d * Tan(angle) * K(ctx, kPanStep);
  right = ScaleStored(right, (-(dx * c)).Stored());
  up = ScaleStored(up, (dy * c).Stored());
  maths::StoreVec3(r + kTarget, AddStored(AddStored(Target(ctx, r), right), up));
  maths::StoreVec3(r + kEye, AddStored(AddStored(Eye(ctx, r), right), up));
}

// One port's stick, triggers and pad buttons.
struct PadInput {
  float x, y, left, right;
  uint8_t buttons;
};

PadInput ReadPad(uint32_t port) {
  const uint32_t p = kPadStates + 64 * port;
  return {guest::ReadF32(p + 12), guest::ReadF32(p + 16), guest::ReadF32(p + 20),
          guest::ReadF32(p + 24), guest::Read8(p + 36)};
}

// Orbit by the stick, dolly by the triggers, pan by the pad buttons.
void MoveByPad(X86Context& ctx, uint32_t r, const PadInput& pad) {
  guest::Call(ctx, sub_0003BE70, {r, guest::F(pad.x), guest::F(pad.y)});
  const Real dolly = Real(ctx, pad.right) - Real(ctx, pad.left);
  guest::Call(ctx, sub_0003C020, {r, 0, guest::F(dolly.f32())});
  const Real half = K(ctx, kHalf);
  Real c(ctx, (pad.buttons & 1) ? 0.5 : 0.0);
  if (pad.buttons & 2) c = c - half;
  Real d(ctx, (pad.buttons & 4) ? -0.5 : 0.0);
  if (pad.buttons & 8) d = d + half;
  guest::Call(ctx, sub_0003C130, {r, guest::F(d.f32()), guest::F(c.f32())});
}

}  // namespace

// (record, yaw, pitch): orbits the eye about the target, the elevation kept
// between its two limits and the distance kept.
GUEST_FUNCTION(0003BE70) {
  Orbit(ctx, guest::Arg(ctx, 0), kRecordPoints, maths::FloatArg(ctx, 1), maths::FloatArg(ctx, 2));
  guest::Return(ctx);
}

// (record, ignored, amount): moves the eye along its line to the target.
GUEST_FUNCTION(0003C020) {
  Dolly(ctx, guest::Arg(ctx, 0), kRecordPoints, maths::FloatArg(ctx, 2));
  guest::Return(ctx);
}

// (record, ignored, amount): widens or narrows the field of view.
GUEST_FUNCTION(0003C0C0) {
  Fov(ctx, guest::Arg(ctx, 0), maths::FloatArg(ctx, 2));
  guest::Return(ctx);
}

// (record, dx, dy): moves eye and target together across the view.
GUEST_FUNCTION(0003C130) {
  Pan(ctx, guest::Arg(ctx, 0), maths::FloatArg(ctx, 1), maths::FloatArg(ctx, 2));
  guest::Return(ctx);
}

// (record, ignored): one frame of the free camera. Port 1 works the field of
// view, or with the pad-camera flag the whole camera; port 0 always does.
GUEST_FUNCTION(0003C250) {
  const uint32_t r = guest::Arg(ctx, 0);
  const PadInput second = ReadPad(1);
  if ((guest::Read32(r + kFlags) & kPadCamera) == 0) {
    guest::Call(ctx, sub_0003C0C0, {r, guest::F(second.x), guest::F(second.y)});
  } else {
    MoveByPad(ctx, r, second);
  }
  MoveByPad(ctx, r, ReadPad(0));
  guest::Return(ctx);
}
