#include "bench/support/guest_space.h"

#include <cstdlib>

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
  static uint32_t s_scratch = mem::AllocSystem(0x10000, 64);
  return s_scratch;
}

}  // namespace benchsupport
