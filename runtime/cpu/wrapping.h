// 32-bit integer arithmetic as the guest's processor does it: results wrap
// modulo 2^32. In C++ a signed add, subtract, multiply or negation that
// leaves the int32_t range, and a left shift of a negative value, is
// undefined; game code that works on guest integers uses these instead.
#pragma once

#include <cstdint>

namespace guest {

constexpr int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t WrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// neg: the most negative value stays itself.
constexpr int32_t WrapNeg(int32_t a) {
  return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
}
// shl by `count` & 31, as the processor masks it.
constexpr int32_t WrapShl(int32_t a, uint32_t count) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) << (count & 31));
}
// The cdq / xor / sub absolute value: the most negative value stays itself.
constexpr int32_t WrapAbs(int32_t a) {
  return a < 0 ? WrapNeg(a) : a;
}

}  // namespace guest
