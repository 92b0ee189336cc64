// The match mode handler: the set-up block is told the match's mode, the
// match runs in the usual frame loop, and afterwards come the unlock
// announcements and, when the option asks for it, the save-data dialogs.
#include "game/match_setup/neighbours.h"
#include "game/modes/mode_teardown.h"
#include "game/modes/modes.h"
#include "game/overlay/overlay.h"
#include "game/save_dialogs/save_dialogs.h"
#include "game/system/frame.h"
#include "runtime/cpu/guest_call.h"

using namespace game::modes;

namespace {

constexpr uint32_t kDisplayListBytes = 256;
constexpr int32_t kRecordedSetupMode = 4;
constexpr uint32_t kMatchFlagBits = 8, kMatchPhase = 1;

// From the top of the frame loop to the handler's end; also a routine of its
// own at 0x7CA5D.
void LoopAndTearDown(X86Context& ctx) {
  RunFrames(ctx, false);
  guest::Call(ctx, sub_0007BE50);
  guest::Call(ctx, sub_0007CB00, {0});
  if (static_cast<int16_t>(guest::Read16(kSaveDialogOption)) != 0)
    guest::Call(ctx, sub_000BE110, {1});
  TearDownMode(ctx, true);
  ctx.eax = guest::Read32(kLeaveWord);
}

}  // namespace

GUEST_FUNCTION(0007C9E0) {
  const int32_t setup_mode = static_cast<int32_t>(guest::Arg(ctx, 0));
  guest::Call(ctx, sub_000798B0, {0});
  guest::Write32(kSetupFlags, 1);
  if (setup_mode >= 0) guest::Write32(kSetupMode, static_cast<uint32_t>(setup_mode));
  guest::Write32(kSetupNextPhase, 4);
  guest::Call(ctx, sub_000BA2B0, {kDisplayListBytes, 0});
  const bool recorded = static_cast<int32_t>(guest::Read32(kSetupMode)) == kRecordedSetupMode;
  guest::Call(ctx, sub_0007BA80, {recorded ? 3u : 2u});
  guest::Call(ctx, sub_00079440, {0});
  guest::Call(ctx, sub_000791B0);
  guest::Call(ctx, sub_000408C0, {kMatchFlagBits, kMatchPhase});
  ResetLeaveWord();
  LoopAndTearDown(ctx);
  guest::Return(ctx);
}

GUEST_FUNCTION(0007CA5D) {
  LoopAndTearDown(ctx);
  guest::Return(ctx);
}
