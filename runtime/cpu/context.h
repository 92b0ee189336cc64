// The guest processor state shared by every translated function, and the one
// calling form they all have.
#pragma once

#include <cstdint>

// One per host thread that runs guest code. Translated code reads the vector
// slots with aligned moves, hence the 64-byte alignment.
struct alignas(64) X86Context {
  uint32_t eax, ecx, edx, ebx, esp, ebp, esi, edi;
  uint32_t cf, zf, sf, of, pf, df;  // each 0 or 1
  uint32_t eflags_rest;             // only AC and ID (mask 0x240000) are kept
  uint32_t fs;                      // guest address of the processor control block
  uint32_t fpu_top;                 // x87 stack-top index, 0..7
  uint16_t fpu_control;             // 0x27F at start
  uint16_t fpu_status;              // C0 0x100, C2 0x400, C3 0x4000; top bits not kept
  uint32_t mxcsr;                   // 0x1F80 at start
  double st[8];                     // physical x87 slots; ST(i) = st[(fpu_top + i) & 7]
  uint64_t mm[8];                   // MMX registers, apart from st
  alignas(16) uint8_t xmm[8][16];   // SSE registers
  uint32_t last_target;             // most recent indirect-call target
};

// Unwinds host frames to a resumption point inside a translated function; the
// only exception used for control flow.
struct X86Resume {
  uint32_t target;
  uint32_t esp;
};

// Every translated function, and every runtime replacement of one, has this form.
using X86Function = void (*)(X86Context& ctx, uint8_t* base);

namespace cpu {
constexpr uint16_t kFpuControlStart = 0x27F;
constexpr uint32_t kMxcsrStart = 0x1F80;
constexpr uint32_t kEflagsRestMask = 0x240000;

// A context as a guest thread starts with it: everything zero but the x87
// control word and MXCSR; the caller sets esp and fs.
inline void ResetContext(X86Context& ctx) {
  ctx = X86Context{};
  ctx.fpu_control = kFpuControlStart;
  ctx.mxcsr = kMxcsrStart;
}
}  // namespace cpu
