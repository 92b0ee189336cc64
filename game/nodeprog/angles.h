// Angles of the node programs and the float command families. A float angle
// (the game's angle unit) becomes a binary angle (65536 per turn) by a
// multiply with the image's factor and the run-time library's truncation;
// the result is not reduced. Sines come from the AngleTables sine table,
// always for the negated angle:
//   S(i) = table[((2 - i) >> 2) & 0x3FFF] = -sin i
//   C(i) = table[(((2 - i) >> 2) + 0x1000) & 0x3FFF] = cos i
// rounded to the nearest table step; only the low 14 bits of the index
// count, so any integer angle indexes the table.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"
#include "runtime/cpu/x87_real.h"

namespace game::nodeprog {

constexpr uint32_t kToBinaryAngle = 0x143098;  // float angle -> binary angle
constexpr uint32_t kToFloatAngle = 0x1419E8;   // binary angle -> float angle

// trunc(angle x [0x143098]).
int32_t BinaryAngle(X86Context& ctx, x87::Real angle);
// The float angle of a binary angle.
x87::Real FloatAngle(const X86Context& ctx, int32_t binary);

float NegatedSine(int32_t i);  // S(i)
float Cosine(int32_t i);       // C(i)

}  // namespace game::nodeprog
