// The library's stream volume call leads straight to the stream hook.
#include "runtime/hle/dsound/stream_volume.h"
#include "runtime/cpu/guest_call.h"

namespace {
constexpr uint32_t kStreamVolumeHook = 0xFD674;
}  // namespace

GUEST_FUNCTION(000FD7BD) {
  const uint32_t stream = guest::Arg(ctx, 0), volume = guest::Arg(ctx, 1);
  ctx.eax =
      guest::CallAddress(ctx, kStreamVolumeHook, {stream, volume}, {}, guest::Convention::kStdcall);
  guest::Return(ctx, 8);
}
