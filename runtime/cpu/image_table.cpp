#include "runtime/cpu/image_table.h"

#include <cstdio>

#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/guest_call.h"

namespace guest {

// The distinct entries of a ranked table that lie in the routine's code
// and below `limit`.
int JumpTable::CountBelow(uint32_t limit) const {
  int count = 0;
  for (uint32_t i = 0; i < count_; ++i) {
    const uint32_t entry = Entry(i);
    bool seen = false;
    for (uint32_t j = 0; j < i && !seen; ++j) seen = Entry(j) == entry;
    if (!seen && entry >= code_begin_ && entry < code_end_ && entry < limit) ++count;
  }
  return count;
}

// A fuzz build traces no comparison of this search: it runs once for every
// operation a program interprets, and its comparisons name only the code
// addresses of the case bodies, which no input can supply.
#if defined(__clang__)
__attribute__((no_sanitize("coverage")))
#endif
int JumpTable::Case(uint32_t index) const {
  const uint32_t target = Entry(index);
  if (count_ != 0) {
    if (target < code_begin_ || target >= code_end_) return kUnknown;
    return CountBelow(target);
  }
  for (size_t i = 0; i < bodies_.size(); ++i) {
    if (bodies_[i] == target) return static_cast<int>(i);
  }
  return kUnknown;
}

int JumpTable::Cases() const {
  return count_ == 0 ? static_cast<int>(bodies_.size()) : CountBelow(code_end_);
}

void JumpTable::Jump(X86Context& ctx, uint32_t index) const {
  x86_icall(ctx, kernel::g_base, Entry(index));
}

uint32_t JumpTable::Call(X86Context& ctx, uint32_t index,
                         std::initializer_list<uint32_t> args) const {
  return CallAddress(ctx, Entry(index), args);
}

void JumpTable::Trap(X86Context& ctx, uint32_t index) const {
  char reason[160];
  std::snprintf(reason, sizeof reason, "%s (table %08X): entry %u names no case (%08X)", name_,
                address_, index, Entry(index));
  x86_trap(ctx, Read32(ctx.esp), reason);
}

}  // namespace guest
