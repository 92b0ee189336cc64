/*
 * Holds the shared building blocks of the save error screens. Enter makes a Steps from the guest
 * arguments, ensures a usable message and runs the step function it is given; the helpers act on
 * that Steps, showing lines, moving the state and setting the timer. A confirm or a finished
 * countdown leads to End, which sets the closing state.
 */
#include "game/save_dialogs/error_screens.h"

#include "game/render_device/locals.h"
#include "game/save_dialogs/save_dialogs.h"
#include "game/save_storage/save_storage.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

namespace game::save_dialogs::screens {

uint32_t Enter(X86Context& ctx, uint32_t (*step)(Steps&, uint32_t)) {
  Steps s(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 2));
  ClearLoaderSaving();
  // A failure that left no message behind is still reported, as the
  // general one, rather than on an empty screen.
  const uint32_t word = s.Message();
  // Numbers above kLastMessage are replaced too, so the step starts with a message from 1 to
  // kLastMessage.
  if (word == 0 || word > kLastMessage) s.SetMessage(message::kGeneral);
  return step(s, guest::Arg(ctx, 1));
}

bool Present(Steps& s) {
  return s.UnitCall(unit::kRefresh, {0}) == 1;
}

bool PresentAfterWait(Steps& s) {
  return s.UnitCall(unit::kPresent, {0}) == 1;
}

uint32_t PresenceChanged(Steps& s) {
  s.SetTimer(kRestartFrames);
  return result::kRestart;
}

void End(Steps& s) {
  s.SetState(kClosingState);
}

void EndOnConfirm(Steps& s) {
  if (Confirmed()) End(s);
}

void ExplainUntilConfirmed(Steps& s, uint32_t line) {
  s.Show(s.Message());
  s.Show(line, 0);
  EndOnConfirm(s);
}

// Steps back relative to the current state, so it fits only the state right after the missing
// screen.
uint32_t BackToMissingScreen(Steps& s) {
  s.AddState(-1);
  s.SetTimer(0);
  return 0;
}

// Also relative: called in state 3, it leads to state 17.
void ToTimedNotice(Steps& s) {
  s.AddState(14);
  s.SetTimer(120);
}

void EndAfterCountDown(Steps& s) {
  if (s.CountDown()) End(s);
}

int WordCase(X86Context& ctx, const guest::JumpTable& table, uint32_t bytes, uint32_t word,
             uint32_t first, uint32_t last, int outside) {
  // Tested before the read so that the byte table is not indexed outside first to last. The index
  // is the word itself, not its distance from first.
  if (word < first || word > last) return outside;
  return table.CaseOrTrap(ctx, guest::ByteTableEntry(bytes, word));
}

namespace {

void LaunchStorageManagement(Steps& s) {
  X86Context& ctx = s.ctx();
  FreeBlocks(ctx, 0);
  // The launch data: what to open, the save drive, and how many blocks the
  // save would need (one over an existing folder).
  const uint32_t drive = static_cast<uint32_t>(
      static_cast<int32_t>(static_cast<int8_t>(guest::Read8(guest::Read32(kDriveString)))));
  const uint32_t blocks = guest::Read32(save_storage::kMissingFlag) != 0 ? 1 : 3;
  render_device::Locals launch(ctx, 16);
  guest::Write32(launch.at(0), 2);
  guest::Write32(launch.at(4), 0);
  guest::Write32(launch.at(8), drive);
  guest::Write32(launch.at(12), blocks);
  guest::CallAddress(ctx, kImageLaunch, {0, launch.at()}, {}, guest::Convention::kStdcall);
}

}  // namespace

void EndOnConfirmOrLaunch(Steps& s) {
  // Confirm wins when both buttons are down, so nothing is launched while the screen is ending.
  if (Confirmed())
    End(s);
  else if (guest::Read32(kPadWord) & kPadStorage)
    LaunchStorageManagement(s);
}

}  // namespace game::save_dialogs::screens
