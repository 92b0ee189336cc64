// The path camera: eye and target eased from a start point to an end point
// over a span of frames, the points given in polar form and placed by the
// attach matrix.
#include "game/camera/path_camera.h"

#include "game/camera/camera.h"
#include "game/camera/camera_record.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/image_table.h"
#include "runtime/hle/crt/float_to_int.h"

GUEST_DECLARE(00079E00);  // (out, angle, angle, distance): a direction scaled
GUEST_DECLARE(0003C7B0);

using namespace camera;

namespace {

constexpr uint32_t kOneDouble = 0x13FD38;
// The seven power curves, ranked by the address of their code.
constexpr guest::JumpTable kCurves =
    guest::JumpTable::Ranked("path curves", 0x3CC14, 7, 0x3C7B0, 0x3CC14);
enum Curve { kLinear, kSquare, kFourth, kEighth, kEaseSquare, kEaseFourth, kEaseEighth };

using F3 = Packed3;
constexpr auto Load = LoadPacked;
constexpr auto Store = StorePacked;

// The blend helper: to + (from - to) s.
F3 Blend(F3 from, F3 to, float s) {
  return to + (from - to) * s;
}

Real Power(Real v, Curve curve) {
  switch (curve) {
    case kEighth:
    case kEaseEighth:
      v = v * v;
      [[fallthrough]];
    case kFourth:
    case kEaseFourth:
      v = v * v;
      [[fallthrough]];
    default:
      return curve == kLinear ? v : v * v;
  }
}

// Accelerate over the first n frames, cruise, decelerate over the last n;
// the squares are integer products.
F3 Ramp(const X86Context& ctx, F3 from, F3 to, int32_t t0, int32_t t1, int32_t n, int32_t t,
        float linear) {
  const int32_t span = (t1 - t0) / 2 * 2;
  const int32_t product = (span - n) * n;
  // A zero product would divide by zero and leave a NaN in the record; that
  // frame moves linearly instead.
  if (product == 0) return Blend(from, to, linear);
  const F3 h = (to - from) * 0.5f, c = (to + from) * 0.5f;
  const float s = (K(ctx, kUnit) / Real(ctx, static_cast<double>(product))).f32();
  const F3 a = h * s;
  if (t < t0 + n) {
    const int32_t d = t - t0;
    return from + a * static_cast<float>(d * d);
  }
  if (t < t1 - n) {
    return c + (a * static_cast<float>(2 * n)) * static_cast<float>(t - (t0 + t1) / 2);
  }
  const int32_t d = t - t1;
  return to + a * static_cast<float>(-(d * d));
}

// The eased point of frame t; false when the curve table names someone
// else's code, which has then run in place of the rest.
bool EasedPoint(X86Context& ctx, uint32_t out, uint32_t from, uint32_t to, int32_t t0, int32_t t1,
                int32_t kind, int32_t t) {
  if (t < t0) {
    Store(out, Load(from));
    return true;
  }
  const int32_t rem = t1 - t;
  if (rem <= 0) {
    Store(out, Load(to));
    return true;
  }
  const Real r = Real(ctx, rem) / Real(ctx, t1 - t0);
  if (kind < -6 || kind > 0) {
    Store(out, Ramp(ctx, Load(from), Load(to), t0, t1, kind, t, r.f32()));
    return true;
  }
  const uint32_t index = static_cast<uint32_t>(kind + 6);
  const int curve = kCurves.Case(index);
  if (curve == guest::JumpTable::kUnknown) {
    kCurves.Jump(ctx, index);
    return false;
  }
  const Real e = KDouble(ctx, kOneDouble) - r;
  const Real s = Power(curve >= kEaseSquare ? e : r, static_cast<Curve>(curve));
  Store(out, Blend(Load(from), Load(to), s.f32()));
  return true;
}

void PathBlock(X86Context& ctx, uint32_t r, bool target) {
  const uint32_t side = target ? 4 : 0, point = target ? 12 : 0;
  const uint32_t from_once = target ? kTargetFromOnce : kEyeFromOnce;
  const uint32_t to_follows = target ? kTargetToFollows : kEyeToFollows;
  const uint32_t relative = target ? kTargetRelative : kEyeRelative;
  const uint32_t running = target ? kTargetRunning : kEyeRunning;
  auto flags = [&] { return guest::Read32(r + kPathFlags); };
  if (flags() & from_once) {
    guest::Write32(r + kPathFlags, flags() & ~from_once);
    const Vec3 p = PolarPoint(ctx, r, kEyeFromPolar + point);
    maths::StoreVec3(r + kEyeFrom + point, Attached(ctx, r, p, (flags() & relative) != 0));
  }
  if (flags() & to_follows) {
    const Vec3 p = PolarPoint(ctx, r, kEyeToPolar + point);
    maths::StoreVec3(r + kEyeTo + point, Attached(ctx, r, p, (flags() & relative) != 0));
  }
  const uint32_t out = r + (target ? kTarget : kEye);
  if (flags() & running) {
    const int32_t end = static_cast<int32_t>(guest::Read32(r + kEyePathEnd + side));
    const uint32_t frame = r + kEyePathFrame + side;
    guest::Call(
        ctx, sub_0003C7B0,
        {out, r + kEyeFrom + point, r + kEyeTo + point, guest::Read32(r + kEyePathStart + side),
         static_cast<uint32_t>(end), guest::Read32(r + kEyePathKind + side), guest::Read32(frame)});
    if (static_cast<int32_t>(guest::Read32(frame)) < end) {
      guest::Write32(frame, guest::Read32(frame) + 1);
    } else {
      guest::Write32(r + kPathFlags, flags() & ~running);
    }
  } else if (flags() & to_follows) {
    Store(out, Load(r + kEyeTo + point));
  }
}

}  // namespace

namespace camera {

Vec3 PolarPoint(X86Context& ctx, uint32_t record, uint32_t polar) {
  const Real scale = K(ctx, kPolarAngleScale);
  const uint32_t a = crt::TruncateToInt(ctx, (maths::Fld(ctx, record + polar) * scale).value());
  const uint32_t b = crt::TruncateToInt(ctx, (maths::Fld(ctx, record + polar + 4) * scale).value());
  guest::Call(ctx, sub_00079E00, {record + kScratchPoint, b, a, guest::Read32(record + polar + 8)});
  return maths::LoadVec3(ctx, record + kScratchPoint);
}

Vec3 Attached(const X86Context& ctx, uint32_t record, const Vec3& p, bool full) {
  const uint32_t m = record + kAttachMatrix;
  if (full) return TransformPoint(ctx, m, p);
  // The vector helpers' single-precision sum.
  return {Real(ctx, p.x.f32() + guest::ReadF32(m + 12)),
          Real(ctx, p.y.f32() + guest::ReadF32(m + 28)),
          Real(ctx, p.z.f32() + guest::ReadF32(m + 44))};
}

}  // namespace camera

// (out, from, to, t0, t1, kind, t): the eased point of frame t.
GUEST_FUNCTION(0003C7B0) {
  const auto arg = [&](int i) { return static_cast<int32_t>(guest::Arg(ctx, i)); };
  if (EasedPoint(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2), arg(3), arg(4),
                 arg(5), arg(6))) {
    guest::Return(ctx);
  }
}

// (record, view): one frame of the path camera; the view is not read.
GUEST_FUNCTION(0003E370) {
  const uint32_t r = guest::Arg(ctx, 0);
  const uint32_t path = guest::Read32(r + kPathFlags);
  guest::Call(ctx, sub_0003DB00,
              {r + kAttachMatrix, guest::Read32(r + kAttachActor), guest::Read32(r + kAttachNodeA),
               guest::Read32(r + kAttachNodeB), (path & kUprightFrame) ? 1u : 0u});
  if (guest::Read32(r + kPathFlags) & kEyeBlock) PathBlock(ctx, r, false);
  if (guest::Read32(r + kPathFlags) & kTargetBlock) PathBlock(ctx, r, true);
  guest::Return(ctx);
}
