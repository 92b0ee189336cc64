// The controller settings screen: two players side by side on the
// two-column button page, each with a cursor over the button rows and the
// vibration switch of the pad on their port, a defaults item (11) and a
// leave item (12). Port 1 joins when start is held on it; a port whose pad
// is gone drops out, and either player's cancel closes the screen for both.
#include "game/frontend/neighbours.h"
#include "game/frontend/options/option_pages.h"
#include "game/frontend/options/page_widgets.h"
#include "game/frontend/screens.h"
#include "game/frontend/ui_anim_element.h"
#include "game/match_setup/setup_block.h"
#include "game/pads/pad_driver.h"
#include "game/pads/pad_words.h"
#include "game/pads/player_ports.h"
#include "runtime/cpu/guest_call.h"

using namespace frontend::options;
namespace field = frontend::ui_anim::field;

namespace {

// Per-port pad words, 64 bytes a port.
constexpr uint32_t kPortPads = pads::PlayerState(0) + pads::word::kRepeat,
                   kPortPadSize = pads::kPortStateSize;
constexpr uint32_t kSteps = 0, kHeld = 4, kPressed = 8, kStatus = 24;
constexpr int32_t kNoPad = -1;
constexpr uint32_t kPortConfirm = 0x510;
constexpr uint32_t kStepLeft = 0x40004, kStepRight = 0x80008;
constexpr uint32_t kJoinButton = 0x10;

constexpr uint32_t kPlayers = pads::kGameWordB;  // 1 or 2
constexpr uint32_t kPorts = 2;
constexpr uint32_t kButtonPage = 2;
constexpr int32_t kFirstItem = 2, kUnusedItem = 9, kVibrationItem = 10, kDefaultsItem = 11,
                  kLeaveItem = 12;
constexpr uint32_t kLeaveFrames = 24, kDefaultsFrames = 6;
constexpr uint32_t kJoined = 4, kLeft = 5;  // the panel sprite's layer
constexpr uint32_t kCancelSound = 5;
constexpr uint32_t kInUse = 30;  // a port object's +16 while it plays

uint32_t Pad(uint32_t port, uint32_t word) {
  return kPortPads + kPortPadSize * port + word;
}
uint32_t Word(uint32_t menu, uint32_t offset, uint32_t port) {
  return menu + offset + 4 * port;
}
// The menu record holds element addresses, one column of 4-byte slots per port, indexed directly
// by item number.
uint32_t Element(uint32_t menu, uint32_t port, int32_t item) {
  return guest::Read32(menu + port_menu::kColumnBytes * port + 4 * static_cast<uint32_t>(item));
}
uint32_t Flags(uint32_t menu) {
  return guest::Read32(menu + port_menu::kFlags);
}
void SetFlags(uint32_t menu, uint32_t flags) {
  guest::Write32(menu + port_menu::kFlags, flags);
}
// Port 0 is 4 and port 1 is 8, the same bits the button page sets when it slides in.
uint32_t Mask(uint32_t port) {
  return 4u << port;
}

// The port's panel shows it has joined (4) or left (5).
void SetJoined(uint32_t menu, uint32_t port, bool joined) {
  // The panel's layer and the port's flag change together, so the flag can be relied on to tell
  // what the panel shows.
  guest::Write32(guest::Read32(Word(menu, port_menu::kPanels, port)) + field::kLayer,
                 joined ? kJoined : kLeft);
  const uint32_t flags = Flags(menu);
  SetFlags(menu, joined ? flags | Mask(port) : flags & ~Mask(port));
}
// Called on each frame a port cannot take part; the flag test means the panel is rewritten only on
// the frame the port drops out.
void TakeOut(uint32_t menu, uint32_t port) {
  if (Flags(menu) & Mask(port)) SetJoined(menu, port, false);
}

// In a match, a port that neither plays nor has a port object in play
// cannot take part.
bool OutOfPlay(uint32_t port) {
  if (guest::Read8(match_setup::kPorts + match_setup::kPortRecordSize * port) & 2) return false;
  const uint32_t object = guest::Read32(match_setup::kActorTable + 4 * port);
  return object == 0 || guest::Read32(object + 16) != kInUse;
}

// Expects a step of 1 or -1. The unused item is jumped before the ends are checked: 8 down gives
// 9, then 10; 10 up gives 9, then 8. Past the ends it wraps: 2 up gives 12, and 12 down gives 2.
int32_t NextItem(int32_t item, int32_t step) {
  item += step;
  if (item == kUnusedItem) item += step;
  if (item < kFirstItem) return kLeaveItem;
  if (item > kLeaveItem) return kFirstItem;
  return item;
}

void HelpLines(X86Context& ctx, uint32_t menu, uint32_t port) {
  guest::Call(ctx, sub_0007F330, {menu}, {.eax = 0, .ecx = port, .edx = 1});
}

void Redraw(X86Context& ctx, uint32_t menu, uint32_t port, uint32_t argument) {
  guest::Call(ctx, sub_000809F0, {argument}, {.eax = 0, .ecx = menu});
  guest::Call(ctx, sub_0007FE80, {port}, {.eax = menu, .ecx = 0, .edx = 2});
  HelpLines(ctx, menu, port);
}

void MoveOrStep(X86Context& ctx, uint32_t menu, uint32_t port, uint32_t argument) {
  const uint32_t repeat = Word(menu, port_menu::kInputDelay, port);
  // The input delay holds back only the direction buttons; Serve still looks at cancel and confirm
  // on the same frame.
  if (const uint32_t frames = guest::Read32(repeat)) {
    guest::Write32(repeat, frames - 1);
    return;
  }
  const uint32_t cursor = Word(menu, port_menu::kCursorRow, port);
  const uint32_t steps = guest::Read32(Pad(port, kSteps));
  // Up or down takes precedence over left and right, and up wins when both vertical bits are set.
  if (steps & (frontend::kPadUp | frontend::kPadDown)) {
    const int32_t item = NextItem(frontend::Signed(cursor), (steps & frontend::kPadUp) ? -1 : 1);
    guest::Write32(cursor, static_cast<uint32_t>(item));
    Redraw(ctx, menu, port, argument);
    return;
  }
  if (!(steps & (kStepLeft | kStepRight))) return;
  const bool left = (steps & kStepLeft) != 0;
  // 0xFFFFFFFF is -1 as a 32-bit word.
  const uint32_t direction = left ? 0xFFFFFFFF : 1;
  // A zero result leaves the arrows and help lines as they are.
  if (guest::Call(ctx, sub_00085770, {argument, direction}, {.eax = menu, .ecx = port, .edx = 0}) ==
      0)
    return;
  guest::Call(ctx, sub_0007FE80, {port}, {.eax = menu, .ecx = 0, .edx = left ? 3u : 4u});
  if (frontend::Signed(cursor) != kVibrationItem) HelpLines(ctx, menu, port);
}

// The leave item flashes and both ports wait out the closing delay.
void StartClosing(uint32_t menu, uint32_t port) {
  // Closing is spread over frames: the flag and the delays are set here, and Serve slides the page
  // out once a port finds its delay at zero with the flag set. Both delays are overwritten,
  // including a shorter one still running after a defaults reset.
  frontend::ui_anim::Restart(Element(menu, port, kLeaveItem),
                             guest::Read32(menu + port_menu::kLeaveTrack));
  SetFlags(menu, Flags(menu) | port_menu::kClosing);
  for (uint32_t p = 0; p < kPorts; ++p)
    guest::Write32(Word(menu, port_menu::kCountdown, p), kLeaveFrames);
}

// kNext goes on to the other port, kEnded makes the screen return 0, and kStop ends the frame with
// 1 without serving the other port.
enum class Served { kNext, kEnded, kStop };

// The order matters: whether the port takes part, then its delay, then closing, then input. A port
// that fails one of the first three tests returns before its delay is counted, so that delay
// stands still until the port is back.
Served Serve(X86Context& ctx, uint32_t menu, uint32_t port, uint32_t argument) {
  const uint32_t phase = guest::Read32(match_setup::kPhase);
  if (guest::Read32(match_setup::kMode) != 0 && OutOfPlay(port)) {
    TakeOut(menu, port);
    return Served::kNext;
  }
  if (port == 1 && guest::Read32(kPlayers) == 1 && phase == 0) {
    TakeOut(menu, port);
    return Served::kNext;
  }
  if (frontend::Signed(Pad(port, kStatus)) == kNoPad) {
    TakeOut(menu, port);
    return Served::kNext;
  }
  // Joining is checked on every frame, so a pad that returns brings its port back in without
  // reopening the screen.
  if (!(Flags(menu) & Mask(port))) SetJoined(menu, port, true);

  const uint32_t delay = Word(menu, port_menu::kCountdown, port);
  // A delay of 24 uses up 24 frames of this port, and the frame after them is the first to get
  // past this point.
  if (const uint32_t frames = guest::Read32(delay)) {
    guest::Write32(delay, frames - 1);
    return Served::kNext;
  }
  if (Flags(menu) & port_menu::kClosing) {
    // The slide-out also writes 20 into the countdown words.
    guest::Call(ctx, sub_00084C50, {menu, 0});
    SetFlags(menu, Flags(menu) & ~port_menu::kClosing);
    return Served::kEnded;
  }

  MoveOrStep(ctx, menu, port, argument);

  const uint32_t cursor = Word(menu, port_menu::kCursorRow, port);
  // This word is shared by both ports. When port 0 handles the cancel, the 24 frames written by
  // StartClosing stop port 1 at its delay check, so the same press is not served twice.
  if (guest::Read32(frontend::kPadPressed) & frontend::kPadCancel) {
    frontend::MenuSound(ctx, kCancelSound);
    // The cursor jumps to the leave item first, so the item that flashes is also the one selected.
    guest::Write32(cursor, kLeaveItem);
    Redraw(ctx, menu, port, argument);
    StartClosing(menu, port);
    return Served::kNext;
  }
  // Any one bit of the mask counts as confirm. The cursor is read again after MoveOrStep, so a
  // move on this frame decides which item is confirmed.
  if (!(guest::Read32(Pad(port, kPressed)) & kPortConfirm)) return Served::kNext;
  const int32_t item = frontend::Signed(cursor);
  if (item == kDefaultsItem) {
    frontend::MenuSound(ctx, frontend::kConfirmSound);
    guest::Call(ctx, sub_0007EE40, {}, {.eax = kButtonPage, .ecx = port});
    // The defaults have to be in place before the page's column for this port is refreshed from
    // them.
    guest::Call(ctx, sub_0007E540, {0}, {.eax = kButtonPage, .ecx = port, .edx = menu});
    frontend::ui_anim::Restart(Element(menu, port, kDefaultsItem),
                               guest::Read32(menu + port_menu::kDefaultsTrack));
    // Only this port waits; the other player can carry on.
    guest::Write32(delay, kDefaultsFrames);
  } else if (item == kLeaveItem) {
    frontend::MenuSound(ctx, frontend::kConfirmSound);
    StartClosing(menu, port);
    return Served::kStop;
  }
  return Served::kNext;
}

uint32_t Step(X86Context& ctx, uint32_t menu, uint32_t argument) {
  const bool setting_up = guest::Read32(match_setup::kPhase) == 0;
  // Looks for 1 because this runs before Serve lowers the delay to 0, which makes it the last
  // waiting frame of either port.
  const bool delay_ends = guest::Read32(Word(menu, port_menu::kCountdown, 0)) == 1 ||
                          guest::Read32(Word(menu, port_menu::kCountdown, 1)) == 1;
  if (delay_ends && setting_up) {
    const bool two = guest::Call(ctx, sub_00035B70) >= 2 && guest::Read32(kPlayers) == 2;
    guest::Call(ctx, sub_0007AD70, {two ? 3u : 1u});
  }
  // Follows the call above, so while the screen closes 0 is the last value passed even on a frame
  // where a delay ends.
  if (setting_up && (Flags(menu) & port_menu::kClosing)) guest::Call(ctx, sub_0007AD70, {0});

  // Start held on port 1 brings in the second player.
  if ((guest::Read8(Pad(1, kHeld)) & kJoinButton) && setting_up) guest::Write32(kPlayers, 2);

  for (uint32_t port = 0; port < kPorts; ++port) {
    switch (Serve(ctx, menu, port, argument)) {
      case Served::kEnded:
        return 0;
      case Served::kStop:
        return 1;
      case Served::kNext:
        break;
    }
  }
  return 1;
}

}  // namespace

// (PortMenuRecord, argument) -> 0: both cursors on the first item, one
// player, and the button page slides in.
GUEST_FUNCTION(00087250) {
  // The slide-in has to come last: it reads the cursors to pick the orange rows and sets the
  // countdowns to 20, which the clearing loop would otherwise wipe.
  const uint32_t menu = guest::Arg(ctx, 0), argument = guest::Arg(ctx, 1);
  SetFlags(menu, 0);
  guest::Write32(menu + port_menu::kPage, kButtonPage);
  for (uint32_t p = 0; p < 4; ++p) guest::Write32(Word(menu, port_menu::kCursorRow, p), kFirstItem);
  // Clears the whole span from the first countdown to the fourth input delay, with anything that
  // lies between them.
  for (uint32_t o = port_menu::kCountdown; o <= port_menu::kInputDelay + 12; o += 4)
    guest::Write32(menu + o, 0);
  guest::Write32(kPlayers, 1);
  guest::Call(ctx, sub_00084700, {menu, argument});
  ctx.eax = 0;
  guest::Return(ctx);
}

// (PortMenuRecord, argument) -> 1 while the screen runs, 0 when it ends.
GUEST_FUNCTION(000872D0) {
  ctx.eax = Step(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}
