// The two-column button page (one column per port 0 and 1) slides in from
// below and out again; the controller settings screen then counts down the
// per-port delays set here. Its port indicators show which ports take part:
// outside a match by the pads present, in a match by the port records.
#include "game/frontend/neighbours.h"
#include "game/frontend/options/option_pages.h"
#include "game/frontend/options/page_widgets.h"
#include "game/match_setup/setup_block.h"
#include "game/pads/pad_words.h"
#include "game/pads/player_ports.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"

using namespace frontend::options;
namespace field = frontend::ui_anim::field;

namespace {

// Written to the countdown words on both slides; it matches the 20 frames an element takes to
// rise.
constexpr uint32_t kFrames = 20;
// Byte offsets into the menu record. Labels and marks each fill two runs of seven 4-byte slots, so
// the marks start at 104 + 2 * 28 = 160.
constexpr uint32_t kTitle = 0, kLabels = 104, kMarks = 160, kIndicators = 248, kFlags = 264;
constexpr uint32_t kLabelColours = 0x146424, kLabelTexts = 0x95EFCC;
constexpr uint32_t kMarkText = 0x95EFE8, kMarkTextAlt = 0x95EFF0;
constexpr uint32_t kPadPresence = pads::PlayerState(0) + pads::word::kStatus,
                   kPadStateSize = pads::kPortStateSize;
constexpr uint32_t kSpriteShown = 4, kSpriteDim = 5;
constexpr uint32_t kPageEvent = 0x200000;

uint32_t Slot(uint32_t menu, uint32_t offset) {
  return guest::Read32(menu + offset);
}

// Placed at (x, y) on its way to (x, target y) over 20 frames.
void Rise(uint32_t e, int32_t width, int32_t height, int32_t x, int32_t y, int32_t target_y,
          uint32_t colour) {
  guest::Write32(e + field::kWidth, static_cast<uint32_t>(width));
  guest::Write32(e + field::kHeight, static_cast<uint32_t>(height));
  guest::Write32(e + field::kX, Fixed(x));
  guest::Write32(e + field::kTargetX, Fixed(x));
  guest::Write32(e + field::kY, Fixed(y));
  guest::Write32(e + field::kTargetY, Fixed(target_y));
  guest::Write32(e + field::kColour, colour);
  Move(e);
}

// Outside a match a status word of -1 means no pad. In a match either the port record's bit of
// value 2 or a port object with 30 at +16 is enough. OutOfPlay in the controller settings is the
// exact opposite of this second half, so the two have to change together.
bool PortInUse(uint32_t port) {
  if (guest::Read32(match_setup::kMode) == 0)
    return static_cast<int32_t>(guest::Read32(kPadPresence + kPadStateSize * port)) != -1;
  if (guest::Read8(match_setup::kPorts + match_setup::kPortRecordSize * port) & 2) return true;
  // The table entry can be zero, so it is tested before +16 is read through it.
  const uint32_t object = guest::Read32(match_setup::kActorTable + 4 * port);
  return object != 0 && guest::Read32(object + 16) == 30;
}

// Four words are set, though the controller settings screen counts down only those of ports 0 and
// 1.
void SetCountdowns(uint32_t menu) {
  for (uint32_t i = 0; i < 4; ++i) guest::Write32(menu + port_menu::kCountdown + 4 * i, kFrames);
}

// The parameter travels in a global word, so it is stored before the call: 0 when sliding in, 1
// when sliding out.
void Announce(X86Context& ctx, uint32_t parameter) {
  guest::Write32(frontend::kBroadcastParameter, parameter);
  guest::Call(ctx, sub_0007BF50, {kPageEvent});
}

void SlideIn(X86Context& ctx, uint32_t menu) {
  Rise(Slot(menu, kTitle), 22, 22, 32, 568, 32, kTitleBlue);
  for (uint32_t p = 0; p < 2; ++p) {
    const int32_t cursor =
        static_cast<int32_t>(guest::Read32(menu + port_menu::kCursorRow + 4 * p));
    for (int32_t r = 1; r <= 12; ++r) {
      // Row 1 is tested first, so it stays white whatever the cursor word holds.
      const uint32_t colour = r == 1 ? kWhite : r == cursor ? kOrange : kGrey;
      // Row r comes to rest at y = 48 + 24 * r: row 2 at 96, row 12 at 336.
      Rise(Slot(menu, port_menu::kColumnBytes * p + 4 * static_cast<uint32_t>(r)), 16, 18,
           p == 0 ? 18 : 338, 552, 48 + 24 * r, colour);
    }
    guest::Call(ctx, sub_0007E540, {0}, {.eax = 2, .ecx = p, .edx = menu});
  }
  for (uint32_t p = 0; p < 2; ++p)
    for (uint32_t k = 0; k < 7; ++k) {
      const uint32_t e = Slot(menu, kLabels + 28 * p + 4 * k);
      // The first label comes to rest at 96, level with row 2, and the seventh at 96 + 24 * 6 =
      // 240, level with row 8.
      Rise(e, 25, 25, p == 0 ? 34 : 338, 580, 96 + 24 * static_cast<int32_t>(k),
           guest::Read32(kLabelColours + 4 * k));
      guest::Write32(e + field::kText, guest::Read32(kLabelTexts + 4 * k));
    }
  for (uint32_t p = 0; p < 2; ++p)
    for (uint32_t k = 0; k < 7; ++k) {
      const uint32_t e = Slot(menu, kMarks + 28 * p + 4 * k);
      // A mark rests 24 to the right of its label and 5 below the label's y, and shares its colour
      // entry.
      Rise(e, 10, 10, p == 0 ? 58 : 362, 520, 101 + 24 * static_cast<int32_t>(k),
           guest::Read32(kLabelColours + 4 * k));
      guest::Write32(e + field::kText, k == 4 || k == 5 ? kMarkTextAlt : kMarkText);
    }
  for (uint32_t p = 0; p < 2; ++p) {
    guest::Call(ctx, sub_0007F960, {0, p}, {.eax = 0, .ecx = 0, .edx = menu});
    guest::Call(ctx, sub_0007FE80, {p}, {.eax = menu, .ecx = 0, .edx = 5});
    guest::Call(ctx, sub_0007F330, {menu}, {.eax = 0, .ecx = p, .edx = 1});
  }
  const bool outside_match = guest::Read32(match_setup::kMode) == 0;
  for (uint32_t p = 0; p < 2; ++p) {
    const uint32_t e = Slot(menu, kIndicators + 4 * p);
    guest::Write32(e + field::kX, Fixed(162 + 320 * static_cast<int32_t>(p)));
    // Outside a match y is left alone, so the indicator keeps the height it already had.
    if (!outside_match) guest::Write32(e + field::kY, Fixed(244));
    const bool in_use = PortInUse(p);
    guest::Write32(e + field::kLayer, in_use ? kSpriteShown : kSpriteDim);
    // Port 0 sets 4 and port 1 sets 8. Bits are only added here, so a port not in use keeps
    // whatever its bit held before.
    if (in_use) guest::Write32(menu + kFlags, guest::Read32(menu + kFlags) | (4u << p));
    guest::Write32(e + field::kColour, 0);
  }
  SetCountdowns(menu);
  Announce(ctx, 0);
}

void SlideOut(X86Context& ctx, uint32_t menu) {
  for (uint32_t o = 0; o <= 100; o += 4) Leave(Slot(menu, o), false, false);
  // The 14 labels and the 14 marks lie back to back, so one loop covers both; the last mark is at
  // 160 + 13 * 4 = 212.
  for (uint32_t o = kLabels; o <= 212; o += 4) Leave(Slot(menu, o), false, false);
  SetCountdowns(menu);
  Announce(ctx, 1);
  if (guest::Read32(match_setup::kPhase) == 0) guest::Call(ctx, sub_0007AD70, {0});
}

void Finish(X86Context& ctx) {
  ctx.eax = 0;
  guest::Return(ctx);
}

}  // namespace

// (PortMenuRecord) -> 0: slides the page in.
GUEST_FUNCTION(00084700) {
  SlideIn(ctx, guest::Arg(ctx, 0));
  Finish(ctx);
}

// (PortMenuRecord) -> 0: every element leaves below the screen.
GUEST_FUNCTION(00084C50) {
  // The controller settings screen passes a second argument to both slides; only the first is
  // read.
  SlideOut(ctx, guest::Arg(ctx, 0));
  Finish(ctx);
}
