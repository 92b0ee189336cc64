// One frame of the combatant camera: the per-frame update in mode 3 and the
// apply to a CameraView (follow rate, roll, field of view, view matrix and
// shake step), beside a host function doing the same float arithmetic.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "bench/support/guest_space.h"
#include "game/camera/camera_record.h"
#include "game/render_device/camera_view.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"

GUEST_DECLARE(0003C6D0);
GUEST_DECLARE(0003C3A0);
GUEST_DECLARE(0003F0D0);
GUEST_DECLARE(0003D930);

namespace {

using namespace camera;
namespace view = game::render_device::view;

// Writes the values as consecutive 4-byte floats from the given address, so one call can fill a
// vector.
void Floats(uint32_t at, std::initializer_list<float> values) {
  for (float f : values) {
    guest::WriteF32(at, f);
    at += 4;
  }
}

struct Scene {
  X86Context* ctx;
  uint32_t record, view;
};

Scene& Guest() {
  static Scene s_scene = [] {
    X86Context& ctx = benchsupport::NewGuestContext();
    ctx.fpu_control = 0x07F;  // single precision, as the game runs
    const uint32_t m = benchsupport::Scratch();
    // Everything below is carved from this cleared block at fixed offsets: the combatants at 0x400
    // and 0x800, the model block they share at 0xC00, the view from 0x1000 and the camera record
    // at 0x2000.
    guest::Fill(m, 0, 0x4000);
    Floats(kUnit, {1.0f});
    Floats(kHalf, {0.5f});
    Floats(kRadiansPerUnit, {std::numbers::pi_v<float> / 180});
    Floats(kFovUnitScale, {360.0f / 65536});
    Floats(kFocusLift, {5.0f});
    guest::WriteF64(0x13FD38, 1.0);
    guest::WriteF64(0x13FD30, 1e-3);
    guest::WriteF64(0x13FD08, 1e-6);
    guest::WriteF64(0x13FD10, 0.5);
    guest::WriteF64(0x141AC8, 0.5);
    Floats(0x13FD2C, {1e-3f});
    Floats(view::kReferenceUp, {0, 1, 0});
    Floats(0x140DA0, {1.0f});
    Floats(0x141AEC, {100.0f});
    Floats(0x141AE4, {20.0f});
    Floats(0x141AE0, {5.0f});
    Floats(0x141AB0, {30.0f});
    Floats(0x141ADC, {10.0f});
    Floats(0x141AD8, {1.5f});
    Floats(0x141AD4, {100.0f});
    Floats(0x141AD0, {0.01f});
    Floats(0x141AC0, {0.1f});
    Floats(0x141ABC, {0.05f});
    Floats(0x141AA0, {0.5f});
    Floats(0x141A9C, {1e-3f});
    // The dispatcher's modes 0..3: free camera, nothing, path, combatant.
    const uint32_t modes[4] = {0x3F100, 0x3F130, 0x3F110, 0x3F120};
    for (uint32_t i = 0; i < 4; ++i) guest::Write32(0x3F198 + 4 * i, modes[i]);
    // Two combatants with models, 30 apart.
    const uint32_t a0 = m + 0x400, a1 = m + 0x800;
    for (uint32_t a : {a0, a1}) {
      guest::Write8(a, 1);
      guest::Write32(a + kActorModel, m + 0xC00);
    }
    Floats(a0 + kActorPosition, {-10, 0, 0});
    Floats(a1 + kActorPosition, {20, 0, 5});
    // A perspective view with eye and target points.
    const uint32_t v = m + 0x1000, eye = m + 0x1100, target = m + 0x1140;
    guest::Write32(v + view::kEye, eye);
    guest::Write32(v + view::kTarget, target);
    guest::Write8(v + view::kKind, 1);
    Floats(v + view::kP0, {40.0f, 1.27f});
    Floats(eye + 12, {0, 10, 40});
    const uint32_t r = m + 0x2000;
    guest::Call(ctx, sub_0003C6D0, {r});
    guest::Call(ctx, sub_0003C3A0, {r, 3});
    // The record's fields are filled in after the two set-up calls, so that nothing those calls
    // store can replace them.
    guest::Write32(r + kActorCount, 2);
    guest::Write32(r + kActors, a0);
    guest::Write32(r + kActors + 4, a1);
    Floats(r + kFollowRate, {0.25f});
    Floats(r + kShake, {1, 0, 0});
    return Scene{&ctx, r, v};
  }();
  return s_scene;
}

// The record and view are never reset between iterations, so each frame continues from the state
// the last one left.
void BM_CombatantFrame(benchmark::State& state) {
  Scene& s = Guest();
  for (auto _ : state) {
    guest::Call(*s.ctx, sub_0003F0D0, {s.record, s.view});
    guest::Call(*s.ctx, sub_0003D930, {s.record, s.view});
  }
  benchmark::DoNotOptimize(guest::ReadF32(s.view + view::kMatrix));
}
BENCHMARK(BM_CombatantFrame);

// The same arithmetic on host floats: focus points, target, side, distance,
// eye, the eased view nodes, the look-at matrix and the shake.
struct V {
  float x, y, z;
};
V operator-(V a, V b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V operator+(V a, V b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V operator*(V a, float s) {
  return {a.x * s, a.y * s, a.z * s};
}
V Cross(V a, V b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(V a, V b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
// A zero vector comes back unchanged, which avoids dividing by a zero length.
V Unit(V a) {
  const float q = Dot(a, a);
  return q == 0 ? a : a * (1.0f / std::sqrt(q));
}

// The points p0 and p1 are the guest combatants' positions raised by the focus lift of 5. The view
// points, roll, field of view, shake and counter carry over from frame to frame.
struct HostCamera {
  V p0{-10, 5, 0}, p1{20, 5, 5}, side{0, 0, 1}, eye{0, 10, 40}, target{0, 10, 0}, shake{1, 0, 0};
  V view_eye{0, 10, 40}, view_target{0, 10, 0};
  float m[12] = {};
  float roll = 0, fov = 40;
  int counter = 4;
};

void HostFrame(HostCamera& c) {
  const V mid = c.p1 + (c.p0 - c.p1) * 0.5f;
  V apart = c.p0 - c.p1;
  // Dropping the height leaves the horizontal distance: for (-30, 0, -5) it is sqrt(925), about
  // 30.4.
  apart.y = 0;
  const float dist = std::sqrt(Dot(apart, apart));
  const V s = Unit(Cross(V{0, 1, 0}, Unit(c.p0 - c.p1)));
  if (Dot(c.side, s) < 0) c.side = s * -1.0f;
  c.side = s;
  float d = std::max(dist, 20.0f);
  // With d about 30.4 the factor (100 - d) * 0.01 is about 0.70 and is raised to 1, so the eye is
  // set about 30.4 from the midpoint.
  float u = std::max((100 - d) * 0.01f, 1.0f) * d;
  c.eye = mid + c.side * u;
  c.target = mid;
  // Beyond 20 the eye rises twice as fast as the target: at 30.4 by about 1.04 against 0.52.
  if (d > 20) {
    c.eye.y += (d - 20) * 0.1f;
    c.target.y += (d - 20) * 0.05f;
  }
  // Each frame closes a quarter of the remaining gap, the follow rate given to the guest record,
  // so about 32% of a fixed gap is left after four frames.
  c.view_eye = c.view_eye + (c.eye - c.view_eye) * 0.25f;
  c.view_target = c.view_target + (c.target - c.view_target) * 0.25f;
  c.roll = c.roll + (0 - c.roll) * 0.25f;
  // The goal is 8647 units of 1/65536 turn, about 47.5 degrees, so the first frame moves the angle
  // from 40 to about 41.9.
  c.fov = c.fov + (8647 * (360.0f / 65536) - c.fov) * 0.25f;
  // This axis points from the target back to the eye. The third axis needs no scaling, as the
  // cross product of two perpendicular unit vectors is already of unit length.
  const V f = Unit(c.view_eye - c.view_target);
  const V r = Unit(Cross(V{0, 1, 0}, f));
  const V up = Cross(f, r);
  const V rows[3] = {r, up, f};
  for (int i = 0; i < 3; ++i) {
    c.m[4 * i] = rows[i].x;
    c.m[4 * i + 1] = rows[i].y;
    c.m[4 * i + 2] = rows[i].z;
    // The last column is minus the eye's coordinate along each axis, so the matrix takes the eye
    // to the origin.
    c.m[4 * i + 3] = -Dot(rows[i], c.view_eye);
  }
  // Starting at 4, the counter lets four frames pass unshaken and the fifth applies the shake and
  // rearms it. The offset is reversed and cut to 0.8 first, so successive shakes in x are -0.8,
  // 0.64 and so on.
  if (c.counter != 0) {
    --c.counter;
  } else {
    c.counter = 4;
    c.shake = c.shake * -0.8f;
    c.m[3] += c.shake.x;
    c.m[7] += c.shake.y;
    c.m[11] += c.shake.z;
  }
}

void BM_HostFrame(benchmark::State& state) {
  HostCamera c;
  for (auto _ : state) {
    // Exposing the camera here and clobbering memory below forces its state to be reloaded and
    // stored each frame, so the work cannot be folded away.
    benchmark::DoNotOptimize(c);
    HostFrame(c);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(c.m[0]);
}
BENCHMARK(BM_HostFrame);

}  // namespace
