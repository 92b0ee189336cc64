/*
 * Sets up one guest address space per process on first use, with a non-null kernel::g_base marking
 * it as done. Scratch and NewGuestContext both go through that step before they allocate.
 */
#include "bench/support/guest_space.h"

#include <cstdlib>

#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/function_map.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/memory.h"

namespace benchsupport {

void EnsureGuestSpace() {
  if (kernel::g_base) return;
  if (!mem::Init()) std::abort();
  kernel::g_base = mem::Base();
}

uint32_t Scratch() {
  EnsureGuestSpace();
  // The static makes every caller share one block.
  static uint32_t s_scratch = mem::AllocSystem(0x10000, 64);
  return s_scratch;
}

X86Context& NewGuestContext() {
  EnsureGuestSpace();
  if (!mem::IsCommitted(X86ImageBase)) mem::ReserveImage(X86ImageBase, X86ImageEnd - X86ImageBase);
  auto* ctx = new X86Context;
  cpu::ResetContext(*ctx);
  ctx->esp = mem::AllocStack(0x10000) - 16;
  dispatch::Init();
  return *ctx;
}

}  // namespace benchsupport
