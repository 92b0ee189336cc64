// The music page, main-menu entry 8: one row chooses a track among those
// unlocked, play starts it through the media player, and the page waits
// while it plays. After a track ends, play is ignored for 20 frames so that
// the press that may have ended it does not start the next one at once.
#include "game/frontend/neighbours.h"
#include "game/frontend/options/option_pages.h"
#include "game/frontend/options/page_input.h"
#include "game/frontend/options/page_widgets.h"
#include "game/frontend/screens.h"
#include "game/movies/movies.h"
#include "game/sound/music.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"

using namespace frontend::options;
using namespace frontend::options::page_input;

namespace {

constexpr int32_t kTrackItem = 1, kLeaveItem = 2;
constexpr uint32_t kMenuEntry = 8;
constexpr uint32_t kPlaying = 0x10;
constexpr uint32_t kPlay = 0x400;
constexpr uint32_t kLockout = 0x9A7140;  // frames play is still ignored
constexpr uint32_t kLockoutFrames = 20;
constexpr uint32_t kTracks = 0x146190;   // signed 16-bit per value of the page's word
constexpr uint32_t kTrackEnded = 0x200;  // in the media player's state word
constexpr uint32_t kTrackStarted = 0x40000000, kTrackFinished = 0x80000000;
constexpr uint32_t kPlayerOption = 3;

bool CountDown(uint32_t address) {
  const uint32_t n = guest::Read32(address);
  if (n == 0) return false;
  guest::Write32(address, n - 1);
  return true;
}

void StartTrack(X86Context& ctx, uint32_t record) {
  const int32_t track =
      static_cast<int16_t>(guest::Read16(kTracks + 2 * Word16(work::kPage8Value)));
  if (guest::Call(ctx, sub_000C4710, {static_cast<uint32_t>(track), kPlayerOption}) == 0) return;
  guest::Call(ctx, sub_000C20B0);
  frontend::MenuSound(ctx, kConfirmSound);
  guest::Call(ctx, sub_0007BF50, {kTrackStarted});
  SetFlag(record, kPlaying, true);
}

uint32_t Step(X86Context& ctx, uint32_t record, uint32_t argument) {
  if (CountDown(record + page::kCountdown)) return 1;
  CountDown(kLockout);
  if (guest::Call(ctx, sub_000C4700) & kTrackEnded) {
    guest::Call(ctx, sub_0007BF50, {kTrackFinished});
    frontend::Sound(ctx, 515, 10, 0, 0);
    frontend::Sound(ctx, 512, 10, 0, 0);
    SetFlag(record, kPlaying, false);
    guest::Write32(kLockout, kLockoutFrames);
    return 1;
  }
  if (guest::Call(ctx, sub_000C46C0) != 0) return 1;
  if (HasFlag(record, kPlaying)) return 1;
  if (HasFlag(record, kClosing)) {
    guest::Write32(record + page::kPage, 0);
    SetCursor(record, kMenuEntry);
    guest::Call(ctx, sub_000850E0, {}, {.eax = 0, .ecx = record});
    SetFlag(record, kClosing, false);
    return 0;
  }
  CursorAndValuePads(ctx, record, argument, kLeaveItem);
  if (Leaves(ctx, record, argument, kLeaveItem)) return 1;
  if ((Pressed() & kPlay) && Cursor(record) == kTrackItem && guest::Read32(kLockout) == 0)
    StartTrack(ctx, record);
  return 1;
}

}  // namespace

// (ScreenRecord, argument) -> 1 while the page runs, 0 on the frame it closes.
GUEST_FUNCTION(00087750) {
  ctx.eax = Step(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}
