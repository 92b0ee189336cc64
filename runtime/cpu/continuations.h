// Resumption inside a translated function. An indirect jump to a listed
// continuation throws X86Resume; the translated functions that may own such
// a point run their body under ResumeHere, which lets the exception pass to
// outer frames unless the continuation lies in this frame (the exception's
// esp is below the esp this function had on entry), and then finishes the
// frame by running the continuation.
#pragma once

#include "runtime/cpu/context.h"
#include "runtime/cpu/dispatch.h"

namespace cpu {

template <class Body>
void ResumeHere(X86Context& ctx, uint8_t* base, Body&& body) {
  const uint32_t entry_esp = ctx.esp;
  try {
    body();
  } catch (const X86Resume& r) {
    if (r.esp >= entry_esp) throw;
    x86_resume(ctx, base, r);
  }
}

}  // namespace cpu
