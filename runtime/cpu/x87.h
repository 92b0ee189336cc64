// The guest x87 register stack as translated code keeps it in X86Context.
#pragma once

#include "runtime/cpu/context.h"

namespace x87 {

constexpr uint16_t kC0 = 0x100;
constexpr uint16_t kC2 = 0x400;
constexpr uint16_t kC3 = 0x4000;

inline double& St(X86Context& ctx, int i) {
  return ctx.st[(ctx.fpu_top + i) & 7];
}

// With precision control 00 results are held in single precision; any other
// setting keeps doubles.
inline double Round(const X86Context& ctx, double v) {
  return ((ctx.fpu_control >> 8) & 3) == 0 ? static_cast<double>(static_cast<float>(v)) : v;
}

inline void Push(X86Context& ctx, double v) {
  ctx.fpu_top = (ctx.fpu_top - 1) & 7;
  ctx.st[ctx.fpu_top] = v;
}

inline double Pop(X86Context& ctx) {
  double v = ctx.st[ctx.fpu_top & 7];
  ctx.fpu_top = (ctx.fpu_top + 1) & 7;
  return v;
}

// What fnstsw reads: the kept status bits with the stack top in bits 11..13.
inline uint16_t StatusWord(const X86Context& ctx) {
  return static_cast<uint16_t>((ctx.fpu_status & 0xC7FF) | ((ctx.fpu_top & 7) << 11));
}

}  // namespace x87
