// The media library's decoder creation. Its movie codec is not something
// this program decodes, so every movie fails to open and the game skips it,
// as it skips a movie file it cannot read.
#include "runtime/app/log.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/kernel/args.h"

namespace {
constexpr uint32_t kNotSupported = 0x80004001;
}  // namespace

// stdcall (file name, 0, 1, 0, decoder word out) -> 0, or a negative status.
GUEST_FUNCTION(00107801) {
  const kernel::Args args(ctx);
  if (args[4] != 0) guest::Write32(args[4], 0);
  logx::Write(logx::kInfo, "media: no decoder for movies; the movie is skipped");
  kernel::ReturnStdcall(ctx, 5, kNotSupported);
}
