// Float pieces that the float, vector and matrix command families share.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"
#include "runtime/cpu/x87_real.h"

namespace game::script {

// The compare tolerance and the random scale of the game image.
constexpr uint32_t kTolerance = 0x1416D8;
constexpr uint32_t kRandomScale = 0x140B78;

// A float widened to a double, as the two argument words a print takes.
struct DoubleWords {
  uint32_t low, high;
};
DoubleWords AsDoubleWords(float f);

// The game's sine table: 16384 floats, one per 4 angle units.
uint32_t SineTable();

// 1 when a - b exceeds the tolerance, -1 when b - a does, else 0 (a NaN
// gives 0). The difference keeps the precision the control word gives it.
int32_t ToleranceCompare(X86Context& ctx, x87::Real a, x87::Real b);

// ((s - b) * r) * k + b with r the next 16 random bits: a value from b to s.
x87::Real RandomBetween(X86Context& ctx, x87::Real b, x87::Real s);

// Takes the float on top of the bank's script stack and gives it back as the
// float of its truncated integer read unsigned (a negative value comes back
// as 2^32 plus it): how the four- and twelve-word pops store their values.
struct PoppedUnsigned {
  uint32_t integer;
  float value;
};
PoppedUnsigned PopUnsigned(X86Context& ctx, uint32_t bank);

}  // namespace game::script
