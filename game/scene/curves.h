// The curve mathematics of the animation system: the scalar Hermite segment
// of the value tracks, three cubic point curves over three-float points, an
// arc-length integral, and KeyCurve, a path of points with key times.
//
// KeyCurve: +0 byte kind (0 linear in time; 1..3 parametrised by arc length),
// +2 s16 n key times (n - 1 segments), +4 float tension of the cardinal shape,
// +8 control points, +12 float speed (arc length per unit of time), +16 n
// ascending key times, +20 per segment five floats c0..c4 of |dP/du|².
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace game::scene::curve {

constexpr uint32_t kKind = 0, kCount = 2, kTension = 4, kPoints = 8, kSpeed = 12, kTimes = 16,
                   kCoefficients = 20;

// Constants of the image.
constexpr uint32_t kLow = 0x13FC68;             // lower bound of parameters; zero
constexpr uint32_t kOne = 0x13FD18;             // upper bound of parameters
constexpr uint32_t kThree = 0x140BDC;           // the cubic bases' factor three
constexpr uint32_t kTwo = 0x140BE0;             // the cardinal basis's factor two
constexpr uint32_t kFour = 0x140BE4;            // B-spline constant; Simpson weight of odd points
constexpr uint32_t kSix = 0x140BE8;             // B-spline constant
constexpr uint32_t kSixth = 0x140BEC;           // B-spline common factor
constexpr uint32_t kNegativeSquare = 0x140BF0;  // tolerance of a negative square
constexpr uint32_t kSimpsonResult = 0x140BF4;
constexpr uint32_t kSimpsonStep = 0x140BF8;
constexpr uint32_t kSearchTolerance = 0x140BFC;
constexpr uint32_t kHalf = 0x13FD00;

// Case tables of the point routine, by kind.
constexpr uint32_t kShapeCases = 0x1F21C;
constexpr uint32_t kEndCases = 0x1F22C;

}  // namespace game::scene::curve

GUEST_DECLARE(0001ED30);  // (k, t, p0, p1, m0, m1) -> ST(0)
GUEST_DECLARE(0001EF90);  // (out, points, u): Bezier
GUEST_DECLARE(0001EEA0);  // (out, points, u): uniform B-spline
GUEST_DECLARE(0001EDB0);  // (out, points, tension, u): cardinal
GUEST_DECLARE(0001F240);  // (a, b, coefficients) -> ST(0) arc length
GUEST_DECLARE(0001F3C0);  // edi curve; (t) -> ST(0) parameter
GUEST_DECLARE(0001F050);  // (out, curve, u)
GUEST_DECLARE(0001F530);  // (out, curve, t)
