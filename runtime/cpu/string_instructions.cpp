#include <cstring>

#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/support.h"

namespace {

void CopyElement(uint8_t* base, uint32_t to, uint32_t from, uint32_t size) {
  // One element at a time, byte by byte, so an element that straddles the
  // top of the 32-bit space wraps as guest addresses do.
  for (uint32_t i = 0; i < size; ++i)
    base[static_cast<uint32_t>(to + i)] = base[static_cast<uint32_t>(from + i)];
}

}  // namespace

void x86_rep_movs(X86Context& ctx, uint8_t* base, uint32_t size) {
  if (ctx.ecx == 0) return;
  const uint64_t bytes = static_cast<uint64_t>(ctx.ecx) * size;
  const bool overlaps_from_above = ctx.edi > ctx.esi && ctx.edi - ctx.esi < bytes;
  if (ctx.df == 0 && !overlaps_from_above && guest::Fits(ctx.esi, bytes) &&
      guest::Fits(ctx.edi, bytes)) {
    std::memmove(base + ctx.edi, base + ctx.esi, bytes);
    ctx.esi += static_cast<uint32_t>(bytes);
    ctx.edi += static_cast<uint32_t>(bytes);
  } else {
    // Element by element reproduces the console when the destination lies
    // just above the source (the copied bytes repeat), and moves downwards
    // with the direction flag set.
    const uint32_t step = ctx.df ? static_cast<uint32_t>(-static_cast<int32_t>(size)) : size;
    for (uint32_t n = ctx.ecx; n > 0; --n) {
      CopyElement(base, ctx.edi, ctx.esi, size);
      ctx.esi += step;
      ctx.edi += step;
    }
  }
  ctx.ecx = 0;
}

void x86_rep_stos(X86Context& ctx, uint8_t* base, uint32_t size) {
  if (ctx.ecx == 0) return;
  if (ctx.df == 0 && size == 1 && guest::Fits(ctx.edi, ctx.ecx)) {
    std::memset(base + ctx.edi, static_cast<uint8_t>(ctx.eax), ctx.ecx);
    ctx.edi += ctx.ecx;
  } else {
    const uint32_t step = ctx.df ? static_cast<uint32_t>(-static_cast<int32_t>(size)) : size;
    for (uint32_t n = ctx.ecx; n > 0; --n) {
      for (uint32_t i = 0; i < size; ++i)
        base[static_cast<uint32_t>(ctx.edi + i)] = static_cast<uint8_t>(ctx.eax >> (8 * i));
      ctx.edi += step;
    }
  }
  ctx.ecx = 0;
}
