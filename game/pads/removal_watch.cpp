// The controller-removal watch: when players the match needs have not joined,
// or a participating player's controller goes away, it starts the controller
// message screen as a task.
//
// Message data: the alert panel's record, kind and value set here. Kind 5:
// the players the mode asks for who have not joined (mode bits). Kind 1: the
// missing player's port + 1, or (player 0's port + 1) × 256 + player 1's
// port + 1 when both are missing. The heap hands out blocks as their last
// user left them, so the rest of the record is cleared here: a leftover
// state past the panel's last would keep it from ever running, and leftover
// marks would tell the panel's finish what it did not do.
#include "game/frontend/pad_alert.h"
#include "game/pads/pad_driver.h"
#include "game/pads/player_ports.h"
#include "game/tasks/tasks.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"

using namespace pads;

namespace {

namespace alert = frontend::pad_alert;
constexpr uint16_t kMissingJoin = 5, kControllerGone = 1;

void StartMessage(X86Context& ctx, uint16_t kind, uint16_t value) {
  logx::Write(logx::kInfo, "pads: controller alert (kind %u, value %X)", kind, value);
  const uint32_t data = guest::Call(ctx, sub_0007BD30, {0, alert::kHandler, alert::kRecordBytes});
  if (data == 0) return;  // no room in the heap: the message is dropped
  guest::Fill(data, 0, alert::kRecordBytes);
  guest::Write16(data + alert::kKind, kind);
  guest::Write16(data + alert::kValue, value);
}

}  // namespace

GUEST_FUNCTION(0007B410) {
  const uint32_t phase = guest::Read32(kSetupPhase);
  if (phase == 0 || phase == 5) {
    guest::Write32(kWatchHeld, 0);
  } else if (guest::Read32(kWatchHeld) != 0) {
    guest::Return(ctx);
    return;
  }
  const uint32_t mode = guest::Read32(kParticipation), joined = guest::Read32(kJoined);
  if (mode != joined) {
    if ((mode & ~joined) == 0) {
      guest::Write32(kJoined, mode);
    } else if (guest::Read32(kNoModeMessage) == 0) {
      StartMessage(ctx, kMissingJoin, static_cast<uint16_t>(mode & ~joined));
      guest::Write32(kRemovalPending, 1);
    }
    guest::Return(ctx);
    return;
  }
  const bool removal = guest::Read32(kRemovedMask) != 0 || guest::Read32(kRemovalPending) != 0;
  if (mode != 0 && removal && !(guest::Read8(kSetupFlags) & 0x80)) {
    guest::Write32(kRemovalPending, 0);
    bool noted = false;
    uint32_t value = 0;
    const uint32_t port0 = guest::Read8(kPortOfPlayer), port1 = guest::Read8(kPortOfPlayer + 1);
    if ((mode & 1) && !Connected(port0)) {
      value = port0 + 1;
      noted = true;
    }
    if ((mode & 2) && !Connected(port1)) {
      value = noted ? (port0 + 1) * 256 + port1 + 1 : port1 + 1;
      noted = true;
    }
    if (noted) StartMessage(ctx, kControllerGone, static_cast<uint16_t>(value));
  }
  guest::Return(ctx);
}
