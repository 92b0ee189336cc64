// Launching another program image. The game only ever asks for the console's
// storage management (a null path) from its storage error screens. There is
// no such program here, and leaving would end the process and lose whatever
// the player has not saved, so the call logs the request and comes back; the
// screens carry on when it does.
#include "runtime/hle/xapi/image_launch.h"

#include <cctype>

#include "runtime/app/log.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/guest_call.h"

namespace {

// Only images on the title's own drive may be launched: "d:\" in any case.
bool OnTitleDrive(uint32_t path) {
  return std::tolower(guest::Read8(path)) == 'd' && guest::Read8(path + 1) == ':' &&
         guest::Read8(path + 2) == '\\';
}

}  // namespace

GUEST_REPLACEMENT(000DF50B) {
  const uint32_t path = guest::Arg(ctx, 0), data = guest::Arg(ctx, 1);
  if (const uint32_t hook = guest::Read32(xapi::kImageLaunchHook)) {
    const uint32_t args[] = {path, data};
    ctx.eax = kernel::CallGuest(ctx, hook, args, 2);
  } else if (path == 0) {
    logx::Write(logx::kInfo,
                "image launch: there is no storage management to go to; the game carries on");
    ctx.eax = 0;
  } else if (!OnTitleDrive(path)) {
    ctx.eax = xapi::kBadLaunchPath;
  } else {
    x86_trap(ctx, guest::Read32(ctx.esp),
             "image launch: starting another title image is not built");
  }
  guest::Return(ctx, 8);
}
