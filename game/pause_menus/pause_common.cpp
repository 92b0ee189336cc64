// What the three pause handlers share: pausing and the port lock, the resume
// countdown, the end block and the display sequence.
#include "game/pause_menus/pause_block.h"
#include "runtime/cpu/guest_call.h"

namespace pause_menus {

namespace {

// Drives pausing through one signed state word: 0 runs, a positive value is paused, and a negative
// value counts up to 0 on resume. A handler builds its menu once, then asks RunningOrCountingDown
// on each frame; when that returns false the game is paused, and PausedMenuFree and MenuStep take
// over until Resume makes the state negative. The port lock in the handler's block ties these
// together, as it is set on pausing and read while paused.
constexpr uint32_t kVolumeOff = 0, kVolumeOption = 0xFFFFFFFF;
constexpr uint32_t kPausePreset = 1;

uint32_t PortPad(uint32_t port) {
  return kPortPads + kPortPadSize * port;
}

// A lock outside the four ports means no lock: a pause from a port the
// handler cannot name leaves every port driving the menu.
bool LockedPort(uint32_t data, const PauseMode& mode, uint32_t& port) {
  const int32_t lock = Signed(data + mode.lock_offset);
  if (lock < 0 || lock > 3) return false;
  port = static_cast<uint32_t>(lock);
  return true;
}

}  // namespace

void WordFromState() {
  // Running gives 0 ^ 0 = 0 and paused gives 15 ^ 0 = 15; a step mask of 15 while paused would
  // give 0 again, the same word as a running game.
  SetPauseWord(Half(kPauseState) ^ Half(kStepMask));
}

void PostSound(X86Context& ctx, uint32_t parameter) {
  guest::Call(ctx, sub_000C2CF0, {0x300, parameter, 0x7F00, 0});
}

bool RunningOrCountingDown(X86Context& ctx, uint32_t data, uint32_t pad_record,
                           const PauseMode& mode) {
  const int16_t state = Half(kPauseState);
  if (state > 0) return false;
  if (state < 0) {
    SetHalf(kPauseState, state + 1);
    // Volume and preset come back on the last countdown frame only. That frame still writes 15, so
    // the game first moves on the next call.
    if (state + 1 == 0 && mode.extras) {
      guest::Call(ctx, sub_000C1A30, {kVolumeOption});
      guest::Call(ctx, sub_0007B700, {guest::Read32(kSavedPreset)});
    }
    SetPauseWord(kStandStill);
    return true;
  }
  if (guest::Read32(pad_record + pad::kPressed) & kPauseButton) {
    PostSound(ctx, kPauseSound);
    SetHalf(kPauseState, kStandStill);
    SetHalf(kStepMask, 0);
    guest::Write8(data + menu::kItem, 1);
    SetMenuState(data, 0);
    // Port 0 is tested last, so it keeps the lock when both pressed.
    if (guest::Read32(PortPad(1) + pad::kPressed) & kPauseButton)
      guest::Write32(data + mode.lock_offset, 1);
    if (guest::Read32(PortPad(0) + pad::kPressed) & kPauseButton)
      guest::Write32(data + mode.lock_offset, 0);
    const int32_t status = Signed(pad_record + pad::kPortStatus);
    // A negative status is the complement of a port number and overrides the two tests above: -1
    // locks port 0 and -3 locks port 2.
    if (status < 0) guest::Write32(data + mode.lock_offset, ~static_cast<uint32_t>(status));
    if (mode.extras) {
      guest::Call(ctx, sub_0007B600);
      guest::Call(ctx, sub_000C1A30, {kVolumeOff});
      // Keeps what the preset call returns, because the end of the countdown passes that value
      // back to the same routine.
      guest::Write32(kSavedPreset, guest::Call(ctx, sub_0007B700, {kPausePreset}));
    }
  }
  WordFromState();
  return true;
}

bool PausedMenuFree(uint32_t data, uint32_t pad_record, const PauseMode& mode) {
  uint32_t port = 0;
  if (LockedPort(data, mode, port)) {
    guest::Write32(pad_record + pad::kPressed, guest::Read32(PortPad(port) + pad::kPressed));
    guest::Write32(pad_record + pad::kRepeat, guest::Read32(PortPad(port) + pad::kRepeat));
    guest::Write32(pad_record + pad::kHeld, guest::Read32(PortPad(port) + pad::kHeld));
  }
  SetHalf(kStepMask, 0);
  // Only 248 blocks the menu. 249, the mark of an ended sub-task, counts as free, so the handler
  // can go on to collect the result.
  return MenuState(data) != kMenuFrozen;
}

void MenuStep(X86Context& ctx, uint32_t data, uint32_t pad_record) {
  if ((guest::Read32(pad_record + pad::kHeld) & kFreezeButtons) == 0)
    guest::Call(ctx, sub_0007AA00, {data});
}

void Resume(X86Context& ctx, const PauseMode& mode) {
  PostSound(ctx, kResume);
  SetHalf(kStepMask, 0);
  SetPauseWord(kStandStill);
  // With 3 frames the state goes -3, -2, -1, 0 over three calls, and the fourth finds the game
  // running. A mode with extras needs at least 1, since only the countdown restores them.
  SetHalf(kPauseState, -mode.resume_frames);
}

void EndHandler(X86Context& ctx, uint32_t data, uint32_t result_offset) {
  guest::Write32(data + kStateOffset, kEnded);
  // The result must be read before the block is freed below; callers must not touch data after
  // this returns.
  guest::Write32(kPageWord, guest::Read32(data + result_offset));
  guest::Fill(kHandler, 0, 8);
  guest::Call(ctx, sub_00079FA0, {kGameHeap, data});
  ctx.eax = 0xFFFFFFFF;
}

int HandlerBlock(uint32_t data, const StateTables& tables, uint32_t& entry, X86Context& ctx) {
  const uint32_t state = guest::Read32(data + kStateOffset);
  // The comparison is unsigned, so kEnded (0xFFFFFFFF) also lands here and never reaches the
  // tables.
  if (state > kLastDispatched) {
    ctx.eax = PauseWordResult();
    return kBeyondTables;
  }
  return tables.Select(state, entry);
}

void BuildMenu(X86Context& ctx, uint32_t data, uint32_t procedure, uint8_t items,
               const PauseMode& mode, uint32_t result_offset, bool display_list) {
  guest::Call(ctx, sub_0007A450, {data, procedure, items});
  guest::Write32(data + result_offset, 0);
  // As a signed value this is -1, which LockedPort rejects, so the pad record stays unfiltered
  // until a pause names a port.
  guest::Write32(data + mode.lock_offset, 0xFFFFFFFF);
  if (display_list) guest::Write8(data + menu::kMarkerOff, 255);
  guest::Write8(data + menu::kStyle, display_list ? 0 : 1);
  guest::Write32(data + menu::kOwner, data);
  guest::Write32(data + kStateOffset, guest::Read32(data + kStateOffset) + 1);
}

void DisplaySequence(X86Context& ctx) {
  guest::Call(ctx, sub_000C05F0, {0, guest::F(0.0f), guest::F(255.0f), guest::F(10.0f)});
  guest::Call(ctx, sub_000C05F0, {1, 0, 0, 0});
  guest::Call(ctx, sub_000C0570, {0});
  guest::Call(ctx, sub_000C0530, {0, 0});
  guest::Call(ctx, sub_000C1A30, {kVolumeOption});
}

}  // namespace pause_menus
