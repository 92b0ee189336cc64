// Words of a routine's own frame on the guest stack, kept there so that the
// routine's second entry points find its loop state where the loop left it.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_memory.h"

namespace ring_menu {

inline uint32_t Local(const X86Context& ctx, uint32_t at) {
  return guest::Read32(ctx.esp + at);
}
inline void SetLocal(const X86Context& ctx, uint32_t at, uint32_t v) {
  guest::Write32(ctx.esp + at, v);
}

}  // namespace ring_menu
