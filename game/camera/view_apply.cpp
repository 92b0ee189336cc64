// Applying a camera record to a CameraView: eye, target, roll and field of
// view move a fraction of the way toward the record each frame, the view
// matrix is rebuilt, and a decaying shake jolts its translation.
#include "game/camera/camera_maths.h"
#include "game/camera/camera_record.h"
#include "game/maths/vector.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/locals.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/x87.h"
#include "runtime/hle/crt/float_to_int.h"

GUEST_DECLARE(0003D450);
GUEST_DECLARE(0003D690);

using namespace camera;
using game::render_device::Locals;

namespace {

constexpr uint32_t kEyeLift = 0x141AA0;       // eye above a coinciding target
constexpr uint32_t kRollScale = 0x141A9C;     // record roll to the view's roll
constexpr uint32_t kWideDistance = 0x141AB4;  // beyond it the widest view
constexpr uint32_t kFovDistanceStart = 0x141AB0;
constexpr uint32_t kFovDistanceRate = 0x141AAC;
constexpr uint32_t kFovDistanceFloor = 0x1416D8;
constexpr uint32_t kFovDistanceSlope = 0x141AA8;
constexpr uint32_t kFovDistanceBase = 0x141AA4;
constexpr int32_t kWideFov = 18204;
constexpr float kShakeDecay = -0.8f;

// A goal approached by the rate, per component in single precision.
void Approach(uint32_t point, uint32_t goal, float rate) {
  const Packed3 p = LoadPacked(point);
  StorePacked(point, p + (LoadPacked(goal) - p) * rate);
}

// Steps common to both motions: the nodes, then the roll.
void MoveNodesAndRoll(X86Context& ctx, uint32_t view, uint32_t eye_goal, uint32_t target_goal,
                      int32_t roll, float rate) {
  Locals room(ctx, 32);
  const uint32_t e = room.at(0), t = room.at(16);
  guest::Call(ctx, sub_00013350, {view, e});
  Approach(e, eye_goal, rate);
  guest::Call(ctx, sub_00013330, {view, t});
  Approach(t, target_goal, rate);
  if (guest::ReadF32(e) == guest::ReadF32(t) && guest::ReadF32(e + 4) == guest::ReadF32(t + 4) &&
      guest::ReadF32(e + 8) == guest::ReadF32(t + 8)) {
    maths::Fstp(e + 4, maths::Fld(ctx, e + 4) + K(ctx, kEyeLift));
  }
  guest::Call(ctx, sub_00013360, {view, e});
  guest::Call(ctx, sub_00013340, {view, t});
  const Real r(ctx, guest::CallFloat(ctx, sub_00014020, {view}));
  const Real k(ctx, rate);
  const Real next = r + (Real(ctx, roll) * K(ctx, kRollScale) - r) * k;
  guest::Call(ctx, sub_00014070, {view, guest::F(next.f32())});
}

void MoveFov(X86Context& ctx, uint32_t view, int32_t fov, float rate) {
  const Real f(ctx, guest::CallFloat(ctx, sub_00013370, {view}));
  const Real goal = Real(ctx, fov / 2) * K(ctx, kFovUnitScale);
  const Real next = f + (goal - f) * Real(ctx, rate);
  guest::Call(ctx, sub_00013390, {view, guest::F(next.f32())});
}

void Shake(X86Context& ctx, uint32_t r, uint32_t view) {
  const int32_t counter = static_cast<int32_t>(guest::Read32(r + kShakeCounter));
  if (counter != 0) {
    guest::Write32(r + kShakeCounter, static_cast<uint32_t>(counter - 1));
    return;
  }
  guest::Write32(r + kShakeCounter, guest::Read32(r + kShakePeriod));
  const uint32_t matrix = view + game::render_device::view::kMatrix;
  for (uint32_t i = 0; i < 3; ++i) {
    const float s = guest::ReadF32(r + kShake + 4 * i) * kShakeDecay;
    guest::WriteF32(r + kShake + 4 * i, s);
    const uint32_t column = matrix + 12 + 16 * i;
    maths::Fstp(column, maths::Fld(ctx, column) + Real(ctx, s));
  }
}

}  // namespace

// (record, view): the record carried onto the view, at the follow rate or
// at once when a snap flag asks.
GUEST_FUNCTION(0003D930) {
  const uint32_t r = guest::Arg(ctx, 0), view = guest::Arg(ctx, 1);
  float rate = guest::ReadF32(r + kFollowRate);
  uint32_t flags = guest::Read32(r + kFlags);
  if (flags & kSnapAlways) rate = 1.0f;
  if (flags & kSnapOnce) {
    guest::Write32(r + kFlags, flags &= ~kSnapOnce);
    rate = 1.0f;
  }
  guest::Call(ctx, (flags & kFovFollowsDistance) ? sub_0003D690 : sub_0003D450,
              {view, r + kEye, r + kTarget, guest::Read32(r + kRoll), guest::Read32(r + kFov),
               guest::F(rate)});
  guest::Call(ctx, sub_00013FA0, {view});
  guest::Call(ctx, sub_00014330, {view});
  Shake(ctx, r, view);
  guest::Return(ctx);
}

// (view, eye goal, target goal, roll, fov, rate): the view moved toward the goals.
GUEST_FUNCTION(0003D450) {
  const uint32_t view = guest::Arg(ctx, 0);
  const float rate = guest::ArgF32(ctx, 5);
  MoveNodesAndRoll(ctx, view, guest::Arg(ctx, 1), guest::Arg(ctx, 2),
                   static_cast<int32_t>(guest::Arg(ctx, 3)), rate);
  MoveFov(ctx, view, static_cast<int32_t>(guest::Arg(ctx, 4)), rate);
  guest::Return(ctx);
}

// The same, the field of view following the distance between the goals.
GUEST_FUNCTION(0003D690) {
  const uint32_t view = guest::Arg(ctx, 0), eye_goal = guest::Arg(ctx, 1),
                 target_goal = guest::Arg(ctx, 2);
  const float rate = guest::ArgF32(ctx, 5);
  MoveNodesAndRoll(ctx, view, eye_goal, target_goal, static_cast<int32_t>(guest::Arg(ctx, 3)),
                   rate);
  const Real d(ctx, guest::CallFloat(ctx, sub_00033980, {eye_goal, target_goal}));
  int32_t fov = kWideFov;
  if (!(d > K(ctx, kWideDistance))) {
    Real y = (d - K(ctx, kFovDistanceStart)) * K(ctx, kFovDistanceRate);
    if (y < K(ctx, kFovDistanceFloor)) y = K(ctx, kFovDistanceFloor);
    const Real f = K(ctx, kFovDistanceSlope) * y + K(ctx, kFovDistanceBase);
    fov = crt::TruncateToSigned(ctx, f.value());
  }
  MoveFov(ctx, view, fov, rate);
  guest::Return(ctx);
}
