/*
 * Replaces two routines with scripted ones: the first hands out queued values front to back, the
 * second returns a settable float on the x87 stack. Nothing here resets either.
 */
#include "tests/game-camera/scripted_neighbours.h"

#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/x87.h"

namespace camera_test {

std::deque<uint32_t> g_random;
float g_status_height = 0.0f;

}  // namespace camera_test

using camera_test::g_random;

extern "C" void sub_0001D8D0(X86Context& ctx, uint8_t*) {
  ctx.eax = 0;
  if (!g_random.empty()) {
    ctx.eax = g_random.front();
    g_random.pop_front();
  }
  guest::Return(ctx);
}

extern "C" void sub_00069FD0(X86Context& ctx, uint8_t*) {
  x87::Push(ctx, camera_test::g_status_height);
  guest::Return(ctx);
}
