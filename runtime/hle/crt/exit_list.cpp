// The run-time library's exit list. The console title never exits through
// it (the program ends by ending the process), so registrations are only
// recorded.
#include <mutex>

#include "runtime/cpu/guest_call.h"
#include "runtime/hle/crt/exit_list.h"

namespace crt {
namespace {
std::mutex g_exit_lock;
std::vector<uint32_t> g_exit_routines;
}  // namespace

std::vector<uint32_t> ExitRoutines() {
  std::lock_guard<std::mutex> lock(g_exit_lock);
  return g_exit_routines;
}
}  // namespace crt

GUEST_FUNCTION(000E40CF) {
  const uint32_t routine = guest::Arg(ctx, 0);
  {
    std::lock_guard<std::mutex> lock(crt::g_exit_lock);
    crt::g_exit_routines.push_back(routine);
  }
  ctx.eax = 0;
  guest::Return(ctx);
}
