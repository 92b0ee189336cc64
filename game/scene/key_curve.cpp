// KeyCurve evaluation: a time becomes a curve parameter through the key times
// (and, for the arc-length kinds, a bisection on the segment's length), and
// the parameter becomes a point of the kind's shape. The shape of each kind
// is chosen through two case tables of the image.
#include "game/maths/guest_floats.h"
#include "game/scene/curves.h"
#include "game/traversal/tree_visit.h"
#include "runtime/cpu/image_table.h"
#include "runtime/cpu/x87.h"
#include "runtime/hle/crt/float_to_int.h"

using namespace maths;
using namespace game::scene::curve;

namespace {

enum Shape { kLinear, kBezier, kBSpline, kCardinal };
constexpr uint32_t kShapeBodies[] = {0x1F0D3, 0x1F111, 0x1F130, 0x1F14F};
constexpr guest::JumpTable kShapes{"key curve shapes", kShapeCases, kShapeBodies};
enum End { kLastPoint, kLastBezierPoint, kBSplineEnd, kPointN };
constexpr uint32_t kEndBodies[] = {0x1F18F, 0x1F1B2, 0x1F1D5, 0x1F1F7};
constexpr guest::JumpTable kEnds{"key curve ends", kEndCases, kEndBodies};
constexpr uint32_t kLastKind = 3;
constexpr uint32_t kPointSize = 12;

int32_t Count(uint32_t curve) {
  return static_cast<int16_t>(guest::Read16(curve + kCount));
}
uint32_t Point(uint32_t curve, int32_t i) {
  return guest::Read32(curve + kPoints) + static_cast<uint32_t>(i) * kPointSize;
}
Real Time(const X86Context& ctx, uint32_t curve, int32_t i) {
  return Fld(ctx, guest::Read32(curve + kTimes) + 4 * static_cast<uint32_t>(i));
}

void CopyPoint(uint32_t out, uint32_t from) {
  for (uint32_t i = 0; i < 12; i += 4) guest::Write32(out + i, guest::Read32(from + i));
}

Real ArcLength(X86Context& ctx, Real a, Real b, uint32_t coefficients) {
  guest::Call(ctx, sub_0001F240, {guest::F(a.f32()), guest::F(b.f32()), coefficients});
  return Real(ctx, x87::Pop(ctx));
}

// The fraction of segment `a` whose arc length from its start is `target`.
Real SearchByLength(X86Context& ctx, uint32_t curve, int32_t a, Real target) {
  const uint32_t coefficients =
      guest::Read32(curve + kCoefficients) + 20 * static_cast<uint32_t>(a);
  const Real tolerance = Fld(ctx, kSearchTolerance), half = Fld(ctx, kHalf);
  Real lo(ctx, 0.0), hi(ctx, 1.0), mid(ctx, 0.0);
  while (!(Real(ctx, std::fabs((lo - hi).value())) < tolerance)) {
    mid = ((lo + hi) * half).Stored();
    const Real length = ArcLength(ctx, lo, mid, coefficients);
    if (length + tolerance <= target) {
      target = (target - length).Stored();
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return mid;
}

}  // namespace

// edi curve, (t) -> ST(0): the parameter in [0, 1] at time t.
GUEST_FUNCTION(0001F3C0) {
  const uint32_t curve = ctx.edi;
  const Real t = FloatArg(ctx, 0), low = Fld(ctx, kLow), one = Fld(ctx, kOne);
  Real result = t;
  if (t <= low) {
    result = low;
  } else if (!(t < one)) {  // a time that is not a number is not below one either
    result = one;
  } else {
    const int32_t n = Count(curve);
    // Keys that end below t cannot run the search past the last segment.
    int32_t a = 0;
    while (a < n - 2 && Time(ctx, curve, a + 1) < t) ++a;
    const Real start = Time(ctx, curve, a);
    Real f(ctx, 0.0);
    const uint8_t kind = guest::Read8(curve + kKind);
    if (kind == 0) {
      f = (t - start) / (Time(ctx, curve, a + 1) - start);
    } else if (kind <= kLastKind) {
      f = SearchByLength(ctx, curve, a, ((t - start) * Fld(ctx, curve + kSpeed)).Stored());
    }
    result = (Real(ctx, a) + f) / (Real(ctx, n) - one);
  }
  x87::Push(ctx, result.value());
  guest::Return(ctx);
}

// (out, curve, u): the point of the curve at parameter u; nothing outside
// [0, 1] or for an unknown kind.
GUEST_FUNCTION(0001F050) {
  const uint32_t out = guest::Arg(ctx, 0), curve = guest::Arg(ctx, 1);
  const Real u = FloatArg(ctx, 2), one = Fld(ctx, kOne);
  const uint8_t kind = guest::Read8(curve + kKind);
  const int32_t n = Count(curve);
  if (u < Fld(ctx, kLow) || u > one || kind > kLastKind) return guest::Return(ctx);
  if (u < one) {
    const Real scaled = u * Real(ctx, n - 1);
    const int32_t i = crt::TruncateToSigned(ctx, scaled.value());
    const uint32_t f = guest::F((scaled - Real(ctx, i)).f32());
    switch (kShapes.Case(kind)) {
      case kLinear: {
        const Vec3 q = LoadVec3(ctx, Point(curve, i)), r = LoadVec3(ctx, Point(curve, i + 1));
        const Real fr = Real(ctx, std::bit_cast<float>(f));
        StoreVec3(out, {q.x + (r.x - q.x) * fr, q.y + (r.y - q.y) * fr, q.z + (r.z - q.z) * fr});
        break;
      }
      case kBezier:
        guest::Call(ctx, sub_0001EF90, {out, Point(curve, 3 * i), f});
        break;
      case kBSpline:
        guest::Call(ctx, sub_0001EEA0, {out, Point(curve, i), f});
        break;
      case kCardinal:
        guest::Call(ctx, sub_0001EDB0, {out, Point(curve, i), guest::Read32(curve + kTension), f});
        break;
      default:
        return kShapes.Jump(ctx, kind);
    }
  } else {
    switch (kEnds.Case(kind)) {
      case kLastPoint:
        CopyPoint(out, Point(curve, n - 1));
        break;
      case kLastBezierPoint:
        CopyPoint(out, Point(curve, 3 * (n - 1)));
        break;
      case kBSplineEnd:
        guest::Call(ctx, sub_0001EEA0, {out, Point(curve, n - 2), guest::Read32(kOne)});
        break;
      case kPointN:
        CopyPoint(out, Point(curve, n));
        break;
      default:
        return kEnds.Jump(ctx, kind);
    }
  }
  guest::Return(ctx);
}

// (out, curve, t): the point of the curve at time t.
GUEST_FUNCTION(0001F530) {
  const game::traversal::KeepCalleeSaved keep(ctx);
  const uint32_t out = guest::Arg(ctx, 0), curve = guest::Arg(ctx, 1);
  guest::Call(ctx, sub_0001F3C0, {guest::Arg(ctx, 2)}, {.edi = curve});
  const float u = static_cast<float>(x87::Pop(ctx));
  guest::Call(ctx, sub_0001F050, {out, curve, guest::F(u)});
  guest::Return(ctx);
}
