// The mode-change request of the script commands: every task hears message
// 0x10000, unless the set-up block has locked the mode for a match or a
// demo.
#include "game/modes/modes.h"
#include "runtime/cpu/guest_call.h"

using namespace game::modes;

namespace {
constexpr uint32_t kModeChangeMessage = 0x10000;
}  // namespace

GUEST_FUNCTION(0007D680) {
  const uint32_t record = guest::Arg(ctx, 0);
  if ((guest::Read8(kSetupFlags) & kSetupBlocksInput) != 0) {
    ctx.eax = 1;
    guest::Return(ctx);
    return;
  }
  guest::Write32(record + 136, 0);
  guest::Write32(kBroadcastParameter, 0);
  guest::Call(ctx, sub_0007BF50, {kModeChangeMessage});
  guest::Write32(kModeChangeCount, guest::Read32(kModeChangeCount) + 1);
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(0007D660) {
  const uint32_t record = guest::Arg(ctx, 0);
  for (uint32_t offset : {124u, 128u, 132u, 136u}) guest::Write32(record + offset, 0);
  ctx.eax = 0;
  guest::Return(ctx);
}
