// Hooks of the video-player library under synthetic ids. This title's
// translated code never reaches them; they keep a player handle from being
// closed while the player reports it busy, and keep its frame timer in step.
#include <mutex>
#include <unordered_set>

#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/guest_call.h"

namespace bink {
std::unordered_set<uint32_t> g_held;
std::mutex g_held_lock;
}  // namespace bink

#define BINK_DEFAULT(ID)                                       \
  extern "C" void __imp__sub_##ID(X86Context& ctx, uint8_t*) { \
    x86_trap(ctx, 0x##ID, "not in this image");                \
  }

BINK_DEFAULT(FFFF0000)
BINK_DEFAULT(FFFF0001)
BINK_DEFAULT(FFFF0002)

extern "C" void sub_FFFF0000(X86Context& ctx, uint8_t* base) {
  const uint32_t handle = guest::Arg(ctx, 0);
  if (handle != 0) {
    const uint32_t args[] = {handle};
    if (kernel::CallGuest(ctx, 0xFFFF0003, args, 1) != 0) {
      {
        std::lock_guard<std::mutex> lock(bink::g_held_lock);
        bink::g_held.insert(handle);
      }
      ctx.eax = 0;
      guest::Return(ctx, 4);
      return;
    }
  }
  __imp__sub_FFFF0000(ctx, base);
}

extern "C" void sub_FFFF0002(X86Context& ctx, uint8_t* base) {
  const uint32_t handle = guest::Arg(ctx, 0);
  {
    std::lock_guard<std::mutex> lock(bink::g_held_lock);
    if (bink::g_held.erase(handle)) {
      guest::Return(ctx, 4);
      return;
    }
  }
  __imp__sub_FFFF0002(ctx, base);
}

extern "C" void sub_FFFF0001(X86Context& ctx, uint8_t* base) {
  const uint32_t handle = guest::Arg(ctx, 0);
  if (handle != 0) {
    const uint64_t scaled = static_cast<uint64_t>(guest::Read32(handle + 308)) * 1000;
    const uint32_t floor = static_cast<uint32_t>(scaled >> 32);
    if (guest::Read32(handle + 316) < floor) guest::Write32(handle + 316, floor);
  }
  __imp__sub_FFFF0001(ctx, base);
}
