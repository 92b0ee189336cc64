/*
 * Widens floats, compares them, draws random values and pops script floats, working in x87 reals
 * and reading its constants from guest memory on each call.
 */
#include "game/script/families/script_floats.h"

#include <bit>

#include "game/maths/guest_floats.h"
#include "game/random/lcg_random.h"
#include "game/script/script.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/hle/crt/float_to_int.h"

namespace game::script {

namespace {
constexpr uint32_t kSineTableWord = 0x9C1258;
constexpr uint32_t kTwoTo32 = 0x13FD28;  // added to a negative integer read unsigned
}  // namespace

DoubleWords AsDoubleWords(float f) {
  const uint64_t bits = std::bit_cast<uint64_t>(static_cast<double>(f));
  return {static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32)};
}

uint32_t SineTable() {
  return guest::Read32(kSineTableWord);
}

int32_t ToleranceCompare(X86Context& ctx, x87::Real a, x87::Real b) {
  const x87::Real eps = maths::Fld(ctx, kTolerance);
  // Both tests below are strict, so a difference of exactly the tolerance still counts as equal.
  if (a - b > eps) return 1;
  if (b - a > eps) return -1;
  return 0;
}

x87::Real RandomBetween(X86Context& ctx, x87::Real b, x87::Real s) {
  const x87::Real r(ctx, static_cast<int32_t>(guest::Call(ctx, sub_0001D8D0)));
  return (s - b) * r * maths::Fld(ctx, kRandomScale) + b;
}

PoppedUnsigned PopUnsigned(X86Context& ctx, uint32_t bank) {
  const float top = guest::ReadF32(R(bank, kStack));
  R(bank, kStack) = R(bank, kStack) + 4;
  const uint32_t n = crt::TruncateToInt(ctx, top);
  x87::Real v(ctx, static_cast<int32_t>(n));
  // The conversion above is signed, so a set top bit needs 2^32 added: a popped -1.0 gives integer
  // 0xFFFFFFFF and, rounded to a float, 4294967296.0.
  if (static_cast<int32_t>(n) < 0) v = v + maths::Fld(ctx, kTwoTo32);
  return {n, v.f32()};
}

}  // namespace game::script
