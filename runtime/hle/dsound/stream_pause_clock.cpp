// Two small parts of the sound library the movie player calls directly: the
// stream pause, which leads to the stream's pause hook, and the sound clock.
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/kernel/args.h"
#include "runtime/platform/threads.h"

namespace {
constexpr uint32_t kStreamPauseHook = 0xFD591;
constexpr int64_t kNsPerClockUnit = 100;
}  // namespace

// stdcall (stream, pause): 1 pauses, 0 lets it play; a 0 stream is accepted
// and left alone.
GUEST_FUNCTION(000FD7C2) {
  const kernel::Args args(ctx);
  uint32_t status = 0;
  if (const uint32_t stream = args[0]) {
    status = guest::CallAddress(ctx, kStreamPauseHook, {stream, args[1]}, {},
                                guest::Convention::kStdcall);
  }
  kernel::ReturnStdcall(ctx, 2, status);
}

// stdcall (sound object, 64-bit word out): the sound clock in 100 ns units,
// monotonic; the object may be 0.
GUEST_FUNCTION(000FD709) {
  const kernel::Args args(ctx);
  if (const uint32_t out = args[1]) {
    guest::Write64(out, static_cast<uint64_t>(platform::MonotonicNs() / kNsPerClockUnit));
  }
  kernel::ReturnStdcall(ctx, 2, 0);
}
